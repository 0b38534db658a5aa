#pragma once
// The thin RAII layer over SQLite's C API: `Db` owns a connection, `Statement` a prepared statement, `Transaction`
// an open transaction. Errors come back as values carrying SQLite's own message, which commands pass on unchanged,
// except a full disk under a connection that asked to have it said in the program's words (Db::dici_disco_pieno).
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/risultato.h"

class Statement;
class Riusata;

// One open connection. Only the openers create one (`apri_database` for commands, `apri_sqlite` underneath it);
// closing happens in the destructor, on every way out of a command.
class Db {
 public:
  Db(Db&& altro) noexcept;
  Db& operator=(Db&& altro) noexcept;
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  ~Db();

  // One statement, to be bound and stepped. Text after the first statement is refused: a batch goes to exec().
  [[nodiscard]] Result<Statement> prepare(std::string_view sql);
  // The same statement, prepared once on this connection and kept for the next call with the same text: for what
  // runs once per row. The handle resets it when it goes, so it never keeps a read open; one text is in use by one
  // handle at a time (code that can call itself back while holding one prepares its own).
  [[nodiscard]] Result<Riusata> riusa(std::string_view sql);
  // Runs a batch of statements (with comments) that take no parameters and whose rows, if any, are discarded.
  // Only for SQL that the program itself writes: values always go through prepare() and the binds.
  [[nodiscard]] Result<void> exec(std::string_view sql);

  [[nodiscard]] int64_t last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
  [[nodiscard]] int64_t changes() const { return sqlite3_changes64(db_); }
  // True while a transaction is open (SQLite is out of autocommit mode).
  [[nodiscard]] bool in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }
  // The message of the latest failure on this connection: what a command returns as its error.
  [[nodiscard]] std::string last_error() const;
  // From now on a full disk under this connection's file is said with frase_disco_pieno(`mostrato`) instead of
  // SQLite's "database or disk is full": for the files whose full disk the user must be told about in the program's
  // words, the hub file and the copy a re-join makes. A project file keeps SQLite's text, as every command gives it.
  void dici_disco_pieno(std::string mostrato);
  [[nodiscard]] sqlite3* handle() const { return db_; }

 private:
  explicit Db(sqlite3* db) : db_(db) {}
  friend Result<Db> apri_sqlite_con(std::string_view percorso, bool crea, bool sola_lettura, bool senza_seguire);
  friend Result<Db> apri_sqlite_in_cartella(int cartella, std::string_view nome, std::string_view mostrato,
                                            bool sola_lettura);

  sqlite3* db_ = nullptr;
  // The folder a file opened by apri_sqlite_in_cartella lives in, kept open for as long as the connection: SQLite
  // opens the journal beside the file through it at every transaction. Closed after the connection.
  int cartella_ = -1;
  std::unordered_map<std::string, std::unique_ptr<Statement>> riusate_;
};

// The low-level opening shared by `apri_database` and by the tools and tests that build files at an older schema:
// open flags, busy timeout and foreign keys, no migrations. `crea` false never creates a file. The path is always a
// plain file-system path: see the definition for how SQLite's URI and special names are kept out.
[[nodiscard]] Result<Db> apri_sqlite(std::string_view percorso, bool crea);
// The same for reading only: nothing in the file can change through this connection, and no migration runs.
[[nodiscard]] Result<Db> apri_sqlite_sola_lettura(std::string_view percorso);
// With `senza_seguire` a symbolic link at the path is refused (SQLITE_OPEN_NOFOLLOW), for a file in a folder that other
// people write too. SQLite never follows a link at its journal, WAL or shared-memory names in any case. No open
// SQLite makes ever waits: a FIFO at any of these names is opened without waiting and then fails to read.
[[nodiscard]] Result<Db> apri_sqlite_con(std::string_view percorso, bool crea, bool sola_lettura,
                                         bool senza_seguire = false);

// An existing file `nome` inside the folder opened as `cartella` (a descriptor of the caller's, which may be closed
// afterwards), for a folder that other people write too (the hub): the file, its journal and every other file SQLite
// makes beside it are looked up in that very folder, whatever its path names by then, and a symbolic link at any of
// their names is refused. SQLite is given a name through /proc/self/fd and a file-system layer of ours that takes
// such a name as it stands: SQLite's own would resolve it back to the folder's path. Sentences name `mostrato`.
[[nodiscard]] Result<Db> apri_sqlite_in_cartella(int cartella, std::string_view nome, std::string_view mostrato,
                                                 bool sola_lettura);

// Every SQLite connection of the program waits up to this long for another process's lock (a second instance, a
// script through tools/invoke, a push on the hub file): every command is short, so a writer waits its turn behind a
// queue of others instead of giving up while the file is only ever held for moments.
inline constexpr int kAttesaTurnoMs = 30000;
// What a command answers when the lock stayed taken for all that time: SQLite's own text, passed on unchanged.
inline constexpr std::string_view kDatabaseBloccato = "database is locked";
// What a look-up that expects one row answers when there is none: the database layer's own text.
inline constexpr std::string_view kNessunaRiga = "Query returned no rows";
// "il file <percorso> non è un file di progetto": another program's database, or no database at all, where the hub
// keeps its file.
[[nodiscard]] std::string frase_non_progetto(std::string_view percorso);
// "il file <percorso> è un progetto danneggiato": a hub file cut short or overwritten in part.
[[nodiscard]] std::string frase_progetto_danneggiato(std::string_view percorso);
// Shortens the wait for the rest of the process, for tests that hold a lock on purpose; 0 restores the default.
void imposta_attesa_turno_ms(int ms);

// A prepared statement. Parameters are numbered as in the SQL text (`?1` is position 1) and bound by type.
//
// A bind that fails (an index out of range, a value too large) is kept and reported by the next step(), so call
// sites bind without checking each one and the error still cannot be lost.
class Statement {
 public:
  Statement(Statement&& altro) noexcept;
  Statement& operator=(Statement&& altro) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  void bind_text(int i, std::string_view v);
  void bind_int64(int i, int64_t v);
  void bind_double(int i, double v);
  void bind_blob(int i, std::span<const std::byte> v);
  void bind_null(int i);
  void bind_opt_text(int i, const std::optional<std::string>& v);
  void bind_opt_int64(int i, std::optional<int64_t> v);
  void bind_opt_double(int i, std::optional<double> v);

  // True: a row is ready to read. False: the statement is done.
  [[nodiscard]] Result<bool> step();
  // Steps to the end, for statements that answer no row (INSERT, UPDATE, DELETE, DDL).
  [[nodiscard]] Result<void> execute();
  // Makes the statement ready to run again; the bound values stay until bound anew.
  void reset();

  [[nodiscard]] int col_count() const { return sqlite3_column_count(st_); }
  [[nodiscard]] std::string col_name(int i) const;
  // The same name without a copy: valid until the statement is prepared again or finalized.
  [[nodiscard]] std::string_view col_name_view(int i) const {
    const char* n = sqlite3_column_name(st_, i);
    return n ? std::string_view(n) : std::string_view();
  }
  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
  [[nodiscard]] int col_type(int i) const { return sqlite3_column_type(st_, i); }
  [[nodiscard]] bool col_is_null(int i) const { return col_type(i) == SQLITE_NULL; }
  [[nodiscard]] int64_t col_int64(int i) const { return sqlite3_column_int64(st_, i); }
  [[nodiscard]] double col_double(int i) const { return sqlite3_column_double(st_, i); }
  [[nodiscard]] std::string col_text(int i) const;
  [[nodiscard]] std::vector<std::byte> col_blob(int i) const;
  [[nodiscard]] std::optional<std::string> col_opt_text(int i) const;
  [[nodiscard]] std::optional<int64_t> col_opt_int64(int i) const;
  [[nodiscard]] std::optional<double> col_opt_double(int i) const;

 private:
  friend class Db;
  Statement(sqlite3* db, sqlite3_stmt* st) : db_(db), st_(st) {}
  void annota_bind(int rc);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* st_ = nullptr;
  int errore_bind_ = SQLITE_OK;
  std::string messaggio_bind_;
};

// A statement kept by its connection (`Db::riusa`): used like a Statement through ->, reset when the handle goes.
class Riusata {
 public:
  explicit Riusata(Statement* st) : st_(st) {}
  Riusata(Riusata&& altro) noexcept : st_(std::exchange(altro.st_, nullptr)) {}
  Riusata& operator=(Riusata&&) = delete;
  Riusata(const Riusata&) = delete;
  Riusata& operator=(const Riusata&) = delete;
  ~Riusata() {
    if (st_) st_->reset();
  }
  Statement* operator->() const { return st_; }
  Statement& operator*() const { return *st_; }

 private:
  Statement* st_;
};

// How a transaction takes its locks. A writing transaction begins IMMEDIATE: it takes the write lock at BEGIN,
// where SQLite's busy handler still applies, so a second writer (another instance, a script through tools/invoke)
// waits up to the busy timeout for its turn. A DEFERRED transaction that reads and then writes would instead fail
// at once with "database is locked" when the upgrade of its read lock meets another writer: SQLite skips the busy
// handler there, since waiting could deadlock. A reading transaction begins DEFERRED and never takes the write
// lock: it only gives several reads one consistent view of the file.
enum class ModoTransazione { scrittura, lettura };

// An open transaction, for writing unless asked otherwise. The destructor rolls back unless commit() succeeded, so
// an early return can never leave half of a command's writes behind.
class Transaction {
 public:
  [[nodiscard]] static Result<Transaction> begin(Db& db, ModoTransazione modo = ModoTransazione::scrittura);
  Transaction(Transaction&& altro) noexcept : db_(altro.db_) { altro.db_ = nullptr; }
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  [[nodiscard]] Result<void> commit();

 private:
  explicit Transaction(Db& db) : db_(&db) {}
  Db* db_ = nullptr;
};

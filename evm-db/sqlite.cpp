#include "evm-db/sqlite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>
#include <utility>

#include "evm-db/disco_pieno.h"

namespace {

std::atomic<int> attesa_turno_ms{0};

// Waiting for another process's lock. SQLite's own handler sleeps longer and longer between looks (up to 100 ms),
// so a waiter sleeps through most of the moments the file is free, and a process that came later takes it: with
// many writers some waited past the limit though the file was never held for long. This one looks again every few
// milliseconds, spread at random so waiters do not wake in step, until the limit. `tentativi` counts the calls for
// the same lock; a connection is used by one thread at a time, so the start of the wait can live with the thread.
int attendi_il_turno(void*, int tentativi) {
  using Orologio = std::chrono::steady_clock;
  thread_local Orologio::time_point inizio;
  thread_local std::minstd_rand caso(static_cast<unsigned>(std::hash<std::thread::id>{}(std::this_thread::get_id())));
  const auto ora = Orologio::now();
  if (tentativi == 0) inizio = ora;
  const int limite = attesa_turno_ms.load(std::memory_order_relaxed);
  if (ora - inizio >= std::chrono::milliseconds(limite > 0 ? limite : kAttesaTurnoMs)) return 0;
  std::this_thread::sleep_for(std::chrono::microseconds(500 + caso() % 2500));
  return 1;
}

// The file a connection works on, as a sentence names it. A file opened inside a folder through /proc/self/fd (the
// hub's) is named by its own name: the descriptor's number means nothing to the reader.
std::string nome_mostrato(sqlite3* db) {
  const char* nome = sqlite3_db_filename(db, "main");
  std::string_view n = nome ? nome : "";
  if (n.starts_with("/proc/self/fd/")) n = n.substr(n.rfind('/') + 1);
  return std::string(n);
}

// The connections whose full disk is said in the program's words, each with the file the sentence names. A statement
// knows only its connection's handle, and a Db moves, so the choice is kept here by handle; it goes with the Db.
std::mutex disco_pieno_mutex;
std::unordered_map<sqlite3*, std::string> disco_pieno_detto;

void dimentica_disco_pieno(sqlite3* db) {
  if (!db) return;
  std::lock_guard<std::mutex> l(disco_pieno_mutex);
  disco_pieno_detto.erase(db);
}

// The text of a failure with result code `rc` on `db`, whose own text is `testo`: that text, SQLite's, unless the disk
// is full under a connection that says so with the sentence that names the file and says to free space. A lock held
// past the wait keeps SQLite's "database is locked" too: callers and scripts recognise it.
std::string testo_errore(sqlite3* db, int rc, std::string testo) {
  if ((rc & 0xff) == SQLITE_FULL) {
    std::lock_guard<std::mutex> l(disco_pieno_mutex);
    if (auto it = disco_pieno_detto.find(db); it != disco_pieno_detto.end()) return frase_disco_pieno(it->second);
  }
  return testo;
}

std::string testo_errore(sqlite3* db, int rc) { return testo_errore(db, rc, sqlite3_errmsg(db)); }

// SQLite gives special meaning to some file names whatever the open flags: with URI support compiled in (Debian's
// build enables it globally) a name beginning "file:" is parsed as a URI with query parameters, ":memory:" is a
// database in memory and "" a temporary one. A project path must only ever name a file, so a relative path is
// handed over as "./" + path: the same file for the operating system, and never one of those forms.
std::string nome_per_sqlite(std::string_view percorso) {
  if (percorso.starts_with('/')) return std::string(percorso);
  return "./" + std::string(percorso);
}

// SQLite opens a file for reading with a plain O_RDONLY (and falls back to it when a read-write open is refused),
// which waits on a FIFO until some writer comes. Files are looked at before SQLite opens them, but a FIFO put at the
// name in between (the hub folder is anybody's) would hold the command, and the window, which runs commands one at a
// time. Every open SQLite makes comes here and never waits; a regular file or a folder gets its ordinary blocking
// descriptor back, anything else keeps O_NONBLOCK and is refused by SQLite's first read or by the caller's look at
// what was opened.
int apri_senza_attendere(const char* nome, int flag, int modo) {
  const int fd = ::open(nome, flag | O_NONBLOCK, modo);
  if (fd < 0 || (flag & O_NONBLOCK) != 0) return fd;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
    const int stato = ::fcntl(fd, F_GETFL);
    if (stato >= 0) (void)::fcntl(fd, F_SETFL, stato & ~O_NONBLOCK);
  }
  return fd;
}

void installa_apertura_senza_attese() {
  static const bool installata = [] {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    return vfs && vfs->iVersion >= 3 && vfs->xSetSystemCall &&
           vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&apri_senza_attendere)) == SQLITE_OK;
  }();
  (void)installata;
}

}  // namespace

// ---- Db ---------------------------------------------------------------------------------------------------------

Db::Db(Db&& altro) noexcept
    : db_(std::exchange(altro.db_, nullptr)),
      cartella_(std::exchange(altro.cartella_, -1)),
      riusate_(std::move(altro.riusate_)) {}

Db& Db::operator=(Db&& altro) noexcept {
  if (this != &altro) {
    riusate_.clear();
    dimentica_disco_pieno(db_);
    if (db_) sqlite3_close_v2(db_);
    if (cartella_ >= 0) ::close(cartella_);
    db_ = std::exchange(altro.db_, nullptr);
    cartella_ = std::exchange(altro.cartella_, -1);
    riusate_ = std::move(altro.riusate_);
  }
  return *this;
}

Db::~Db() {
  riusate_.clear();
  dimentica_disco_pieno(db_);
  // close_v2 rather than close: a statement still alive somewhere delays the close instead of leaking the handle.
  if (db_) sqlite3_close_v2(db_);
  if (cartella_ >= 0) ::close(cartella_);
}

Result<Db> apri_sqlite(std::string_view percorso, bool crea) { return apri_sqlite_con(percorso, crea, false); }

Result<Db> apri_sqlite_sola_lettura(std::string_view percorso) { return apri_sqlite_con(percorso, false, true); }

Result<Db> apri_sqlite_con(std::string_view percorso, bool crea, bool sola_lettura, bool senza_seguire) {
  if (percorso.find('\0') != std::string_view::npos) return errore("il percorso contiene un carattere nullo");
  installa_apertura_senza_attese();
  const std::string nome = nome_per_sqlite(percorso);
  int flag = (sola_lettura ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  if (crea && !sola_lettura) flag |= SQLITE_OPEN_CREATE;
  if (senza_seguire) flag |= SQLITE_OPEN_NOFOLLOW;
  sqlite3* grezzo = nullptr;
  int rc = sqlite3_open_v2(nome.c_str(), &grezzo, flag, nullptr);
  Db db(grezzo);
  if (rc != SQLITE_OK) {
    if (!grezzo) return errore(sqlite3_errstr(rc));
    return errore(db.last_error() + ": " + std::string(percorso));
  }
  if (sqlite3_busy_handler(grezzo, attendi_il_turno, nullptr) != SQLITE_OK) return errore(db.last_error());
  auto fk = db.exec("PRAGMA foreign_keys = 1");
  if (!fk) return errore(fk.error());
  return db;
}

namespace {

constexpr std::string_view kPrefissoFd = "/proc/self/fd/";
constexpr const char* kVfsInCartella = "orvana-in-cartella";

sqlite3_vfs* vfs_di_base = nullptr;

// The unix layer's xFullPathname follows every symbolic link of the name, /proc/self/fd/N included, and so would
// give back the folder's path as it reads now: a folder swapped for a link meanwhile would send the file, or its
// journal, elsewhere. A name through /proc/self/fd is already absolute and is taken as it stands.
int percorso_senza_risolvere(sqlite3_vfs*, const char* nome, int spazio, char* out) {
  if (std::string_view(nome).starts_with(kPrefissoFd)) {
    const std::size_t n = std::strlen(nome);
    if (n + 1 > static_cast<std::size_t>(spazio)) return SQLITE_CANTOPEN;
    std::memcpy(out, nome, n + 1);
    return SQLITE_OK;
  }
  return vfs_di_base->xFullPathname(vfs_di_base, nome, spazio, out);
}

// The default unix layer with that one difference, registered once; none where there is no unix layer.
const char* vfs_in_cartella() {
  static const char* nome = [] () -> const char* {
    sqlite3_vfs* base = sqlite3_vfs_find("unix");
    if (!base) return nullptr;
    vfs_di_base = base;
    static sqlite3_vfs copia = *base;
    copia.zName = kVfsInCartella;
    copia.pNext = nullptr;
    copia.xFullPathname = percorso_senza_risolvere;
    return sqlite3_vfs_register(&copia, 0) == SQLITE_OK ? kVfsInCartella : nullptr;
  }();
  return nome;
}

}  // namespace

Result<Db> apri_sqlite_in_cartella(int cartella, std::string_view nome, std::string_view mostrato, bool sola_lettura) {
  const std::string visto(mostrato);
  if (nome.find('\0') != std::string_view::npos || nome.find('/') != std::string_view::npos || nome.empty()) {
    return errore("il nome " + std::string(nome) + " non è un nome di file");
  }
  installa_apertura_senza_attese();
  const char* vfs = vfs_in_cartella();
  const int proprio = ::fcntl(cartella, F_DUPFD_CLOEXEC, 0);
  if (proprio < 0) return errore("apertura di " + visto + ": " + std::strerror(errno));
  const std::string via = std::string(kPrefissoFd) + std::to_string(proprio);
  // /proc must show this very folder under that name, or the name would open something else.
  struct stat attraverso {}, diretto {};
  if (!vfs || ::stat(via.c_str(), &attraverso) != 0 || ::fstat(proprio, &diretto) != 0 ||
      attraverso.st_dev != diretto.st_dev || attraverso.st_ino != diretto.st_ino) {
    ::close(proprio);
    return errore("apertura di " + visto + ": la cartella non si può raggiungere attraverso /proc/self/fd");
  }
  const std::string completo = via + "/" + std::string(nome);
  const int flag = (sola_lettura ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX |
                   SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOFOLLOW;
  sqlite3* grezzo = nullptr;
  const int rc = sqlite3_open_v2(completo.c_str(), &grezzo, flag, vfs);
  Db db(grezzo);
  db.cartella_ = proprio;
  if (rc != SQLITE_OK) {
    if (!grezzo) return errore(std::string(sqlite3_errstr(rc)) + ": " + visto);
    return errore(db.last_error() + ": " + visto);
  }
  // A file in a folder other people share (the hub's): a full disk there is said in the program's words, naming the
  // file by its own name.
  db.dici_disco_pieno(nome_mostrato(grezzo));
  if (sqlite3_busy_handler(grezzo, attendi_il_turno, nullptr) != SQLITE_OK) return errore(db.last_error());
  auto fk = db.exec("PRAGMA foreign_keys = 1");
  if (!fk) return errore(fk.error());
  return db;
}

std::string frase_non_progetto(std::string_view percorso) {
  return "il file " + std::string(percorso) + " non è un file di progetto";
}

std::string frase_progetto_danneggiato(std::string_view percorso) {
  return "il file " + std::string(percorso) + " è un progetto danneggiato";
}

std::string frase_disco_pieno(std::string_view percorso) {
  return std::string(kInizioDiscoPieno) + ": il file " + std::string(percorso) +
         " non si può scrivere — per andare avanti, libera spazio sul disco e riprova";
}

bool e_disco_pieno(std::string_view frase) {
  return frase.starts_with(kInizioDiscoPieno) || frase == sqlite3_errstr(SQLITE_FULL);
}

std::string riferito_a(std::string_view chi, std::string frase) {
  if (e_disco_pieno(frase)) return frase;
  return std::string(chi) + ": " + frase;
}

void imposta_attesa_turno_ms(int ms) { attesa_turno_ms.store(ms, std::memory_order_relaxed); }

std::string Db::last_error() const { return testo_errore(db_, sqlite3_extended_errcode(db_)); }

void Db::dici_disco_pieno(std::string mostrato) {
  if (!db_) return;
  std::lock_guard<std::mutex> l(disco_pieno_mutex);
  disco_pieno_detto[db_] = std::move(mostrato);
}

Result<Statement> Db::prepare(std::string_view sql) {
  sqlite3_stmt* st = nullptr;
  const char* resto = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &st, &resto);
  if (rc != SQLITE_OK) return errore(last_error());
  Statement s(db_, st);
  if (!st) return errore("istruzione SQL vuota");
  std::string_view coda(resto, static_cast<std::size_t>(sql.data() + sql.size() - resto));
  if (coda.find_first_not_of(" \t\r\n;") != std::string_view::npos) {
    return errore("più di un'istruzione SQL in una sola preparazione");
  }
  return s;
}

Result<Riusata> Db::riusa(std::string_view sql) {
  auto it = riusate_.find(std::string(sql));
  if (it == riusate_.end()) {
    auto st = prepare(sql);
    if (!st) return errore(st.error());
    it = riusate_.emplace(std::string(sql), std::make_unique<Statement>(std::move(*st))).first;
  }
  // A fresh start each time: no row in progress, no value or failed bind left from the previous use.
  Statement& st = *it->second;
  st.reset();
  sqlite3_clear_bindings(st.st_);
  st.errore_bind_ = SQLITE_OK;
  st.messaggio_bind_.clear();
  return Riusata(&st);
}

Result<void> Db::exec(std::string_view sql) {
  const std::string testo(sql);
  char* messaggio = nullptr;
  int rc = sqlite3_exec(db_, testo.c_str(), nullptr, nullptr, &messaggio);
  if (rc != SQLITE_OK) {
    std::string frase = testo_errore(db_, rc, messaggio ? std::string(messaggio) : std::string(sqlite3_errstr(rc)));
    sqlite3_free(messaggio);
    return errore(std::move(frase));
  }
  return {};
}

// ---- Statement --------------------------------------------------------------------------------------------------

Statement::Statement(Statement&& altro) noexcept
    : db_(altro.db_),
      st_(std::exchange(altro.st_, nullptr)),
      errore_bind_(altro.errore_bind_),
      messaggio_bind_(std::move(altro.messaggio_bind_)) {}

Statement& Statement::operator=(Statement&& altro) noexcept {
  if (this != &altro) {
    if (st_) sqlite3_finalize(st_);
    db_ = altro.db_;
    st_ = std::exchange(altro.st_, nullptr);
    errore_bind_ = altro.errore_bind_;
    messaggio_bind_ = std::move(altro.messaggio_bind_);
  }
  return *this;
}

Statement::~Statement() {
  if (st_) sqlite3_finalize(st_);
}

void Statement::annota_bind(int rc) {
  if (rc != SQLITE_OK && errore_bind_ == SQLITE_OK) {
    errore_bind_ = rc;
    messaggio_bind_ = sqlite3_errmsg(db_);
  }
}

void Statement::bind_text(int i, std::string_view v) {
  annota_bind(sqlite3_bind_text64(st_, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}
void Statement::bind_int64(int i, int64_t v) { annota_bind(sqlite3_bind_int64(st_, i, v)); }
void Statement::bind_double(int i, double v) { annota_bind(sqlite3_bind_double(st_, i, v)); }
void Statement::bind_blob(int i, std::span<const std::byte> v) {
  // SQLite binds a null pointer as NULL, not as an empty blob: an empty span must still point somewhere.
  static const std::byte kVuoto{};
  annota_bind(sqlite3_bind_blob64(st_, i, v.empty() ? &kVuoto : v.data(), v.size(), SQLITE_TRANSIENT));
}
void Statement::bind_null(int i) { annota_bind(sqlite3_bind_null(st_, i)); }
void Statement::bind_opt_text(int i, const std::optional<std::string>& v) {
  if (v) bind_text(i, *v); else bind_null(i);
}
void Statement::bind_opt_int64(int i, std::optional<int64_t> v) {
  if (v) bind_int64(i, *v); else bind_null(i);
}
void Statement::bind_opt_double(int i, std::optional<double> v) {
  if (v) bind_double(i, *v); else bind_null(i);
}

Result<bool> Statement::step() {
  if (errore_bind_ != SQLITE_OK) return errore(messaggio_bind_);
  int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return errore(testo_errore(db_, rc));
}

Result<void> Statement::execute() {
  for (;;) {
    auto r = step();
    if (!r) return errore(r.error());
    if (!*r) return {};
  }
}

void Statement::reset() { sqlite3_reset(st_); }

std::string Statement::col_name(int i) const {
  const char* n = sqlite3_column_name(st_, i);
  return n ? n : "";
}

std::string Statement::col_text(int i) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
  if (!p) return {};
  return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, i)));
}

std::vector<std::byte> Statement::col_blob(int i) const {
  const auto* p = static_cast<const std::byte*>(sqlite3_column_blob(st_, i));
  if (!p) return {};
  return std::vector<std::byte>(p, p + sqlite3_column_bytes(st_, i));
}

std::optional<std::string> Statement::col_opt_text(int i) const {
  if (col_is_null(i)) return std::nullopt;
  return col_text(i);
}
std::optional<int64_t> Statement::col_opt_int64(int i) const {
  if (col_is_null(i)) return std::nullopt;
  return col_int64(i);
}
std::optional<double> Statement::col_opt_double(int i) const {
  if (col_is_null(i)) return std::nullopt;
  return col_double(i);
}

// ---- Transaction ------------------------------------------------------------------------------------------------

Result<Transaction> Transaction::begin(Db& db, ModoTransazione modo) {
  auto r = db.exec(modo == ModoTransazione::scrittura ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
  if (!r) return errore(r.error());
  return Transaction(db);
}

Result<void> Transaction::commit() {
  if (!db_) return errore("transazione già chiusa");
  auto r = db_->exec("COMMIT");
  if (!r) return errore(r.error());
  db_ = nullptr;
  return {};
}

Transaction::~Transaction() {
  // A failed COMMIT may already have ended the transaction itself; only roll back what is still open. The
  // rollback's own failure has nowhere to go and changes nothing the caller can act on.
  if (db_ && db_->in_transaction()) (void)db_->exec("ROLLBACK");
}

#pragma once
// Opening a project file. Every command opens the file for itself and closes it before answering: nothing of a
// project stays in memory between commands. Each opening brings the schema up to date, gives a file without users
// its default administrator and gives the project its synchronisation identity.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/risultato.h"
#include "evm-db/sqlite.h"

// Whether an opening may create the file. Only the commands that make a new file (a new project, the imports, the
// hub file) create one; every other opening refuses a path where nothing exists, so a mistyped path never leaves
// a stray database behind.
enum class ModoApertura { esistente, crea };

// The connection of one command and the id of the file's project (its first project row).
struct ConnessioneProgetto {
  Db db;
  int64_t project_id;
};

// The project header: what the web application keeps as the open project.
struct IntestazioneProgetto {
  int64_t id;
  std::string name;
  std::string source_type;
  std::optional<std::string> start_date;
  std::optional<std::string> planned_end_date;
  std::optional<std::string> status_date;  // the latest status date of the project's snapshots
};

// What a file that holds no project answers: another program's database, a file with no database yet opened as
// an existing one, a project file without its project row.
inline constexpr std::string_view kNonContieneProgetto = "il file non contiene un progetto";

// Opens the file at `percorso` (a plain path, never an SQLite URI): foreign keys on, busy timeout 5000 ms; then,
// before anything is written, the file is recognised as a project file (an empty one, or one whose tables are this
// program's) and another program's database is refused with kNonContieneProgetto, left as it was; then the
// migrations, the default account and the synchronisation identity, in that order. SQLite's own texts stand for
// the rest: "unable to open database file: <percorso>" (a missing folder, no access, a folder at the path), "file is
// not a database", "database disk image is malformed", a read-only file's. A FIFO, a device or a socket is refused
// before SQLite sees it. With `esistente`, a path where nothing exists fails with "il file <percorso> non esiste"
// and creates nothing, and an existing file that holds no database yet (an empty file) fails with
// kNonContieneProgetto and stays empty. A file written by a later version of the program (its user_version above
// this one's) is opened like any other, with no migration. On any failure the connection is closed; what the
// steps before wrote stays.
[[nodiscard]] Result<Db> apri_database(std::string_view percorso, ModoApertura modo);

// apri_database of an existing file in a folder that other people write too (the hub): a symbolic link at the path
// is refused, never followed, and `verifica` runs right after SQLite opened the file and before anything is read or
// written in it (the caller checks there that the file opened is the one it looked at).
[[nodiscard]] Result<Db> apri_database_senza_seguire(std::string_view percorso,
                                                     const std::function<Result<void>()>& verifica);

// apri_database of the existing file `nome` in the folder opened as `cartella` (apri_sqlite_in_cartella: the file
// and its journal are looked up in that very folder, never through a link), for the hub file. `verifica` runs right
// after SQLite opened the file and before anything is read or written in it. Sentences name `mostrato`.
[[nodiscard]] Result<Db> apri_database_in_cartella(int cartella, std::string_view nome, std::string_view mostrato,
                                                   const std::function<Result<void>()>& verifica);

// The ordinary opening of a command: apri_database on an existing file, then the file must hold a project.
[[nodiscard]] Result<ConnessioneProgetto> apri_connessione(std::string_view percorso);

// The same for a command that reads long lists once through and writes them as it goes: each page is read about
// once, so a small page cache serves it as well as the default one (pages read again come from the system's file
// cache), and the command's memory stays close to the size of its reply.
[[nodiscard]] Result<ConnessioneProgetto> apri_connessione_elenco(std::string_view percorso);

// The same, the file read through a memory map, for the longest read (every snapshot's values): its pages are read
// where the system's file cache holds them instead of being copied in one read call at a time, a fifth less time in
// all. The pages read show in the process's resident size, but they are the system's file cache, shared, and the map
// goes with the connection.
[[nodiscard]] Result<ConnessioneProgetto> apri_connessione_mappata(std::string_view percorso);

// The id of the first project row, or kNonContieneProgetto.
[[nodiscard]] Result<int64_t> verifica_progetto(Db& db);

[[nodiscard]] Result<IntestazioneProgetto> leggi_intestazione_progetto(Db& db);

// For the commands that answer a project descriptor: opens an existing file, reads its header and closes it.
[[nodiscard]] Result<IntestazioneProgetto> leggi_progetto_esistente(std::string_view percorso);

// The database's sentence for a file it cannot create or open: "unable to open database file: <percorso>".
[[nodiscard]] std::string frase_file_non_apribile(std::string_view percorso);

// True when something (a file, a folder, a link that resolves) exists at `percorso`.
[[nodiscard]] bool percorso_esiste(std::string_view percorso);

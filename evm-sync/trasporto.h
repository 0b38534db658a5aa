#pragma once
// The hub folder on the file system: its layout, whole-file writes renamed into place, the lock, the state file,
// the accepted packages and the hub file itself.
//
// Which revisions exist is decided by the files in "applied": a package is accepted the moment it is filed there
// (with create-new semantics, under the lock and inside the hub database's write transaction), and never changes
// afterwards. "hub_state.json" is a summary of that folder, rewritten after each acceptance; when it is behind,
// missing or unreadable, the folder still says where the hub is, so no crash between two steps can skip or repeat a
// revision.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"
#include "evm-db/sqlite.h"
#include "file/creazione.h"

namespace sincro {

inline constexpr const char* kFileHub = "hub.evmproj";
inline constexpr const char* kFileStato = "hub_state.json";
inline constexpr const char* kFileLock = "hub.lock";
inline constexpr const char* kCartellaIncoming = "incoming";
inline constexpr const char* kCartellaApplied = "applied";

struct StatoHub {
  int64_t revision = 0;
  std::string updated_at;
};

// The hub folder is other people's ground: anything in it may have been put there by anyone who can write the share.
// Nothing in it is ever followed: the hub file, the state file, the lock, the package files and the folders
// "incoming" and "applied" must each be what they should be, and a symbolic link or a thing of another kind is
// refused with a sentence that names it. Files are made and replaced only through file/creazione.h's roads for such
// a folder, and read only through file/lettura.h's road that does not follow links.

// The hub folder must exist and hold the hub file. A network share that is not mounted, or a folder that was
// emptied, is refused with "hub non raggiungibile: <cartella>" instead of looking like a hub at revision 0. A hub
// file that is a symbolic link, or not a regular file, is refused with a sentence that names it.
[[nodiscard]] Result<void> verifica_hub_raggiungibile(const std::filesystem::path& hub);

// "il file <hub>/hub.evmproj è un progetto danneggiato — per andare avanti, …": the hub file cut short or damaged in
// place, with the ways on; and whether a sentence is that one, or SQLite's own for the hub file read further on.
[[nodiscard]] std::string frase_file_hub_danneggiato(const std::filesystem::path& hub);
[[nodiscard]] bool dice_file_hub_danneggiato(std::string_view frase);

// Everything a push writes or reads in the hub folder is what it should be (or missing where it may be): the hub
// file and its side files, the folders "incoming" and "applied", the state file. Looked at before a push writes
// anything there, so a planted link stops it with a sentence that names it.
[[nodiscard]] Result<void> verifica_cartella_hub(const std::filesystem::path& hub);

// The hub file opened for the hub's side of a push (migrations and all, as any project file), or for reading only.
// Never through a link: the file and the names of SQLite's side files beside it (journal, WAL, shared memory) must
// not be links, and what SQLite opened must be the very file that was looked at.
// A hub file with another name elsewhere (a hard link) is refused like a link. Through the opened hub folder, the
// file and its journal are looked up in that very folder whatever its path names meanwhile (apri_sqlite_in_cartella):
// a folder swapped for a link to another one cannot send a write of the hub there.
[[nodiscard]] Result<Db> apri_file_hub(const CartellaAperta& hub);
[[nodiscard]] Result<Db> apri_file_hub_in_lettura(const CartellaAperta& hub);
[[nodiscard]] Result<Db> apri_file_hub(const std::filesystem::path& hub);
[[nodiscard]] Result<Db> apri_file_hub_in_lettura(const std::filesystem::path& hub);

// The hub folder opened once, never through a link at its own name; a missing one is "hub non raggiungibile: <path>",
// and every other failure is a sentence that names the folder.
[[nodiscard]] Result<CartellaAperta> apri_cartella_hub(const std::filesystem::path& hub);
// A folder of the opened hub folder ("incoming", "applied"), made first when `crea`; failures name it.
[[nodiscard]] Result<CartellaAperta> sottocartella_hub(const CartellaAperta& hub, const std::string& nome, bool crea);

// The hub folder and its "incoming" (made when missing), opened once by a push before it writes anything there.
// Every file the push makes, moves or removes in the hub goes through these descriptors, never through the path
// again: "incoming", "applied" or the hub folder itself swapped for a link once looked at cannot send a write
// anywhere else. A link at the hub folder's own name, or at "incoming", is refused with the sentence that names it.
struct CartelleHub {
  CartellaAperta hub;
  CartellaAperta incoming;
};
[[nodiscard]] Result<CartelleHub> apri_cartelle_hub(const std::filesystem::path& hub);

// Writes the new file `nome` into the opened folder (a package into "incoming") without ever replacing anything:
// flushed to disk under a hidden temporary name and moved into place whole, so a reader never finds a part. The
// answer holds the file's flock, taken before it had its name, for as long as it lives: a push keeps it until it is
// over, so the tidying of "incoming" (pulisci_incoming) can tell its file from one left by a push that was killed.
[[nodiscard]] Result<FileNuovo> scrivi_file_nuovo(const CartellaAperta& cartella, const std::string& nome,
                                                  std::string_view byte);

// Removes from the opened "incoming" every file whose flock can be taken: no living push is writing it or waiting
// with it, so it was left by a push killed before the hub took or refused its package. `proprio` (a packageUid) is
// the caller's own. Anything that is not a regular file is left for whoever put it there to be found.
void pulisci_incoming(const CartellaAperta& incoming, std::string_view proprio);

// A package file, through the core's reading road that follows no link (file/lettura.h): a link, a FIFO or a
// device is refused at once, a file beyond kMassimoPackage before it is read.
[[nodiscard]] Result<std::string> leggi_file(const std::filesystem::path& percorso);

// "hub_state.json" as written: pretty JSON, members revision and updated_at. Written through a hidden temporary and
// renamed over the old one; a link at its name, or anything else that is not a regular file (a folder, a FIFO), is
// refused and left where it is.
[[nodiscard]] std::string stato_in_testo(const StatoHub& s);
[[nodiscard]] Result<StatoHub> stato_da_testo(std::string_view testo, const std::filesystem::path& file);
[[nodiscard]] Result<void> scrivi_stato_hub(const CartellaAperta& hub, const StatoHub& s);

// One accepted package file: its revision, its packageUid and its name.
struct FileApplied {
  int64_t revisione = 0;
  std::string package_uid;
  std::string nome;
};

// The well-named files of "applied" ("<20 digits>_<packageUid>.json"), in ascending revision; other files are
// ignored. A missing folder gives an empty list. A listing error answers the operating system's text.
[[nodiscard]] Result<std::vector<FileApplied>> elenca_applied(const std::filesystem::path& hub);

// The same through the opened hub folder: "applied" opened from its descriptor (none when it does not exist yet),
// and listed through its own.
[[nodiscard]] Result<std::optional<CartellaAperta>> apri_applied(const CartellaAperta& hub);
[[nodiscard]] Result<std::vector<FileApplied>> elenca_applied(const CartellaAperta& applied);

// The whole regular file `nome` of an opened hub folder, within `massimo`, never through a link; sentences name it,
// the system's failures are its text alone (callers say which file).
[[nodiscard]] Result<std::string> leggi_file_in(const CartellaAperta& cartella, const std::string& nome,
                                                uint64_t massimo);

// The name under which a package is filed: the revision padded with zeros to 20 digits, "_", the uid, ".json".
[[nodiscard]] std::string nome_applied(int64_t revisione, std::string_view package_uid);

// The hub's revision as the reading side sees it: the highest accepted package, or the state file when it is ahead
// of the listing. Only a missing state file with an empty "applied" folder is revision 0; an unreadable state file
// next to accepted packages does not hide them. An unreachable hub is an error, never revision 0.
[[nodiscard]] Result<StatoHub> leggi_stato_hub(const std::filesystem::path& hub);

// The held hub lock. The file holds a token of this push, so that the holder can tell that the lock is still its
// own before each step that changes the hub; the destructor removes the file only while it is still its own. The
// lock is looked up through its own copy of the hub folder's descriptor.
class BloccoHub {
 public:
  BloccoHub(BloccoHub&& altro) noexcept;
  BloccoHub& operator=(BloccoHub&&) = delete;
  BloccoHub(const BloccoHub&) = delete;
  ~BloccoHub();

  // Refreshes the lock's time, so a live push is never taken for a stale one, after checking that the file is
  // still this push's. A lock lost to another pusher stops the push before it changes the hub.
  [[nodiscard]] Result<void> rinnova();
  void rilascia();

  [[nodiscard]] const std::string& token() const { return token_; }

 private:
  friend Result<BloccoHub> prendi_lock(const CartellaAperta& hub);
  BloccoHub(int hub, std::string token) : hub_(hub), token_(std::move(token)) {}
  int hub_ = -1;
  std::string token_;
  bool tenuto_ = true;
};

// A lock older than this is left over by a push that ended without releasing it. So is one dated further than this
// in the future by this computer's clock: a computer whose clock runs ahead, or a touched file, must not hold every
// push until that date.
inline constexpr std::chrono::seconds kEtaLockScaduto{120};

// Create-new of "hub.lock" with its token already inside (through a hidden temporary moved into place only where the
// name is free), at most ten attempts 100 ms apart. A push that gives up says how long the lock it found has left
// before it counts as abandoned. A lock is judged by its age and token read through
// one descriptor, so both are of the same file. A stale lock is broken by renaming it to a name of this push's own:
// only one of several pushers that found it stale can win that rename, and the winner checks that what it moved is
// the very lock it judged stale (its token), putting back a fresh one it took by mistake.
[[nodiscard]] Result<BloccoHub> prendi_lock(const CartellaAperta& hub);

// Files the package of `package_uid` from the opened "incoming" into "applied" (opened from the hub folder's
// descriptor, made when missing) under `revisione`, with create-new semantics (a hard link, or a rename that never
// replaces): an existing file is never overwritten.
[[nodiscard]] Result<void> archivia_package(const CartelleHub& cartelle, std::string_view package_uid,
                                            int64_t revisione);

// A consistent copy of the open database `sorgente` into the existing empty file `destinazione` (or the open empty
// database `copia`), through SQLite's online backup: consistent even while another window writes the source. A full
// disk names `mostrato`, the file the copy is for.
[[nodiscard]] Result<void> copia_database(Db& sorgente, const std::string& destinazione, std::string_view mostrato);
[[nodiscard]] Result<void> copia_database(Db& sorgente, Db& copia, std::string_view mostrato);

// Makes the hub file in the opened hub folder from the open project file with SQLite's online backup, into a
// destination created new: a copy taken this way is consistent even while another window writes the project. The
// new hub keeps no pending change of its own (no dirty marks, no local commits, no push records, no known revision),
// so a copy made from it starts clean; its creation record is `identita` (identita_hub.h). The file is made under a
// temporary name and moved into place whole, every name looked up through the folder's descriptor.
struct IdentitaHub;
[[nodiscard]] Result<void> crea_hub(Db& sorgente, const CartellaAperta& cartella, const IdentitaHub& identita,
                                    std::string_view cartella_hub);

}  // namespace sincro

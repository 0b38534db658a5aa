#include "evm-sync/trasporto.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "base/data_ora.h"
#include "evm-db/apertura.h"
#include "evm-db/identita.h"
#include "evm-db/disco_pieno.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"
#include "evm-sync/analisi.h"
#include "evm-sync/applica.h"
#include "evm-sync/conta_applied.h"
#include "evm-sync/guasti.h"
#include "evm-sync/identita_hub.h"
#include "evm-sync/riparti_domande.h"
#include "file/creazione.h"
#include "file/lettura.h"

namespace fs = std::filesystem;

namespace sincro {

namespace {

std::string testo_errno(int e) { return errore_os(e); }

// A lock file as it was found: when it was last written and what it holds (a token, or the beginning of something
// that is no token, compared only with another reading made the same way).
struct LockTrovato {
  std::chrono::system_clock::time_point modificato;
  std::string token;
};

std::optional<LockTrovato> lock_da(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  LockTrovato l{std::chrono::system_clock::time_point(std::chrono::seconds(st.st_mtim.tv_sec) +
                                                      std::chrono::nanoseconds(st.st_mtim.tv_nsec)),
                std::string(kMassimoLockHub, '\0')};
  std::size_t letti = 0;
  while (letti < l.token.size()) {
    const ssize_t n = ::read(fd, l.token.data() + letti, l.token.size() - letti);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    letti += static_cast<std::size_t>(n);
  }
  l.token.resize(letti);
  return l;
}

// Opens a lock file, `nome` in the hub folder `hub`, for reading without following a link or waiting on a FIFO.
int apri_lock(int hub, const std::string& nome) {
  return ::openat(hub, nome.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
}

std::optional<LockTrovato> leggi_lock(int hub, const std::string& nome) {
  const int fd = apri_lock(hub, nome);
  if (fd < 0) return std::nullopt;
  auto l = lock_da(fd);
  ::close(fd);
  return l;
}

// What stands at `p` in the hub folder must be a regular file, or nothing when `puo_mancare`: a link or a thing of
// another kind is refused with a sentence that names it. Answers the file's identity (device, inode), none when
// missing.
struct Identita {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const Identita&) const = default;
};

// `nome` is looked up from `base`, an opened folder's descriptor or the working folder; `mostrato` names it.
Result<std::optional<Identita>> file_regolare_nell_hub(int base, const std::string& nome, const std::string& mostrato) {
  struct stat st {};
  if (::fstatat(base, nome.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return std::optional<Identita>{};
    return errore("lettura di " + mostrato + ": " + testo_errno(errno));
  }
  if (S_ISLNK(st.st_mode)) return errore(collegamento_rifiutato(mostrato));
  if (!S_ISREG(st.st_mode)) return errore(non_file_regolare(mostrato));
  return std::optional<Identita>(Identita{st.st_dev, st.st_ino});
}

Result<std::optional<Identita>> file_regolare_nell_hub(const fs::path& p) {
  return file_regolare_nell_hub(AT_FDCWD, p.string(), p.string());
}

// The names SQLite gives the hub file's side files. SQLite itself never writes through a link there, but refuses
// with a bare "unable to open database file"; looked at first, the sentence names the file.
constexpr const char* kCompagniHub[] = {"-journal", "-wal", "-shm"};

// A file with another name elsewhere (a hard link) is as good as a symbolic link: writes to the hub would change it.
std::string altri_collegamenti(const std::string& percorso) {
  return "il percorso " + percorso + " ha altri collegamenti fisici: non viene usato";
}

// `nome` in the opened hub folder: a regular file with no other name, or nothing.
Result<std::optional<Identita>> file_solo_nell_hub(const CartellaAperta& hub, const std::string& nome) {
  const std::string mostrato = hub.percorso_di(nome);
  auto id = file_regolare_nell_hub(hub.fd(), nome, mostrato);
  if (!id || !*id) return id;
  struct stat st {};
  if (::fstatat(hub.fd(), nome.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_nlink > 1) {
    return errore(altri_collegamenti(mostrato));
  }
  return id;
}

// The ways on of a hub folder whose hub file is lost or damaged: the other files of the folder are of no use
// without it, and every copy is stopped alike.
std::string vie_per_il_file_hub() {
  return std::string("per andare avanti, rimetti ") + kFileHub +
         " dalla copia di riserva della cartella, oppure porta l'hub in una cartella nuova da una copia aggiornata";
}

// The hub folder is there and its hub file is not. A folder that still holds the hub's other files lost its hub
// file (deleted, or moved away), and says the way on; an empty one is a share not mounted, or a folder emptied.
std::string senza_file_hub(const std::string& cartella, bool resti_dell_hub) {
  if (!resti_dell_hub) return "hub non raggiungibile: " + cartella;
  return "la cartella dell'hub " + cartella + " non contiene più " + kFileHub + " (eliminato o spostato): " +
         vie_per_il_file_hub();
}

// The hub file cut short in place (a copy over the network that failed, a disk error) or left empty: SQLite finds
// it damaged at its first read, or finds no database at all in an empty file. No copy can go on with it.
std::string file_hub_danneggiato(const CartellaAperta& hub) {
  return frase_progetto_danneggiato(hub.percorso_di(kFileHub)) + " — " + vie_per_il_file_hub();
}

// How SQLite names the hub file in its sentences: by its own name, as it is opened through the folder's descriptor.
bool e_il_file_hub_danneggiato(const std::string& frase) { return frase == frase_progetto_danneggiato(kFileHub); }

bool resti_dell_hub(int base, const std::string& cartella) {
  struct stat st {};
  for (const char* nome : {kCartellaApplied, kFileStato}) {
    const std::string p = base == AT_FDCWD ? (fs::path(cartella) / nome).string() : std::string(nome);
    if (::fstatat(base, p.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return true;
  }
  return false;
}

// The first 100 bytes of the hub file (SQLite's header), or fewer when it is shorter.
Result<std::string> leggi_intestazione_hub(const CartellaAperta& hub) {
  const int fd = ::openat(hub.fd(), kFileHub, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0) return errore("lettura di " + hub.percorso_di(kFileHub) + ": " + testo_errno(errno));
  std::string byte(100, '\0');
  std::size_t letti = 0;
  while (letti < byte.size()) {
    const ssize_t n = ::pread(fd, byte.data() + letti, byte.size() - letti, static_cast<off_t>(letti));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    letti += static_cast<std::size_t>(n);
  }
  ::close(fd);
  byte.resize(letti);
  return byte;
}

Result<Identita> identita_file_hub(const CartellaAperta& hub) {
  auto id = file_solo_nell_hub(hub, kFileHub);
  if (!id) return errore(id.error());
  if (!*id) return errore(senza_file_hub(hub.percorso(), resti_dell_hub(hub.fd(), hub.percorso())));
  auto intestazione = leggi_intestazione_hub(hub);
  if (!intestazione) return errore(intestazione.error());
  // Every hub file is made whole under another name and moved into place: an empty one was emptied there.
  if (intestazione->empty()) return errore(file_hub_danneggiato(hub));
  // No hub file is ever in WAL mode: such a file is another program's database, and SQLite would leave its side
  // files beside it in the hub folder even for a connection that only reads. It is refused before SQLite opens it.
  if (intestazione->size() >= 20 && intestazione->starts_with(std::string_view("SQLite format 3\0", 16)) &&
      ((*intestazione)[18] == 2 || (*intestazione)[19] == 2)) {
    return errore(frase_non_progetto(hub.percorso_di(kFileHub)));
  }
  for (const char* coda : kCompagniHub) {
    auto c = file_solo_nell_hub(hub, std::string(kFileHub) + coda);
    if (!c) return errore(c.error());
  }
  return **id;
}

// What SQLite opened (without following a link) is the file that was looked at: the name still gives that file.
Result<void> stesso_file_hub(const CartellaAperta& hub, const Identita& visto) {
  auto ora = file_solo_nell_hub(hub, kFileHub);
  if (!ora) return errore(ora.error());
  if (!*ora || !(**ora == visto)) {
    return errore("il file " + hub.percorso_di(kFileHub) + " è cambiato durante l'apertura: riprova");
  }
  return {};
}

std::optional<int64_t> cifre_in_intero(std::string_view s) {
  if (s.empty()) return std::nullopt;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const int64_t d = c - '0';
    if (v > (INT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

}  // namespace

std::string frase_file_hub_danneggiato(const fs::path& hub) {
  return frase_progetto_danneggiato((hub / kFileHub).string()) + " — " + vie_per_il_file_hub();
}

bool dice_file_hub_danneggiato(std::string_view frase) {
  return e_il_file_hub_danneggiato(std::string(frase)) ||
         frase.find(std::string(" è un progetto danneggiato — ") + vie_per_il_file_hub()) != std::string_view::npos;
}

Result<void> verifica_hub_raggiungibile(const fs::path& hub) {
  std::error_code ec;
  if (!fs::is_directory(hub, ec)) return errore("hub non raggiungibile: " + hub.string());
  auto id = file_regolare_nell_hub(hub / kFileHub);
  if (!id) return errore(id.error());
  if (!*id) return errore(senza_file_hub(hub.string(), resti_dell_hub(AT_FDCWD, hub.string())));
  return {};
}

Result<void> verifica_cartella_hub(const fs::path& hub) {
  auto aperta = apri_cartella_hub(hub);
  if (!aperta) return errore(aperta.error());
  auto file = identita_file_hub(*aperta);
  if (!file) return errore(file.error());
  for (const char* cartella : {kCartellaIncoming, kCartellaApplied}) {
    auto c = verifica_cartella_propria((hub / cartella).string());
    if (!c) return c;
  }
  // The state file is rewritten after the package is accepted, when a refusal could no longer stop the push: what
  // stands at its name is looked at now. Only a regular file is ours to replace.
  auto stato = file_regolare_nell_hub(hub / kFileStato);
  if (!stato) return errore(stato.error());
  return {};
}

Result<CartellaAperta> apri_cartella_hub(const fs::path& hub) {
  const std::string percorso = hub.string();
  struct stat st {};
  if (::lstat(percorso.c_str(), &st) != 0 && errno == ENOENT) return errore("hub non raggiungibile: " + percorso);
  auto c = CartellaAperta::apri(percorso);
  if (!c) {
    // Gone meanwhile: out of reach, as if it had been gone before; gone only for the moment of the opening: swapped.
    if (::lstat(percorso.c_str(), &st) != 0 && errno == ENOENT) return errore("hub non raggiungibile: " + percorso);
    if (c.error() == errore_os(ENOENT)) {
      return errore(cambiato_durante_apertura(percorso));
    }
    // The system's text alone ("Not a directory", "Permission denied") would not say which folder.
    if (c.error().find(percorso) == std::string::npos) return errore("apertura di " + percorso + ": " + c.error());
    return errore(c.error());
  }
  return c;
}

Result<CartellaAperta> sottocartella_hub(const CartellaAperta& hub, const std::string& nome, bool crea) {
  auto c = hub.sottocartella(nome, crea);
  if (!c) {
    const std::string percorso = hub.percorso_di(nome);
    if (c.error().find(percorso) == std::string::npos) return errore("apertura di " + percorso + ": " + c.error());
    return errore(c.error());
  }
  return c;
}

Result<Db> apri_file_hub(const CartellaAperta& hub) {
  auto visto = identita_file_hub(hub);
  if (!visto) return errore(visto.error());
  auto db = apri_database_in_cartella(hub.fd(), kFileHub, hub.percorso_di(kFileHub),
                                      [&] { return stesso_file_hub(hub, *visto); });
  if (!db && e_il_file_hub_danneggiato(db.error())) return errore(file_hub_danneggiato(hub));
  return db;
}

namespace {

Result<Db> apri_in_sola_lettura(const CartellaAperta& hub) {
  auto visto = identita_file_hub(hub);
  if (!visto) return errore(visto.error());
  punto_di_guasto("hub.file_visto");
  auto db = apri_sqlite_in_cartella(hub.fd(), kFileHub, hub.percorso_di(kFileHub), true);
  // Looked at again whether SQLite opened something or not: a FIFO put there meanwhile is named as such, not as
  // SQLite's failure to read it.
  auto stesso = stesso_file_hub(hub, *visto);
  if (!stesso) return errore(stesso.error());
  if (!db) return errore(db.error());
  return db;
}

// The result code of a first read of the hub file. SQLITE_READONLY_ROLLBACK: a hot journal, left by a writer killed
// inside its transaction, whose change a connection that may not write can neither see past nor undo (SQLite answers
// every read with "attempt to write a readonly database"); a live push's journal is no hot journal. SQLITE_CORRUPT:
// the file is shorter than its own header says, or damaged. Any other failure is left for the reading itself to name.
int prima_lettura(Db& db) {
  auto st = db.prepare("SELECT COUNT(*) FROM sqlite_schema");
  if (st) {
    auto r = st->step();
    if (r) return SQLITE_OK;
  }
  return sqlite3_extended_errcode(db.handle());
}

// The hot journal rolled back, under the hub lock, by a connection that may write: the hub file is again as its
// last committed transaction left it. A command that cannot do it (a live lock, a share it may not write) says so.
Result<void> annulla_scrittura_interrotta(const CartellaAperta& hub) {
  const std::string giornale = hub.percorso_di(std::string(kFileHub) + "-journal");
  auto non_annullato = [&](const std::string& motivo) {
    return errore("il file " + giornale + ", lasciato da una scrittura di " + kFileHub +
                  " interrotta, va annullato prima di leggere l'hub, e questa copia non può farlo: " + motivo +
                  " — per andare avanti, riprova quando nessun altro push è in corso, da una copia che può scrivere "
                  "nella cartella dell'hub");
  };
  auto blocco = prendi_lock(hub);
  if (!blocco) return non_annullato(blocco.error());
  auto visto = identita_file_hub(hub);
  if (!visto) return non_annullato(visto.error());
  auto db = apri_sqlite_in_cartella(hub.fd(), kFileHub, hub.percorso_di(kFileHub), false);
  if (!db) return non_annullato(db.error());
  auto stesso = stesso_file_hub(hub, *visto);
  if (!stesso) return non_annullato(stesso.error());
  // The first read of a connection that may write rolls the hot journal back.
  auto letto = db->exec("SELECT COUNT(*) FROM sqlite_schema");
  if (!letto) return non_annullato(letto.error());
  blocco->rilascia();
  return {};
}

}  // namespace

Result<Db> apri_file_hub_in_lettura(const CartellaAperta& hub) {
  for (int volta = 0;; ++volta) {
    auto db = apri_in_sola_lettura(hub);
    if (!db) return db;
    const int letto = prima_lettura(*db);
    if ((letto & 0xff) == SQLITE_CORRUPT) return errore(file_hub_danneggiato(hub));
    if (letto != SQLITE_READONLY_ROLLBACK || volta > 0) return db;
    auto annullato = annulla_scrittura_interrotta(hub);
    if (!annullato) return errore(annullato.error());
  }
}

Result<Db> apri_file_hub(const fs::path& hub) {
  auto cartella = apri_cartella_hub(hub);
  if (!cartella) return errore(cartella.error());
  return apri_file_hub(*cartella);
}

Result<Db> apri_file_hub_in_lettura(const fs::path& hub) {
  auto cartella = apri_cartella_hub(hub);
  if (!cartella) return errore(cartella.error());
  return apri_file_hub_in_lettura(*cartella);
}

Result<CartelleHub> apri_cartelle_hub(const fs::path& hub) {
  auto cartella = apri_cartella_hub(hub);
  if (!cartella) return errore(cartella.error());
  auto incoming = sottocartella_hub(*cartella, kCartellaIncoming, true);
  if (!incoming) return errore(incoming.error());
  return CartelleHub{std::move(*cartella), std::move(*incoming)};
}

Result<FileNuovo> scrivi_file_nuovo(const CartellaAperta& cartella, const std::string& nome, std::string_view byte) {
  const std::string percorso = cartella.percorso_di(nome);
  const std::string occupato = "il file " + percorso + " esiste già";
  auto fallita = [&](const std::string& motivo) { return errore("scrittura di " + percorso + ": " + motivo); };
  struct stat st {};
  if (::fstatat(cartella.fd(), nome.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return fallita(occupato);
  auto nuovo = FileNuovo::accanto_a(nome, &cartella);
  if (!nuovo) return fallita(nuovo.error());
  auto w = nuovo->scrivi(byte);
  if (!w) return fallita(w.error());
  auto k = nuovo->colloca_nuovo(occupato);
  if (!k) return fallita(k.error());
  return std::move(*nuovo);
}

void pulisci_incoming(const CartellaAperta& incoming, std::string_view proprio) {
  auto nomi = incoming.nomi();
  if (!nomi) return;
  for (const std::string& nome : *nomi) {
    if (fs::path(nome).stem() == proprio) continue;
    const int fd = ::openat(incoming.fd(), nome.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0) continue;
    struct stat st {};
    // Removed while its lock is held here: a push cannot take back a file whose maker is gone.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      struct stat ora {};
      // Only the very file that was judged: the name may have been taken meanwhile by another file.
      if (::fstatat(incoming.fd(), nome.c_str(), &ora, AT_SYMLINK_NOFOLLOW) == 0 && ora.st_dev == st.st_dev &&
          ora.st_ino == st.st_ino) {
        ::unlinkat(incoming.fd(), nome.c_str(), 0);
      }
    }
    ::close(fd);
  }
}

Result<std::string> leggi_file(const fs::path& percorso) {
  return leggi_file_regolare_senza_seguire(percorso.string(), kMassimoPackage, testo_errno);
}

std::string stato_in_testo(const StatoHub& s) {
  Json j = Json::object();
  j["revision"] = s.revision;
  j["updated_at"] = s.updated_at;
  return j.dump(2);
}

Result<StatoHub> stato_da_testo(std::string_view testo, const fs::path& file) {
  Json j = Json::parse(testo.begin(), testo.end(), nullptr, false);
  auto non_valido = [&](const std::string& motivo) { return errore(file.string() + " non valido: " + motivo); };
  if (j.is_discarded()) return non_valido("JSON non leggibile");
  if (!j.is_object()) return non_valido("invalid type, expected struct StatoHub");
  auto r = j.find("revision");
  if (r == j.end()) return non_valido("missing field `revision`");
  if (!r->is_number_integer() || (r->is_number_unsigned() && r->get<uint64_t>() > INT64_MAX)) {
    return non_valido("invalid type for field `revision`, expected an integer");
  }
  auto u = j.find("updated_at");
  if (u == j.end()) return non_valido("missing field `updated_at`");
  if (!u->is_string()) return non_valido("invalid type for field `updated_at`, expected a string");
  return StatoHub{r->get<int64_t>(), u->get<std::string>()};
}

Result<void> scrivi_stato_hub(const CartellaAperta& hub, const StatoHub& s) {
  auto w = sostituisci_file_senza_seguire(kFileStato, stato_in_testo(s), &hub);
  if (!w) return errore("scrittura di " + hub.percorso_di(kFileStato) + ": " + w.error());
  return {};
}

std::string nome_applied(int64_t revisione, std::string_view package_uid) {
  std::string n = std::to_string(revisione);
  if (n.size() < 20) n.insert(0, 20 - n.size(), '0');
  return n + "_" + std::string(package_uid) + ".json";
}

namespace {

// "<20 digits>_<packageUid>.json", or none for a name of anything else.
std::optional<FileApplied> file_applied_da_nome(const std::string& nome) {
  const auto us = nome.find('_');
  if (us == std::string::npos) return std::nullopt;
  auto n = cifre_in_intero(std::string_view(nome).substr(0, us));
  if (!n) return std::nullopt;
  constexpr std::string_view kEst = ".json";
  if (nome.size() < us + 1 + kEst.size() || nome.compare(nome.size() - kEst.size(), kEst.size(), kEst) != 0) {
    return std::nullopt;
  }
  return FileApplied{*n, nome.substr(us + 1, nome.size() - us - 1 - kEst.size()), nome};
}

void ordina_applied(std::vector<FileApplied>& out) {
  std::stable_sort(out.begin(), out.end(), [](const FileApplied& a, const FileApplied& b) {
    return a.revisione != b.revisione ? a.revisione < b.revisione : a.nome < b.nome;
  });
}

}  // namespace

Result<std::vector<FileApplied>> elenca_applied(const fs::path& hub) {
  std::vector<FileApplied> out;
  const fs::path cartella = hub / kCartellaApplied;
  auto propria = verifica_cartella_propria(cartella.string());
  if (!propria) return errore(propria.error());
  std::error_code ec;
  if (!fs::exists(cartella, ec)) return out;
  fs::directory_iterator it(cartella, ec);
  if (ec) return errore(ec.message());
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return errore(ec.message());
    if (auto f = file_applied_da_nome(it->path().filename().string())) out.push_back(std::move(*f));
  }
  if (ec) return errore(ec.message());
  ordina_applied(out);
  return out;
}

Result<std::optional<CartellaAperta>> apri_applied(const CartellaAperta& hub) {
  struct stat st {};
  if (::fstatat(hub.fd(), kCartellaApplied, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
    return std::optional<CartellaAperta>{};
  }
  auto c = sottocartella_hub(hub, kCartellaApplied, false);
  if (!c) return errore(c.error());
  return std::optional<CartellaAperta>(std::move(*c));
}

Result<std::vector<FileApplied>> elenca_applied(const CartellaAperta& applied) {
  auto nomi = applied.nomi();
  if (!nomi) return errore("lettura di " + applied.percorso() + ": " + nomi.error());
  std::vector<FileApplied> out;
  for (const auto& nome : *nomi) {
    if (auto f = file_applied_da_nome(nome)) out.push_back(std::move(*f));
  }
  ordina_applied(out);
  return out;
}

Result<std::string> leggi_file_in(const CartellaAperta& cartella, const std::string& nome, uint64_t massimo) {
  const std::string mostrato = cartella.percorso_di(nome);
  const int fd = ::openat(cartella.fd(), nome.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0) {
    const int e = errno;
    struct stat st {};
    if (::fstatat(cartella.fd(), nome.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISLNK(st.st_mode)) return errore(collegamento_rifiutato(mostrato));
      // A socket answers the open with "No such device or address": what stands there is named instead.
      if (!S_ISREG(st.st_mode)) return errore(non_file_regolare(mostrato));
    }
    return errore(testo_errno(e));
  }
  std::string byte;
  auto fine = [&](Result<std::string> r) {
    ::close(fd);
    return r;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fine(errore(testo_errno(errno)));
  if (!S_ISREG(st.st_mode)) return fine(errore(non_file_regolare(mostrato)));
  if (static_cast<uint64_t>(std::max<off_t>(st.st_size, 0)) > massimo) return fine(errore(file_troppo_grande(massimo)));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fine(errore(testo_errno(errno)));
    if (n == 0) break;
    if (byte.size() + static_cast<std::size_t>(n) > massimo) return fine(errore(file_troppo_grande(massimo)));
    byte.append(buffer, static_cast<std::size_t>(n));
  }
  return fine(std::move(byte));
}

Result<StatoHub> leggi_stato_hub(const fs::path& hub) {
  auto r = verifica_hub_raggiungibile(hub);
  if (!r) return errore(r.error());
  // Counted as the push and the pull count them: files another hub or project put there do not move the revision.
  auto conto = conta_applied_hub(hub);
  if (!conto) return errore(conto.error());
  const auto& elenco = conto->propri;
  const int64_t massimo = elenco.empty() ? 0 : elenco.back().revisione;

  const fs::path file = hub / kFileStato;
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0 && errno == ENOENT) {
    if (massimo == 0) return StatoHub{0, adesso_iso()};
    return StatoHub{massimo, adesso_iso()};
  }
  auto testo = leggi_file_regolare_senza_seguire(file.string(), kMassimoStatoHub, testo_errno);
  Result<StatoHub> stato = testo ? stato_da_testo(*testo, file)
                                 : Result<StatoHub>(errore("lettura di " + file.string() + ": " + testo.error()));
  if (!stato) {
    // The folder of accepted packages is the record; the state file is only its summary.
    if (massimo > 0) return StatoHub{massimo, adesso_iso()};
    return errore(stato.error());
  }
  if (stato->revision < massimo) stato->revision = massimo;
  return stato;
}

// ---- lock ----

BloccoHub::BloccoHub(BloccoHub&& altro) noexcept
    : hub_(std::exchange(altro.hub_, -1)), token_(std::move(altro.token_)), tenuto_(altro.tenuto_) {
  altro.tenuto_ = false;
}

BloccoHub::~BloccoHub() {
  rilascia();
  if (hub_ >= 0) ::close(hub_);
}

void BloccoHub::rilascia() {
  if (!tenuto_) return;
  tenuto_ = false;
  auto l = leggi_lock(hub_, kFileLock);
  if (l && l->token == token_) ::unlinkat(hub_, kFileLock, 0);
}

Result<void> BloccoHub::rinnova() {
  const int fd = apri_lock(hub_, kFileLock);
  const auto l = fd >= 0 ? lock_da(fd) : std::nullopt;
  if (!l || l->token != token_) {
    if (fd >= 0) ::close(fd);
    tenuto_ = false;
    return errore("il lock dell'hub è stato preso da un altro push: riprova più tardi");
  }
  (void)::futimens(fd, nullptr);
  ::close(fd);
  return {};
}

namespace {

// How long a lock found with that time has left before it counts as abandoned, by this computer's clock; none when
// it already does. Its age counts in either direction: a lock dated in the future by more than the limit was made
// by a clock running ahead, or touched, and would otherwise hold every push until that date.
std::optional<std::chrono::system_clock::duration> resto_del_lock(std::chrono::system_clock::time_point modificato) {
  const auto eta = std::chrono::system_clock::now() - modificato;
  if (eta > kEtaLockScaduto || eta < -kEtaLockScaduto) return std::nullopt;
  return kEtaLockScaduto - eta;
}

std::string frase_hub_occupato(std::optional<std::chrono::system_clock::duration> resto) {
  std::string frase = "hub occupato da un altro push: riprova più tardi";
  if (resto) {
    const auto secondi = std::max<int64_t>(1, std::chrono::ceil<std::chrono::seconds>(*resto).count());
    frase += " (il lock sarà considerato abbandonato fra " + std::to_string(secondi) + " secondi)";
  }
  return frase;
}

}  // namespace

Result<BloccoHub> prendi_lock(const CartellaAperta& hub) {
  const std::string lock = hub.percorso_di(kFileLock);
  const int h = hub.fd();
  const std::string token = identita::nuovo_global_uid();
  auto fallita = [&](const std::string& motivo) { return errore("creazione del lock " + lock + ": " + motivo); };
  // The lock is made whole (its token inside) under a hidden name and moved to its name only where that is free:
  // nothing at the name is ever followed or replaced, and no reader finds a lock without its token.
  auto nuovo = FileNuovo::accanto_a(kFileLock, &hub);
  if (!nuovo) return fallita(nuovo.error());
  auto scritto = nuovo->scrivi(token);
  if (!scritto) return fallita(scritto.error());
  static constexpr std::string_view kPreso = "preso";
  std::optional<std::chrono::system_clock::duration> resto;
  for (int tentativo = 0; tentativo < 10; ++tentativo) {
    auto collocato = nuovo->colloca_nuovo(kPreso);
    if (collocato) {
      const int proprio = ::fcntl(h, F_DUPFD_CLOEXEC, 0);
      if (proprio < 0) {
        // Without a descriptor of its own the lock could never be released: it is given back at once.
        const int e = errno;
        ::unlinkat(h, kFileLock, 0);
        return fallita(testo_errno(e));
      }
      return BloccoHub(proprio, token);
    }
    if (collocato.error() != kPreso) return fallita(collocato.error());
    // No push makes anything but a file here: a link, a folder or a FIFO is no lock that could ever be released.
    auto tipo = file_regolare_nell_hub(h, kFileLock, lock);
    if (!tipo) return errore(tipo.error());
    if (!*tipo) continue;  // released meanwhile: try again at once

    // Its age and its token are read through one descriptor, so that both belong to the same file. Looked up by
    // name twice, they could belong to the stale lock and to a fresh one that another pusher took in between, and
    // that live lock would then be broken as stale.
    const int trovato = apri_lock(h, kFileLock);
    if (trovato < 0) continue;
    punto_di_guasto("push.lock_trovato");
    const auto visto = lock_da(trovato);
    ::close(trovato);
    if (!visto) continue;
    resto = resto_del_lock(visto->modificato);
    if (!resto) {
      const std::string rotto = std::string(kFileLock) + "." + token + ".rotto";
      if (::renameat(h, kFileLock, h, rotto.c_str()) == 0) {
        const auto preso = leggi_lock(h, rotto);
        const bool lo_stesso = preso && preso->token == visto->token;
        if (!lo_stesso) {
          // Another pusher broke the stale lock and made a fresh one between our look and our rename: give it back.
          if (::linkat(h, rotto.c_str(), h, kFileLock, 0) != 0) { /* a third one holds the hub; the owner will notice */ }
        }
        ::unlinkat(h, rotto.c_str(), 0);
        if (lo_stesso) continue;
      } else {
        continue;  // someone else broke it first
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return errore(frase_hub_occupato(resto));
}

Result<void> archivia_package(const CartelleHub& cartelle, std::string_view package_uid, int64_t revisione) {
  const std::string nome = std::string(package_uid) + ".json";
  auto applied = sottocartella_hub(cartelle.hub, kCartellaApplied, true);
  if (!applied) return errore(applied.error());
  punto_di_guasto("push.applied_aperta");
  const std::string destinazione = nome_applied(revisione, package_uid);
  const int da = cartelle.incoming.fd();
  const int a = applied->fd();
  if (::linkat(da, nome.c_str(), a, destinazione.c_str(), 0) == 0) {
    ::unlinkat(da, nome.c_str(), 0);
    applied->sincronizza();
    return {};
  }
  int e = errno;
  if (e != EEXIST && e != ENOENT) {
    // File systems without hard links (many network shares): a rename that refuses to replace.
    if (::renameat2(da, nome.c_str(), a, destinazione.c_str(), RENAME_NOREPLACE) == 0) {
      applied->sincronizza();
      return {};
    }
    e = errno;
  }
  return errore("spostamento di " + cartelle.incoming.percorso_di(nome) + " in applied/: " + testo_errno(e));
}

namespace {

// Inside the caller's transaction: the file's commits not pushed yet, and the state of its rows changed and not
// saved yet, become history stamped with the record `uid` (a push record with revision 0).
Result<void> registra_come_storia(Db& db, const IdentitaHub& identita) {
  auto x = scrivi_identita_hub(db, identita);
  if (!x) return errore(x.error());
  const std::string& uid = identita.uid;
  auto timbro = db.prepare("UPDATE audit_log SET pushed_in_package = ?1 WHERE pushed_in_package IS NULL");
  if (!timbro) return errore(timbro.error());
  timbro->bind_text(1, uid);
  auto t = timbro->execute();
  if (!t) return errore(t.error());
  // Rows changed and not saved yet are part of the common state as they stand: their state is recorded as received
  // with the same record, and nothing is left to save.
  std::vector<Chiave> marcate;
  {
    auto m = db.prepare("SELECT entity, entity_id FROM dirty_entity ORDER BY rowid");
    if (!m) return errore(m.error());
    for (;;) {
      auto r = m->step();
      if (!r) return errore(r.error());
      if (!*r) break;
      const std::string entita = m->col_text(0);
      auto voce = std::find(kTabelleSyncabili.begin(), kTabelleSyncabili.end(), entita);
      if (voce == kTabelleSyncabili.end()) continue;
      auto g = db.prepare("SELECT global_uid FROM \"" + std::string(*voce) + "\" WHERE rowid = ?1");
      if (!g) return errore(g.error());
      g->bind_int64(1, m->col_int64(1));
      auto gr = g->step();
      if (!gr) return errore(gr.error());
      if (*gr && !g->col_is_null(0)) marcate.emplace_back(entita, g->col_text(0));
    }
  }
  auto basi = registra_basi(db, marcate, uid);
  if (!basi) return errore(basi.error());
  return db.exec("DELETE FROM dirty_entity");
}

}  // namespace

Result<void> copia_database(Db& sorgente, Db& copia, std::string_view mostrato) {
  sqlite3_backup* b = sqlite3_backup_init(copia.handle(), "main", sorgente.handle(), "main");
  if (!b) return errore("copia del file: " + copia.last_error());
  const int rc = sqlite3_backup_step(b, -1);
  sqlite3_backup_finish(b);
  // A full disk is said as such, naming the file the user knows rather than the temporary being written.
  if ((rc & 0xff) == SQLITE_FULL) return errore(frase_disco_pieno(mostrato));
  if (rc != SQLITE_DONE) return errore("copia del file: " + std::string(sqlite3_errstr(rc)));
  return {};
}

Result<void> copia_database(Db& sorgente, const std::string& destinazione, std::string_view mostrato) {
  auto copia = apri_sqlite(destinazione, false);
  if (!copia) return errore(copia.error());
  return copia_database(sorgente, *copia, mostrato);
}

Result<void> crea_hub(Db& sorgente, const CartellaAperta& cartella, const IdentitaHub& identita,
                      std::string_view cartella_hub) {
  const std::string dest = cartella.percorso_di(kFileHub);
  struct stat st {};
  if (::fstatat(cartella.fd(), kFileHub, &st, AT_SYMLINK_NOFOLLOW) == 0) return errore("il file " + dest + " esiste già");
  // Made under a temporary name and moved into place whole: a copy that joins meanwhile, or after a crash, never
  // finds half a hub file. Every name is looked up in the opened folder, SQLite's included.
  auto nuovo = FileNuovo::accanto_a(kFileHub, &cartella);
  if (!nuovo) return errore("copia del file in " + cartella.percorso() + ": " + nuovo.error());
  const std::string tmp = fs::path(nuovo->temporaneo()).filename().string();
  const std::string mostrato = cartella.percorso_di(tmp);
  auto fallisci = [&](std::string m) -> Result<void> { return errore(std::move(m)); };
  {
    auto copia = apri_sqlite_in_cartella(cartella.fd(), tmp, mostrato, false);
    if (!copia) return fallisci(copia.error());
    auto c = copia_database(sorgente, *copia, dest);
    if (!c) return fallisci(c.error());
  }
  {
    // Closed at the end of the block, before the file is moved.
    auto hub = apri_database_in_cartella(cartella.fd(), tmp, mostrato, [] { return Result<void>{}; });
    if (!hub) return fallisci(hub.error());
    auto h = leggi_intestazione_progetto(*hub);
    if (!h) return fallisci(h.error());
    auto tx = Transaction::begin(*hub);
    if (!tx) return fallisci(tx.error());
    // The creator's commits are history here, not pending changes: stamped with a record of the hub's creation,
    // they never travel from a copy made of the hub file, yet they remain the rows' last committed states. The
    // record is also the hub's name (identita_hub.h).
    auto storia = registra_come_storia(*hub, identita);
    if (!storia) return fallisci(storia.error());
    // The questions a re-join left the founder are the founder's: the hub file, which the copies that join are made
    // from, holds none.
    auto domande = note_di_domande(*hub);
    if (!domande) return fallisci(domande.error());
    if (!domande->empty()) {
      auto chiuse = scrivi_log_pull(*hub, fs::path(std::string(cartella_hub)), {}, {});
      if (!chiuse) return fallisci(chiuse.error());
    }
    auto pulizia = hub->exec("DELETE FROM hub_sync_state;");
    if (!pulizia) return fallisci(pulizia.error());
    auto st = hub->prepare("UPDATE project SET hub_folder = ?1 WHERE id = (SELECT MIN(id) FROM project)");
    if (!st) return fallisci(st.error());
    st->bind_text(1, cartella_hub);
    auto u = st->execute();
    if (!u) return fallisci(u.error());
    auto k = tx->commit();
    if (!k) return fallisci(k.error());
  }
  return nuovo->colloca_nuovo("il file " + dest + " esiste già");
}

}  // namespace sincro

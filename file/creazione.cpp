#include "file/creazione.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "file/lettura.h"

namespace {

namespace fs = std::filesystem;

// What SQLite may leave beside a database file it was writing.
constexpr const char* kCompagniSqlite[] = {"-journal", "-wal", "-shm"};

// The temporaries of one destination share this beginning. A very long name is cut so that the temporary's own
// name stays within the file system's 255 bytes.
std::string prefisso_temporanei(const std::string& nome) { return "." + nome.substr(0, 200) + ".orvana-"; }

// Every name below is looked up from `base`: the working folder (AT_FDCWD), or an opened folder's descriptor.

void rimuovi_con_compagni(int base, const std::string& percorso) {
  ::unlinkat(base, percorso.c_str(), 0);
  for (const char* coda : kCompagniSqlite) ::unlinkat(base, (percorso + coda).c_str(), 0);
}

// The names of the folder `cartella` ("." and ".." left out), opened from `base`.
Result<std::vector<std::string>> nomi_in(int base, const std::string& cartella) {
  const int fd = ::openat(base, cartella.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errore(errore_os(errno));
  DIR* d = ::fdopendir(fd);
  if (!d) {
    const int e = errno;
    ::close(fd);
    return errore(errore_os(e));
  }
  std::vector<std::string> nomi;
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n != "." && n != "..") nomi.emplace_back(n);
    errno = 0;
  }
  const int e = errno;
  ::closedir(d);
  if (e != 0) return errore(errore_os(e));
  return nomi;
}

// Removes the temporaries that earlier runs left for the same destination: those whose lock can be taken, since a
// lock is only ever held by a living maker. A journal whose database is gone goes too. Anything that is not a
// regular file is left alone, whatever its name. Failures are ignored: a leftover is harmless, only untidy.
// `e_avanzo` tells, by the temporary's own name (a side file's name less its ending), which names are looked at.
void rimuovi_avanzi(int base, const std::string& cartella, const std::function<bool(const std::string&)>& e_avanzo) {
  auto nomi = nomi_in(base, cartella);
  if (!nomi) return;
  for (const std::string& nome : *nomi) {
    std::string radice = nome;
    bool compagno = false;
    for (const char* coda : kCompagniSqlite) {
      if (std::string_view(nome).ends_with(coda)) {
        radice = nome.substr(0, nome.size() - std::string_view(coda).size());
        compagno = true;
      }
    }
    if (!e_avanzo(radice)) continue;
    const std::string percorso = cartella + "/" + radice;
    const int fd = ::openat(base, percorso.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0) {
      struct stat st {};
      const std::string orfano = cartella + "/" + nome;
      if (errno == ENOENT && compagno && ::fstatat(base, orfano.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(st.st_mode)) {
        ::unlinkat(base, orfano.c_str(), 0);
      }
      continue;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      rimuovi_con_compagni(base, percorso);
    }
    ::close(fd);
  }
}

void rimuovi_avanzi(int base, const std::string& cartella, const std::string& prefisso) {
  rimuovi_avanzi(base, cartella, [&](const std::string& radice) { return radice.starts_with(prefisso); });
}

constexpr std::string_view kAlfabetoSuffisso = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t kLunghezzaSuffisso = 6;

std::string suffisso_casuale() {
  static constexpr std::string_view kAlfabeto = kAlfabetoSuffisso;
  unsigned char byte[kLunghezzaSuffisso];
  std::size_t letti = 0;
  while (letti < sizeof byte) {
    const ssize_t n = ::getrandom(byte + letti, sizeof byte - letti, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // No randomness at all: the counter of attempts below still finds a free name.
      for (auto& b : byte) b = static_cast<unsigned char>(std::rand());
      break;
    }
    letti += static_cast<std::size_t>(n);
  }
  std::string s;
  for (unsigned char b : byte) s += kAlfabeto[b % kAlfabeto.size()];
  return s;
}

void sincronizza_cartella(int base, const std::string& cartella) {
  const int d = ::openat(base, cartella.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (d < 0) return;
  (void)::fsync(d);  // some file systems cannot; the file itself is already on disk
  ::close(d);
}

bool occupato_in(int base, std::string_view percorso) {
  if (percorso.find('\0') != std::string_view::npos) return false;
  struct stat st {};
  return ::fstatat(base, std::string(percorso).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The kind of what stands at `percorso`, never following a link; none when nothing does.
Result<std::optional<mode_t>> tipo_senza_seguire(int base, const std::string& percorso) {
  if (percorso.find('\0') != std::string::npos) return errore(errore_os(EINVAL));
  struct stat st {};
  if (::fstatat(base, percorso.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return std::optional<mode_t>{};
    return errore(errore_os(errno));
  }
  return std::optional<mode_t>(st.st_mode);
}

// Nothing, or what `cartella` asks (a folder, else a regular file) and no link, at `percorso` looked up from
// `base`. Anything else there was put by somebody else and is left for them to be found; `mostrato` names it.
Result<void> genere_o_nulla(int base, const std::string& percorso, const std::string& mostrato, bool cartella) {
  auto tipo = tipo_senza_seguire(base, percorso);
  if (!tipo) return errore(tipo.error());
  if (!*tipo) return {};
  if (S_ISLNK(**tipo)) return errore(collegamento_rifiutato(mostrato));
  if (cartella && !S_ISDIR(**tipo)) return errore(non_cartella(mostrato));
  if (!cartella && !S_ISREG(**tipo)) return errore(non_file_regolare(mostrato));
  return {};
}

Result<void> cartella_o_nulla(int base, const std::string& percorso, const std::string& mostrato) {
  return genere_o_nulla(base, percorso, mostrato, true);
}

// What stands at `percorso` may be replaced by a rename: nothing, or a regular file.
Result<void> sostituibile_senza_seguire(int base, const std::string& percorso, const std::string& mostrato) {
  return genere_o_nulla(base, percorso, mostrato, false);
}

// Opens the folder `percorso` from `base` without following a link at its name, after making it when `crea`.
// O_DIRECTORY never waits on a FIFO: anything that is no folder fails at once and is named by a look without
// following.
Result<int> apri_cartella_senza_seguire(int base, const std::string& percorso, const std::string& mostrato, bool crea) {
  auto prima = cartella_o_nulla(base, percorso, mostrato);
  if (!prima) return errore(prima.error());
  // mkdir never follows a link at the name: it answers EEXIST, and the open below names what stands there.
  if (crea && ::mkdirat(base, percorso.c_str(), 0777) != 0 && errno != EEXIST) return errore(errore_os(errno));
  const int fd = ::openat(base, percorso.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) return fd;
  const int e = errno;
  auto ora = cartella_o_nulla(base, percorso, mostrato);
  if (!ora) return errore(ora.error());
  // A folder before and after, and a link, a file or nothing in between: swapped while it was opened.
  auto adesso = tipo_senza_seguire(base, percorso);
  if (e == ENOTDIR || e == ELOOP || (e == ENOENT && adesso && *adesso)) {
    return errore(cambiato_durante_apertura(mostrato));
  }
  return errore(errore_os(e));
}

}  // namespace

bool nome_occupato(std::string_view percorso) { return occupato_in(AT_FDCWD, percorso); }

Result<CartelleCreate> CartelleCreate::crea(const std::string& percorso) {
  CartelleCreate c;
  std::vector<fs::path> mancanti;
  for (fs::path p = fs::path(percorso).lexically_normal(); !p.empty() && !occupato_in(AT_FDCWD, p.string());
       p = p.parent_path()) {
    mancanti.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = mancanti.rbegin(); it != mancanti.rend(); ++it) {
    const std::string nome = it->string();
    if (nome.empty() || nome.back() == '/') continue;
    if (::mkdir(nome.c_str(), 0777) != 0) {
      if (errno == EEXIST) continue;  // made meanwhile by somebody else: theirs
      return errore(errore_os(errno));
    }
    c.fatte_.push_back(nome);
  }
  return c;
}

CartelleCreate::~CartelleCreate() {
  for (auto it = fatte_.rbegin(); it != fatte_.rend(); ++it) ::rmdir(it->c_str());
}

void rimuovi_temporanei_lasciati(const std::string& cartella,
                                 const std::function<bool(std::string_view)>& destinazione_nostra) {
  static constexpr std::string_view kMezzo = ".orvana-";
  rimuovi_avanzi(AT_FDCWD, cartella, [&](const std::string& radice) {
    // ".<destination>.orvana-XXXXXX", XXXXXX as suffisso_casuale makes it.
    const std::size_t coda = kMezzo.size() + kLunghezzaSuffisso;
    if (radice.size() < 1 + coda || radice[0] != '.') return false;
    const std::string_view n(radice);
    if (n.substr(n.size() - coda, kMezzo.size()) != kMezzo) return false;
    for (char c : n.substr(n.size() - kLunghezzaSuffisso)) {
      if (kAlfabetoSuffisso.find(c) == std::string_view::npos) return false;
    }
    return destinazione_nostra(n.substr(1, n.size() - 1 - coda));
  });
}

Result<CartellaAperta> CartellaAperta::apri(const std::string& percorso) {
  auto fd = apri_cartella_senza_seguire(AT_FDCWD, percorso, percorso, false);
  if (!fd) return errore(fd.error());
  return CartellaAperta(*fd, percorso);
}

Result<CartellaAperta> CartellaAperta::sottocartella(const std::string& nome, bool crea) const {
  const std::string mostrato = percorso_di(nome);
  auto fd = apri_cartella_senza_seguire(fd_, nome, mostrato, crea);
  if (!fd) return errore(fd.error());
  return CartellaAperta(*fd, mostrato);
}

CartellaAperta::CartellaAperta(CartellaAperta&& altro) noexcept
    : fd_(std::exchange(altro.fd_, -1)), percorso_(std::move(altro.percorso_)) {}

CartellaAperta::~CartellaAperta() {
  if (fd_ >= 0) ::close(fd_);
}

std::string CartellaAperta::percorso_di(std::string_view nome) const {
  return (fs::path(percorso_) / nome).string();
}

Result<std::vector<std::string>> CartellaAperta::nomi() const { return nomi_in(fd_, "."); }

void CartellaAperta::sincronizza() const { sincronizza_cartella(fd_, "."); }

Result<void> scrivi_tutto(int fd, std::string_view dati) {
  while (!dati.empty()) {
    const ssize_t n = ::write(fd, dati.data(), dati.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errore(errore_os(errno));
    }
    dati.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Result<FileNuovo> FileNuovo::accanto_a(const std::string& destinazione, const CartellaAperta* cartella_aperta) {
  if (destinazione.find('\0') != std::string::npos) return errore(errore_os(EINVAL));
  const fs::path dest(destinazione);
  const std::string nome = dest.filename().string();
  if (nome.empty() || nome == "." || nome == "..") return errore(errore_os(EISDIR));
  const std::string cartella = dest.has_parent_path() ? dest.parent_path().string() : std::string(".");
  const std::string prefisso = prefisso_temporanei(nome);
  // A copy of the folder's descriptor, so the file outlives whoever opened the folder and never looks it up again.
  int base = AT_FDCWD;
  if (cartella_aperta) {
    base = ::fcntl(cartella_aperta->fd(), F_DUPFD_CLOEXEC, 0);
    if (base < 0) return errore(errore_os(errno));
  }
  auto chiudi_base = [&] {
    if (base != AT_FDCWD) ::close(base);
  };
  rimuovi_avanzi(base, cartella, prefisso);

  for (int tentativo = 0; tentativo < 100; ++tentativo) {
    std::string percorso = cartella + "/" + prefisso + suffisso_casuale();
    // 0666 as any new file, less the umask: the file in place must not differ from one written directly.
    const int fd = ::openat(base, percorso.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      const int e = errno;
      chiudi_base();
      return errore(errore_os(e));
    }
    // Between the creation and the lock another run's tidying may have found the file free and removed it: a
    // file without a name is given up for a new one.
    struct stat st {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
      ::close(fd);
      continue;
    }
    FileNuovo f(fd, base, std::move(percorso), cartella);
    f.destinazione_ = destinazione;
    return f;
  }
  chiudi_base();
  return errore(errore_os(EEXIST));
}

FileNuovo::FileNuovo(FileNuovo&& altro) noexcept
    : fd_(std::exchange(altro.fd_, -1)),
      base_(std::exchange(altro.base_, AT_FDCWD)),
      temporaneo_(std::move(altro.temporaneo_)),
      cartella_(std::move(altro.cartella_)),
      destinazione_(std::move(altro.destinazione_)),
      collocato_(std::exchange(altro.collocato_, true)) {}

FileNuovo::~FileNuovo() {
  if (!collocato_ && !temporaneo_.empty()) rimuovi_con_compagni(base_, temporaneo_);
  // Closed last: the lock keeps another run's tidying away until the name is gone.
  if (fd_ >= 0) ::close(fd_);
  if (base_ >= 0) ::close(base_);
}

Result<void> FileNuovo::scrivi(std::string_view dati) { return scrivi_tutto(fd_, dati); }

Result<void> FileNuovo::imposta_permessi(mode_t permessi) {
  if (::fchmod(fd_, permessi & 07777) != 0) return errore(errore_os(errno));
  return {};
}

Result<void> FileNuovo::svuota_su_disco() {
  // Whoever wrote the content (this descriptor, SQLite, the XLSX writer), it is the same file: its data reach the
  // disk before its name does, so a power cut never leaves a named file without its content.
  if (::fsync(fd_) != 0) return errore(errore_os(errno));
  return {};
}

Result<void> FileNuovo::colloca_nuovo(std::string_view frase_se_occupato) {
  auto s = svuota_su_disco();
  if (!s) return s;
  if (::renameat2(base_, temporaneo_.c_str(), base_, destinazione_.c_str(), RENAME_NOREPLACE) == 0) {
    collocato_ = true;
    sincronizza_cartella(base_, cartella_);
    return {};
  }
  int e = errno;
  if (e == EINVAL || e == ENOSYS || e == ENOTSUP || e == EOPNOTSUPP) {
    // A file system without that rename (some network shares): link() never replaces either.
    if (::linkat(base_, temporaneo_.c_str(), base_, destinazione_.c_str(), 0) == 0) {
      collocato_ = true;
      ::unlinkat(base_, temporaneo_.c_str(), 0);
      sincronizza_cartella(base_, cartella_);
      return {};
    }
    e = errno;
    if (e == EPERM || e == ENOSYS || e == ENOTSUP || e == EOPNOTSUPP) {
      // Neither (a FAT stick, some shares): the name is looked at once more and the file renamed. Only a file
      // that appears in that instant could be replaced; without this such a file system could take no new file.
      if (occupato_in(base_, destinazione_)) return errore(std::string(frase_se_occupato));
      if (::renameat(base_, temporaneo_.c_str(), base_, destinazione_.c_str()) == 0) {
        collocato_ = true;
        sincronizza_cartella(base_, cartella_);
        return {};
      }
      e = errno;
    }
  }
  if (e == EEXIST) return errore(std::string(frase_se_occupato));
  return errore(errore_os(e));
}

Result<void> FileNuovo::sostituisci(const std::string& bersaglio) {
  auto s = svuota_su_disco();
  if (!s) return s;
  if (::renameat(base_, temporaneo_.c_str(), base_, bersaglio.c_str()) != 0) return errore(errore_os(errno));
  collocato_ = true;
  sincronizza_cartella(base_, cartella_);
  return {};
}

namespace {

// What may be replaced at `percorso`: nothing (the path is free) or a regular file. Answers the path to rename
// onto (the path itself, or for a symbolic link the file it resolves to, so the link stays a link) and, for an
// existing file, its permission bits.
struct Bersaglio {
  std::string percorso;
  bool esiste = false;
  mode_t permessi = 0;
};

Result<Bersaglio> destinazione_sostituibile(const std::string& percorso) {
  if (percorso.find('\0') != std::string::npos) return errore(errore_os(EINVAL));
  struct stat st {};
  if (::lstat(percorso.c_str(), &st) != 0) {
    if (errno == ENOENT) return Bersaglio{percorso};
    return errore(errore_os(errno));
  }
  Bersaglio b{percorso};
  if (S_ISLNK(st.st_mode)) {
    char* risolto = ::realpath(percorso.c_str(), nullptr);
    if (!risolto) {
      if (errno == ENOENT) return errore(non_file_regolare(percorso));  // a link that points nowhere
      return errore(errore_os(errno));
    }
    b.percorso = risolto;
    std::free(risolto);
    if (::stat(b.percorso.c_str(), &st) != 0) return errore(errore_os(errno));
  }
  if (S_ISDIR(st.st_mode)) return errore(errore_os(EISDIR));
  if (!S_ISREG(st.st_mode)) return errore(non_file_regolare(percorso));
  b.esiste = true;
  b.permessi = st.st_mode & 07777;
  return b;
}

}  // namespace

Result<void> sostituisci_file(const std::string& percorso, std::string_view dati) {
  auto bersaglio = destinazione_sostituibile(percorso);
  if (!bersaglio) return errore(bersaglio.error());
  auto nuovo = FileNuovo::accanto_a(bersaglio->percorso);
  if (!nuovo) return errore(nuovo.error());
  // A rename makes a new file: without this a private document (0600) saved again would become readable by all. A
  // file system that keeps no permissions (FAT) may refuse them; there is nothing to keep there, so the save goes on.
  if (bersaglio->esiste) (void)nuovo->imposta_permessi(bersaglio->permessi).has_value();
  auto w = nuovo->scrivi(dati);
  if (!w) return w;
  // Looked at again just before the rename: something other than a file put there meanwhile stays untouched.
  auto ancora = destinazione_sostituibile(percorso);
  if (!ancora) return errore(ancora.error());
  return nuovo->sostituisci(bersaglio->percorso);
}

Result<void> crea_file_nuovo(const std::string& percorso, std::string_view dati, std::string_view frase_se_occupato,
                             const CartellaAperta* cartella) {
  if (occupato_in(cartella ? cartella->fd() : AT_FDCWD, percorso)) return errore(std::string(frase_se_occupato));
  auto nuovo = FileNuovo::accanto_a(percorso, cartella);
  if (!nuovo) return errore(nuovo.error());
  auto w = nuovo->scrivi(dati);
  if (!w) return w;
  return nuovo->colloca_nuovo(frase_se_occupato);
}

Result<void> sostituisci_file_senza_seguire(const std::string& percorso, std::string_view dati,
                                            const CartellaAperta* cartella) {
  const int base = cartella ? cartella->fd() : AT_FDCWD;
  const std::string mostrato = cartella ? cartella->percorso_di(percorso) : percorso;
  auto prima = sostituibile_senza_seguire(base, percorso, mostrato);
  if (!prima) return prima;
  auto nuovo = FileNuovo::accanto_a(percorso, cartella);
  if (!nuovo) return errore(nuovo.error());
  auto w = nuovo->scrivi(dati);
  if (!w) return w;
  // Looked at again just before the rename: a link or a FIFO put there meanwhile stays where it is.
  auto ancora = sostituibile_senza_seguire(base, percorso, mostrato);
  if (!ancora) return ancora;
  return nuovo->sostituisci(percorso);
}

Result<void> verifica_cartella_propria(const std::string& percorso) {
  return cartella_o_nulla(AT_FDCWD, percorso, percorso);
}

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

void rimuovi_con_compagni(const std::string& percorso) {
  ::unlink(percorso.c_str());
  for (const char* coda : kCompagniSqlite) ::unlink((percorso + coda).c_str());
}

// Removes the temporaries that earlier runs left for the same destination: those whose lock can be taken, since a
// lock is only ever held by a living maker. A journal whose database is gone goes too. Anything that is not a
// regular file is left alone, whatever its name. Failures are ignored: a leftover is harmless, only untidy.
void rimuovi_avanzi(const std::string& cartella, const std::string& prefisso) {
  std::vector<std::string> nomi;
  if (DIR* d = ::opendir(cartella.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      std::string_view n = e->d_name;
      if (n.starts_with(prefisso)) nomi.emplace_back(n);
    }
    ::closedir(d);
  }
  for (const std::string& nome : nomi) {
    std::string base = nome;
    bool compagno = false;
    for (const char* coda : kCompagniSqlite) {
      if (std::string_view(nome).ends_with(coda)) {
        base = nome.substr(0, nome.size() - std::string_view(coda).size());
        compagno = true;
      }
    }
    const std::string percorso = cartella + "/" + base;
    const int fd = ::open(percorso.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0) {
      struct stat st {};
      const std::string orfano = cartella + "/" + nome;
      if (errno == ENOENT && compagno && ::lstat(orfano.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        ::unlink(orfano.c_str());
      }
      continue;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      rimuovi_con_compagni(percorso);
    }
    ::close(fd);
  }
}

std::string suffisso_casuale() {
  static constexpr char kAlfabeto[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char byte[6];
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
  for (unsigned char b : byte) s += kAlfabeto[b % (sizeof kAlfabeto - 1)];
  return s;
}

void sincronizza_cartella(const std::string& cartella) {
  const int d = ::open(cartella.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0) return;
  (void)::fsync(d);  // some file systems cannot; the file itself is already on disk
  ::close(d);
}

}  // namespace

bool nome_occupato(std::string_view percorso) {
  if (percorso.find('\0') != std::string_view::npos) return false;
  struct stat st {};
  return ::lstat(std::string(percorso).c_str(), &st) == 0;
}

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

Result<FileNuovo> FileNuovo::accanto_a(const std::string& destinazione) {
  if (destinazione.find('\0') != std::string::npos) return errore(errore_os(EINVAL));
  const fs::path dest(destinazione);
  const std::string nome = dest.filename().string();
  if (nome.empty() || nome == "." || nome == "..") return errore(errore_os(EISDIR));
  const std::string cartella = dest.has_parent_path() ? dest.parent_path().string() : std::string(".");
  const std::string prefisso = prefisso_temporanei(nome);
  rimuovi_avanzi(cartella, prefisso);

  for (int tentativo = 0; tentativo < 100; ++tentativo) {
    std::string percorso = cartella + "/" + prefisso + suffisso_casuale();
    // 0666 as any new file, less the umask: the file in place must not differ from one written directly.
    const int fd = ::open(percorso.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errore(errore_os(errno));
    }
    // Between the creation and the lock another run's tidying may have found the file free and removed it: a
    // file without a name is given up for a new one.
    struct stat st {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
      ::close(fd);
      continue;
    }
    FileNuovo f(fd, std::move(percorso), cartella);
    f.destinazione_ = destinazione;
    return f;
  }
  return errore(errore_os(EEXIST));
}

FileNuovo::FileNuovo(FileNuovo&& altro) noexcept
    : fd_(std::exchange(altro.fd_, -1)),
      temporaneo_(std::move(altro.temporaneo_)),
      cartella_(std::move(altro.cartella_)),
      destinazione_(std::move(altro.destinazione_)),
      collocato_(std::exchange(altro.collocato_, true)) {}

FileNuovo::~FileNuovo() {
  if (!collocato_ && !temporaneo_.empty()) rimuovi_con_compagni(temporaneo_);
  // Closed last: the lock keeps another run's tidying away until the name is gone.
  if (fd_ >= 0) ::close(fd_);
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
  if (::renameat2(AT_FDCWD, temporaneo_.c_str(), AT_FDCWD, destinazione_.c_str(), RENAME_NOREPLACE) == 0) {
    collocato_ = true;
    sincronizza_cartella(cartella_);
    return {};
  }
  int e = errno;
  if (e == EINVAL || e == ENOSYS || e == ENOTSUP || e == EOPNOTSUPP) {
    // A file system without that rename (some network shares): link() never replaces either.
    if (::link(temporaneo_.c_str(), destinazione_.c_str()) == 0) {
      collocato_ = true;
      ::unlink(temporaneo_.c_str());
      sincronizza_cartella(cartella_);
      return {};
    }
    e = errno;
    if (e == EPERM || e == ENOSYS || e == ENOTSUP || e == EOPNOTSUPP) {
      // Neither (a FAT stick, some shares): the name is looked at once more and the file renamed. Only a file
      // that appears in that instant could be replaced; without this such a file system could take no new file.
      if (nome_occupato(destinazione_)) return errore(std::string(frase_se_occupato));
      if (::rename(temporaneo_.c_str(), destinazione_.c_str()) == 0) {
        collocato_ = true;
        sincronizza_cartella(cartella_);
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
  if (::rename(temporaneo_.c_str(), bersaglio.c_str()) != 0) return errore(errore_os(errno));
  collocato_ = true;
  sincronizza_cartella(cartella_);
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

Result<void> crea_file_nuovo(const std::string& percorso, std::string_view dati, std::string_view frase_se_occupato) {
  if (nome_occupato(percorso)) return errore(std::string(frase_se_occupato));
  auto nuovo = FileNuovo::accanto_a(percorso);
  if (!nuovo) return errore(nuovo.error());
  auto w = nuovo->scrivi(dati);
  if (!w) return w;
  return nuovo->colloca_nuovo(frase_se_occupato);
}

namespace {

// The kind of what stands at `percorso`, never following a link; none when nothing does.
Result<std::optional<mode_t>> tipo_senza_seguire(const std::string& percorso) {
  if (percorso.find('\0') != std::string::npos) return errore(errore_os(EINVAL));
  struct stat st {};
  if (::lstat(percorso.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::optional<mode_t>{};
    return errore(errore_os(errno));
  }
  return std::optional<mode_t>(st.st_mode);
}

// What stands at `percorso` may be replaced by a rename: nothing, or a regular file. Anything else there (a link, a
// folder, a FIFO, a socket, a device) was put by somebody else and is left for them to be found.
Result<void> sostituibile_senza_seguire(const std::string& percorso) {
  auto tipo = tipo_senza_seguire(percorso);
  if (!tipo) return errore(tipo.error());
  if (!*tipo) return {};
  if (S_ISLNK(**tipo)) return errore(collegamento_rifiutato(percorso));
  if (!S_ISREG(**tipo)) return errore(non_file_regolare(percorso));
  return {};
}

}  // namespace

Result<void> sostituisci_file_senza_seguire(const std::string& percorso, std::string_view dati) {
  auto prima = sostituibile_senza_seguire(percorso);
  if (!prima) return prima;
  auto nuovo = FileNuovo::accanto_a(percorso);
  if (!nuovo) return errore(nuovo.error());
  auto w = nuovo->scrivi(dati);
  if (!w) return w;
  // Looked at again just before the rename: a link or a FIFO put there meanwhile stays where it is.
  auto ancora = sostituibile_senza_seguire(percorso);
  if (!ancora) return ancora;
  return nuovo->sostituisci(percorso);
}

Result<void> verifica_cartella_propria(const std::string& percorso) {
  auto tipo = tipo_senza_seguire(percorso);
  if (!tipo) return errore(tipo.error());
  if (!*tipo) return {};
  if (S_ISLNK(**tipo)) return errore(collegamento_rifiutato(percorso));
  if (!S_ISDIR(**tipo)) return errore(non_cartella(percorso));
  return {};
}

Result<void> assicura_cartella_propria(const std::string& percorso) {
  auto v = verifica_cartella_propria(percorso);
  if (!v) return v;
  // mkdir never follows a link at the name: it answers EEXIST, and the look below names what stands there.
  if (::mkdir(percorso.c_str(), 0777) != 0 && errno != EEXIST) return errore(errore_os(errno));
  struct stat st {};
  if (::lstat(percorso.c_str(), &st) != 0) return errore(errore_os(errno));
  if (S_ISLNK(st.st_mode)) return errore(collegamento_rifiutato(percorso));
  if (!S_ISDIR(st.st_mode)) return errore(non_cartella(percorso));
  return {};
}

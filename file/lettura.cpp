#include "file/lettura.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

std::string testo_errore_os(int codice) { return std::strerror(codice); }

std::string errore_os(int codice) {
  return std::string(std::strerror(codice)) + " (os error " + std::to_string(codice) + ")";
}

std::string non_file_regolare(std::string_view percorso) {
  return "il percorso " + std::string(percorso) + " non è un file regolare";
}

std::string collegamento_rifiutato(std::string_view percorso) {
  return "il percorso " + std::string(percorso) + " è un collegamento simbolico: non viene seguito";
}

std::string non_cartella(std::string_view percorso) {
  return "il percorso " + std::string(percorso) + " non è una cartella";
}

std::string cambiato_durante_apertura(std::string_view percorso) {
  return "il percorso " + std::string(percorso) +
         " è cambiato mentre veniva aperto (per un momento non era una cartella): riprova";
}

std::string misura_byte(uint64_t byte) {
  struct Unita {
    uint64_t byte;
    const char* nome;
  };
  static constexpr Unita kUnita[] = {{1ull << 30, "GB"}, {1ull << 20, "MB"}, {1ull << 10, "KB"}};
  for (const Unita& u : kUnita) {
    if (byte >= u.byte && byte % u.byte == 0) return std::to_string(byte / u.byte) + " " + u.nome;
  }
  return std::to_string(byte) + " byte";
}

std::string file_troppo_grande(uint64_t massimo) { return "file troppo grande (massimo " + misura_byte(massimo) + ")"; }

FileInLettura::FileInLettura(FileInLettura&& altro) noexcept
    : fd_(std::exchange(altro.fd_, -1)), dimensione_(altro.dimensione_), percorso_(std::move(altro.percorso_)) {}

FileInLettura::~FileInLettura() {
  if (fd_ >= 0) ::close(fd_);
}

std::string FileInLettura::nome_per_libreria() const {
  const std::string nome = "/proc/self/fd/" + std::to_string(fd_);
  struct stat attraverso {}, proprio {};
  // The same file seen both ways, or /proc is not what it should be and only the path is left.
  if (::stat(nome.c_str(), &attraverso) == 0 && ::fstat(fd_, &proprio) == 0 && attraverso.st_dev == proprio.st_dev &&
      attraverso.st_ino == proprio.st_ino) {
    return nome;
  }
  return percorso_;
}

// The one opening behind both readers' roads. With `segui` false a symbolic link at the path is not opened.
struct ApritoreFile {
  static Result<FileInLettura> apri(const std::string& percorso, uint64_t massimo, FraseErroreOs frase_os, bool segui) {
    if (percorso.find('\0') != std::string::npos) return errore(frase_os(EINVAL));
    // O_NOCTTY: a terminal named by mistake must not become the process's controlling terminal on the way to its
    // refusal.
    const int fd = ::open(percorso.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (segui ? 0 : O_NOFOLLOW));
    if (fd < 0) {
      const int e = errno;
      struct stat st {};
      if (!segui && e == ELOOP && ::lstat(percorso.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        return errore(collegamento_rifiutato(percorso));
      }
      // A socket refuses the open itself ("No such device or address"), which says nothing of what stands there.
      if (e == ENXIO && ::stat(percorso.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
        return errore(non_file_regolare(percorso));
      }
      return errore(frase_os(e));
    }
    FileInLettura f(fd, 0, percorso);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errore(frase_os(errno));
    // A folder named by the user answers as the system does; in a folder of other people (the hub) it is one more
    // thing that is not the file expected there, and the sentence names it.
    if (S_ISDIR(st.st_mode) && segui) return errore(frase_os(EISDIR));
    if (!S_ISREG(st.st_mode)) return errore(non_file_regolare(percorso));
    const uint64_t dimensione = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    if (dimensione > massimo) return errore(file_troppo_grande(massimo));
    f.dimensione_ = dimensione;
    return f;
  }
};

Result<FileInLettura> apri_file_regolare(const std::string& percorso, uint64_t massimo, FraseErroreOs frase_os) {
  return ApritoreFile::apri(percorso, massimo, frase_os, true);
}

Result<FileInLettura> apri_file_regolare_senza_seguire(const std::string& percorso, uint64_t massimo,
                                                       FraseErroreOs frase_os) {
  return ApritoreFile::apri(percorso, massimo, frase_os, false);
}

Result<bool> leggi_a_pezzi(FileInLettura& file, uint64_t massimo, const std::function<bool(std::string_view)>& pezzo,
                          FraseErroreOs frase_os) {
  // The read ends where the file ended when it was opened: a file that grows meanwhile (a log, a download, a writer
  // that never stops) is not followed, and what is read is what the size promised, never more.
  const off_t posizione = ::lseek(file.fd(), 0, SEEK_CUR);
  if (posizione < 0) return errore(frase_os(errno));
  uint64_t resto = file.dimensione() > static_cast<uint64_t>(posizione)
                       ? file.dimensione() - static_cast<uint64_t>(posizione)
                       : 0;
  if (resto > massimo) return errore(file_troppo_grande(massimo));
  char buffer[1 << 16];
  while (resto > 0) {
    const ssize_t n = ::read(file.fd(), buffer, static_cast<std::size_t>(std::min<uint64_t>(sizeof buffer, resto)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errore(frase_os(errno));
    }
    if (n == 0) return true;  // shorter than it was: what is left of it is all there is
    resto -= static_cast<uint64_t>(n);
    if (!pezzo(std::string_view(buffer, static_cast<std::size_t>(n)))) return true;
  }
  return true;
}

Result<std::string> leggi_tutto(FileInLettura& file, uint64_t massimo, FraseErroreOs frase_os) {
  std::string byte;
  // The size seen at the opening, already within the bound, is all that is read: a read of a large workbook fills
  // one buffer instead of copying itself through a dozen growing ones.
  byte.reserve(static_cast<std::size_t>(std::min(file.dimensione(), massimo)));
  auto letto = leggi_a_pezzi(
      file, massimo,
      [&](std::string_view pezzo) {
        byte.append(pezzo);
        return true;
      },
      frase_os);
  if (!letto) return errore(letto.error());
  return byte;
}

Result<std::string> leggi_file_regolare(const std::string& percorso, uint64_t massimo, FraseErroreOs frase_os) {
  auto f = apri_file_regolare(percorso, massimo, frase_os);
  if (!f) return errore(f.error());
  return leggi_tutto(*f, massimo, frase_os);
}

Result<std::string> leggi_file_regolare_senza_seguire(const std::string& percorso, uint64_t massimo,
                                                      FraseErroreOs frase_os) {
  auto f = apri_file_regolare_senza_seguire(percorso, massimo, frase_os);
  if (!f) return errore(f.error());
  return leggi_tutto(*f, massimo, frase_os);
}

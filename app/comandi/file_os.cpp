#include "app/comandi/file_os.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

std::string errore_os(int codice) {
  return std::string(std::strerror(codice)) + " (os error " + std::to_string(codice) + ")";
}

Result<void> scrivi_tutto(int fd, std::string_view dati) {
  while (!dati.empty()) {
    ssize_t n = ::write(fd, dati.data(), dati.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errore(errore_os(errno));
    }
    dati.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::string non_file_regolare(std::string_view percorso) {
  return "il percorso " + std::string(percorso) + " non è un file regolare";
}

namespace {

// What may be replaced at `percorso`: nothing (the path is free) or a regular file. Answers the path to rename
// onto: the path itself, or for a symbolic link the file it resolves to, so the link stays a link.
Result<std::string> destinazione_sostituibile(const std::string& percorso) {
  if (percorso.find('\0') != std::string::npos) return errore(errore_os(EINVAL));
  struct stat st {};
  if (::lstat(percorso.c_str(), &st) != 0) {
    if (errno == ENOENT) return percorso;
    return errore(errore_os(errno));
  }
  std::string bersaglio = percorso;
  if (S_ISLNK(st.st_mode)) {
    char* risolto = ::realpath(percorso.c_str(), nullptr);
    if (!risolto) {
      if (errno == ENOENT) return errore(non_file_regolare(percorso));  // a link that points nowhere
      return errore(errore_os(errno));
    }
    bersaglio = risolto;
    std::free(risolto);
    if (::stat(bersaglio.c_str(), &st) != 0) return errore(errore_os(errno));
  }
  if (S_ISDIR(st.st_mode)) return errore(errore_os(EISDIR));
  if (!S_ISREG(st.st_mode)) return errore(non_file_regolare(percorso));
  return bersaglio;
}

}  // namespace

Result<void> sostituisci_file(const std::string& percorso_dato, std::string_view dati) {
  namespace fs = std::filesystem;
  auto bersaglio = destinazione_sostituibile(percorso_dato);
  if (!bersaglio) return errore(bersaglio.error());
  const std::string& percorso = *bersaglio;
  fs::path destinazione(percorso);
  if (destinazione.filename().empty()) return errore(errore_os(EISDIR));
  std::string modello = (destinazione.parent_path() / ("." + destinazione.filename().string() + ".XXXXXX")).string();
  Descrittore f;
  f.fd = ::mkostemp(modello.data(), O_CLOEXEC);
  if (f.fd < 0) return errore(errore_os(errno));
  auto scarta = [&](std::string frase) {
    ::unlink(modello.c_str());
    return errore(std::move(frase));
  };
  // mkstemp creates the file readable by its owner only; give it the mode an ordinary new file gets.
  mode_t maschera = ::umask(0);
  ::umask(maschera);
  if (::fchmod(f.fd, 0666 & ~maschera) != 0) return scarta(errore_os(errno));
  auto w = scrivi_tutto(f.fd, dati);
  if (!w) return scarta(w.error());
  if (::fsync(f.fd) != 0) return scarta(errore_os(errno));
  int fd = f.fd;
  f.fd = -1;
  if (::close(fd) != 0) return scarta(errore_os(errno));
  // Looked at again just before the rename: something other than a file put there meanwhile stays untouched.
  auto ancora = destinazione_sostituibile(percorso_dato);
  if (!ancora) return scarta(ancora.error());
  if (::rename(modello.c_str(), percorso.c_str()) != 0) return scarta(errore_os(errno));
  return {};
}

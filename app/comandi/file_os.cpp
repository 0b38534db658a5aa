#include "app/comandi/file_os.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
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

Result<void> sostituisci_file(const std::string& percorso, std::string_view dati) {
  namespace fs = std::filesystem;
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
  if (::rename(modello.c_str(), percorso.c_str()) != 0) return scarta(errore_os(errno));
  return {};
}

#include "formati/workbook/scrittura.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "formati/workbook/layout.h"

namespace {

std::string errore_sistema(int codice) {
  return std::string(std::strerror(codice)) + " (os error " + std::to_string(codice) + ")";
}

bool esiste(const std::string& percorso) {
  struct stat st {};
  return ::lstat(percorso.c_str(), &st) == 0;
}

// Moves the finished file into place unless something took the name meanwhile: rename without replacing, or, on a
// file system that cannot, a hard link (which also refuses an existing name) and the temporary name removed.
Result<void> sposta_senza_sostituire(const std::string& da, const std::string& a) {
  if (::renameat2(AT_FDCWD, da.c_str(), AT_FDCWD, a.c_str(), RENAME_NOREPLACE) == 0) return {};
  int e = errno;
  if (e == EINVAL || e == ENOSYS || e == ENOTSUP) {
    if (::link(da.c_str(), a.c_str()) == 0) {
      ::unlink(da.c_str());
      return {};
    }
    e = errno;
  }
  ::unlink(da.c_str());
  if (e == EEXIST) return errore("il file " + a + " esiste già");
  return errore(errore_sistema(e));
}

}  // namespace

Result<void> scrivi_file_workbook(const std::string& destinazione, const DatiWorkbook& dati,
                                  const ProvenienzaWorkbook& provenienza, const CacheEsportazione& cache,
                                  const OpzioniScrittura& opzioni) {
  if (esiste(destinazione)) return errore("il file " + destinazione + " esiste già");

  namespace fs = std::filesystem;
  fs::path dest(destinazione);
  if (dest.filename().empty()) return errore(errore_sistema(EISDIR));
  // The temporary name is reserved by creating it (so two exports never share it); the XLSX writer then replaces
  // its content.
  std::string temporaneo = (dest.parent_path() / ("." + dest.filename().string() + ".XXXXXX")).string();
  int fd = ::mkostemp(temporaneo.data(), O_CLOEXEC);
  if (fd < 0) return errore(errore_sistema(errno));
  ::close(fd);

  auto scritto = scrivi_libro_workbook(temporaneo, dati, provenienza, cache, opzioni);
  if (!scritto) {
    ::unlink(temporaneo.c_str());
    return scritto;
  }
  // mkstemp made the file readable by its owner only; the workbook gets an ordinary new file's mode.
  mode_t maschera = ::umask(0);
  ::umask(maschera);
  ::chmod(temporaneo.c_str(), 0666 & ~maschera);
  return sposta_senza_sostituire(temporaneo, destinazione);
}

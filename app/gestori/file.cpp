#include "app/gestori/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/comandi/base64.h"
#include "app/comandi/file_os.h"
#include "app/configurazione.h"

Result<Json> salva_testo(const ArgsSalvaTesto& a) {
  // Creating with O_EXCL makes the existence test and the creation one step: whatever stands at the path (a file,
  // a folder, a link, even one pointing nowhere) is refused and never overwritten.
  Descrittore f;
  f.fd = ::open(a.percorso.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (f.fd < 0) {
    if (errno == EEXIST) return errore("il file " + a.percorso + " esiste già");
    return errore(errore_os(errno));
  }
  auto w = scrivi_tutto(f.fd, a.contenuto);
  if (!w) return errore(w.error());
  if (::close(f.fd) != 0) {
    f.fd = -1;
    return errore(errore_os(errno));
  }
  f.fd = -1;
  return Json(nullptr);
}

Result<Json> salva_binario(const ArgsSalvaBinario& a) {
  auto dati = decodifica_base64(a.base64);
  if (!dati) return errore(dati.error());

  // Written beside the target and renamed into place, so a failed write never leaves a truncated file where the
  // user's document was.
  auto w = sostituisci_file(a.percorso, *dati);
  if (!w) return errore(w.error());
  return Json(nullptr);
}

Result<Json> leggi_testo(const ArgsLeggiTesto& a) {
  // Opened without blocking and looked at through the descriptor: a FIFO would otherwise hold the open (and the
  // event loop, with every window) until a writer came, and a device or a socket never ends like a file does.
  Descrittore f;
  f.fd = ::open(a.percorso.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (f.fd < 0) return errore(errore_os(errno));
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) return errore(errore_os(errno));
  if (S_ISDIR(st.st_mode)) return errore(errore_os(EISDIR));
  if (!S_ISREG(st.st_mode)) return errore(non_file_regolare(a.percorso));
  if (static_cast<std::uintmax_t>(st.st_size) > kMassimoLetturaTesto) {
    return errore("file troppo grande (massimo 20 MB)");
  }
  std::string contenuto;
  contenuto.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(f.fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errore(errore_os(errno));
    }
    if (n == 0) break;
    contenuto.append(buffer, static_cast<std::size_t>(n));
    // The size checked above may have grown since: the limit holds for what is actually read.
    if (contenuto.size() > kMassimoLetturaTesto) return errore("file troppo grande (massimo 20 MB)");
  }
  if (!utf8_valido(contenuto)) return errore("stream did not contain valid UTF-8");
  return Json(std::move(contenuto));
}

Result<Json> versione_app(const NessunArgomento&) { return Json(ORVANA_VERSIONE); }

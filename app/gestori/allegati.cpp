#include "app/gestori/allegati.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/comandi/base64.h"
#include "app/comandi/file_os.h"
#include "app/gestori/valori_json.h"
#include "evm-db/apertura.h"

namespace {

// The whole content of a regular file. O_NONBLOCK keeps the open itself from hanging on a FIFO, which is then
// refused like any other file that is not regular (a device would never end, a socket cannot be read as a file).
Result<std::vector<std::byte>> leggi_file_regolare(const std::string& percorso, Db& db) {
  Descrittore f;
  f.fd = ::open(percorso.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (f.fd < 0) return errore(errore_os(errno));
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) return errore(errore_os(errno));
  if (S_ISDIR(st.st_mode)) return errore(errore_os(EISDIR));
  if (!S_ISREG(st.st_mode)) return errore("il percorso " + percorso + " non è un file regolare");
  auto spazio = controlla_dimensione_allegato(db, static_cast<uint64_t>(st.st_size));
  if (!spazio) return errore(spazio.error());

  std::vector<std::byte> dati;
  dati.reserve(static_cast<std::size_t>(st.st_size));
  std::byte buffer[65536];
  for (;;) {
    ssize_t n = ::read(f.fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errore(errore_os(errno));
    }
    if (n == 0) return dati;
    dati.insert(dati.end(), buffer, buffer + n);
    // The file may have grown since fstat: the limit holds for what is actually read.
    auto ancora = controlla_dimensione_allegato(db, dati.size());
    if (!ancora) return errore(ancora.error());
  }
}

}  // namespace

std::optional<std::string> nome_file_da_percorso(std::string_view percorso) {
  std::string_view ultimo;
  std::size_t inizio = 0;
  while (inizio <= percorso.size()) {
    std::size_t fine = percorso.find('/', inizio);
    if (fine == std::string_view::npos) fine = percorso.size();
    std::string_view parte = percorso.substr(inizio, fine - inizio);
    if (!parte.empty() && parte != ".") ultimo = parte;
    inizio = fine + 1;
  }
  if (ultimo.empty() || ultimo == "..") return std::nullopt;
  return std::string(ultimo);
}

template <class S>
void allegato_campi(S& s, const AllegatoInfo& a) {
  s.campo("id", a.id);
  s.campo("nomeFile", a.nome_file);
  s.campo("mime", a.mime);
  s.campo("dimensione", a.dimensione);
  s.campo("caricatoIl", a.caricato_il);
}

Json allegato_json(const AllegatoInfo& a) {
  ComponiJson componi;
  allegato_campi(componi, a);
  return std::move(componi).j;
}

Result<TestoJson> allegati_elenco(const ArgsAllegatiElenco& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto allegati = elenca_allegati(c->db, a.voce_id);
  if (!allegati) return errore(allegati.error());
  return scrivi_lista(*allegati, [](ScrittoreJson& w, const auto& r) { allegato_campi(w, r); });
}

Result<Json> allegato_aggiungi(const ArgsAllegatoAggiungi& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto nome = nome_file_da_percorso(a.percorso_file);
  if (!nome || !utf8_valido(*nome) || a.percorso_file.find('\0') != std::string::npos) {
    return errore("percorso file non valido");
  }
  auto dati = leggi_file_regolare(a.percorso_file, c->db);
  if (!dati) return errore(dati.error());
  auto id = inserisci_allegato(c->db, a.voce_id, *nome, *dati);
  if (!id) return errore(id.error());
  return Json(*id);
}

Result<Json> allegato_salva(const ArgsAllegatoSalva& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto dati = contenuto_allegato(c->db, a.allegato_id);
  if (!dati) return errore(dati.error());
  if (a.percorso_destinazione.find('\0') != std::string::npos) return errore(errore_os(EINVAL));
  auto w = sostituisci_file(a.percorso_destinazione,
                            std::string_view(reinterpret_cast<const char*>(dati->data()), dati->size()));
  if (!w) return errore(w.error());
  return Json(nullptr);
}

Result<Json> allegato_rimuovi(const ArgsAllegatoRimuovi& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto r = rimuovi_allegato(c->db, a.allegato_id);
  if (!r) return errore(r.error());
  return Json(nullptr);
}

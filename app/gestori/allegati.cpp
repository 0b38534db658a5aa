/*
 * Lists, adds, exports and removes the attachments kept in a project database. Each command opens
 * its own connection from a.percorso, and the first step that fails ends it with that step's
 * error. Adding copies a file from disk into the database, and saving writes the stored bytes back
 * out to a chosen path. The listing goes straight to reply text, while the other commands answer a
 * small JSON value.
 */
#include "app/gestori/allegati.h"

#include <cerrno>
#include <cstdint>

#include "app/comandi/base64.h"
#include "file/creazione.h"
#include "file/lettura.h"
#include "app/gestori/valori_json.h"
#include "evm-db/apertura.h"

namespace {

// The whole content of a regular file as it was when opened, within the bound of an attachment and the project's
// own bound for one value (both checked on the size before reading).
Result<std::vector<std::byte>> leggi_allegato_da_disco(const std::string& percorso, Db& db) {
  auto f = apri_file_regolare(percorso, UINT64_MAX, errore_os);
  if (!f) return errore(f.error());
  if (f->dimensione() > kMassimoAllegato) {
    return errore("il file " + percorso + " è troppo grande per un allegato (massimo " +
                  misura_byte(kMassimoAllegato) + ")");
  }
  // Both limits have to pass before the reserve below, which allocates the full size in one go; a
  // file that is too large is refused without taking that memory.
  auto spazio = controlla_dimensione_allegato(db, f->dimensione());
  if (!spazio) return errore(spazio.error());

  std::vector<std::byte> dati;
  dati.reserve(static_cast<std::size_t>(f->dimensione()));
  auto letto = leggi_a_pezzi(
      *f, kMassimoAllegato,
      [&](std::string_view pezzo) {
        const auto* byte = reinterpret_cast<const std::byte*>(pezzo.data());
        dati.insert(dati.end(), byte, byte + pezzo.size());
        return true;
      },
      errore_os);
  if (!letto) return errore(letto.error());
  return dati;
}

}  // namespace

// Takes the last component that is neither empty nor ".", so "/tmp/foto.png/" gives "foto.png" and
// "a/." gives "a". A path with no such component, or whose last one is "..", gives nullopt.
std::optional<std::string> nome_file_da_percorso(std::string_view percorso) {
  std::string_view ultimo;
  std::size_t inizio = 0;
  // The <= lets an empty tail after a final slash take one more harmless turn; fine + 1 then
  // passes the size and ends the loop.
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

// One field list serves both the JSON tree and the text writer, so the two forms of an attachment
// cannot drift apart in their keys.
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
  // The name is tested before it is dereferenced. UTF-8 is required of the name alone, since that
  // is what gets stored, while the NUL search covers the whole path because a C string would end
  // there.
  if (!nome || !utf8_valido(*nome) || a.percorso_file.find('\0') != std::string::npos) {
    return errore("percorso file non valido");
  }
  auto dati = leggi_allegato_da_disco(a.percorso_file, c->db);
  if (!dati) return errore(dati.error());
  // The row is inserted only once the whole file is in memory, so a failed read stores nothing.
  auto id = inserisci_allegato(c->db, a.voce_id, *nome, *dati);
  if (!id) return errore(id.error());
  return Json(*id);
}

Result<Json> allegato_salva(const ArgsAllegatoSalva& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto dati = contenuto_allegato(c->db, a.allegato_id);
  if (!dati) return errore(dati.error());
  // No system path can hold a NUL, so the destination is refused with the system's own
  // invalid-argument message before anything is written.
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

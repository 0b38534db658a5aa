#include "app/gestori/file.h"

#include "app/comandi/base64.h"
#include "app/configurazione.h"
#include "file/creazione.h"
#include "file/lettura.h"

Result<Json> salva_testo(const ArgsSalvaTesto& a) {
  // Whatever stands at the path (a file, a folder, a link, even one pointing nowhere) is refused and never
  // overwritten: checked first for the sentence, and again by the move into place, which never replaces.
  const std::string esiste = "il file " + a.percorso + " esiste già";
  if (nome_occupato(a.percorso)) return errore(esiste);
  auto nuovo = FileNuovo::accanto_a(a.percorso);
  if (!nuovo) return errore(nuovo.error());
  auto w = nuovo->scrivi(a.contenuto);
  if (!w) return errore(w.error());
  auto c = nuovo->colloca_nuovo(esiste);
  if (!c) return errore(c.error());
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
  auto contenuto = leggi_file_regolare(a.percorso, kMassimoLetturaTesto, errore_os);
  if (!contenuto) return errore(contenuto.error());
  if (!utf8_valido(*contenuto)) return errore(std::string("stream did not contain valid UTF-8"));
  return Json(std::move(*contenuto));
}

Result<Json> versione_app(const NessunArgomento&) { return Json(ORVANA_VERSIONE); }

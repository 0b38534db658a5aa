#include "app/gestori/workbook.h"

#include "app/gestori/workbook_json.h"
#include "base/data_ora.h"
#include "evm-db/apertura.h"
#include "evm-db/workbook/archivio.h"
#include "file/creazione.h"
#include "formati/workbook/scrittura.h"

namespace {

// Reads the project's inputs and header and writes the file; the caller owns and closes the connection.
Result<void> scrivi_workbook(ConnessioneProgetto& c, const std::string& destinazione, const CacheEsportazione& cache,
                             const OpzioniScrittura& opzioni) {
  // An existing destination is refused before anything is read.
  if (nome_occupato(destinazione)) return errore("il file " + destinazione + " esiste già");
  auto h = leggi_intestazione_progetto(c.db);
  if (!h) return errore(h.error());
  auto dati = carica_dati_workbook(c.db, c.project_id);
  if (!dati) return errore(dati.error());
  auto uid = leggi_uid_progetto(c.db, c.project_id);
  if (!uid) return errore(uid.error());
  ProvenienzaWorkbook prov{c.project_id, h->name, std::move(*uid)};
  return scrivi_file_workbook(destinazione, *dati, prov, cache, opzioni);
}

}  // namespace

Result<TestoJson> input_workbook(const ArgsInputWorkbook& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto d = carica_dati_workbook(c->db, c->project_id);
  if (!d) return errore(d.error());
  return dati_workbook_testo(*d);
}

// The page's values, one map per activity, are taken from the arguments rather than copied.
Result<Json> esporta_workbook(ArgsEsportaWorkbook&& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  OpzioniScrittura opzioni;
  opzioni.con_formule = a.opzioni.con_formule;
  if (a.opzioni.data_di_stato) {
    opzioni.giorno_di_stato = giorno_da_testo(*a.opzioni.data_di_stato);
    if (!opzioni.giorno_di_stato) return errore("data di stato non valida: " + *a.opzioni.data_di_stato);
  }
  const CacheEsportazione cache{std::move(a.cache.righe), std::move(a.cache.sintesi), std::move(a.cache.checkpoint),
                                std::move(a.cache.buffer)};
  auto w = scrivi_workbook(*c, a.destinazione, cache, opzioni);
  if (!w) return errore(w.error());
  return Json(nullptr);
}

/*
 * Serves the WBS commands. The list opens a connection, reads the rows and writes them straight to
 * JSON text; the three changes hand a lambda to `scrivi_in_transazione`, which supplies the
 * connection and the transaction the database call works with.
 */
#include "app/gestori/wbs.h"

#include "app/gestori/comune.h"
#include "app/gestori/valori_json.h"
#include "evm-db/pianificazione/wbs.h"

namespace {

// The order of these calls is the order of the keys in each row.
template <class S>
void riga_wbs_campi(S& s, const RigaWbs& w) {
  s.campo("id", w.id);
  s.campo("codice", w.codice);
  s.campo("nome", w.nome);
  s.campo("genitore", w.genitore);
  s.campo("task", w.task);
  s.campo("budget", w.budget);
}

}  // namespace

Result<TestoJson> wbs_elenco(const ArgsWbsElenco& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto righe = elenca_wbs(c->db, c->project_id);
  if (!righe) return errore(righe.error());
  return scrivi_lista(*righe, [](ScrittoreJson& w, const auto& r) { riga_wbs_campi(w, r); });
}

Result<Json> crea_wbs(const ArgsCreaWbs& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return inserisci_wbs(c.db, tx, c.project_id, a.codice, a.nome);
  });
}

Result<Json> modifica_wbs(const ArgsModificaWbs& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    // The old code, the new code and the name are all strings: swapping two of them would still
    // compile.
    return ricodifica_wbs(c.db, tx, c.project_id, a.codice, a.nuovo_codice, a.nome);
  });
}

Result<Json> elimina_wbs(const ArgsEliminaWbs& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return cancella_wbs(c.db, tx, c.project_id, a.codice);
  });
}

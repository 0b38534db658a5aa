/*
 * Serves the calendar commands: the list is read over a plain connection and written as text,
 * while the three writes run in a transaction that commits only if their lambda succeeds.
 */
#include "app/gestori/calendari.h"

#include "app/gestori/comune.h"
#include "app/gestori/valori_json.h"
#include "evm-db/pianificazione/calendari.h"

namespace {

// Templated on the sink, like the other field lists; calendari_elenco uses it with ScrittoreJson.
template <class S>
void riga_calendario_campi(S& s, const RigaCalendario& c) {
  s.campo("id", c.id);
  s.campo("nome", c.nome);
  s.campo("predefinito", c.predefinito);
  s.campo("maschera", c.maschera);
  s.campo("festivi", c.festivi);
}

}  // namespace

Result<TestoJson> calendari_elenco(const ArgsCalendariElenco& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto righe = elenca_calendari(c->db, c->project_id);
  if (!righe) return errore(righe.error());
  return scrivi_lista(*righe, [](ScrittoreJson& w, const auto& r) { riga_calendario_campi(w, r); });
}

Result<Json> crea_calendario(const ArgsCreaCalendario& a) {
  return in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) -> Result<Json> {
    auto id = inserisci_calendario(c.db, tx, c.project_id, a.nome, a.maschera, a.festivi);
    if (!id) return errore(id.error());
    return Json(*id);
  });
}

Result<Json> imposta_calendario_predefinito(const ArgsImpostaCalendarioPredefinito& a) {
  // A single return lets the lambda's type be deduced. The lambdas that return either an error or
  // a Json have to spell theirs out.
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return rendi_calendario_predefinito(c.db, tx, c.project_id, a.calendario_id);
  });
}

Result<Json> ricalcola_durate(const ArgsRicalcolaDurate& a) {
  return in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) -> Result<Json> {
    auto n = ricalcola_durate_task(c.db, tx, c.project_id);
    if (!n) return errore(n.error());
    // Replies with the number that the recalculation returns.
    return Json(*n);
  });
}

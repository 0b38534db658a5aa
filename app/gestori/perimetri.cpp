/*
 * Lists the scopes of a project and creates new ones, each handler opening its own connection and
 * returning the first error it meets.
 */
#include "app/gestori/perimetri.h"

#include "app/gestori/valori_json.h"
#include "evm-db/apertura.h"
#include "evm-db/auth/perimetri.h"

namespace {

template <class S>
void perimetro_campi(S& s, const RigaPerimetro& r) {
  s.campo("id", r.id);
  s.campo("nome", r.nome);
  s.campo("codiceWbs", r.codice_wbs);
  s.campo("task", r.task);
  s.campo("proprietario", r.proprietario);
}

}  // namespace

Result<TestoJson> perimetri_elenco(const ArgsPerimetriElenco& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto righe = elenca_perimetri(c->db, c->project_id);
  if (!righe) return errore(righe.error());
  return scrivi_lista(*righe, [](ScrittoreJson& w, const auto& r) { perimetro_campi(w, r); });
}

// The insertion runs directly on the connection, with no transaction opened here.
Result<Json> crea_perimetro(const ArgsCreaPerimetro& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto id = inserisci_perimetro(c->db, c->project_id, a.nome, a.codice_wbs, a.proprietario_uid);
  if (!id) return errore(id.error());
  // The new id is checked only for an error and not returned; a caller that needs it reads the
  // list.
  return Json(nullptr);
}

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

Result<ArgsCreaPerimetro> decodifica(const LettoreArgomenti& l, std::type_identity<ArgsCreaPerimetro>) {
  ArgsCreaPerimetro a;
  std::string m;
  if (!prendi(a.percorso, l.testo("percorso"), m)) return errore(m);
  if (!prendi(a.nome, l.testo("nome"), m)) return errore(m);
  if (!prendi(a.codice_wbs, l.testo("codiceWbs"), m)) return errore(m);
  if (!prendi(a.proprietario_uid, l.testo_opz("proprietarioUid"), m)) return errore(m);
  return a;
}

Result<TestoJson> perimetri_elenco(const ArgsPerimetriElenco& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto righe = elenca_perimetri(c->db, c->project_id);
  if (!righe) return errore(righe.error());
  return scrivi_lista(*righe, [](ScrittoreJson& w, const auto& r) { perimetro_campi(w, r); });
}

Result<Json> crea_perimetro(const ArgsCreaPerimetro& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto id = inserisci_perimetro(c->db, c->project_id, a.nome, a.codice_wbs, a.proprietario_uid);
  if (!id) return errore(id.error());
  return Json(nullptr);
}

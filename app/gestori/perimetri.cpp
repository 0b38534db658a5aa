#include "app/gestori/perimetri.h"

#include "evm-db/apertura.h"
#include "evm-db/auth/perimetri.h"

namespace {

Json testo_o_null(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

Json perimetro_json(const RigaPerimetro& r) {
  Json j = Json::object();
  j["id"] = r.id;
  j["nome"] = r.nome;
  j["codiceWbs"] = testo_o_null(r.codice_wbs);
  j["task"] = r.task;
  j["proprietario"] = testo_o_null(r.proprietario);
  return j;
}

}  // namespace

Result<Json> perimetri_elenco(const ArgsPerimetriElenco& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto righe = elenca_perimetri(c->db, c->project_id);
  if (!righe) return errore(righe.error());
  Json out = Json::array();
  for (const auto& r : *righe) out.push_back(perimetro_json(r));
  return out;
}

Result<Json> crea_perimetro(const ArgsCreaPerimetro& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto id = inserisci_perimetro(c->db, c->project_id, a.nome, a.codice_wbs, a.proprietario_uid);
  if (!id) return errore(id.error());
  return Json(nullptr);
}

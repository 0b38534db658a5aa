#include "app/gestori/registri_voci.h"

#include "app/gestori/comune.h"
#include "app/gestori/valori_json.h"

namespace {

// The members both records share, after the classification.
void coda_riga(Json& j, const RigaVoceRegistro& v) {
  j["ownerUid"] = opz_json(v.owner_uid);
  j["ownerNome"] = opz_json(v.owner_nome);
  j["dueDate"] = opz_json(v.due_date);
  j["state"] = v.state;
  j["createdByNome"] = opz_json(v.created_by_nome);
  j["createdAt"] = v.created_at;
  j["closedAt"] = opz_json(v.closed_at);
  j["verifiedByNome"] = opz_json(v.verified_by_nome);
  j["verifiedAt"] = opz_json(v.verified_at);
}

Json testa_riga(const RigaVoceRegistro& v) {
  Json j = Json::object();
  j["id"] = v.id;
  j["taskUid"] = opz_json(v.task_uid);
  j["taskNome"] = opz_json(v.task_nome);
  j["description"] = v.description;
  return j;
}

Result<Json> elenco(std::string_view percorso, TipoRegistro tipo) {
  auto c = apri_connessione(percorso);
  if (!c) return errore(c.error());
  auto voci = elenca_voci_registro(c->db, tipo, c->project_id);
  if (!voci) return errore(voci.error());
  Json out = Json::array();
  for (const RigaVoceRegistro& v : *voci) {
    out.push_back(tipo == TipoRegistro::punch_list ? riga_punch_item_json(v) : riga_open_point_json(v));
  }
  return out;
}

Result<Json> crea(std::string_view percorso, TipoRegistro tipo, std::optional<int64_t> attore,
                  const DatiVoceRegistro& dati) {
  return in_transazione(percorso, [&](ConnessioneProgetto& c, Transaction& tx) -> Result<Json> {
    auto id = inserisci_voce_registro(c.db, tx, tipo, c.project_id, attore, dati);
    if (!id) return errore(id.error());
    return Json(*id);
  });
}

Result<Json> modifica(std::string_view percorso, TipoRegistro tipo, int64_t id, const DatiVoceRegistro& dati) {
  return scrivi_in_transazione(percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return aggiorna_voce_registro(c.db, tx, tipo, c.project_id, id, dati);
  });
}

Result<Json> cambia(std::string_view percorso, TipoRegistro tipo, int64_t id, CambioStatoVoce cambio,
                    std::optional<int64_t> attore = std::nullopt) {
  return scrivi_in_transazione(percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return cambia_stato_voce(c.db, tx, tipo, c.project_id, id, cambio, attore);
  });
}

}  // namespace

Json riga_punch_item_json(const RigaVoceRegistro& v) {
  Json j = testa_riga(v);
  j["category"] = opz_json(v.category);
  j["severity"] = v.classe;
  coda_riga(j, v);
  return j;
}

Json riga_open_point_json(const RigaVoceRegistro& v) {
  Json j = testa_riga(v);
  j["priority"] = v.classe;
  coda_riga(j, v);
  return j;
}

Result<Json> punch_list_elenco(const ArgsPunchListElenco& a) { return elenco(a.percorso, TipoRegistro::punch_list); }
Result<Json> punch_list_crea(const ArgsPunchListCrea& a) {
  return crea(a.percorso, TipoRegistro::punch_list, a.attore_id, a.dati);
}
Result<Json> punch_list_modifica(const ArgsPunchListModifica& a) {
  return modifica(a.percorso, TipoRegistro::punch_list, a.id, a.dati);
}
Result<Json> punch_list_avvia(const ArgsVoceRegistro& a) {
  return cambia(a.percorso, TipoRegistro::punch_list, a.id, CambioStatoVoce::avvia);
}
Result<Json> punch_list_chiudi(const ArgsVoceRegistro& a) {
  return cambia(a.percorso, TipoRegistro::punch_list, a.id, CambioStatoVoce::chiudi);
}
Result<Json> punch_list_verifica(const ArgsVerificaVoceRegistro& a) {
  return cambia(a.percorso, TipoRegistro::punch_list, a.id, CambioStatoVoce::verifica, a.attore_id);
}
Result<Json> punch_list_riapri(const ArgsVoceRegistro& a) {
  return cambia(a.percorso, TipoRegistro::punch_list, a.id, CambioStatoVoce::riapri);
}
Result<Json> punch_list_elimina(const ArgsVoceRegistro& a) {
  return cambia(a.percorso, TipoRegistro::punch_list, a.id, CambioStatoVoce::elimina);
}

Result<Json> open_point_elenco(const ArgsOpenPointElenco& a) { return elenco(a.percorso, TipoRegistro::open_point); }
Result<Json> open_point_crea(const ArgsOpenPointCrea& a) {
  return crea(a.percorso, TipoRegistro::open_point, a.attore_id, a.dati);
}
Result<Json> open_point_modifica(const ArgsOpenPointModifica& a) {
  return modifica(a.percorso, TipoRegistro::open_point, a.id, a.dati);
}
Result<Json> open_point_avvia(const ArgsVoceRegistro& a) {
  return cambia(a.percorso, TipoRegistro::open_point, a.id, CambioStatoVoce::avvia);
}
Result<Json> open_point_chiudi(const ArgsVoceRegistro& a) {
  return cambia(a.percorso, TipoRegistro::open_point, a.id, CambioStatoVoce::chiudi);
}
Result<Json> open_point_verifica(const ArgsVerificaVoceRegistro& a) {
  return cambia(a.percorso, TipoRegistro::open_point, a.id, CambioStatoVoce::verifica, a.attore_id);
}
Result<Json> open_point_riapri(const ArgsVoceRegistro& a) {
  return cambia(a.percorso, TipoRegistro::open_point, a.id, CambioStatoVoce::riapri);
}
Result<Json> open_point_elimina(const ArgsVoceRegistro& a) {
  return cambia(a.percorso, TipoRegistro::open_point, a.id, CambioStatoVoce::elimina);
}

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

Result<Json> elenco_voci(std::string_view percorso, TipoRegistro tipo) {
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

Result<Json> crea_voce(std::string_view percorso, TipoRegistro tipo, std::optional<int64_t> attore,
                       const DatiVoceRegistro& dati) {
  return in_transazione(percorso, [&](ConnessioneProgetto& c, Transaction& tx) -> Result<Json> {
    auto id = inserisci_voce_registro(c.db, tx, tipo, c.project_id, attore, dati);
    if (!id) return errore(id.error());
    return Json(*id);
  });
}

Result<Json> modifica_voce(std::string_view percorso, TipoRegistro tipo, int64_t id, const DatiVoceRegistro& dati) {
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

template <TipoRegistro R>
Result<Json> ComandiRegistro<R>::elenco(const SoloPercorso& a) {
  return elenco_voci(a.percorso, R);
}
template <TipoRegistro R>
Result<Json> ComandiRegistro<R>::crea(const ArgsVoceCrea<R>& a) {
  return crea_voce(a.percorso, R, a.attore_id, a.dati);
}
template <TipoRegistro R>
Result<Json> ComandiRegistro<R>::modifica(const ArgsVoceModifica<R>& a) {
  return modifica_voce(a.percorso, R, a.id, a.dati);
}
template <TipoRegistro R>
Result<Json> ComandiRegistro<R>::avvia(const ArgsVoceRegistro& a) {
  return cambia(a.percorso, R, a.id, CambioStatoVoce::avvia);
}
template <TipoRegistro R>
Result<Json> ComandiRegistro<R>::chiudi(const ArgsVoceRegistro& a) {
  return cambia(a.percorso, R, a.id, CambioStatoVoce::chiudi);
}
template <TipoRegistro R>
Result<Json> ComandiRegistro<R>::verifica(const ArgsVerificaVoceRegistro& a) {
  return cambia(a.percorso, R, a.id, CambioStatoVoce::verifica, a.attore_id);
}
template <TipoRegistro R>
Result<Json> ComandiRegistro<R>::riapri(const ArgsVoceRegistro& a) {
  return cambia(a.percorso, R, a.id, CambioStatoVoce::riapri);
}
template <TipoRegistro R>
Result<Json> ComandiRegistro<R>::elimina(const ArgsVoceRegistro& a) {
  return cambia(a.percorso, R, a.id, CambioStatoVoce::elimina);
}

template struct ComandiRegistro<TipoRegistro::punch_list>;
template struct ComandiRegistro<TipoRegistro::open_point>;

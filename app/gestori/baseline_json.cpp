/*
 * Maps baseline and change request rows to JSON arrays, one object per row in the order received.
 * It only reads the vectors it is given, and an empty one gives [].
 */
#include "app/gestori/baseline_json.h"

#include "app/gestori/valori_json.h"

Json baseline_in_json(const std::vector<RigaBaseline>& righe) {
  Json out = Json::array();
  for (const auto& b : righe) {
    Json j = Json::object();
    j["id"] = b.id;
    j["nome"] = b.nome;
    j["tipo"] = b.tipo;
    j["creataIl"] = b.creata_il;
    // Optional values are assigned without a condition, so every object has the same set of keys.
    j["creataDa"] = opz_json(b.creata_da);
    j["bloccata"] = b.bloccata;
    j["archiviata"] = b.archiviata;
    j["bacDiretto"] = opz_json(b.bac_diretto);
    j["bacIndiretto"] = opz_json(b.bac_indiretto);
    j["bacContingency"] = opz_json(b.bac_contingency);
    j["bacTotale"] = opz_json(b.bac_totale);
    // `j` is built anew for each row, so it can be moved into the array.
    out.push_back(std::move(j));
  }
  return out;
}

Json change_request_in_json(const std::vector<RigaChangeRequest>& righe) {
  Json out = Json::array();
  for (const auto& c : righe) {
    Json j = Json::object();
    j["id"] = c.id;
    j["richiestaIl"] = c.richiesta_il;
    j["richiestaDa"] = opz_json(c.richiesta_da);
    j["motivo"] = c.motivo;
    j["deltaCosto"] = opz_json(c.delta_costo);
    j["deltaDurata"] = opz_json(c.delta_durata);
    j["deltaScope"] = opz_json(c.delta_scope);
    j["stato"] = c.stato;
    // The approval fields are optional, while `stato` is present in every row.
    j["approvataIl"] = opz_json(c.approvata_il);
    j["approvataDa"] = opz_json(c.approvata_da);
    j["baselineDaId"] = opz_json(c.baseline_da_id);
    j["baselineAId"] = opz_json(c.baseline_a_id);
    out.push_back(std::move(j));
  }
  return out;
}

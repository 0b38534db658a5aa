#pragma once
// Shared by the baseline and reserve command tests: a project with a coordinator and a user without that role.
#include "tests/app/aiuto_piano.h"

class ProgettoBaseline : public ProgettoPiano {
 protected:
  static constexpr int64_t kAdmin = 1;        // the default administrator: no coordinator role
  static constexpr int64_t kCoordinatore = 2;  // "Carla", coordinatore_piano
  static constexpr int64_t kTecnico = 3;       // "Pietro", project_engineer only

  void SetUp() override {
    ProgettoPiano::SetUp();
    ok("crea_utente", {{"attoreId", kAdmin}, {"uid", "carla"}, {"nome", "Carla"}, {"password", "carla1"},
                       {"ruoli", {"coordinatore_piano"}}});
    ok("crea_utente", {{"attoreId", kAdmin}, {"uid", "pietro"}, {"nome", "Pietro"}, {"password", "pietro1"},
                       {"ruoli", {"project_engineer"}}});
  }

  void nodi(std::initializer_list<std::pair<const char*, double>> codici) {
    for (const auto& [c, budget] : codici) {
      ok("crea_wbs", {{"codice", c}, {"nome", std::string("Nodo ") + c}});
      if (budget >= 0) ok("imposta_budget_wbs", {{"codice", c}, {"budget", budget}});
    }
  }

  // Locks a budget baseline as the coordinator; answers its id.
  int64_t blocca(const std::string& nome, double indiretto = 0, double contingency = 0, const char* tipo = "startup") {
    Json r = ok("blocca_baseline_budget", {{"attoreId", kCoordinatore}, {"nome", nome}, {"tipo", tipo},
                                           {"bacIndiretto", indiretto}, {"bacContingency", contingency}});
    return r.is_number_integer() ? r.get<int64_t>() : 0;
  }
};

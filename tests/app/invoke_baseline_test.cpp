// A scripted run through tools/invoke --batch, the road the page takes: WBS budgets, a locked budget baseline, a
// change request approved into a new baseline, reserve parameters and a management-reserve use approved by the
// coordinator. The amounts are worked out by hand below.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/comandi/dispatcher.h"
#include "tests/app/aiuto_invoke.h"
#include "tests/db/aiuto_db.h"

namespace {

// Builds the whole script as a list of JSON calls, runs it as one batch on a fresh temporary
// project, and only then checks the replies by position. Each step leans on the state left by
// those before it: the user created second has id 2 and acts as coordinator, the locked baseline
// feeds the change request, and the two reads at the end see the result. Replies and calls share
// an index, so a call added in the middle shifts the numbers used in the checks.
TEST(InvokeBaseline, DaiBudgetWbsAllaRiservaApprovata) {
  ASSERT_TRUE(std::filesystem::exists(kInvoke)) << "build the invoke target first";
  CartellaTemporanea c;
  const std::string p = c.file("scuola.evmproj");
  // Takes the arguments by value so that the shared project path can be added to each call's own
  // copy.
  auto ch = [&](const std::string& cmd, Json args) {
    args["percorso"] = p;
    return Json{{"cmd", cmd}, {"args", std::move(args)}};
  };
  const std::vector<Json> chiamate = {
      ch("nuovo_progetto", {{"nome", "Scuola"}}),
      ch("crea_utente", {{"attoreId", 1}, {"uid", "carla"}, {"nome", "Carla"}, {"password", "carla1"},
                         {"ruoli", {"coordinatore_piano"}}}),
      ch("crea_wbs", {{"codice", "1"}, {"nome", "Strutture"}}),
      ch("crea_wbs", {{"codice", "1.1"}, {"nome", "Fondazioni"}}),
      ch("crea_wbs", {{"codice", "2"}, {"nome", "Impianti"}}),
      // Direct BAC = 60 000 + 25 000 + 40 000 = 125 000 (parents and children alike).
      ch("imposta_budget_wbs", {{"codice", "1"}, {"budget", 60000}}),
      ch("imposta_budget_wbs", {{"codice", "1.1"}, {"budget", 25000}}),
      ch("imposta_budget_wbs", {{"codice", "2"}, {"budget", 40000}}),
      // Total = 125 000 + 12 500 + 6 250 = 143 750.
      ch("blocca_baseline_budget", {{"attoreId", 2}, {"nome", "Startup"}, {"tipo", "startup"},
                                    {"bacIndiretto", 12500}, {"bacContingency", 6250}}),
      ch("crea_change_request", {{"richiedente", "Ufficio tecnico"}, {"motivo", "Ampliamento palestra"},
                                 {"deltaCosto", 7500}, {"deltaDurata", 10}}),
      // Refused for a user without the role, then approved by the coordinator: direct 132 500, total 151 250.
      ch("approva_change_request", {{"attoreId", 1}, {"id", 1}}),
      ch("approva_change_request", {{"attoreId", 2}, {"id", 1}}),
      ch("aggiorna_parametri", {{"contingencyPct", 5}, {"mgmtReservePct", 3}, {"timeBufferDays", 10}}),
      ch("crea_rischio", {{"descrizione", "Falda"}, {"probabilitaPct", 30}, {"impatto", 20000}, {"contingenza", 6000}}),
      ch("registra_consumo", {{"tipo", "management_reserve"}, {"importo", 1800}, {"data", "15/03/2026"}}),
      ch("registra_consumo", {{"tipo", "contingency"}, {"importo", 2400}, {"data", "2026-03-10"}}),
      ch("approva_consumo_riserva", {{"attoreId", 1}, {"id", 1}}),
      ch("approva_consumo_riserva", {{"attoreId", 2}, {"id", 1}}),
      ch("riserve_dati", Json::object()),
      ch("governance", Json::object()),
  };
  const auto r = lotto(c, chiamate);
  // One reply per call is what makes the indexes below valid, so a mismatch stops the test here.
  ASSERT_EQ(r.size(), chiamate.size());
  const std::string senza_ruolo = "Administrator non ha il ruolo di coordinatore del piano";
  for (std::size_t i = 0; i < r.size(); ++i) {
    SCOPED_TRACE(chiamate[i].dump());
    // Calls 10 and 16 are the approvals tried by user 1, the default administrator, who does not
    // hold the coordinator role. The same approval by user 2 comes right after and must succeed,
    // so a refusal has to leave the item open.
    if (i == 10 || i == 16) {
      EXPECT_EQ(r[i]["errore"], senza_ruolo);
    } else {
      EXPECT_TRUE(r[i].contains("ok")) << r[i];
    }
  }
  // Locking and approving both answer with the id of the baseline they made, 1 and then 2.
  EXPECT_EQ(r[8]["ok"], 1);
  EXPECT_EQ(r[11]["ok"], 2);

  const Json& riserve = r[18]["ok"];
  EXPECT_DOUBLE_EQ(riserve["bacTotale"].get<double>(), 151250.0);
  EXPECT_DOUBLE_EQ(riserve["contingenzaAllocata"].get<double>(), 6000.0);
  ASSERT_EQ(riserve["consumi"].size(), 2u);
  // The management-reserve use was recorded first but is listed second, and its 15/03/2026 comes
  // back as an ISO date.
  EXPECT_EQ(riserve["consumi"][1]["data"], "2026-03-15");
  EXPECT_EQ(riserve["consumi"][1]["approvato"], true);
  // The reserves screen's bases: contingency 151 250 × 5 % = 7 562.50, management reserve 151 250 × 3 % = 4 537.50.
  EXPECT_DOUBLE_EQ(riserve["bacTotale"].get<double>() * riserve["contingencyPct"].get<double>() / 100, 7562.5);
  EXPECT_DOUBLE_EQ(riserve["bacTotale"].get<double>() * riserve["mgmtReservePct"].get<double>() / 100, 4537.5);

  const Json& g = r[19]["ok"];
  // Still the sum of the three WBS budgets: approving the change request raised the baseline and
  // left these alone.
  EXPECT_DOUBLE_EQ(g["budgetTotale"].get<double>(), 125000.0);
  EXPECT_EQ(g["wbsConBudget"], 3);
  // The 2 400 counts as used although no call approved it.
  EXPECT_DOUBLE_EQ(g["contingencyUsata"].get<double>(), 2400.0);
  EXPECT_DOUBLE_EQ(g["riservaGestioneUsata"].get<double>(), 1800.0);
  ASSERT_EQ(g["baseline"].size(), 2u);
  // The new baseline is named after the earlier one plus the request's number, while its type
  // becomes altra instead of staying startup.
  EXPECT_EQ(g["baseline"][1]["nome"], "Startup \u2014 CR #1");
  EXPECT_EQ(g["baseline"][1]["tipo"], "altra");
  EXPECT_EQ(g["baseline"][1]["creataDa"], "Carla");
  EXPECT_DOUBLE_EQ(g["baseline"][0]["bacTotale"].get<double>(), 143750.0);
  // The 7 500 goes entirely to the direct part, 125 000 + 7 500 = 132 500; the indirect 12 500 and
  // the contingency 6 250 carry over, which gives 151 250.
  EXPECT_DOUBLE_EQ(g["baseline"][1]["bacDiretto"].get<double>(), 132500.0);
  EXPECT_DOUBLE_EQ(g["baseline"][1]["bacTotale"].get<double>(), 151250.0);
  EXPECT_EQ(g["changeRequest"][0]["stato"], "approved");
  EXPECT_EQ(g["changeRequest"][0]["approvataDa"], "Carla");
  EXPECT_EQ(g["changeRequest"][0]["baselineAId"], 2);
}

}  // namespace

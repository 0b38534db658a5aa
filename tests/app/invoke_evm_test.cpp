// A scripted run through tools/invoke, the road the page takes: a project with WBS budgets and tasks, progress for
// two tasks, one approved and one rejected, then the task EVM list, the dashboard and the monitoring data.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/comandi/dispatcher.h"
#include "base/data_ora.h"
#include "tests/app/aiuto_invoke.h"
#include "tests/db/aiuto_db.h"

namespace {

Json chiamata(const std::string& cmd, Json args) { return Json{{"cmd", cmd}, {"args", std::move(args)}}; }

TEST(InvokeEvm, RegistraApprovaRespingiELeggeLeCifre) {
  ASSERT_TRUE(std::filesystem::exists(kInvoke)) << "build the invoke target first";
  CartellaTemporanea c;
  const std::string p = c.file("cantiere.evmproj");

  auto preparazione = lotto(c, {
      chiamata("nuovo_progetto", {{"percorso", p}, {"nome", "Cantiere"}}),
      chiamata("crea_wbs", {{"percorso", p}, {"codice", "1"}, {"nome", "Opere civili"}}),
      chiamata("crea_wbs", {{"percorso", p}, {"codice", "2"}, {"nome", "Impianti"}}),
      chiamata("crea_task", {{"percorso", p}, {"input", {{"nome", "Scavi"}, {"codiceWbs", "1"},
                                                         {"inizio", "2025-01-06"}, {"fine", "2025-01-17"}}}}),
      chiamata("crea_task", {{"percorso", p}, {"input", {{"nome", "Getti"}, {"codiceWbs", "1"},
                                                         {"inizio", "2025-01-20"}, {"fine", "2025-01-24"}}}}),
      chiamata("crea_task", {{"percorso", p}, {"input", {{"nome", "Quadri"}, {"codiceWbs", "2"}}}}),
      chiamata("imposta_budget_wbs", {{"percorso", p}, {"codice", "1"}, {"budget", 10000}}),
      chiamata("imposta_budget_wbs", {{"percorso", p}, {"codice", "2"}, {"budget", 5000}}),
  });
  ASSERT_EQ(preparazione.size(), 8u);
  for (std::size_t i = 0; i < 6; ++i) ASSERT_TRUE(preparazione[i].contains("ok")) << preparazione[i];
  if (preparazione[6].contains("errore")) {
    // The WBS budget command belongs to the reserves module; until it is in the table the budgets go in directly.
    ASSERT_EQ(preparazione[6]["errore"], comando_sconosciuto("imposta_budget_wbs"));
    Db db = apri_sqlite(p, false).value();
    esegui(db, "UPDATE wbs SET bac = CASE code WHEN '1' THEN 10000 ELSE 5000 END");
  }

  // The core takes the day of the manual snapshot from its own clock: the days read before and after the calls
  // bound it, so a run that crosses midnight knows which day is right.
  const std::string prima = oggi_utc();
  auto r = lotto(c, {
      chiamata("registra_avanzamento", {{"percorso", p}, {"uid", "1"}, {"pct", 60}, {"inizio", "06/01/2025"},
                                        {"ac", 4200}, {"ore", 80}, {"nota", "come da verbale"}}),
      chiamata("registra_avanzamento", {{"percorso", p}, {"uid", "2"}, {"pct", 15}, {"ac", 900}}),
      chiamata("approvazioni_elenco", {{"percorso", p}}),
      chiamata("approva_voce", {{"percorso", p}, {"voceId", 1}}),
      chiamata("respingi_voce", {{"percorso", p}, {"voceId", 2}, {"nota", "getti non iniziati"}}),
      chiamata("task_evm_elenco", {{"percorso", p}}),
      chiamata("dashboard", {{"percorso", p}}),
      chiamata("dati_monitoraggio", {{"percorso", p}}),
      chiamata("approvazioni_elenco", {{"percorso", p}}),
  });
  const std::string dopo = oggi_utc();
  ASSERT_EQ(r.size(), 9u);
  for (const Json& riga : r) ASSERT_TRUE(riga.contains("ok")) << riga;
  EXPECT_EQ(r[0]["ok"], 1);
  EXPECT_EQ(r[1]["ok"], 2);
  EXPECT_EQ(r[2]["ok"].size(), 2u);
  EXPECT_EQ(r[8]["ok"], Json::array());

  const Json& evm = r[5]["ok"];
  ASSERT_EQ(evm.size(), 3u);
  EXPECT_EQ(evm[0]["uid"], "1");
  EXPECT_EQ(evm[0]["wbs"], "1");
  EXPECT_EQ(evm[0]["pctReale"], 0.6);
  EXPECT_EQ(evm[1]["pctReale"], nullptr);  // rejected: nothing reached the snapshot
  EXPECT_EQ(evm[2]["wbs"], "2");

  const std::string oggi = r[6]["ok"].value("dataDiStato", "");
  EXPECT_TRUE(oggi == prima || oggi == dopo) << oggi;
  EXPECT_EQ(r[6]["ok"].dump(),
            R"({"taskTotali":3,"taskCritici":0,"milestone":0,"bacTotale":null,"avanzamentoMedioPct":20.0,)"
            R"("dataDiStato":")" + oggi + R"(","anomalie":[{"uid":"3","nome":"Quadri",)"
            R"("messaggio":"date pianificate mancanti"}]})");

  const Json& m = r[7]["ok"];
  EXPECT_EQ(m["wbs"].dump(), R"([{"codice":"1","budget":10000.0},{"codice":"2","budget":5000.0}])");
  ASSERT_EQ(m["task"].size(), 3u);
  EXPECT_EQ(m["task"][0].dump(), R"({"uid":"1","wbs":"1","filone":null,"riepilogo":false,"inizio":"2025-01-06",)"
                                 R"("fine":"2025-01-17","costoBaseline":0.0})");
  EXPECT_EQ(m["snapshot"].dump(), R"([{"data":")" + oggi + R"(","etichetta":"Avanzamento manuale",)"
                                  R"("sorgente":"manuale","righe":[{"uid":"1","pct":0.6,"ac":4200.0}],"id":1}])");
  EXPECT_EQ(m["checkpoint"], Json::array());
}

}  // namespace

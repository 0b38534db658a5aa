// The read-only EVM views on a small project whose figures are known: snapshots, the task EVM list, the dashboard
// and the monitoring data.
#include <gtest/gtest.h>

#include "tests/app/aiuto_evm.h"

namespace {

// Builds one small project through SQL and compares the JSON replies of the read-only commands
// with figures worked out by hand. SetUp stores rows that compete with each other: two snapshots
// on the same date, an archived startup baseline next to a newer one of another kind, and tasks
// with missing dates or progress. The tests then check which row each command picks. They share
// the ids kept in the fixture's fields, so changing a seeded value alters expectations in several
// tests at once. Tests on the plain base fixture cover the empty project, averages and unreadable
// data.
class ProgettoNoto : public ProgettoEvm {
 protected:
  // The base SetUp goes first because the rows inserted here belong to project 1, which this
  // method does not create.
  void SetUp() override {
    ProgettoEvm::SetUp();
    // The ids are written out because the tasks below refer to them as literals. The NULL budget
    // on 1.1 must come back as null, not 0, in the monitoring data.
    sql("INSERT INTO wbs (id, project_id, code, name, bac) VALUES (1, 1, '1', 'Opere', 10000), (2, 1, '1.1', 'Scavi', "
        "NULL), (3, 1, '2', 'Impianti', 5000)");
    sql("INSERT INTO workstream (id, project_id, name, kind, measure_method) VALUES (1, 1, 'Civile', 'costruzione', "
        "'unita_fisiche')");
    sql("INSERT INTO kanban_board (id, project_id, name) VALUES (1, 1, 'Lavagna')");
    // The last two arguments extend the INSERT with extra columns and their values, so both lists
    // must keep the same order: here is_summary = 1 and wbs_id = 1.
    fase_ = task("1", "Fase", ", is_summary, wbs_id", ", 1, 1");
    scavi_ = task("2", "Scavi",
                  ", wbs_id, workstream_id, ev_method, start_planned, finish_planned, float_days, is_critical, "
                  "duration_planned_days, parent_task_id, kanban_board_id",
                  ", 2, 1, '0_100', '2025-01-06', '2025-01-17', 2.5, 1, 10, " + std::to_string(fase_) + ", 1");
    // Getti has a planned start but no finish, which is what makes the dashboard report missing
    // planned dates for it.
    getti_ = task("10", "Getti", ", wbs_id, start_planned", ", 3, '2025-01-20'");
    armature_ = task("2a", "Armature", ", is_milestone, start_planned, finish_planned", ", 1, '2025-01-31', '2025-01-31'");
    pulizia_ = task("x", "Pulizia", ", start_planned, finish_planned", ", '2025-02-03', '2025-02-04'");
    // The lag is in minutes and shows as working days of 480 minutes, so 960 becomes "+2g". The 2a
    // link is inserted before the 2 link, yet the reply lists 2 first.
    sql("INSERT INTO dependency (pred_id, succ_id, type, lag_minutes) VALUES (" + std::to_string(armature_) + ", " +
        std::to_string(getti_) + ", 'SS', 960), (" + std::to_string(scavi_) + ", " + std::to_string(getti_) +
        ", 'FS', 0)");

    // The views choose differently among these. Task dates and costs prefer B2, the newest startup
    // baseline, even though it is archived; the dashboard budget takes B3, the newest one not
    // archived, whatever its kind.
    sql("INSERT INTO baseline (id, project_id, name, kind, created_at, bac_total, archiviata) VALUES "
        "(1, 1, 'B1', 'startup', '2025-01-01T00:00:00Z', 1000, 0), "
        "(2, 1, 'B2', 'startup', '2025-01-02T00:00:00Z', 1100, 1), "
        "(3, 1, 'B3', 'altra', '2025-01-03T00:00:00Z', 2000, 0)");
    sql("INSERT INTO baseline_task (baseline_id, task_id, start, finish, cost) VALUES "
        "(1, " + std::to_string(scavi_) + ", '2025-01-01', '2025-01-10', 600), "
        "(1, " + std::to_string(getti_) + ", '2025-01-13', '2025-01-24', 400), "
        "(2, " + std::to_string(scavi_) + ", '2025-01-02', '2025-01-12', 700), "
        "(3, " + std::to_string(pulizia_) + ", '2025-03-01', '2025-03-02', 999)");

    // Both snapshots have the same date, so only the id can decide which is newer; vecchio_ must
    // be created before nuovo_.
    vecchio_ = snapshot("2025-01-10", "import_piano");
    riga(vecchio_, scavi_, "0.4", "100", "'2025-01-06'");
    // Pulizia has a row only in the older snapshot. The task list falls back to this 0.5, while
    // the dashboard average does not.
    riga(vecchio_, pulizia_, "0.5");
    nuovo_ = snapshot("2025-01-10", "resync");
    riga(nuovo_, scavi_, "0.5", "200", "'2025-01-06'");
    // Progress above zero with no actual start given: this row causes the second dashboard
    // anomaly.
    riga(nuovo_, getti_, "0.2", "50");
    riga(nuovo_, armature_, "NULL", "NULL");
    // Inserted with ordine 2 before ordine 1, so the expected order of the checkpoints cannot come
    // from insertion order.
    sql("INSERT INTO project_checkpoint (project_id, ordine, date, note, pct_planned, pct_actual, ac) VALUES "
        "(1, 2, '2025-02-01', NULL, NULL, NULL, NULL), (1, 1, '2025-01-15', 'primo', 0.25, 0.2, 1500)");
  }

  int64_t fase_ = 0, scavi_ = 0, getti_ = 0, armature_ = 0, pulizia_ = 0;
  int64_t vecchio_ = 0, nuovo_ = 0;
};

TEST_F(ProgettoNoto, ElencoTaskEvm) {
  Json r = ok("task_evm_elenco");
  std::vector<std::string> uid;
  for (const Json& t : r) uid.push_back(t["uid"]);
  // Order follows the number at the start of the uid: x has none and comes first, and 10 comes
  // after 2 and 2a, where plain text order would put it before them.
  EXPECT_EQ(uid, (std::vector<std::string>{"x", "1", "2", "2a", "10"}));

  // Comparing the text also fixes the key order and number forms, such as 10.0 for a duration
  // stored as 10. Baseline dates are B2's, and 0.5 is the newer snapshot's value rather than the
  // older 0.4.
  EXPECT_EQ(r[2].dump(), R"({"id":)" + std::to_string(scavi_) +
                             R"(,"uid":"2","nome":"Scavi","wbs":"1.1","filone":"Civile","metodoEv":"0_100",)"
                             R"("inizioPianificato":"2025-01-06","finePianificata":"2025-01-17",)"
                             R"("inizioBaseline":"2025-01-02","fineBaseline":"2025-01-12","pctReale":0.5,)"
                             R"("floatDays":2.5,"critico":true,"riepilogo":false,"milestone":false,)"
                             R"("kanbanBoardId":1,"kanbanBoardNome":"Lavagna","predecessori":"","durataGiorni":10.0,)"
                             R"("padreUid":"1"})");
  // Getti: the newer startup baseline lacks it, so both dates come from the older one.
  EXPECT_EQ(r[4]["inizioBaseline"], "2025-01-13");
  EXPECT_EQ(r[4]["fineBaseline"], "2025-01-24");
  EXPECT_EQ(r[4]["predecessori"], "2, 2aSS+2g");
  EXPECT_EQ(r[4]["pctReale"], 0.2);
  // Armature: a NULL value in the newest snapshot is null, not 0.
  EXPECT_EQ(r[3]["pctReale"], nullptr);
  // Pulizia: only in an 'altra' baseline; its progress comes from the older snapshot.
  EXPECT_EQ(r[0]["inizioBaseline"], nullptr);
  EXPECT_EQ(r[0]["pctReale"], 0.5);
  EXPECT_EQ(r[0]["wbs"], nullptr);
  EXPECT_EQ(r[0]["filone"], nullptr);
  EXPECT_EQ(r[0]["kanbanBoardId"], nullptr);
  EXPECT_EQ(r[0]["padreUid"], nullptr);
  EXPECT_EQ(r[1]["riepilogo"], true);
  EXPECT_EQ(r[3]["milestone"], true);
}

TEST_F(ProgettoNoto, Dashboard) {
  // The summary task is left out, leaving four. The average reads only the newest snapshot and
  // counts a NULL or absent row as 0: (0.5 + 0.2 + 0 + 0) / 4 = 17.5%. With Pulizia's older 0.5 it
  // would be 30%.
  EXPECT_EQ(ok("dashboard").dump(),
            R"({"taskTotali":4,"taskCritici":1,"milestone":1,"bacTotale":2000.0,"avanzamentoMedioPct":17.5,)"
            R"("dataDiStato":"2025-01-10","anomalie":[)"
            R"({"uid":"10","nome":"Getti","messaggio":"date pianificate mancanti"},)"
            R"({"uid":"10","nome":"Getti","messaggio":"avanzamento senza data di inizio effettiva"}]})");
}

struct CasoBac {
  const char* nome;
  const char* sql;
  // A Json value rather than a double, so that a case can expect null as well as a number.
  Json atteso;
};

class DashboardBaseline : public ProgettoNoto, public testing::WithParamInterface<CasoBac> {};

TEST_P(DashboardBaseline, BudgetDellaPiuRecenteNonArchiviata) {
  sql(GetParam().sql);
  EXPECT_EQ(ok("dashboard")["bacTotale"], GetParam().atteso);
}

// B2 is already archived by SetUp, so archiving B3 leaves B1 and its 1000. A NULL budget on B3
// gives null instead of falling back to B1: the baseline is chosen first and its budget read
// afterwards.
const CasoBac kBac[] = {
    {"NuovaArchiviataContaLaPrecedente", "UPDATE baseline SET archiviata = 1 WHERE id = 3", Json(1000.0)},
    {"PiuRecenteSenzaBudgetENull", "UPDATE baseline SET bac_total = NULL WHERE id = 3", Json(nullptr)},
    {"TutteArchiviate", "UPDATE baseline SET archiviata = 1", Json(nullptr)},
    {"NessunaBaseline", "DELETE FROM baseline", Json(nullptr)},
};

// GoogleTest builds test names from these strings, so each nome must be unique and made of letters
// and digits only.
INSTANTIATE_TEST_SUITE_P(Casi, DashboardBaseline, testing::ValuesIn(kBac),
                         [](const auto& i) { return std::string(i.param.nome); });

TEST_F(ProgettoNoto, DatiMonitoraggio) {
  Json r = ok("dati_monitoraggio");
  EXPECT_EQ(r["wbs"].dump(), R"([{"codice":"1","budget":10000.0},{"codice":"1.1","budget":null},)"
                             R"({"codice":"2","budget":5000.0}])");
  // The cost follows the same choice as the baseline dates: 700 is from B2, not B1's 600. Getti,
  // absent from B2, takes 400 from B1.
  EXPECT_EQ(r["task"][2].dump(), R"({"uid":"2","wbs":"1.1","filone":"Civile","riepilogo":false,)"
                                 R"("inizio":"2025-01-06","fine":"2025-01-17","costoBaseline":700.0})");
  EXPECT_EQ(r["task"][4]["costoBaseline"], 400.0);
  EXPECT_EQ(r["task"][0]["costoBaseline"], 0.0);  // only in an 'altra' baseline
  EXPECT_EQ(r["task"][1]["riepilogo"], true);
  EXPECT_EQ(r["task"][4]["fine"], nullptr);

  ASSERT_EQ(r["snapshot"].size(), 2u);
  // Snapshots run from oldest to newest here, the reverse of snapshot_elenco.
  EXPECT_EQ(r["snapshot"][0]["sorgente"], "import_piano");
  EXPECT_EQ(r["snapshot"][1]["sorgente"], "resync");
  EXPECT_EQ(r["snapshot"][1]["data"], "2025-01-10");
  EXPECT_EQ(r["snapshot"][1]["etichetta"], "S");
  Json righe = r["snapshot"][1]["righe"];
  ASSERT_EQ(righe.size(), 3u);
  // Keyed by uid so that this test does not depend on the order of the rows.
  std::map<std::string, std::pair<double, double>> valori;
  for (const Json& v : righe) valori[v["uid"]] = {v["pct"], v["ac"]};
  EXPECT_EQ(valori["2"], std::make_pair(0.5, 200.0));
  // Armature's NULL progress and cost are read as 0 in this view, whereas task_evm_elenco keeps
  // the NULL progress as null.
  EXPECT_EQ(valori["2a"], std::make_pair(0.0, 0.0));
  EXPECT_EQ(valori["10"], std::make_pair(0.2, 50.0));

  EXPECT_EQ(r["checkpoint"].dump(), R"([{"data":"2025-01-15","nota":"primo","pctPianificato":0.25,"pctReale":0.2,)"
                                    R"("ac":1500.0},{"data":"2025-02-01","nota":null,"pctPianificato":null,)"
                                    R"("pctReale":null,"ac":null}])");
}

// The figures of one status date read only its snapshot and the newest one (for the coverage), in series order.
TEST_F(ProgettoNoto, DatiMonitoraggioDiUnaData) {
  // Created last but dated earliest, so it has the newest id and still must come first: the series
  // is ordered by date, and by id only within one date.
  const int64_t primo = snapshot("2024-12-31", "manuale");
  riga(primo, scavi_, "0.1", "10", "'2025-01-06'");
  struct Caso {
    const char* nome;
    Json argomenti;
    std::vector<int64_t> attesi;
  };
  // The newest snapshot is in each expected list, and appears once when it is also the chosen one.
  // An unknown id such as 999 adds nothing and is not an error, and snapshotId has no effect
  // unless soloData is true.
  const Caso casi[] = {
      {"tutti_senza_soloData", Json::object(), {primo, vecchio_, nuovo_}},
      {"senza_scelta_il_piu_recente", {{"soloData", true}}, {nuovo_}},
      {"scelta_null_il_piu_recente", {{"soloData", true}, {"snapshotId", nullptr}}, {nuovo_}},
      {"scelto_piu_vecchio_e_il_piu_recente", {{"soloData", true}, {"snapshotId", primo}}, {primo, nuovo_}},
      {"stessa_data_id_minore", {{"soloData", true}, {"snapshotId", vecchio_}}, {vecchio_, nuovo_}},
      {"scelto_il_piu_recente", {{"soloData", true}, {"snapshotId", nuovo_}}, {nuovo_}},
      {"id_che_non_esiste", {{"soloData", true}, {"snapshotId", 999}}, {nuovo_}},
      {"soloData_false_tutti", {{"soloData", false}, {"snapshotId", primo}}, {primo, vecchio_, nuovo_}},
  };
  const Json tutti = ok("dati_monitoraggio");
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    Json r = ok("dati_monitoraggio", c.argomenti);
    std::vector<int64_t> ids;
    for (const Json& s : r["snapshot"]) ids.push_back(s["id"]);
    EXPECT_EQ(ids, c.attesi);
    // Everything else, and each snapshot kept, is what the whole reply holds.
    EXPECT_EQ(r["wbs"], tutti["wbs"]);
    EXPECT_EQ(r["task"], tutti["task"]);
    EXPECT_EQ(r["checkpoint"], tutti["checkpoint"]);
    for (const Json& s : r["snapshot"]) {
      for (const Json& t : tutti["snapshot"]) {
        // Matched by id because positions differ: nuovo_ can be at index 0 in the reduced reply
        // but is at index 2 in the whole one.
        if (t["id"] == s["id"]) {
          EXPECT_EQ(s, t);
        }
      }
    }
  }
  EXPECT_EQ(fallisce("dati_monitoraggio", {{"soloData", "sì"}}).find("`soloData`") != std::string::npos, true);
}

// In columns each snapshot's values are three lists side by side: the same rows, in the same order, and nothing else
// of the reply changes; with `soloData` too, the same snapshots.
TEST_F(ProgettoNoto, DatiMonitoraggioInColonne) {
  const int64_t primo = snapshot("2024-12-31", "manuale");
  riga(primo, scavi_, "0.1", "10", "'2025-01-06'");
  // Covers the whole series and a reduced one, which here holds primo and the newest snapshot.
  for (const Json& argomenti : {Json::object(), Json{{"soloData", true}, {"snapshotId", primo}}}) {
    SCOPED_TRACE(argomenti.dump());
    const Json righe = ok("dati_monitoraggio", argomenti);
    Json con = argomenti;
    con["colonne"] = true;
    const Json colonne = ok("dati_monitoraggio", con);
    EXPECT_EQ(colonne["wbs"], righe["wbs"]);
    EXPECT_EQ(colonne["task"], righe["task"]);
    EXPECT_EQ(colonne["checkpoint"], righe["checkpoint"]);
    ASSERT_EQ(colonne["snapshot"].size(), righe["snapshot"].size());
    for (std::size_t i = 0; i < righe["snapshot"].size(); ++i) {
      const Json& r = righe["snapshot"][i];
      const Json& c = colonne["snapshot"][i];
      std::vector<std::string> chiavi;
      for (const auto& [k, _] : c.items()) chiavi.push_back(k);
      EXPECT_EQ(chiavi, (std::vector<std::string>{"data", "etichetta", "sorgente", "righe", "id"}));
      for (const char* k : {"data", "etichetta", "sorgente", "id"}) EXPECT_EQ(c[k], r[k]) << k;
      Json ricostruite = Json::array();
      const Json& l = c["righe"];
      // The sizes are asserted, not just expected, because the loop below reads all three lists
      // with one index and a shorter list would be read past its end.
      ASSERT_EQ(l.size(), 3u);
      ASSERT_EQ(l["pct"].size(), l["uid"].size());
      ASSERT_EQ(l["ac"].size(), l["uid"].size());
      for (std::size_t k = 0; k < l["uid"].size(); ++k) {
        // Turns the columns back into row objects, so one comparison with the plain reply checks
        // values, pairing and order together.
        ricostruite.push_back(Json{{"uid", l["uid"][k]}, {"pct", l["pct"][k]}, {"ac", l["ac"][k]}});
      }
      EXPECT_EQ(ricostruite, r["righe"]);
    }
  }
  // The newest snapshot's rows, as text: the lists hold the numbers in the reply's own forms.
  const Json ultimo = ok("dati_monitoraggio", {{"colonne", true}})["snapshot"][2];
  // The order is Scavi, Getti, Armature, as SetUp inserted them, not the uid order of the task
  // list. The final 0.0 is Armature's NULL.
  EXPECT_EQ(ultimo["righe"]["pct"].dump(), "[0.5,0.2,0.0]");
  // The number 1 is refused as a boolean, and the error names the parameter.
  EXPECT_NE(fallisce("dati_monitoraggio", {{"colonne", 1}}).find("`colonne`"), std::string::npos);
}

TEST_F(ProgettoNoto, SnapshotDalPiuRecente) {
  snapshot("2024-12-31", "manuale");
  // Changes only the older snapshot, so nuovo_ still shows the default state and a null override.
  sql("UPDATE status_snapshot SET label = NULL, state = 'finale', final_override_by = 'Ada', "
      "final_override_reason = 'ok' WHERE id = " + std::to_string(vecchio_));
  Json r = ok("snapshot_elenco");
  ASSERT_EQ(r.size(), 3u);
  // On equal dates the higher id comes first; the 2024 snapshot, though created last, ends up at
  // the bottom.
  EXPECT_EQ(r[0]["id"], nuovo_);
  EXPECT_EQ(r[1].dump(), R"({"id":)" + std::to_string(vecchio_) +
                             R"(,"statusDate":"2025-01-10","label":null,"source":"import_piano","state":"finale",)"
                             R"("finalOverrideBy":"Ada","finalOverrideReason":"ok"})");
  EXPECT_EQ(r[2]["statusDate"], "2024-12-31");
  EXPECT_EQ(r[0]["state"], "provvisorio");
  EXPECT_EQ(r[0]["finalOverrideBy"], nullptr);
}

TEST_F(ProgettoEvm, ProgettoVuoto) {
  EXPECT_EQ(ok("snapshot_elenco"), Json::array());
  EXPECT_EQ(ok("task_evm_elenco"), Json::array());
  EXPECT_EQ(ok("avanzamento_elenco"), Json::array());
  EXPECT_EQ(ok("approvazioni_elenco"), Json::array());
  EXPECT_EQ(ok("storico_avanzamento_progetto"), Json::array());
  // With no tasks the average is null, unlike the 0.0 given when tasks exist but no snapshot does.
  EXPECT_EQ(ok("dashboard").dump(), R"({"taskTotali":0,"taskCritici":0,"milestone":0,"bacTotale":null,)"
                                    R"("avanzamentoMedioPct":null,"dataDiStato":null,"anomalie":[]})");
  EXPECT_EQ(ok("dati_monitoraggio").dump(), R"({"wbs":[],"task":[],"snapshot":[],"checkpoint":[]})");
  // Asking for a single date when there is no snapshot gives an empty list, not an error.
  EXPECT_EQ(ok("dati_monitoraggio", {{"soloData", true}}).dump(), R"({"wbs":[],"task":[],"snapshot":[],"checkpoint":[]})");
}

TEST_F(ProgettoEvm, DashboardConSoliRiepiloghiESenzaSnapshot) {
  task("1", "Fase", ", is_summary", ", 1");
  task("2", "A", ", start_planned, finish_planned", ", '2025-01-01', '2025-01-02'");
  task("3", "B");
  Json d = ok("dashboard");
  EXPECT_EQ(d["taskTotali"], 2);
  EXPECT_EQ(d["avanzamentoMedioPct"], 0.0);
  EXPECT_EQ(d["dataDiStato"], nullptr);
  // Fase has no planned dates either, but summary tasks are not checked, so only B is reported.
  EXPECT_EQ(d["anomalie"].dump(), R"([{"uid":"3","nome":"B","messaggio":"date pianificate mancanti"}])");
}

TEST_F(ProgettoEvm, MediaDiQuattroTask) {
  int64_t a = task("1", "A"), b = task("2", "B");
  task("3", "C");
  task("4", "D");
  const int64_t s = snapshot("2025-01-01");
  riga(s, a, "0.5", "NULL", "'2025-01-01'");
  riga(s, b, "1.0", "NULL", "'2025-01-01'");
  // Divides by the number of tasks, not of snapshot rows: (0.5 + 1.0 + 0 + 0) / 4 = 37.5%, where
  // the two rows alone would give 75%.
  EXPECT_EQ(ok("dashboard")["avanzamentoMedioPct"], 37.5);
}

TEST_F(ProgettoEvm, UnDatoIllegibileFermaLElencoConIlTestoDelDatabase) {
  const int64_t a = task("1", "A");
  const int64_t s = snapshot("2025-01-01");
  // The inner quotes make this a text value in a numeric field. COALESCE replaces only NULL, so
  // the text reaches the reader and the whole command fails instead of counting it as 0.
  riga(s, a, "'molto'");
  EXPECT_EQ(fallisce("dati_monitoraggio", Json::object()),
            "Invalid column type Text at index: 2, name: COALESCE(st.pct_complete, 0)");
  // Only the first 25 characters are compared, leaving out the column index and name, which depend
  // on this command's own query.
  EXPECT_EQ(fallisce("task_evm_elenco", Json::object()).substr(0, 25), "Invalid column type Text ");
}

}  // namespace

// Progress entries through the dispatcher: registration against the day's manual snapshot, approval, rejection,
// the progress grid and the approval queue.
#include <gtest/gtest.h>

#include "tests/app/aiuto_evm.h"

namespace {

// Drives progress entries through the command dispatcher and then reads the database directly to
// see what each command left behind. A registration stores a proposal in state `inviato`, tied to
// the manual snapshot of its status date, which is created on demand by copying an earlier
// snapshot's rows. Approval writes the proposal into that snapshot's task row; rejection leaves
// the row alone and records a reason. The fixture gives each test two ordinary tasks, a summary
// task and a milestone. Tests that depend on the current day read the clock around the call, since
// the core takes the day itself.
class Avanzamento : public ProgettoEvm {
 protected:
  void SetUp() override {
    // The base set-up has to come first, because `task` writes into the project it prepares.
    ProgettoEvm::SetUp();
    scavi_ = task("1", "Scavi", ", start_planned, finish_planned", ", '2025-01-06', '2025-01-17'");
    getti_ = task("2", "Getti");
    // UID 9 is the summary task that registration refuses and the grid leaves out; UID 3 is a
    // milestone, which both accept.
    task("9", "Fase", ", is_summary", ", 1");
    task("3", "Collaudo", ", is_milestone", ", 1");
  }

  int64_t registra(Json args) {
    Json r = ok("registra_avanzamento", std::move(args));
    // Any answer that is not an integer becomes -1, an id no entry has, so the checks that follow
    // fail on their own comparison instead of on a JSON exception.
    return r.is_number_integer() ? r.get<int64_t>() : -1;
  }

  // The stored entry, one text: pct|start|finish|ac|hours|author note|state|snapshot|note.
  std::string voce(int64_t id) {
    // In SQLite a NULL operand makes a whole `||` chain NULL, so nullable columns go through
    // `quote`, which turns NULL into the word `NULL` and puts text in quotes. A fresh 35 % entry
    // with nothing else set reads `0.35|NULL|NULL|NULL|NULL|NULL|inviato|1|NULL` when its snapshot
    // is 1.
    return val("SELECT quote(pct_complete) || '|' || quote(actual_start) || '|' || quote(actual_finish) || '|' || "
               "quote(actual_cost) || '|' || quote(actual_work_h) || '|' || quote(author_note) || '|' || state || '|' || "
               "snapshot_id || '|' || quote(note) FROM progress_entry WHERE id = " + std::to_string(id));
  }

  // A task's row in a snapshot: pct|start|finish|ac, or "" when there is none.
  std::string riga_di(int64_t snapshot_id, int64_t task_id) {
    return val("SELECT quote(pct_complete) || '|' || quote(actual_start) || '|' || quote(actual_finish) || '|' || "
               "quote(ac_cost) FROM snapshot_task WHERE snapshot_id = " + std::to_string(snapshot_id) +
               " AND task_id = " + std::to_string(task_id));
  }

  // Database ids, not UIDs: commands name a task by UID, while the snapshot rows queried here are
  // keyed by id.
  int64_t scavi_ = 0;
  int64_t getti_ = 0;
};

// ---- registration: refusals -------------------------------------------------------------------------------------

struct CasoRifiuto {
  const char* nome;
  const char* args;  // JSON without `percorso`
  const char* errore;
};

// Several cases carry two mistakes to pin the order of the checks: hours, percentage, cost, start
// date, finish date, then the task lookup. With `pct` 200 and `ore` -0.5, for instance, the
// sentence is about the hours. The UID is compared without trimming, which is why the message for
// `" 1"` shows two spaces.
const CasoRifiuto kRifiuti[] = {
    {"OreNegative", R"({"uid": "1", "pct": 10, "ore": -1})", "le ore consuntive devono essere un numero positivo o zero"},
    {"OrePrimaDellaPercentuale", R"({"uid": "1", "pct": 200, "ore": -0.5})",
     "le ore consuntive devono essere un numero positivo o zero"},
    {"PercentualeSopraCento", R"({"uid": "1", "pct": 100.5})", "l'avanzamento deve essere tra 0 e 100"},
    {"PercentualeNegativa", R"({"uid": "1", "pct": -1})", "l'avanzamento deve essere tra 0 e 100"},
    {"PercentualePrimaDelCosto", R"({"uid": "1", "pct": 101, "ac": -1})", "l'avanzamento deve essere tra 0 e 100"},
    {"CostoNegativo", R"({"uid": "1", "pct": 10, "ac": -0.01})",
     "il costo consuntivo (AC) deve essere un importo positivo o zero"},
    {"CostoPrimaDelleDate", R"({"uid": "1", "pct": 10, "ac": -1, "inizio": "x"})",
     "il costo consuntivo (AC) deve essere un importo positivo o zero"},
    {"GiornoInesistente", R"({"uid": "1", "pct": 10, "inizio": "2024-02-30"})", "data non valida: 2024-02-30"},
    {"InizioPrimaDellaFine", R"({"uid": "1", "pct": 10, "inizio": "ieri", "fine": "domani"})", "data non valida: ieri"},
    {"FineNonData", R"({"uid": "1", "pct": 10, "fine": "31/13/2024"})", "data non valida: 31/13/2024"},
    {"DatePrimaDelTask", R"({"uid": "77", "pct": 10, "fine": "mai"})", "data non valida: mai"},
    {"TaskDiRiepilogo", R"({"uid": "9", "pct": 10})", "task UID 9 non trovato o di riepilogo"},
    {"TaskInesistente", R"({"uid": "77", "pct": 10})", "task UID 77 non trovato o di riepilogo"},
    {"UidConfrontatoEsatto", R"({"uid": " 1", "pct": 10})", "task UID  1 non trovato o di riepilogo"},
    {"PercentualeMancante", R"({"uid": "1"})",
     "manca l'argomento obbligatorio `pct` del comando `registra_avanzamento`"},
    {"PercentualeTesto", R"({"uid": "1", "pct": "50"})",
     "argomento `pct` non valido per il comando `registra_avanzamento`: trovato un testo, atteso un numero"},
};

// The parameter comes from `WithParamInterface` because `Avanzamento` already derives from the
// test base class; `TestWithParam` would bring in a second one.
class RegistraRifiuta : public Avanzamento, public testing::WithParamInterface<CasoRifiuto> {};

TEST_P(RegistraRifiuta, RispondeLaFraseENonScriveNulla) {
  // An earlier snapshot makes sure a refused call would have had something to copy.
  riga(snapshot("2024-06-01"), scavi_, "0.5");
  const CasoRifiuto& c = GetParam();
  EXPECT_EQ(fallisce("registra_avanzamento", Json::parse(c.args)), c.errore);
  // The one row is the snapshot inserted above. A refusal that came after the manual snapshot had
  // been created and kept would leave two.
  EXPECT_EQ(val("SELECT COUNT(*) FROM status_snapshot"), "1");
}

INSTANTIATE_TEST_SUITE_P(Casi, RegistraRifiuta, testing::ValuesIn(kRifiuti),
                         [](const auto& i) { return std::string(i.param.nome); });

// ---- registration: what is stored ---------------------------------------------------------------------------------

struct CasoValori {
  const char* nome;
  const char* args;
  const char* atteso;  // pct|start|finish|ac|hours|author note (the rest is checked elsewhere)
};

// Percentages arrive on a 0 to 100 scale and are stored as fractions, so 35 becomes 0.35. A cost
// or hours of zero stays `0.0`, distinct from the NULL of an absent value. An empty start date
// counts as absent, both `31/12/2024` and `20250103` become ISO dates, and a finish before the
// start is accepted. A note of blanks becomes NULL, while any other note keeps its outer spaces.
const CasoValori kValori[] = {
    {"Zero", R"({"uid": "1", "pct": 0, "ac": 0, "ore": 0})", "0.0|NULL|NULL|0.0|0.0|NULL"},
    {"Cento", R"({"uid": "1", "pct": 100})", "1.0|NULL|NULL|NULL|NULL|NULL"},
    {"AssentiSonoNull", R"({"uid": "1", "pct": 35, "ac": null, "ore": null, "nota": null})",
     "0.35|NULL|NULL|NULL|NULL|NULL"},
    {"InizioVuotoENessunaData", R"({"uid": "1", "pct": 10, "inizio": ""})", "0.1|NULL|NULL|NULL|NULL|NULL"},
    {"DateNormalizzate", R"({"uid": "1", "pct": 10, "inizio": "31/12/2024", "fine": "20250103"})",
     "0.1|'2024-12-31'|'2025-01-03'|NULL|NULL|NULL"},
    {"FinePrimaDellInizioAccettata", R"({"uid": "1", "pct": 10, "inizio": "2025-02-01", "fine": "2025-01-01"})",
     "0.1|'2025-02-01'|'2025-01-01'|NULL|NULL|NULL"},
    {"OreECosto", R"({"uid": "1", "pct": 50, "ac": 1234.5, "ore": 16})", "0.5|NULL|NULL|1234.5|16.0|NULL"},
    {"NotaDiSoliSpazi", R"({"uid": "1", "pct": 10, "nota": "  \n\t "})", "0.1|NULL|NULL|NULL|NULL|NULL"},
    {"NotaConservataComEra", R"({"uid": "1", "pct": 10, "nota": "  **ok** \n"})",
     "0.1|NULL|NULL|NULL|NULL|'  **ok** \n'"},
    {"MilestoneAmmessa", R"({"uid": "3", "pct": 100})", "1.0|NULL|NULL|NULL|NULL|NULL"},
};

class RegistraValori : public Avanzamento, public testing::WithParamInterface<CasoValori> {};

TEST_P(RegistraValori, SalvaLaProposta) {
  const CasoValori& c = GetParam();
  const int64_t id = registra(Json::parse(c.args));
  const std::string v = voce(id);
  // Cuts the text at the state, leaving the six proposed values. If the state were different,
  // `find` would return `npos`, the whole text would be compared, and the next check would print
  // it.
  EXPECT_EQ(v.substr(0, v.find("|inviato|")), c.atteso);
  EXPECT_NE(v.find("|inviato|"), std::string::npos) << v;
}

INSTANTIATE_TEST_SUITE_P(Casi, RegistraValori, testing::ValuesIn(kValori),
                         [](const auto& i) { return std::string(i.param.nome); });

// The first registration of a day copies the newest snapshot's rows; later ones find the day's
// manual snapshot already there.
TEST_F(Avanzamento, LaPrimaDelGiornoCopiaLoSnapshotPiuRecente) {
  const int64_t vecchio = snapshot("2024-01-01");
  riga(vecchio, scavi_, "0.1");
  const int64_t recente = snapshot("2024-02-01");
  riga(recente, scavi_, "0.3", "100", "'2024-01-08'");
  riga(recente, getti_, "NULL", "NULL");
  // These three columns are filled in the source so that the count further down can show they are
  // not carried into the copy.
  sql("UPDATE snapshot_task SET physical_pct = 0.9, remaining_work = 5, ev_override = 7 WHERE snapshot_id = " +
      std::to_string(recente));

  // The core takes the day from its own clock: the days read before and after bound it across a midnight.
  const std::string ieri_o_oggi = oggi_utc();
  const int64_t prima = registra({{"uid", "1"}, {"pct", 40}});
  const std::string oggi = val("SELECT status_date FROM status_snapshot WHERE source = 'manuale'");
  EXPECT_TRUE(oggi == ieri_o_oggi || oggi == oggi_utc()) << oggi;
  const std::string manuale = val("SELECT id FROM status_snapshot WHERE source = 'manuale'");
  EXPECT_EQ(val("SELECT status_date || '|' || label || '|' || state || '|' || quote(final_override_by) FROM "
                "status_snapshot WHERE source = 'manuale'"),
            oggi + "|Avanzamento manuale|provvisorio|NULL");
  // The 0.3 comes from February's snapshot, not January's 0.1, and not the 40 % just proposed. A
  // row without figures is copied too, with its NULLs.
  EXPECT_EQ(riga_di(std::stoll(manuale), scavi_), "0.3|'2024-01-08'|NULL|100.0");
  EXPECT_EQ(riga_di(std::stoll(manuale), getti_), "NULL|NULL|NULL|NULL");
  EXPECT_EQ(val("SELECT COUNT(*) FROM snapshot_task WHERE snapshot_id = " + manuale +
                " AND (physical_pct IS NOT NULL OR remaining_work IS NOT NULL OR ev_override IS NOT NULL)"),
            "0");
  // The proposal itself is not in the snapshot until it is approved.
  EXPECT_EQ(voce(prima).substr(voce(prima).rfind("inviato|")), "inviato|" + manuale + "|NULL");

  // A second registration of the day, for another task, reuses the snapshot and copies nothing.
  const int64_t seconda = registra({{"uid", "2"}, {"pct", 5}});
  // Two snapshots made by the test plus one manual. The row count below stays at the two tasks
  // copied the first time, so nothing was copied again.
  EXPECT_EQ(val("SELECT COUNT(*) FROM status_snapshot"), "3");
  EXPECT_EQ(val("SELECT COUNT(*) FROM snapshot_task WHERE snapshot_id = " + manuale), "2");
  EXPECT_EQ(val("SELECT snapshot_id FROM progress_entry WHERE id = " + std::to_string(seconda)), manuale);
}

TEST_F(Avanzamento, GiornoUtcIdentitaECambiamentoMarcato) {
  const int64_t id = registra({{"uid", "1"}, {"pct", 10}});
  const std::string registrato = val("SELECT entered_at FROM progress_entry WHERE id = " + std::to_string(id));
  // Twenty characters fit `YYYY-MM-DDTHH:MM:SSZ`. The size is asserted because `back` and `substr`
  // below rely on a text that is not empty.
  ASSERT_EQ(registrato.size(), 20u) << registrato;
  EXPECT_EQ(registrato.back(), 'Z');
  // The first ten characters are the day, which must be the snapshot's status date as well: the
  // entry and its snapshot may not fall on different days.
  EXPECT_EQ(registrato.substr(0, 10), val("SELECT status_date FROM status_snapshot WHERE source = 'manuale'"));
  // Two results in one text: a length of 36, then 7 as the fifteenth character, which is where a
  // UUID carries its version number.
  EXPECT_EQ(val("SELECT length(global_uid) || substr(global_uid, 15, 1) FROM progress_entry"), "367");
  EXPECT_EQ(val("SELECT entity || ':' || entity_id FROM dirty_entity WHERE entity = 'progress_entry'"),
            "progress_entry:" + std::to_string(id));
  EXPECT_EQ(val("SELECT COUNT(*) FROM progress_entry WHERE scope_id IS NOT NULL OR package_id IS NOT NULL OR "
                "entered_by IS NOT NULL OR remaining_work_h IS NOT NULL OR note IS NOT NULL"),
            "0");
}

// With no snapshot to copy from, the manual one starts without rows. Approval therefore cannot
// rely on updating an existing row and has to insert it, with the fields not proposed left NULL.
TEST_F(Avanzamento, SenzaSnapshotNasceVuotoEApprovareInserisceLaRiga) {
  const int64_t id = registra({{"uid", "2"}, {"pct", 25}, {"ac", 300}, {"fine", "2025-01-31"}});
  const std::string manuale = val("SELECT id FROM status_snapshot");
  EXPECT_EQ(val("SELECT COUNT(*) FROM snapshot_task"), "0");
  ok("approva_voce", {{"voceId", id}});
  EXPECT_EQ(riga_di(std::stoll(manuale), getti_), "0.25|NULL|'2025-01-31'|300.0");
}

// When no status date is given, the copy comes from the newest snapshot even if it lies after
// today, so the manual one starts at 0.8. Approval then changes the manual copy to 0.2, while the
// grid goes on showing 80 from the future snapshot.
TEST_F(Avanzamento, UnoSnapshotFuturoRestaIlPiuRecente) {
  const int64_t futuro = snapshot("2999-01-01");
  riga(futuro, scavi_, "0.8");
  const int64_t id = registra({{"uid", "1"}, {"pct", 20}});
  const std::string manuale = val("SELECT id FROM status_snapshot WHERE source = 'manuale'");
  EXPECT_EQ(riga_di(std::stoll(manuale), scavi_), "0.8|NULL|NULL|NULL");
  ok("approva_voce", {{"voceId", id}});
  EXPECT_EQ(riga_di(std::stoll(manuale), scavi_), "0.2|NULL|NULL|NULL");
  // The grid reads the newest snapshot, which is still the future one.
  EXPECT_EQ(ok("avanzamento_elenco")[0]["pct"], 80.0);
  EXPECT_EQ(ok("snapshot_elenco")[0]["statusDate"], "2999-01-01");
}

TEST_F(Avanzamento, RapportoGiornalieroDelGiornoCollegatoSoloSeEsisteGia) {
  // Registered while no daily report exists. The link is made at registration, so the reports
  // inserted below must not attach themselves to this entry later.
  const int64_t prima = registra({{"uid", "1"}, {"pct", 10}});
  // Today's report and tomorrow's: a midnight between here and the registration below moves the core's day to the
  // second, and the entry must still find the report of the day the core took.
  const std::string oggi = oggi_utc();
  const std::string domani = testo_da_giorno(*giorno_da_testo(oggi) + 1);
  for (const std::string& g : {oggi, domani}) {
    sql("INSERT INTO daily_report (project_id, report_date, created_at, global_uid) VALUES (1, '" + g +
        "', '2025-01-01T00:00:00Z', 'g-" + g + "')");
  }
  // A report of an unrelated day, which would show up in the final check if the lookup took a
  // report without comparing dates.
  sql("INSERT INTO daily_report (project_id, report_date, created_at, global_uid) VALUES (1, '2000-01-01', "
      "'2025-01-01T00:00:00Z', 'g-2')");
  const int64_t dopo = registra({{"uid", "2"}, {"pct", 10}});
  const std::string giorno_preso = oggi_utc();
  EXPECT_EQ(val("SELECT quote(daily_report_id) FROM progress_entry WHERE id = " + std::to_string(prima)), "NULL");
  const std::string collegato = val("SELECT r.report_date FROM progress_entry p JOIN daily_report r ON r.id = "
                                    "p.daily_report_id WHERE p.id = " + std::to_string(dopo));
  // Two dates are accepted because midnight may pass between reading the day and registering; in
  // either case the joined report must be that of a day the core could have taken.
  EXPECT_TRUE(collegato == oggi || collegato == giorno_preso) << collegato;
}

// ---- registration at a chosen status date ------------------------------------------------------------------------

TEST_F(Avanzamento, UnaDataDiStatoSceltaHaIlSuoSnapshotCopiatoDalPiuRecenteFinoAQuellaData) {
  const int64_t gennaio = snapshot("2025-01-10");
  riga(gennaio, scavi_, "0.2", "400");
  const int64_t marzo = snapshot("2025-03-01");
  riga(marzo, scavi_, "0.9", "1800");

  // A week in February starts from January's figures, never from March's.
  const int64_t id = registra({{"uid", "1"}, {"pct", 50}, {"dataDiStato", "14/02/2025"}});
  const std::string febbraio = val("SELECT id FROM status_snapshot WHERE source = 'manuale'");
  EXPECT_EQ(val("SELECT status_date FROM status_snapshot WHERE id = " + febbraio), "2025-02-14");
  EXPECT_EQ(riga_di(std::stoll(febbraio), scavi_), "0.2|NULL|NULL|400.0");
  ok("approva_voce", {{"voceId", id}});
  // The proposal had no cost, so approval replaces 0.2 with 0.5 and keeps the 400 copied from
  // January.
  EXPECT_EQ(riga_di(std::stoll(febbraio), scavi_), "0.5|NULL|NULL|400.0");
  EXPECT_EQ(riga_di(marzo, scavi_), "0.9|NULL|NULL|1800.0");

  // The same date again reuses that snapshot; another date gets its own; none at all is today's.
  registra({{"uid", "2"}, {"pct", 5}, {"dataDiStato", "2025-02-14"}});
  registra({{"uid", "2"}, {"pct", 15}, {"dataDiStato", "2025-02-21"}});
  const std::string prima = oggi_utc();
  registra({{"uid", "2"}, {"pct", 25}});
  const std::string dopo = oggi_utc();
  // The inner query sorts before `group_concat` joins the dates. Five manual registrations in a
  // row would still give three dates here, since equal dates share one snapshot.
  const std::string date = val("SELECT group_concat(status_date, ',') FROM (SELECT status_date FROM status_snapshot "
                               "WHERE source = 'manuale' ORDER BY status_date)");
  EXPECT_TRUE(date == "2025-02-14,2025-02-21," + prima || date == "2025-02-14,2025-02-21," + dopo) << date;
  // The 21st copies the 14th, with the approved 50 %.
  EXPECT_EQ(riga_di(std::stoll(val("SELECT id FROM status_snapshot WHERE status_date = '2025-02-21'")), scavi_),
            "0.5|NULL|NULL|400.0");
}

// The only snapshot is later than the chosen date, so it does not qualify as a source and the new
// one has no task rows.
TEST_F(Avanzamento, UnaDataDiStatoPrimaDiOgniSnapshotNasceVuota) {
  riga(snapshot("2025-03-01"), scavi_, "0.9");
  registra({{"uid", "1"}, {"pct", 10}, {"dataDiStato", "2025-01-31"}});
  EXPECT_EQ(val("SELECT COUNT(*) FROM snapshot_task t JOIN status_snapshot s ON s.id = t.snapshot_id WHERE "
                "s.source = 'manuale'"),
            "0");
}

// 30 February has the right shape but is not a day of the calendar. The sentence names the status
// date, unlike the one used for a wrong start or finish.
TEST_F(Avanzamento, UnaDataDiStatoNonValidaERifiutataSenzaScrivere) {
  EXPECT_EQ(fallisce("registra_avanzamento", {{"uid", "1"}, {"pct", 10}, {"dataDiStato", "2025-02-30"}}),
            "data di stato non valida: 2025-02-30");
}

// ---- approval and rejection ---------------------------------------------------------------------------------------

TEST_F(Avanzamento, ApprovareSenzaDateNeCostoTieneQuelleDellaRiga) {
  const int64_t s = snapshot("2024-01-01");
  riga(s, scavi_, "0.2", "500", "'2024-01-05'", "'2024-01-20'");
  const int64_t senza = registra({{"uid", "1"}, {"pct", 60}});
  const std::string manuale = val("SELECT id FROM status_snapshot WHERE source = 'manuale'");
  ok("approva_voce", {{"voceId", senza}});
  EXPECT_EQ(riga_di(std::stoll(manuale), scavi_), "0.6|'2024-01-05'|'2024-01-20'|500.0");
  EXPECT_EQ(voce(senza).substr(voce(senza).find("applicato")), "applicato|" + manuale + "|NULL");

  const int64_t con = registra({{"uid", "1"}, {"pct", 40}, {"inizio", "2024-01-06"}, {"ac", 700}});
  ok("approva_voce", {{"voceId", con}});
  // The later approval wins, even with a lower percent.
  EXPECT_EQ(riga_di(std::stoll(manuale), scavi_), "0.4|'2024-01-06'|'2024-01-20'|700.0");
  // The older snapshot is never touched.
  EXPECT_EQ(riga_di(s, scavi_), "0.2|'2024-01-05'|'2024-01-20'|500.0");
}

// The entry remembers the snapshot it was registered against. A newer manual snapshot with a row
// for the same task must not draw the approval to itself.
TEST_F(Avanzamento, ApprovareScriveNelProprioSnapshotNonNelPiuRecente) {
  const int64_t id = registra({{"uid", "1"}, {"pct", 30}});
  const int64_t proprio = std::stoll(val("SELECT snapshot_id FROM progress_entry"));
  // Another day's manual snapshot, made afterwards, with its own copy.
  const int64_t poi = snapshot("2999-12-31", "manuale");
  riga(poi, scavi_, "0.1");
  ok("approva_voce", {{"voceId", id}});
  EXPECT_EQ(riga_di(proprio, scavi_), "0.3|NULL|NULL|NULL");
  EXPECT_EQ(riga_di(poi, scavi_), "0.1|NULL|NULL|NULL");
}

TEST_F(Avanzamento, DecisioniCheFalliscono) {
  // One entry for each state a decision can meet: applied, rejected and still waiting. The waiting
  // one is used where the note is at fault, so its state cannot be the cause of the refusal.
  const int64_t approvata = registra({{"uid", "1"}, {"pct", 30}});
  const int64_t respinta = registra({{"uid", "2"}, {"pct", 30}});
  const int64_t in_attesa = registra({{"uid", "1"}, {"pct", 35}});
  ok("approva_voce", {{"voceId", approvata}});
  ok("respingi_voce", {{"voceId", respinta}, {"nota", "no"}});

  struct Caso {
    const char* nome;
    const char* comando;
    Json args;
    const char* errore;
  };
  // Approval names the current state in its refusal, and for an unknown id passes on the
  // database's own message. Rejection gives one sentence for decided and unknown entries alike. A
  // blank reason and a missing `nota` are told apart: the first is refused by the command's rule,
  // the second as a missing argument.
  const Caso casi[] = {
      {"ApprovataDueVolte", "approva_voce", {{"voceId", approvata}},
       "la voce è in stato «applicato», non può essere approvata"},
      {"ApprovareUnaRespinta", "approva_voce", {{"voceId", respinta}},
       "la voce è in stato «respinto», non può essere approvata"},
      {"ApprovareInesistente", "approva_voce", {{"voceId", 999}}, "Query returned no rows"},
      {"MotivoDiSoliSpazi", "respingi_voce", {{"voceId", in_attesa}, {"nota", " \n\t "}},
       "indica il motivo del rifiuto"},
      {"RespingereUnaApprovata", "respingi_voce", {{"voceId", approvata}, {"nota", "tardi"}},
       "la voce non è più in attesa di approvazione"},
      {"RespingereDueVolte", "respingi_voce", {{"voceId", respinta}, {"nota", "ancora"}},
       "la voce non è più in attesa di approvazione"},
      {"RespingereInesistente", "respingi_voce", {{"voceId", 999}, {"nota", "x"}},
       "la voce non è più in attesa di approvazione"},
      {"NotaMancante", "respingi_voce", {{"voceId", in_attesa}},
       "manca l'argomento obbligatorio `nota` del comando `respingi_voce`"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(fallisce(c.comando, c.args), c.errore);
  }
}

TEST_F(Avanzamento, RespingereTieneLaNotaDellAutoreELoSnapshot) {
  const int64_t s = snapshot("2024-01-01");
  riga(s, scavi_, "0.2");
  const int64_t id = registra({{"uid", "1"}, {"pct", 90}, {"nota", "visita in cantiere"}});
  // Clears the mark left by the registration, so the count below belongs to the rejection alone.
  sql("DELETE FROM dirty_entity");
  ok("respingi_voce", {{"voceId", id}, {"nota", "  manca il verbale  "}});
  // The reason is trimmed and goes into `note`; the author's words stay in `author_note`, so one
  // cannot overwrite the other.
  EXPECT_EQ(val("SELECT state || '|' || note || '|' || author_note FROM progress_entry"),
            "respinto|manca il verbale|visita in cantiere");
  EXPECT_EQ(val("SELECT COUNT(*) FROM dirty_entity WHERE entity = 'progress_entry'"), "1");
  EXPECT_EQ(val("SELECT COUNT(*) FROM status_snapshot WHERE source = 'manuale'"), "1");
  // Still the 0.2 copied at registration: the rejected 90 % never reached the task row.
  EXPECT_EQ(riga_di(std::stoll(val("SELECT id FROM status_snapshot WHERE source = 'manuale'")), scavi_),
            "0.2|NULL|NULL|NULL");
}

// ---- grid and queue -----------------------------------------------------------------------------------------------

TEST_F(Avanzamento, GrigliaDelloSnapshotPiuRecente) {
  // Without any snapshot the tasks are still listed, with 0.0 for percentage and cost. Comparing
  // the dumped text also fixes the order of the keys and the decimal form of the numbers.
  EXPECT_EQ(ok("avanzamento_elenco").dump(),
            R"([{"uid":"1","nome":"Scavi","pct":0.0,"inizioEffettivo":null,"fineEffettiva":null,)"
            R"("statoUltimaVoce":null,"notaUltimaVoce":null,"ac":0.0},)"
            R"({"uid":"2","nome":"Getti","pct":0.0,"inizioEffettivo":null,"fineEffettiva":null,)"
            R"("statoUltimaVoce":null,"notaUltimaVoce":null,"ac":0.0},)"
            R"({"uid":"3","nome":"Collaudo","pct":0.0,"inizioEffettivo":null,"fineEffettiva":null,)"
            R"("statoUltimaVoce":null,"notaUltimaVoce":null,"ac":0.0}])");

  const int64_t s = snapshot("2024-01-01");
  riga(s, scavi_, "0.25", "1000", "'2024-01-02'");
  riga(s, getti_, "NULL", "NULL");
  const int64_t approvata = registra({{"uid", "2"}, {"pct", 50}});
  ok("approva_voce", {{"voceId", approvata}});
  // A rejected entry after an approved one separates two sources: the percentage comes from the
  // snapshot and stays 50, while state and note come from the latest entry.
  const int64_t respinta = registra({{"uid", "2"}, {"pct", 70}});
  ok("respingi_voce", {{"voceId", respinta}, {"nota", "foto mancanti"}});

  Json g = ok("avanzamento_elenco");
  ASSERT_EQ(g.size(), 3u);  // the summary task is left out, the milestone listed
  EXPECT_EQ(g[0]["pct"], 25.0);
  EXPECT_EQ(g[0]["inizioEffettivo"], "2024-01-02");
  EXPECT_EQ(g[0]["ac"], 1000.0);
  EXPECT_EQ(g[1]["pct"], 50.0);
  // The stored cost is NULL, and the grid shows it as 0.0.
  EXPECT_EQ(g[1]["ac"], 0.0);
  EXPECT_EQ(g[1]["statoUltimaVoce"], "respinto");
  EXPECT_EQ(g[1]["notaUltimaVoce"], "foto mancanti");
  EXPECT_EQ(g[2]["uid"], "3");
}

TEST_F(Avanzamento, CodaDelleApprovazioniDallaPiuVecchia) {
  EXPECT_EQ(ok("approvazioni_elenco"), Json::array());
  // The core dates a proposal with no status date by its own clock, read between these two days.
  const std::string prima = oggi_utc();
  const int64_t a = registra({{"uid", "2"}, {"pct", 12.5}, {"inizio", "2025-01-02"}, {"ac", 10}});
  const std::string dopo = oggi_utc();
  const int64_t b = registra({{"uid", "1"}, {"pct", 20}});
  const int64_t c = registra({{"uid", "1"}, {"pct", 30}, {"dataDiStato", "2025-01-31"}});
  // Approving the middle entry takes it out of the queue, leaving the first and the third in the
  // order they were sent.
  ok("approva_voce", {{"voceId", b}});
  Json coda = ok("approvazioni_elenco");
  ASSERT_EQ(coda.size(), 2u);
  EXPECT_EQ(coda[0]["id"], a);
  EXPECT_EQ(coda[1]["id"], c);
  // The sending time cannot be known beforehand, so it is read from the answer and put back into
  // the expected text, which then checks the other fields and their order.
  const std::string inviato = coda[0]["inviatoIl"];
  const std::string oggi = coda[0].value("statusDate", "");
  EXPECT_TRUE(oggi == prima || oggi == dopo) << oggi;
  EXPECT_EQ(coda[0].dump(), R"({"id":)" + std::to_string(a) +
                                R"(,"uid":"2","nome":"Getti","pct":12.5,"inizioEffettivo":"2025-01-02",)"
                                R"("fineEffettiva":null,"inviatoIl":")" + inviato + R"(","ac":10.0,)"
                                R"("statusDate":")" + oggi + R"("})");
  // In the queue a cost that was not proposed stays null, whereas the grid turns a missing cost
  // into 0.0.
  EXPECT_EQ(coda[1]["ac"], nullptr);
  // Each entry names the status date it reports on, its own whatever the day it was sent.
  EXPECT_EQ(coda[1]["statusDate"], "2025-01-31");
}

}  // namespace

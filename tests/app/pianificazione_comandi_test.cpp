// Predecessor links, renumbering and the Gantt rows, through the dispatcher.
#include "evm-db/pianificazione/predecessori.h"
#include "tests/app/aiuto_piano.h"

namespace {

using PredecessoriComandi = ProgettoPiano;

// Three tasks get the UIDs 1, 2 and 3 in the order they are made, and two accepted calls chain
// them as 1 → 2 → 3. The refused calls then run on that same project, so the two cycle cases also
// rely on the earlier refusals having left the chain as it was.
TEST_F(PredecessoriComandi, ListeRifiutateNonScrivonoNulla) {
  const int64_t a = crea("A", "2025-03-03", 1);
  const int64_t b = crea("B", "2025-03-03", 1);
  const int64_t c = crea("C", "2025-03-03", 1);
  ok("task_imposta_predecessori", {{"id", b}, {"predecessori", "1"}});
  ok("task_imposta_predecessori", {{"id", c}, {"predecessori", "2"}});
  struct Caso {
    const char* nome;
    int64_t id;
    const char* testo;
    const char* errore;
  };
  // Several lists open with a valid entry and fail on a later one: in "1, SS3" the 1 is fine, yet
  // the whole list is refused. A repeat is judged by UID alone, so "1, 1FF" fails although the
  // link types differ. UIDs compare as text, so "01" is not task 1. For the long cycle, C follows
  // B and B follows A, so making A follow C closes the loop.
  const Caso casi[] = {
      {"sintassi", b, "1, SS3", "predecessore «SS3» non riconosciuto (atteso es. 3, 5SS, 7FS+2g)"},
      {"ritardo", b, "1FS+due", "ritardo di «1FS+due» non riconosciuto"},
      {"ripetuto", c, "1, 1FF", "predecessore 1 indicato più volte"},
      {"task_assente", 999, "1", "task non trovato"},
      {"se_stesso", b, "1; 2SS", "un task non può essere predecessore di se stesso"},
      {"uid_sconosciuto", b, "1, 9", "predecessore 9: task non presente nel progetto"},
      {"zeri_iniziali_sono_un_altro_uid", c, "01", "predecessore 01: task non presente nel progetto"},
      {"ciclo_diretto", a, "2", "il predecessore 2 crea un ciclo di dipendenze"},
      {"ciclo_lungo", a, "3FS+2g", "il predecessore 3 crea un ciclo di dipendenze"},
  };
  for (const auto& k : casi) {
    SCOPED_TRACE(k.nome);
    EXPECT_EQ(fallisce("task_imposta_predecessori", {{"id", k.id}, {"predecessori", k.testo}}), k.errore);
  }
  // The two rows are those of the accepted calls that built the chain; a refused list leaves no
  // trace in the log.
  EXPECT_EQ(val("SELECT count(*) FROM audit_log"), "2");
}

// Follows one list from the text typed to the stored links, the new dates and the audit entry,
// then empties it. The marks are cleared after the setup, so the check on marked tasks sees only
// what the command did.
TEST_F(PredecessoriComandi, SostituisceRegistraERipianifica) {
  const int64_t a = crea("A", "2025-03-03", 5);   // Monday to Friday
  const int64_t b = crea("B", "2025-03-03", 2);
  // Inserted by SQL so that the UID (10) and the id (3) differ: the link must be stored under the
  // id, though the list names the UID.
  sql("INSERT INTO task (project_id, uid_source, name, start_planned, finish_planned, duration_planned_days) "
      "VALUES (1, '10', 'J', '2025-03-03', '2025-03-05', 3)");
  pulisci_marche();

  ok("task_imposta_predecessori", {{"id", b}, {"predecessori", "  10ss+1g ; 1  "}});
  // The type defaults to FS and is accepted in lower case. One day of lag is stored as 480
  // minutes, a working day of eight hours.
  EXPECT_EQ(righe("SELECT pred_id, type, lag_minutes FROM dependency WHERE succ_id = " + std::to_string(b) +
                  " ORDER BY pred_id"),
            (std::vector<std::string>{"1|FS|0", "3|SS|480"}));
  // Written back by numeric UID, whatever the order typed.
  {
    Db d = db();
    auto testi = testi_predecessori(d, 1);
    ASSERT_TRUE(testi);
    EXPECT_EQ(testi->at(b), "1, 10SS+1g");
  }
  // The later of the two constraints wins. A ends on Friday 7 March, so FS allows Monday 10; J
  // starts on Monday 3, so SS plus one day would allow Tuesday 4. B lasts two days and ends on the
  // 11th.
  EXPECT_EQ(date(b), "2025-03-10..2025-03-11");
  // The new list is logged as typed, only trimmed at the ends: its case, separator and order are
  // kept.
  EXPECT_EQ(righe("SELECT user, entity, entity_id, action, before_json, after_json, local_seq FROM audit_log"),
            std::vector<std::string>{"locale|task|2|imposta_predecessori|{\"predecessori\":\"\"}|"
                                     "{\"predecessori\":\"10ss+1g ; 1\"}|1"});
  // The list travels in the audit log; neither the task nor what the rescheduling moved is marked.
  EXPECT_TRUE(marcati("task").empty());

  // A blank list removes every link, is still recorded and still reschedules (nothing to move now).
  ok("task_imposta_predecessori", {{"id", b}, {"predecessori", " "}});
  EXPECT_EQ(val("SELECT count(*) FROM dependency"), "0");
  // The earlier value is rebuilt from the stored links, so it reads "1, 10SS+1g" and not the
  // "10ss+1g ; 1" that the first entry logged.
  EXPECT_EQ(righe("SELECT before_json, after_json, local_seq FROM audit_log WHERE local_seq = 2"),
            std::vector<std::string>{"{\"predecessori\":\"1, 10SS+1g\"}|{\"predecessori\":\"\"}|2"});
  EXPECT_EQ(date(a), "2025-03-03..2025-03-07");
}

// A summary can stand on either side of a link. S takes its dates from its child F, 3 to 4 March,
// so X, which follows S, moves from January to 5 March. Y ends on 7 April, and S would leave March
// if its own link were applied.
TEST_F(PredecessoriComandi, IRiepiloghiSonoAmmessi) {
  const int64_t s = crea("S");
  const int64_t f = crea("F", "2025-03-03", 2);
  const int64_t x = crea("X", "2025-01-06", 1);
  crea("Y", "2025-04-07", 1);
  ok("task_imposta_padre", {{"id", f}, {"padreUid", "1"}});
  ok("task_imposta_predecessori", {{"id", x}, {"predecessori", "1"}});
  ok("task_imposta_predecessori", {{"id", s}, {"predecessori", "4"}});  // a summary's own link is stored, not applied
  EXPECT_EQ(val("SELECT count(*) FROM dependency WHERE succ_id = " + std::to_string(s)), "1");
  EXPECT_EQ(date(x), "2025-03-05..2025-03-05");
  EXPECT_EQ(date(s), "2025-03-03..2025-03-04");
}

// The trigger makes the audit insert fail, so removing the links and logging the change must
// succeed or fail together. The blank list matters: with no new link to insert, the old link can
// only be there afterwards if its removal was undone.
TEST_F(PredecessoriComandi, UnGuastoDopoLaCancellazioneNonLasciaNulla) {
  crea("A", "2025-03-03", 1);
  const int64_t b = crea("B", "2025-03-03", 1);
  ok("task_imposta_predecessori", {{"id", b}, {"predecessori", "1"}});
  sql("CREATE TRIGGER guasto BEFORE INSERT ON audit_log BEGIN SELECT RAISE(ABORT, 'registro pieno'); END");
  EXPECT_EQ(fallisce("task_imposta_predecessori", {{"id", b}, {"predecessori", ""}}), "registro pieno");
  EXPECT_EQ(val("SELECT count(*) FROM dependency"), "1");
}

using RinumeraComandi = ProgettoPiano;

// A task's new UID is its place in the given order, counted from 1. A task whose UID changes keeps
// the old one in uid_import, unless that field already holds a value; a task whose UID stays the
// same is left alone. The reply is the number of tasks changed.
TEST_F(RinumeraComandi, NuoviUidNelNuovoOrdine) {
  struct Caso {
    const char* nome;
    std::vector<const char*> uid;      // the tasks' UIDs before, in id order
    std::vector<const char*> import;   // uid_import before ("" for NULL)
    std::vector<int> ordine;           // positions in the id order
    int risposta;
    std::vector<std::string> dopo;     // uid|uid_import of each task, in id order
  };
  // In the swap, the order {1, 0, 2} puts the second task first: it goes from 2 to 1 and the first
  // from 1 to 2, each keeping its old UID, while the third stays 3 with no import UID. "01"
  // becoming "1" counts as a change because UIDs are text. In the last case 2 becomes 1 but the
  // import UID stays 20, so a second renumbering does not lose the first key.
  const Caso casi[] = {
      {"gia_in_ordine", {"1", "2", "3"}, {"", "", ""}, {0, 1, 2}, 0, {"1|-", "2|-", "3|-"}},
      {"importati_a_decine", {"10", "20", "30"}, {"", "", ""}, {0, 1, 2}, 3, {"1|10", "2|20", "3|30"}},
      {"scambio_dei_primi_due", {"1", "2", "3"}, {"", "", ""}, {1, 0, 2}, 2, {"2|1", "1|2", "3|-"}},
      {"zero_iniziale_cambia", {"01", "2"}, {"", ""}, {0, 1}, 1, {"1|01", "2|-"}},
      {"uid_non_numerico", {"A", "1"}, {"", ""}, {1, 0}, 1, {"2|A", "1|-"}},
      {"la_chiave_del_piano_resta_la_prima", {"2", "1"}, {"20", ""}, {0, 1}, 2, {"1|20", "2|1"}},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    sql("DELETE FROM task");
    pulisci_marche();
    std::vector<int64_t> ids;
    for (std::size_t i = 0; i < c.uid.size(); ++i) {
      const std::string imp = c.import[i][0] ? std::string("'") + c.import[i] + "'" : "NULL";
      sql(std::string("INSERT INTO task (project_id, uid_source, name, uid_import) VALUES (1, '") + c.uid[i] + "', 'x', " +
          imp + ")");
      ids.push_back(std::stoll(val("SELECT max(id) FROM task")));
    }
    Json ordine = Json::array();
    // The cases give positions because the ids are known only after the inserts; here they become
    // the ids the command expects.
    for (int p : c.ordine) ordine.push_back(ids[static_cast<std::size_t>(p)]);
    EXPECT_EQ(ok("task_rinumera", {{"ordine", ordine}}), c.risposta);
    EXPECT_EQ(righe("SELECT uid_source, uid_import FROM task ORDER BY id"), c.dopo);
    // Only the tasks whose UID changed are marked, as many as the reply says.
    EXPECT_EQ(marcati("task").size(), static_cast<std::size_t>(c.risposta));
  }
}

TEST_F(RinumeraComandi, ProgettoVuoto) { EXPECT_EQ(ok("task_rinumera", {{"ordine", Json::array()}}), 0); }

TEST_F(RinumeraComandi, OrdiniRifiutatiNonCambianoNulla) {
  const int64_t a = crea("A"), b = crea("B"), c = crea("C");
  struct Caso {
    const char* nome;
    Json ordine;
    std::string errore;
  };
  // The entries are checked in list order, so the unknown 999 is reported before the second C. The
  // list of four for three tasks is refused for its repeat, not for its length. The array is
  // spelled out for 1.5 because the JSON library can take braces around a single value as the
  // value itself.
  const Caso casi[] = {
      {"manca_un_task", {c, b},
       "il nuovo ordine deve contenere tutti i task del progetto (l'elenco è cambiato nel frattempo? Riapri il riordino)"},
      {"ripetuto", {c, b, c, a}, "task " + std::to_string(c) + " ripetuto nel nuovo ordine"},
      {"sconosciuto_prima_del_ripetuto", {c, 999, c}, "task 999 non presente nel progetto"},
      {"non_interi", Json::array({1.5}),
       "argomento `ordine` non valido per il comando `task_rinumera`: elemento 0: trovato un numero decimale, atteso un "
       "numero intero"},
  };
  for (const auto& k : casi) {
    SCOPED_TRACE(k.nome);
    EXPECT_EQ(fallisce("task_rinumera", {{"ordine", k.ordine}}), k.errore);
  }
  // A failure in the second pass puts every UID back, temporary ones included.
  sql("CREATE TRIGGER guasto BEFORE UPDATE OF uid_source ON task WHEN NEW.uid_source = '1' "
      "BEGIN SELECT RAISE(ABORT, 'guasto iniettato'); END");
  // Reversing the order gives C the UID 1, the very write the trigger refuses, while B would keep
  // 2 and A would take 3.
  EXPECT_EQ(fallisce("task_rinumera", {{"ordine", {c, b, a}}}), "guasto iniettato");
  EXPECT_EQ(righe("SELECT uid_source FROM task ORDER BY id"), (std::vector<std::string>{"1", "2", "3"}));
}

using GanttComandi = ProgettoPiano;

// Builds a summary P (UID 1) with two children, A and B (UIDs 2 and 3), then gives it competing
// baselines and snapshots to see which ones the rows use. An empty project answers with an empty
// array, not null.
TEST_F(GanttComandi, RigheDelGantt) {
  EXPECT_EQ(ok("gantt_elenco"), Json::array());
  ok("crea_wbs", {{"codice", "1"}, {"nome", "Opere"}});
  const int64_t p = crea("P");
  const int64_t a = crea_da({{"nome", "A"}, {"inizio", "2025-03-03"}, {"durataGiorni", 5}, {"codiceWbs", "1"}});
  const int64_t b = crea("B", "2025-03-03", 2);
  ok("task_imposta_padre", {{"id", a}, {"padreUid", "1"}});
  ok("task_imposta_padre", {{"id", b}, {"padreUid", "1"}});
  ok("task_imposta_predecessori", {{"id", b}, {"predecessori", "2; 1SS-0.5g"}});
  ok("task_imposta_critico", {{"id", b}, {"critico", true}});
  // Two startup baselines: the newer one counts, whatever its lock.
  sql("INSERT INTO baseline (project_id, name, kind, created_at, locked) VALUES (1, 'vecchia', 'startup', 'x', 1)");
  // Both baselines have the same created_at, so only the id tells the newer one.
  sql("INSERT INTO baseline (project_id, name, kind, created_at, locked) VALUES (1, 'nuova', 'startup', 'x', 0)");
  sql("INSERT INTO baseline_task (baseline_id, task_id, start, finish) VALUES (1, " + std::to_string(a) +
      ", '2025-01-01', '2025-01-02'), (2, " + std::to_string(a) + ", '2025-02-03', '2025-02-07')");
  // Progress from the newest snapshot only.
  sql("INSERT INTO status_snapshot (project_id, status_date, source) VALUES (1, '2025-03-31', 'manuale'), "
      "(1, '2025-03-15', 'manuale')");
  // The newest snapshot is the one with the latest status date, not the highest id: snapshot 1 is
  // dated 31 March and snapshot 2 15 March. A therefore shows 35, and the 0.9 of B in snapshot 2
  // must not appear.
  sql("INSERT INTO snapshot_task (snapshot_id, task_id, pct_complete) VALUES (1, " + std::to_string(a) + ", 0.35), (2, " +
      std::to_string(b) + ", 0.9)");

  Json righe_gantt = ok("gantt_elenco", {{"baselineId", nullptr}});
  ASSERT_EQ(righe_gantt.size(), 3u);
  // Compared as text, so the order of the keys and the decimal form of the numbers count too. P
  // spans its children, from A's start on 3 March to B's end on 11 March, which is seven working
  // days.
  EXPECT_EQ(righe_gantt[0].dump(),
            R"({"id":1,"uid":"1","nome":"P","wbs":null,"inizio":"2025-03-03","fine":"2025-03-11","inizioBaseline":null,)"
            R"("fineBaseline":null,"durataGiorni":7.0,"critico":false,"riepilogo":true,"milestone":false,"pct":0.0,)"
            R"("predecessori":[],"livello":0})");
  EXPECT_EQ(righe_gantt[1]["inizioBaseline"], "2025-02-03");
  EXPECT_EQ(righe_gantt[1]["fineBaseline"], "2025-02-07");
  EXPECT_EQ(righe_gantt[1]["pct"], 35.0);
  EXPECT_EQ(righe_gantt[1]["wbs"], "1");
  EXPECT_EQ(righe_gantt[1]["livello"], 1);
  EXPECT_EQ(righe_gantt[2]["inizio"], "2025-03-10");
  EXPECT_EQ(righe_gantt[2]["pct"], 0.0);
  EXPECT_EQ(righe_gantt[2]["critico"], true);
  // Sorted first because the order of the links within a row is not part of what is checked. Here
  // FS is written out, unlike in the predecessor list text, where a plain link is just the UID.
  std::vector<std::string> testi = righe_gantt[2]["predecessori"];
  std::sort(testi.begin(), testi.end());
  EXPECT_EQ(testi, (std::vector<std::string>{"1SS-0.5g", "2FS"}));

  // A chosen baseline is used as given, even one without rows.
  Json scelta = ok("gantt_elenco", {{"baselineId", 1}});
  EXPECT_EQ(scelta[1]["inizioBaseline"], "2025-01-01");
  // No baseline has the id 77: the dates are null, with no fall back to the startup baseline that
  // a null id selects.
  Json nessuna = ok("gantt_elenco", {{"baselineId", 77}});
  EXPECT_EQ(nessuna[1]["inizioBaseline"], nullptr);
  (void)p;
}

// The parents are written by SQL because the command refuses to close a loop. Ids start at 1 here,
// so row i of the reply is task i + 1.
TEST_F(GanttComandi, LivelliLimitatiAVenti) {
  // A chain of 25 parents and a cycle of two, as a damaged file could hold.
  for (int i = 1; i <= 25; ++i) crea("T" + std::to_string(i));
  for (int i = 2; i <= 25; ++i) sql("UPDATE task SET parent_task_id = " + std::to_string(i - 1) + " WHERE id = " + std::to_string(i));
  const int64_t x = crea("X"), y = crea("Y");
  sql("UPDATE task SET parent_task_id = " + std::to_string(y) + " WHERE id = " + std::to_string(x));
  sql("UPDATE task SET parent_task_id = " + std::to_string(x) + " WHERE id = " + std::to_string(y));
  Json g = ok("gantt_elenco");
  EXPECT_EQ(g[0]["livello"], 0);
  EXPECT_EQ(g[5]["livello"], 5);
  // T25 has 24 ancestors but its level stops at 20. The same limit gives X, whose parents never
  // end, a level of 20.
  EXPECT_EQ(g[24]["livello"], 20);
  EXPECT_EQ(g[25]["livello"], 20);
  // And the commands that walk up the parents still answer.
  EXPECT_EQ(fallisce("task_imposta_padre", {{"id", 1}, {"padreUid", "25"}}),
            "un task non può essere padre di se stesso o di un suo antenato");
  // X and Y are each other's parent and task 1 is not among them, so the walk up must end by
  // itself and the move is accepted.
  ok("task_imposta_padre", {{"id", 1}, {"padreUid", std::to_string(x)}});
}

}  // namespace

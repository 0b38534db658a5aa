// The baseline commands as the page calls them: the lock's checks in order, the direct BAC from the WBS budgets,
// the guards of a locked baseline, archiving, the comparison, the scope and the change requests.
#include "tests/app/aiuto_baseline.h"

namespace {

using BaselineComandi = ProgettoBaseline;

// Locking must refuse wrong requests in a fixed order: actor, role, name, kind, indirect amount,
// contingency, and last the presence of a WBS budget. The node created first has no budget, so
// even the faultless arguments end in a refusal and no case can store a baseline.
TEST_F(BaselineComandi, BloccoControlliInOrdine) {
  ok("crea_wbs", {{"codice", "1"}, {"nome", "Opere"}});
  struct Caso {
    const char* nome;
    Json args;
    const char* errore;
  };
  // Arguments with nothing wrong in them; the cases below change one or two at a time, so a
  // refusal can be traced to what was changed.
  const Json base{{"attoreId", kCoordinatore}, {"nome", "Startup"}, {"tipo", "startup"}, {"bacIndiretto", 0},
                  {"bacContingency", 0}};
  // Returns a changed copy of `base`. The text `<togli>` removes the key, which is different from
  // passing null: a missing and a null actor are both tried.
  auto con = [&](Json modifiche) {
    Json a = base;
    for (auto& [k, v] : modifiche.items()) {
      if (v.is_string() && v == "<togli>") {
        a.erase(k);
      } else {
        a[k] = v;
      }
    }
    return a;
  };
  // Cases with two faults fix the order. `senza_ruolo` also has a blank name, yet the answer is
  // about the role. A name is judged after trimming, but a kind is not trimmed, so ` stima` is
  // refused with its space shown. A missing `bacIndiretto` is an argument error, while a missing
  // actor gets the command's own sentence.
  const Caso casi[] = {
      {"senza_attore", con({{"attoreId", "<togli>"}, {"nome", " "}}),
       "azione riservata al coordinatore del piano: seleziona l'utente attivo"},
      {"attore_null", con({{"attoreId", nullptr}}), "azione riservata al coordinatore del piano: seleziona l'utente attivo"},
      {"attore_inesistente", con({{"attoreId", 99}}), "utente attivo non trovato"},
      {"amministratore_non_basta", con({{"attoreId", kAdmin}}), "Administrator non ha il ruolo di coordinatore del piano"},
      {"senza_ruolo", con({{"attoreId", kTecnico}, {"nome", " "}}), "Pietro non ha il ruolo di coordinatore del piano"},
      {"nome_di_spazi_prima_del_tipo", con({{"nome", "  "}, {"tipo", "Startup"}}), "il nome della baseline è obbligatorio"},
      {"tipo_maiuscolo", con({{"tipo", "Startup"}}), "tipo di baseline non valido: Startup"},
      {"tipo_non_tagliato", con({{"tipo", " stima"}}), "tipo di baseline non valido:  stima"},
      {"indiretto_prima_della_contingency", con({{"bacIndiretto", -0.01}, {"bacContingency", -5}}),
       "il BAC indiretto deve essere un importo positivo o zero"},
      {"contingency_negativa", con({{"bacContingency", -0.01}}), "la contingency deve essere un importo positivo o zero"},
      {"nessun_budget", base, "assegna prima un budget ai nodi WBS"},
      {"indiretto_mancante", con({{"bacIndiretto", "<togli>"}}),
       "manca l'argomento obbligatorio `bacIndiretto` del comando `blocca_baseline_budget`"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(fallisce("blocca_baseline_budget", c.args), c.errore);
  }
  // A budget of zero is treated like no budget, so the lock is still refused.
  ok("imposta_budget_wbs", {{"codice", "1"}, {"budget", 0}});
  EXPECT_EQ(fallisce("blocca_baseline_budget", base), "assegna prima un budget ai nodi WBS");
  EXPECT_EQ(val("SELECT count(*) FROM baseline"), "0");
}

// The direct BAC is the plain sum of the node budgets: 100 on `1` and 50 on its child `1.1` give
// 150, with no netting between parent and child. Node `2`, given as -1, adds nothing.
TEST_F(BaselineComandi, BacDirettoDaiBudgetWbs) {
  nodi({{"1", 100}, {"1.1", 50}, {"2", -1}});
  // Drops the marks left by creating the nodes, so that the list of marked baselines below shows
  // what the lock did.
  pulisci_marche();
  const int64_t id = blocca("  Startup 2025  ", 10, 5);
  ASSERT_EQ(id, 1);
  // The total is 150 + 10 + 5 = 165, and the name has lost its outer spaces. The last two columns
  // check the shape of the identifier and of the timestamp without knowing their values.
  EXPECT_EQ(righe("SELECT name, kind, locked, archiviata, bac_direct, bac_indirect, bac_contingency, bac_total, "
                  "created_by, length(global_uid), substr(created_at, 11, 1) FROM baseline"),
            std::vector<std::string>{"Startup 2025|startup|1|0|150.0|10.0|5.0|165.0|Carla|36|T"});
  EXPECT_EQ(marcati("baseline"), std::vector<std::string>{"1"});
  // Zero and negative zero pass; two baselines may share a name; a budget change later leaves the lock alone.
  EXPECT_EQ(blocca("Startup 2025", -0.0, 0, "stima"), 2);
  // The amounts were copied when the lock was made, so 1000 added to node `2` afterwards must not
  // reach baseline 1.
  ok("imposta_budget_wbs", {{"codice", "2"}, {"budget", 1000}});
  EXPECT_EQ(val("SELECT bac_direct FROM baseline WHERE id = 1"), "150.0");
  const Json elenco = ok("baseline_elenco");
  ASSERT_EQ(elenco.size(), 2u);
  std::vector<std::string> chiavi;
  // Collects the keys in the order the answer gives them, because the comparison below is on
  // sequence as well as on names.
  for (auto& [k, _] : elenco[0].items()) chiavi.push_back(k);
  EXPECT_EQ(chiavi, (std::vector<std::string>{"id", "nome", "tipo", "creataIl", "creataDa", "bloccata", "archiviata",
                                              "bacDiretto", "bacIndiretto", "bacContingency", "bacTotale"}));
  EXPECT_EQ(elenco[1]["tipo"], "stima");
  EXPECT_EQ(elenco[1]["bacTotale"], 150.0);
  // A user without the role can still list.
  sql("INSERT INTO baseline (project_id, name, kind, created_at) VALUES (1, 'Importata', 'startup', 'x')");
  EXPECT_EQ(ok("baseline_elenco")[2]["creataDa"], nullptr);
  EXPECT_EQ(ok("baseline_elenco")[2]["bacTotale"], nullptr);
}

TEST_F(BaselineComandi, LaMarcaFallitaNonLasciaLaBaseline) {
  nodi({{"1", 100}});
  // Makes the change mark fail after the command has begun its work. The baseline and its mark
  // must stand or fall together, so the insert has to be undone.
  sql("CREATE TRIGGER guasto BEFORE INSERT ON dirty_entity WHEN NEW.entity = 'baseline' "
      "BEGIN SELECT RAISE(ABORT, 'marca non scritta'); END");
  EXPECT_EQ(fallisce("blocca_baseline_budget", {{"attoreId", kCoordinatore}, {"nome", "B"}, {"tipo", "startup"},
                                                {"bacIndiretto", 0}, {"bacContingency", 0}}),
            "marca non scritta");
  EXPECT_EQ(val("SELECT count(*) FROM baseline"), "0");
  // The trigger must go before a real baseline can be locked; it is then put back without its
  // condition, so that marks of any entity fail.
  sql("DROP TRIGGER guasto");
  blocca("B");
  sql("CREATE TRIGGER guasto BEFORE INSERT ON dirty_entity BEGIN SELECT RAISE(ABORT, 'marca non scritta'); END");
  pulisci_marche();
  EXPECT_EQ(fallisce("archivia_baseline", {{"attoreId", kCoordinatore}, {"id", 1}}), "marca non scritta");
  // Archiving and the budget change are undone in the same way: the flag is still 0 and the budget
  // still 100, not 7.
  EXPECT_EQ(val("SELECT archiviata FROM baseline"), "0");
  EXPECT_EQ(fallisce("imposta_budget_wbs", {{"codice", "1"}, {"budget", 7}}), "marca non scritta");
  EXPECT_EQ(val("SELECT bac FROM wbs"), "100.0");
}

TEST_F(BaselineComandi, GuardieDellaBaselineBloccata) {
  nodi({{"1", 100}});
  const int64_t t = crea("Scavi");
  blocca("B");
  // Adding a task row to a locked baseline goes through. It gives the update and delete cases
  // below a row to act on, since a row trigger does not fire on an empty table.
  sql("INSERT INTO baseline_task (baseline_id, task_id, cost) VALUES (1, " + std::to_string(t) + ", 10)");
  struct Caso {
    const char* nome;
    const char* sql;
    const char* errore;
  };
  // These statements bypass the commands, so the refusals come from the database itself. Archiving
  // is allowed on a locked baseline, but not when the same statement also changes an amount.
  const Caso casi[] = {
      {"importi", "UPDATE baseline SET bac_total = 1", "baseline bloccata: creare una change_request per modificarla"},
      {"nome", "UPDATE baseline SET name = 'altro'", "baseline bloccata: creare una change_request per modificarla"},
      {"archivio_con_importo", "UPDATE baseline SET archiviata = 1, bac_direct = 0",
       "baseline bloccata: creare una change_request per modificarla"},
      {"eliminazione", "DELETE FROM baseline", "baseline bloccata: non può essere eliminata"},
      {"riga_task", "UPDATE baseline_task SET cost = 0", "baseline bloccata: baseline_task non modificabile"},
      {"riga_task_eliminata", "DELETE FROM baseline_task", "baseline bloccata: baseline_task non eliminabile"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    Db d = db();
    auto r = d.exec(c.sql);
    // Asserted because reading the error of a statement that succeeded would not be valid.
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.errore);
  }
  EXPECT_EQ(righe("SELECT name, bac_total FROM baseline"), std::vector<std::string>{"B|100.0"});
}

TEST_F(BaselineComandi, ArchiviazioneUnaVolta) {
  nodi({{"1", 100}});
  blocca("B", 10, 5);
  pulisci_marche();
  // The role is checked on an existing baseline that is not archived, so the actor is the one
  // thing wrong. An unknown id and a second archiving share a sentence.
  EXPECT_EQ(fallisce("archivia_baseline", {{"attoreId", kTecnico}, {"id", 1}}),
            "Pietro non ha il ruolo di coordinatore del piano");
  EXPECT_EQ(fallisce("archivia_baseline", {{"attoreId", kCoordinatore}, {"id", 9}}),
            "baseline non trovata o già archiviata");
  // Success answers null and marks the baseline once for synchronising tables such as
  // `dirty_entity`; the amounts are untouched, as the total of 100 + 10 + 5 = 115 shows at the
  // end.
  EXPECT_EQ(ok("archivia_baseline", {{"attoreId", kCoordinatore}, {"id", 1}}), nullptr);
  EXPECT_EQ(marcati("baseline"), std::vector<std::string>{"1"});
  EXPECT_EQ(fallisce("archivia_baseline", {{"attoreId", kCoordinatore}, {"id", 1}}),
            "baseline non trovata o già archiviata");
  const Json e = ok("baseline_elenco");
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0]["archiviata"], true);
  EXPECT_EQ(e[0]["bacTotale"], 115.0);
}

class Confronto : public ProgettoBaseline {
 protected:
  // Two imported (unlocked) baselines with task rows: A = 1, B = 2, and a budget baseline 3 without rows.
  void SetUp() override {
    ProgettoBaseline::SetUp();
    nodi({{"1", -1}, {"1.1", -1}, {"1.10", -1}, {"1.2", -1}, {"2", 1000}});
    // Creation order decides the ids used in the raw rows below: a to e become tasks 1 to 5. The
    // first element names its type so that the plain braces after it can be read as pairs. Task e
    // has no baseline row, so node `2` stays empty on both sides.
    for (auto [nome, wbs] : {std::pair{"a", "1.1"}, {"b", "1.1"}, {"c", "1.2"}, {"d", "1.10"}, {"e", "2"}}) {
      crea_da({{"nome", nome}, {"codiceWbs", wbs}});
    }
    sql("INSERT INTO baseline (project_id, name, kind, created_at) VALUES (1, 'A', 'startup', 'x'), "
        "(1, 'B', 'altra', 'x')");
    // 1.1: tasks a and b, A 2026-01-01..2026-01-10 for 1000, B 2026-01-05..2026-01-20 for 1250.
    // 1.2: task c only in B. 1.10: task d in both with cost 0 (and a lenient date spelling in B).
    sql("INSERT INTO baseline_task (baseline_id, task_id, start, finish, cost) VALUES "
        "(1, 1, '2026-01-01', '2026-01-04', 400), (1, 2, '2026-01-03', '2026-01-10', 600), "
        "(2, 1, '2026-01-05', '2026-01-12', 500), (2, 2, '2026-01-06', '2026-01-20', 750), "
        "(2, 3, '2026-02-01', '2026-02-03', 300), "
        "(1, 4, '2026-03-01', '2026-03-01', 0), (2, 4, '2026-03-01', '2026-03-01', NULL)");
    // Locked last so that it takes id 3, after the two rows inserted above. Node `2` carries the
    // budget that locking requires.
    blocca("Budget");
  }
};

// One row is returned for each WBS node, ordered by code as text, which puts `1.10` before `1.2`.
TEST_F(Confronto, RigheInOrdineDiTesto) {
  const Json r = ok("confronta_baseline", {{"baselineA", 1}, {"baselineB", 2}});
  ASSERT_EQ(r.size(), 5u);
  std::vector<std::string> codici;
  for (const auto& x : r) codici.push_back(x["codice"]);
  EXPECT_EQ(codici, (std::vector<std::string>{"1", "1.1", "1.10", "1.2", "2"}));
  // Costs are summed over the node's tasks: 400 + 600 = 1000 against 500 + 750 = 1250, a
  // difference of 250 or 25 % of A. Dates run from the earliest start to the latest finish,
  // counting both ends, so 1 to 10 January is 10 days and 5 to 20 January is 16. The start moves
  // by 4 days and the finish by 10.
  EXPECT_EQ(r[1].dump(),
            R"({"codice":"1.1","nome":"Nodo 1.1","costoA":1000.0,"costoB":1250.0,"deltaCosto":250.0,"deltaCostoPct":25.0,)"
            R"("durataA":10,"durataB":16,"deltaDurata":6,"inizioA":"2026-01-01","inizioB":"2026-01-05",)"
            R"("fineA":"2026-01-10","fineB":"2026-01-20","deltaInizio":4,"deltaFine":10})");
  struct Caso {
    const char* nome;
    std::size_t riga;
    const char* atteso;
  };
  // Node `1` shows zeros and nulls although its children have tasks, so nothing is rolled up. A
  // NULL cost counts as 0, and a task starting and finishing on one day lasts 1. The percentage is
  // null when A costs 0, even if B costs 300, because there is nothing to divide by. A difference
  // in days needs a value on both sides.
  const Caso casi[] = {
      {"padre_senza_task_propri", 0,
       R"({"codice":"1","nome":"Nodo 1","costoA":0.0,"costoB":0.0,"deltaCosto":0.0,"deltaCostoPct":null,"durataA":null,)"
       R"("durataB":null,"deltaDurata":null,"inizioA":null,"inizioB":null,"fineA":null,"fineB":null,"deltaInizio":null,"deltaFine":null})"},
      {"costi_zero_stessa_data", 2,
       R"({"codice":"1.10","nome":"Nodo 1.10","costoA":0.0,"costoB":0.0,"deltaCosto":0.0,"deltaCostoPct":null,"durataA":1,)"
       R"("durataB":1,"deltaDurata":0,"inizioA":"2026-03-01","inizioB":"2026-03-01","fineA":"2026-03-01","fineB":"2026-03-01","deltaInizio":0,"deltaFine":0})"},
      {"task_solo_in_b", 3,
       R"({"codice":"1.2","nome":"Nodo 1.2","costoA":0.0,"costoB":300.0,"deltaCosto":300.0,"deltaCostoPct":null,"durataA":null,)"
       R"("durataB":3,"deltaDurata":null,"inizioA":null,"inizioB":"2026-02-01","fineA":null,"fineB":"2026-02-03","deltaInizio":null,"deltaFine":null})"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(r[c.riga].dump(), c.atteso);
  }
}

TEST_F(Confronto, CasiLimite) {
  // A baseline with itself: every defined delta is 0, the percentage 0 where the cost is not.
  const Json s = ok("confronta_baseline", {{"baselineA", 2}, {"baselineB", 2}});
  // Row 1 is node `1.1`, with 1250 on both sides: a real zero, unlike the null given when the cost
  // itself is zero.
  EXPECT_EQ(s[1]["deltaCostoPct"], 0.0);
  EXPECT_EQ(s[1]["deltaDurata"], 0);
  // Budget baselines have no task rows: all costs 0, everything else null but the cost delta.
  const Json b = ok("confronta_baseline", {{"baselineA", 3}, {"baselineB", 3}});
  ASSERT_EQ(b.size(), 5u);
  for (const auto& x : b) {
    EXPECT_EQ(x["costoA"], 0.0);
    EXPECT_EQ(x["deltaCosto"], 0.0);
    EXPECT_EQ(x["durataA"], nullptr);
  }
  // The unknown id is tried on each side in turn, so checking just one of the two would not pass.
  EXPECT_EQ(fallisce("confronta_baseline", {{"baselineA", 1}, {"baselineB", 9}}), "baseline non trovata nel progetto");
  EXPECT_EQ(fallisce("confronta_baseline", {{"baselineA", 9}, {"baselineB", 1}}), "baseline non trovata nel progetto");
  EXPECT_EQ(fallisce("confronta_baseline", {{"baselineA", 1}, {"baselineB", 1.5}}),
            "argomento `baselineB` non valido per il comando `confronta_baseline`: trovato un numero decimale, atteso un "
            "numero intero");
}

TEST_F(BaselineComandi, Scope) {
  nodi({{"1", 100}, {"1.10", -1}, {"1.2", -1}, {"2", -1}});
  blocca("B");
  // Nothing has been stored about the scope yet, and the list still has the four nodes, included
  // and without a note. A stored row is thus needed only to depart from that default.
  const Json iniziale = ok("baseline_scope_elenco", {{"baselineId", 1}});
  ASSERT_EQ(iniziale.size(), 4u);
  EXPECT_EQ(iniziale[1].dump(), R"({"wbsId":2,"codice":"1.10","nome":"Nodo 1.10","incluso":true,"nota":null})");
  EXPECT_EQ(iniziale[2]["codice"], "1.2");

  pulisci_marche();
  // Tells apart a null note and no note at all: a discarded value means the `nota` key is left out
  // of the arguments.
  auto scope = [&](int64_t wbs, bool incluso, Json nota) {
    Json a{{"attoreId", kCoordinatore}, {"baselineId", 1}, {"wbsId", wbs}, {"incluso", incluso}};
    if (!nota.is_discarded()) a["nota"] = nota;
    return ok("imposta_baseline_scope", a);
  };
  EXPECT_EQ(scope(3, false, "  fuori perimetro  "), nullptr);
  // Kept to prove that later calls change this row. Deleting and inserting again would give a new
  // `global_uid`, and devices that know the old one would see another row.
  const std::string uid = val("SELECT global_uid FROM baseline_scope");
  const std::string rowid = val("SELECT rowid FROM baseline_scope");
  EXPECT_EQ(righe("SELECT included, note FROM baseline_scope"), std::vector<std::string>{"0|fuori perimetro"});
  EXPECT_EQ(marcati("baseline_scope"), std::vector<std::string>{rowid});
  // The same row is updated in place; a null note clears the stored one; a blank one is stored as NULL.
  scope(3, true, nullptr);
  // The helper prints NULL as `-`, so this is the same row and identifier, included again and with
  // its note cleared.
  EXPECT_EQ(righe("SELECT rowid, global_uid, included, note FROM baseline_scope"),
            std::vector<std::string>{rowid + "|" + uid + "|1|-"});
  scope(3, true, "   ");
  EXPECT_EQ(val("SELECT note IS NULL FROM baseline_scope"), "1");
  // Node 4 is `2`, the last in code order, hence index 3 in the list that follows.
  scope(4, false, Json(Json::value_t::discarded));
  EXPECT_EQ(ok("baseline_scope_elenco", {{"baselineId", 1}})[3]["incluso"], false);
  // An archived baseline still accepts scope changes.
  ok("archivia_baseline", {{"attoreId", kCoordinatore}, {"id", 1}});
  scope(1, false, "archiviata");

  struct Caso {
    const char* nome;
    int64_t attore;
    int64_t baseline;
    int64_t wbs;
    const char* errore;
  };
  // The first case also names a baseline that does not exist, which shows that the role is checked
  // before the baseline.
  const Caso casi[] = {
      {"ruolo_prima_della_baseline", kTecnico, 9, 1, "Pietro non ha il ruolo di coordinatore del piano"},
      {"baseline_assente", kCoordinatore, 9, 1, "baseline non trovata nel progetto"},
      {"nodo_assente", kCoordinatore, 1, 99, "nodo WBS non trovato nel progetto"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(fallisce("imposta_baseline_scope",
                       {{"attoreId", c.attore}, {"baselineId", c.baseline}, {"wbsId", c.wbs}, {"incluso", false}}),
              c.errore);
  }
  EXPECT_EQ(fallisce("baseline_scope_elenco", {{"baselineId", 9}}), "baseline non trovata nel progetto");
}

TEST_F(BaselineComandi, ChangeRequestCreazione) {
  nodi({{"1", 100000}});
  struct Caso {
    const char* nome;
    Json args;
    const char* errore;
  };
  // Run while no baseline exists. The first two cases still complain about the texts, so requester
  // and reason are checked, in that order, before a starting baseline is looked for.
  const Caso prima[] = {
      {"richiedente_prima_del_motivo", {{"richiedente", " "}, {"motivo", " "}},
       "il richiedente della variazione è obbligatorio"},
      {"motivo_vuoto", {{"richiedente", "Ugo"}, {"motivo", "\t"}}, "il motivo della variazione è obbligatorio"},
      {"nessuna_baseline", {{"richiedente", "Ugo"}, {"motivo", "Varianti"}},
       "nessuna baseline bloccata da cui partire: blocca prima una baseline di budget"},
  };
  for (const auto& c : prima) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(fallisce("crea_change_request", c.args), c.errore);
  }
  blocca("Startup");
  // An archived baseline no longer serves as a starting point, even though it is still locked, and
  // the same refusal returns.
  ok("archivia_baseline", {{"attoreId", kCoordinatore}, {"id", 1}});
  EXPECT_EQ(fallisce("crea_change_request", {{"richiedente", "Ugo"}, {"motivo", "Varianti"}}),
            "nessuna baseline bloccata da cui partire: blocca prima una baseline di budget");
  blocca("Startup 2025", 10000, 5000);
  pulisci_marche();
  EXPECT_EQ(ok("crea_change_request", {{"richiedente", " Ugo "}, {"motivo", " Varianti "}, {"deltaCosto", nullptr},
                                       {"deltaScope", "  "}}),
            1);
  // The request starts from baseline 2, the one not archived. Requester and reason are trimmed, a
  // null cost change stays NULL, and a scope note of blanks becomes NULL.
  EXPECT_EQ(righe("SELECT baseline_from_id, requested_by, reason, delta_cost, delta_duration_days, delta_scope_note, "
                  "status, baseline_to_id FROM change_request"),
            std::vector<std::string>{"2|Ugo|Varianti|-|-|-|pending|-"});
  // Raising a request does not touch a baseline; that happens on approval.
  EXPECT_TRUE(marcati("baseline").empty());
  // Anyone may raise a request: no actor is asked for.
  const Json g = ok("governance");
  ASSERT_EQ(g["changeRequest"].size(), 1u);
  EXPECT_EQ(g["changeRequest"][0]["baselineDaId"], 2);
  EXPECT_EQ(g["changeRequest"][0]["stato"], "pending");
}

TEST_F(BaselineComandi, ApprovazioniDallaStessaBaselineNonSiSommano) {
  nodi({{"1", 100000}});
  blocca("Startup 2025", 10000, 5000);
  const auto cr = [&](Json delta) {
    return ok("crea_change_request", {{"richiedente", "Ugo"}, {"motivo", "Varianti"}, {"deltaCosto", delta},
                                      {"deltaDurata", 3.5}, {"deltaScope", " Nuovo locale "}})
        .get<int64_t>();
  };
  // Both requests are raised before either is approved, so both record baseline 1 as their start.
  // The declarations run in order, giving the ids 1 and 2 that appear in the new names.
  const int64_t c1 = cr(-2000), c2 = cr(3000);
  pulisci_marche();
  EXPECT_EQ(fallisce("approva_change_request", {{"attoreId", kTecnico}, {"id", c1}}),
            "Pietro non ha il ruolo di coordinatore del piano");
  EXPECT_EQ(fallisce("rifiuta_change_request", {{"id", c1}}),
            "azione riservata al coordinatore del piano: seleziona l'utente attivo");
  EXPECT_EQ(ok("approva_change_request", {{"attoreId", kCoordinatore}, {"id", c1}}), 2);
  EXPECT_EQ(ok("approva_change_request", {{"attoreId", kCoordinatore}, {"id", c2}}), 3);
  // Each approval applies its change to its own starting baseline: 100000 - 2000 = 98000 and
  // 100000 + 3000 = 103000. Had the second built on the first, it would read 101000. Indirect
  // amount and contingency are carried over, and the total is their sum with the new direct
  // amount.
  EXPECT_EQ(righe("SELECT id, name, kind, locked, bac_direct, bac_indirect, bac_contingency, bac_total, created_by "
                  "FROM baseline WHERE id > 1 ORDER BY id"),
            (std::vector<std::string>{"2|Startup 2025 \u2014 CR #1|altra|1|98000.0|10000.0|5000.0|113000.0|Carla",
                                      "3|Startup 2025 \u2014 CR #2|altra|1|103000.0|10000.0|5000.0|118000.0|Carla"}));
  EXPECT_EQ(marcati("baseline"), (std::vector<std::string>{"2", "3"}));
  // `baseline_to_id` ties each request to the baseline its approval produced, and `approved_by`
  // holds the actor's name.
  EXPECT_EQ(righe("SELECT status, approved_by, baseline_to_id, delta_scope_note, substr(approved_at, 11, 1) "
                  "FROM change_request ORDER BY id"),
            (std::vector<std::string>{"approved|Carla|2|Nuovo locale|T", "approved|Carla|3|Nuovo locale|T"}));
  // Decided twice.
  EXPECT_EQ(fallisce("approva_change_request", {{"attoreId", kCoordinatore}, {"id", c1}}),
            "richiesta non trovata o già decisa");
  EXPECT_EQ(fallisce("rifiuta_change_request", {{"attoreId", kCoordinatore}, {"id", c2}}),
            "richiesta non trovata o già decisa");
  // A later request starts from the newest locked baseline; rejecting records who decided, no baseline.
  const int64_t c3 = cr(nullptr);
  // Baseline 3 is now the newest locked one, so a request raised at this point builds on the
  // second approval.
  EXPECT_EQ(val("SELECT baseline_from_id FROM change_request WHERE id = " + std::to_string(c3)), "3");
  EXPECT_EQ(ok("rifiuta_change_request", {{"attoreId", kCoordinatore}, {"id", c3}}), nullptr);
  // `approved_by` is filled on a rejection too: the column tells who decided, and the status tells
  // how.
  EXPECT_EQ(righe("SELECT status, approved_by, baseline_to_id FROM change_request WHERE id = 3"),
            std::vector<std::string>{"rejected|Carla|-"});
  EXPECT_EQ(fallisce("approva_change_request", {{"attoreId", kCoordinatore}, {"id", 99}}),
            "richiesta non trovata o già decisa");
}

TEST_F(BaselineComandi, ApprovazioneSenzaDeltaENullSullaBase) {
  nodi({{"1", 500}});
  // The indirect amount and contingency are left NULL and the total does not match its parts. The
  // result shows NULL counted as zero and the total worked out anew: 400 + 0 + 0 = 400, not 9999.
  sql("INSERT INTO baseline (project_id, name, kind, created_at, locked, bac_direct, bac_total) "
      "VALUES (1, 'Vecchia', 'startup', 'x', 1, 400, 9999)");
  const int64_t c = ok("crea_change_request", {{"richiedente", "Ugo"}, {"motivo", "Nulla"}}).get<int64_t>();
  EXPECT_EQ(ok("approva_change_request", {{"attoreId", kCoordinatore}, {"id", c}}), 2);
  EXPECT_EQ(righe("SELECT bac_direct, bac_indirect, bac_contingency, bac_total FROM baseline WHERE id = 2"),
            std::vector<std::string>{"400.0|0.0|0.0|400.0"});
  // A request without a starting baseline cannot come from the command, so it is written directly.
  // Approval must refuse it, having no amounts to apply the change to.
  sql("INSERT INTO change_request (project_id, requested_at, reason) VALUES (1, 'x', 'senza base')");
  EXPECT_EQ(fallisce("approva_change_request", {{"attoreId", kCoordinatore}, {"id", 2}}),
            "la richiesta non ha una baseline di partenza registrata");
}

TEST_F(BaselineComandi, ApprovazioneFallitaDopoLInserimento) {
  nodi({{"1", 100}});
  blocca("B");
  const int64_t c = ok("crea_change_request", {{"richiedente", "Ugo"}, {"motivo", "Varianti"}}).get<int64_t>();
  // The request's update fails after the new baseline was inserted: nothing of the approval may stay.
  sql("CREATE TRIGGER guasto BEFORE UPDATE ON change_request BEGIN SELECT RAISE(ABORT, 'disco pieno'); END");
  pulisci_marche();
  EXPECT_EQ(fallisce("approva_change_request", {{"attoreId", kCoordinatore}, {"id", c}}), "disco pieno");
  EXPECT_EQ(val("SELECT count(*) FROM baseline"), "1");
  EXPECT_EQ(val("SELECT status FROM change_request"), "pending");
  // The new baseline's mark is undone with the baseline; a mark left alone would point to a row
  // that does not exist.
  EXPECT_TRUE(marcati("baseline").empty());
  sql("DROP TRIGGER guasto");
  // The failed attempt left the request pending, so it can be approved again, and the new baseline
  // takes id 2 as if nothing had been tried.
  EXPECT_EQ(ok("approva_change_request", {{"attoreId", kCoordinatore}, {"id", c}}), 2);
}

}  // namespace

// The reserve and governance commands: parameters at their bounds, risks, the usage ledger and its approval by a
// coordinator, the reserves reply, the governance figures and the WBS budgets.
#include "tests/app/aiuto_baseline.h"

namespace {

using RiserveComandi = ProgettoBaseline;

// Replies are compared as dumped text, so key order and the 0.0 form of the numbers are pinned
// together with the values. Without a baseline bacTotale is null, not 0.
TEST_F(RiserveComandi, ProgettoVuoto) {
  EXPECT_EQ(ok("riserve_dati").dump(),
            R"({"contingencyPct":0.0,"mgmtReservePct":0.0,"timeBufferDays":0.0,"bacTotale":null,)"
            R"("contingenzaAllocata":0.0,"rischi":[],"consumi":[]})");
  EXPECT_EQ(ok("governance").dump(),
            R"({"budgetTotale":0.0,"wbsConBudget":0,"contingencyPct":0.0,"contingencyStanziata":0.0,)"
            R"("contingencyUsata":0.0,"riservaGestionePct":0.0,"riservaGestioneUsata":0.0,"consumi":[],)"
            R"("baseline":[],"changeRequest":[]})");
  // Without the parameter row both commands fail with the database's own message; they do not fall
  // back to zeros.
  sql("DELETE FROM project_params");
  EXPECT_EQ(fallisce("riserve_dati"), "Query returned no rows");
  EXPECT_EQ(fallisce("governance"), "Query returned no rows");
}

// The cases share one project and run in order, so each accepted one overwrites the row the
// previous one wrote.
TEST_F(RiserveComandi, ParametriAiLimiti) {
  struct Caso {
    const char* nome;
    Json contingenza, gestione, buffer;
    const char* errore;  // nullptr: accepted
  };
  // 0 and 100 are inside the range, -1 and 101 outside. With contingency 101 and management
  // reserve -1 together the contingency sentence comes back, so that check runs first. 12.5 never
  // gets the range sentence: it is refused as an argument of the wrong type.
  const Caso casi[] = {
      {"limiti_bassi_e_alti", 0, 100, 0, nullptr},
      {"mezzo_giorno", 5, 3, 0.5, nullptr},
      {"buffer_negativo", 5, 3, -0.5, "il buffer di tempo non può essere negativo"},
      {"contingency_oltre_prima_della_gestione", 101, -1, 0, "la contingency deve essere un intero tra 0 e 100 %"},
      {"contingency_negativa", -1, 0, 0, "la contingency deve essere un intero tra 0 e 100 %"},
      {"gestione_oltre", 0, 101, 0, "la riserva di gestione deve essere un intero tra 0 e 100 %"},
      {"percentuale_frazionaria", 12.5, 0, 0,
       "argomento `contingencyPct` non valido per il comando `aggiorna_parametri`: trovato un numero decimale, "
       "atteso un numero intero"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    Json a{{"contingencyPct", c.contingenza}, {"mgmtReservePct", c.gestione}, {"timeBufferDays", c.buffer}};
    if (c.errore) {
      EXPECT_EQ(fallisce("aggiorna_parametri", a), c.errore);
    } else {
      EXPECT_EQ(ok("aggiorna_parametri", a), nullptr);
    }
  }
  // The values of the second case, the last one accepted: they replaced 0, 100 and 0 from the
  // first, and none of the refusals after it changed the row.
  EXPECT_EQ(righe("SELECT contingency_pct, mgmt_reserve_pct, time_buffer_days FROM project_params"),
            std::vector<std::string>{"5.0|3.0|0.5"});
}

TEST_F(RiserveComandi, Rischi) {
  struct Caso {
    const char* nome;
    Json args;
    const char* errore;
  };
  // A description made of spaces counts as missing, and the no-break space is one of them. The
  // refused cases leave no row behind: the first risk accepted below gets id 1 and the list holds
  // three.
  const Caso casi[] = {
      {"descrizione_di_spazi", {{"descrizione", " \u00a0 "}}, "la descrizione del rischio è obbligatoria"},
      {"probabilita_101", {{"descrizione", "x"}, {"probabilitaPct", 101}}, "la probabilità deve essere un intero tra 0 e 100"},
      {"probabilita_negativa", {{"descrizione", "x"}, {"probabilitaPct", -1}}, "la probabilità deve essere un intero tra 0 e 100"},
      {"probabilita_frazionaria", {{"descrizione", "x"}, {"probabilitaPct", 12.5}},
       "argomento `probabilitaPct` non valido per il comando `crea_rischio`: trovato un numero decimale, atteso un "
       "numero intero"},
      {"impatto_negativo", {{"descrizione", "x"}, {"impatto", -1}}, "l'impatto del rischio deve essere un importo positivo o zero"},
      {"contingenza_negativa", {{"descrizione", "x"}, {"contingenza", -0.01}},
       "la contingency del rischio deve essere un importo positivo o zero"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(fallisce("crea_rischio", c.args), c.errore);
  }
  // Probability 0 is a valid value, as 100 is in the next call. The description is stored without
  // its outer spaces, which the dump below shows.
  EXPECT_EQ(ok("crea_rischio", {{"descrizione", "  Falda alta  "}, {"probabilitaPct", 0}, {"impatto", 20000},
                                {"contingenza", 8000}}),
            nullptr);
  ok("crea_rischio", {{"descrizione", "Ritardo forniture"}, {"probabilitaPct", 100}, {"contingenza", 0}});
  // An explicit null probability and an omitted contingency are both accepted, and both read back
  // as null, not as 0.
  ok("crea_rischio", {{"descrizione", "Meteo"}, {"probabilitaPct", nullptr}});
  // The usage is written straight to the table; the reply shows these two columns as utilizzato
  // and dataUtilizzo.
  sql("UPDATE risk SET usage_amount = 1200, usage_date = '2026-02-01' WHERE id = 1");
  const Json r = ok("riserve_dati");
  // 8000 + 0, with the null contingency of the third risk adding nothing and not turning the sum
  // into null.
  EXPECT_EQ(r["contingenzaAllocata"], 8000.0);
  ASSERT_EQ(r["rischi"].size(), 3u);
  EXPECT_EQ(r["rischi"][0].dump(),
            R"({"id":1,"descrizione":"Falda alta","probabilitaPct":0.0,"impatto":20000.0,"contingenza":8000.0,)"
            R"("utilizzato":1200.0,"dataUtilizzo":"2026-02-01","stato":"aperto"})");
  EXPECT_EQ(r["rischi"][2]["probabilitaPct"], nullptr);
  EXPECT_EQ(r["rischi"][2]["contingenza"], nullptr);
}

TEST_F(RiserveComandi, RegistroDeiConsumi) {
  struct Caso {
    const char* nome;
    Json args;
    const char* errore;
  };
  // The amount is checked before the date: -3 with the date "x" gets the amount's sentence.
  // 31/02/2026 has the right shape but names no real day, so it is refused too.
  const Caso casi[] = {
      {"importo_zero", {{"tipo", "contingency"}, {"importo", 0}, {"data", "2026-01-01"}}, "l'importo del consumo deve essere positivo"},
      {"importo_negativo", {{"tipo", "contingency"}, {"importo", -3}, {"data", "x"}}, "l'importo del consumo deve essere positivo"},
      {"data_vuota", {{"tipo", "contingency"}, {"importo", 1}, {"data", ""}}, "data non valida: "},
      {"data_impossibile", {{"tipo", "contingency"}, {"importo", 1}, {"data", "31/02/2026"}}, "data non valida: 31/02/2026"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(fallisce("registra_consumo", c.args), c.errore);
  }
  // An unknown kind is stopped by the table's CHECK constraint, and the database's message reaches
  // the caller as it is. A change to the list of kinds in the schema changes this text.
  const std::string tipo = fallisce("registra_consumo", {{"tipo", "altro"}, {"importo", 1}, {"data", "2026-01-01"}});
  EXPECT_EQ(tipo, "CHECK constraint failed: kind IN ('contingency', 'management_reserve', 'buffer_tempo')");

  // A day-first date is accepted and stored as 2025-12-31. A note of spaces alone becomes null,
  // while " pioggia " in the next call keeps its outer spaces.
  ok("registra_consumo", {{"tipo", "management_reserve"}, {"importo", 500}, {"data", "31/12/2025"}, {"nota", "  "}});
  ok("registra_consumo", {{"tipo", "buffer_tempo"}, {"importo", 2.5}, {"data", "2025-12-01"}, {"nota", " pioggia "}});
  ok("registra_consumo", {{"tipo", "contingency"}, {"importo", 300}, {"data", "2025-12-31"}});
  // Entries come by date, then by id: 2 is dated 1 December, while 1 and 3 share 31 December and
  // keep the order in which they were recorded.
  const Json c = ok("riserve_dati")["consumi"];
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].dump(), R"({"id":2,"tipo":"buffer_tempo","importo":2.5,"data":"2025-12-01","nota":" pioggia ","approvato":false})");
  EXPECT_EQ(c[1].dump(), R"({"id":1,"tipo":"management_reserve","importo":500.0,"data":"2025-12-31","nota":null,"approvato":false})");
  EXPECT_EQ(c[2]["id"], 3);
}

// The actor is checked first, then the role, then the entry. The entry recorded here gets id 1,
// which the cases and the final approval name.
TEST_F(RiserveComandi, ApprovazioneSoloDelCoordinatore) {
  ok("registra_consumo", {{"tipo", "management_reserve"}, {"importo", 500}, {"data", "2026-01-10"}});
  struct Caso {
    const char* nome;
    Json args;
    const char* errore;
  };
  // Without an actor the answer concerns the actor even though id 99 does not exist. An
  // administrator is refused like a technician: only the coordinator's role opens this command.
  const Caso casi[] = {
      {"senza_attore_prima_dell_id", {{"id", 99}}, "azione riservata al coordinatore del piano: seleziona l'utente attivo"},
      {"tecnico", {{"attoreId", kTecnico}, {"id", 1}}, "Pietro non ha il ruolo di coordinatore del piano"},
      {"amministratore", {{"attoreId", kAdmin}, {"id", 1}}, "Administrator non ha il ruolo di coordinatore del piano"},
      {"utente_disattivato", {{"attoreId", 4}, {"id", 1}}, "utente attivo non trovato"},
      {"consumo_assente", {{"attoreId", kCoordinatore}, {"id", 99}}, "consumo non trovato o già approvato"},
  };
  // The new user must get id 4, because the role row and the utente_disattivato case both name it.
  // It holds the coordinator's role, so the refusal can only come from active = 0.
  sql("INSERT INTO user_profile (user_uid, display_name, password_hash, active) VALUES ('ex', 'Ex', 'x', 0);"
      "INSERT INTO user_role (user_profile_id, role) VALUES (4, 'coordinatore_piano')");
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(fallisce("approva_consumo_riserva", c.args), c.errore);
  }
  EXPECT_EQ(ok("approva_consumo_riserva", {{"attoreId", kCoordinatore}, {"id", 1}}), nullptr);
  EXPECT_EQ(ok("riserve_dati")["consumi"][0]["approvato"], true);
  // An entry can be approved once; a second attempt gets the same sentence as an id that does not
  // exist.
  EXPECT_EQ(fallisce("approva_consumo_riserva", {{"attoreId", kCoordinatore}, {"id", 1}}),
            "consumo non trovato o già approvato");
}

TEST_F(RiserveComandi, BacTotaleDellaBaselineCorrente) {
  nodi({{"1", 1000}});
  blocca("Prima", 100);  // total 1100
  blocca("Seconda");     // total 1000
  // The newest baseline gives the total, not the largest one: 1000 wins over the earlier 1100.
  EXPECT_EQ(ok("riserve_dati")["bacTotale"], 1000.0);
  // Archiving the second baseline makes the first one current again, so the total returns to 1100.
  ok("archivia_baseline", {{"attoreId", kCoordinatore}, {"id", 2}});
  EXPECT_EQ(ok("riserve_dati")["bacTotale"], 1100.0);
  // The newest active baseline counts even with a NULL total: no fall-back to an older one.
  sql("INSERT INTO baseline (project_id, name, kind, created_at) VALUES (1, 'Importata', 'startup', 'x')");
  EXPECT_EQ(ok("riserve_dati")["bacTotale"], nullptr);
  // With every baseline archived there is no current one, and the total is null as in an empty
  // project.
  sql("UPDATE baseline SET archiviata = 1 WHERE archiviata = 0");
  EXPECT_EQ(ok("riserve_dati")["bacTotale"], nullptr);
}

TEST_F(RiserveComandi, CifreDiGovernance) {
  // Budgets of parent and child are added alike: 100 + 50 + 0 = 150. The -1 of node 3 marks a node
  // without a budget, which enters neither the sum nor the count.
  nodi({{"1", 100}, {"1.1", 50}, {"2", 0}, {"3", -1}});
  ok("aggiorna_parametri", {{"contingencyPct", 10}, {"mgmtReservePct", 5}, {"timeBufferDays", 4}});
  ok("crea_rischio", {{"descrizione", "A"}, {"contingenza", 4000}});
  ok("crea_rischio", {{"descrizione", "B"}, {"contingenza", 2500.5}});
  sql("UPDATE risk SET usage_amount = 700 WHERE id = 2");
  ok("registra_consumo", {{"tipo", "contingency"}, {"importo", 300}, {"data", "2026-01-05"}});
  ok("registra_consumo", {{"tipo", "management_reserve"}, {"importo", 800}, {"data", "2026-01-04"}});
  ok("registra_consumo", {{"tipo", "management_reserve"}, {"importo", 200}, {"data", "2026-01-04"}});
  ok("registra_consumo", {{"tipo", "buffer_tempo"}, {"importo", 3}, {"data", "2026-01-01"}, {"nota", "gelo"}});
  // Approves the 800 and leaves the 200 pending, so the expected 1000 of management reserve mixes
  // both states.
  ok("approva_consumo_riserva", {{"attoreId", kCoordinatore}, {"id", 2}});
  const Json g = ok("governance");
  struct Caso {
    const char* chiave;
    Json atteso;
  };
  // contingencyStanziata is the sum over the risks, 4000 + 2500.5, and does not derive from the
  // percentage: 10 % of the 150 budget would be 15.
  const Caso casi[] = {
      {"budgetTotale", 150.0},
      {"wbsConBudget", 3},  // a budget of 0 counts
      {"contingencyPct", 10.0},
      {"contingencyStanziata", 6500.5},
      {"contingencyUsata", 1000.0},  // the ledger's 300 and the 700 recorded on a risk
      {"riservaGestionePct", 5.0},
      {"riservaGestioneUsata", 1000.0},  // approved or not; the buffer's days count in neither
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.chiave);
    EXPECT_EQ(g[c.chiave], c.atteso);
  }
  ASSERT_EQ(g["consumi"].size(), 4u);
  // Same order as in riserve_dati, by date and then id: 4, 2, 3, 1. These entries carry no
  // approvato key, unlike the ones of that reply.
  EXPECT_EQ(g["consumi"][0].dump(), R"({"id":4,"tipo":"buffer_tempo","importo":3.0,"data":"2026-01-01","nota":"gelo"})");
  EXPECT_EQ(g["consumi"][1]["id"], 2);
  EXPECT_EQ(g["consumi"][2]["id"], 3);

  // Clearing a budget of 0 takes the node out of the count and the total.
  ok("imposta_budget_wbs", {{"codice", "2"}, {"budget", nullptr}});
  EXPECT_EQ(ok("governance")["wbsConBudget"], 2);
}

TEST_F(RiserveComandi, BudgetWbs) {
  nodi({{"1", -1}, {"1.1", -1}});
  // Clears the marks first, so that the checks on marcati below see only what the budget command
  // marks.
  pulisci_marche();
  struct Caso {
    const char* nome;
    const char* codice;
    Json budget;
    const char* errore;
  };
  // The amount is checked before the node is looked up, so -1 on the absent 9.9 gets the amount's
  // sentence. The code is matched exactly: "1.1 " is not trimmed, hence the two spaces in its
  // message. A budget given as text is not converted.
  const Caso casi[] = {
      {"negativo_prima_del_nodo", "9.9", -1, "il budget deve essere un importo positivo o zero"},
      {"nodo_assente", "9.9", 10, "nodo WBS 9.9 non trovato"},
      {"spazio_finale", "1.1 ", 10, "nodo WBS 1.1  non trovato"},
      {"testo", "1", "10",
       "argomento `budget` non valido per il comando `imposta_budget_wbs`: trovato un testo, atteso un numero"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(fallisce("imposta_budget_wbs", {{"codice", c.codice}, {"budget", c.budget}}), c.errore);
  }
  // Refused commands leave no mark for the next version.
  EXPECT_TRUE(marcati("wbs").empty());
  ok("imposta_budget_wbs", {{"codice", "1.1"}, {"budget", 0}});
  ok("imposta_budget_wbs", {{"codice", "1.1"}, {"budget", 1250.5}});
  EXPECT_EQ(val("SELECT bac FROM wbs WHERE code = '1.1'"), "1250.5");
  // Two writes to node 1.1, whose id is 2, leave a single mark, and its parent is not marked.
  EXPECT_EQ(marcati("wbs"), std::vector<std::string>{"2"});
  // Leaving the budget out clears it, just as an explicit null does.
  ok("imposta_budget_wbs", {{"codice", "1.1"}});
  EXPECT_EQ(ok("wbs_elenco")[1]["budget"], nullptr);
}

// Two copies can each make a node of one code (a pull lays the other copy's node beside this copy's): the budget goes
// to the node the code finds, the one marked for the next version, and the other node keeps its own, so that what
// this copy sends is what its file holds.
TEST_F(RiserveComandi, BudgetWbsConDueNodiDelloStessoCodice) {
  nodi({{"1", -1}, {"1.1", 300}});
  sql("INSERT INTO wbs (project_id, parent_id, code, name) VALUES (1, 1, '1.1', 'Arrivato da un pull')");
  pulisci_marche();
  ok("imposta_budget_wbs", {{"codice", "1.1"}, {"budget", 900}});
  // Budgets in id order, with a dash for NULL: the 300 of node 2 has become 900, and the node
  // inserted by hand still has none.
  EXPECT_EQ(val("SELECT group_concat(COALESCE(bac, '-'), ' ') FROM (SELECT bac FROM wbs WHERE code = '1.1' ORDER BY id)"),
            "900.0 -");
  EXPECT_EQ(marcati("wbs"), std::vector<std::string>{"2"});
}

}  // namespace

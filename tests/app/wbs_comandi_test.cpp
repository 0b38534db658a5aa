// The WBS commands: creation, recoding with the subtree, deletion, the list; codes matched exactly.
#include "tests/app/aiuto_piano.h"

namespace {

// Builds small WBS trees through the commands, changes them and compares the whole tree as
// "code|parent code" lines. Calls go through the base fixture's `ok` and `fallisce`, while direct
// SQL prepares or reads what the commands do not cover. Several tests also check which rows are
// marked as changed, clearing the marks first when only the next command matters. Nodes are
// referred to by numeric id, so the order in which a test lists its codes fixes those numbers.
class WbsComandi : public ProgettoPiano {
 protected:
  // A parent must come before its children, since a node whose parent is missing is refused.
  void nodi(std::initializer_list<const char*> codici) {
    for (const char* c : codici) ok("crea_wbs", {{"codice", c}, {"nome", std::string("Nodo ") + c}});
  }
  // code|parent code of every node, by code.
  std::vector<std::string> albero() {
    // The LEFT JOIN keeps top-level nodes, whose missing parent is shown as "-".
    return righe("SELECT w.code, COALESCE(g.code, '-') FROM wbs w LEFT JOIN wbs g ON g.id = w.parent_id ORDER BY w.code");
  }
};

TEST_F(WbsComandi, Creazione) {
  nodi({"1", " 7 ", "1.2", "1."});
  // " 7 " was stored trimmed, and "1." is accepted as a child of 1: the parent is what stands
  // before the last dot.
  EXPECT_EQ(albero(), (std::vector<std::string>{"1|-", "1.|1", "1.2|1", "7|-"}));
  EXPECT_EQ(marcati("wbs"), (std::vector<std::string>{"1", "2", "3", "4"}));
  struct Caso {
    const char* nome;
    const char* codice;
    const char* nome_nodo;
    // Null means that the command must succeed.
    const char* errore;
  };
  const Caso casi[] = {
      {"codice_vuoto", "  ", "x", "codice e nome della WBS sono obbligatori"},
      {"nome_vuoto", "9", " ", "codice e nome della WBS sono obbligatori"},
      {"esiste", " 1.2", "x", "il codice WBS 1.2 esiste già"},
      {"padre_mancante", "3.1", "x", "il nodo padre 3 non esiste"},
      {"padre_di_altra_lettera", "A", "x", nullptr},
      {"padre_in_minuscolo_non_vale", "a.1", "x", "il nodo padre a non esiste"},
  };
  // The rows share one project: "A" is created by its row, so the refusal of "a.1" after it shows
  // that parents are matched by exact case.
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    if (c.errore) {
      EXPECT_EQ(fallisce("crea_wbs", {{"codice", c.codice}, {"nome", c.nome_nodo}}), c.errore);
    } else {
      ok("crea_wbs", {{"codice", c.codice}, {"nome", c.nome_nodo}});
    }
  }
}

TEST_F(WbsComandi, RicodificaConIlSottoalbero) {
  nodi({"1", "1.2", "1.2.1", "1.2.1.1", "1.20", "4x", "3"});
  const int64_t t = crea_da({{"nome", "T"}, {"codiceWbs", "1.2.1"}});
  pulisci_marche();
  ok("modifica_wbs", {{"codice", "1.2"}, {"nuovoCodice", " 3.1 "}, {"nome", " Spostato "}});
  EXPECT_EQ(albero(), (std::vector<std::string>{"1|-", "1.20|1", "3|-", "3.1|3", "3.1.1|3.1", "3.1.1.1|3.1.1", "4x|-"}));
  EXPECT_EQ(val("SELECT name FROM wbs WHERE code = '3.1'"), "Spostato");
  EXPECT_EQ(ok("elenca_task")[0]["wbs"], "3.1.1");
  // Only the edited node is marked; its recoded descendants and 1.20, which only shares a prefix, are not.
  EXPECT_EQ(marcati("wbs"), std::vector<std::string>{"2"});
  (void)t;

  // To the top level: parent none.
  ok("modifica_wbs", {{"codice", "3.1"}, {"nuovoCodice", "9"}, {"nome", "Nove"}});
  EXPECT_EQ(righe("SELECT code, parent_id IS NULL FROM wbs WHERE id = 2"), std::vector<std::string>{"9|1"});
  EXPECT_EQ(val("SELECT code FROM wbs WHERE id = 4"), "9.1.1");
  // Same code after trimming: only the name changes.
  ok("modifica_wbs", {{"codice", "9"}, {"nuovoCodice", " 9 "}, {"nome", "Ancora"}});
  // The node's own code does not count as already taken.
  EXPECT_EQ(righe("SELECT code, name FROM wbs WHERE id = 2"), std::vector<std::string>{"9|Ancora"});
}

TEST_F(WbsComandi, RicodificheRifiutateNonCambianoNulla) {
  nodi({"1", "1.2", "1.2.1", "1.2.1.1", "4", "A", "A.1"});
  struct Caso {
    const char* nome;
    const char* codice;
    const char* nuovo;
    const char* nome_nodo;
    const char* errore;
  };
  // The code that looks up the node is matched as given, so " 1.2" is not found and the message
  // keeps the extra space. Moving 1 to 1.3 would make it its own parent.
  const Caso casi[] = {
      {"nome_vuoto_anche_a_codice_invariato", "1.2", "1.2", " ", "codice e nome della WBS sono obbligatori"},
      {"nuovo_codice_vuoto", "1.2", "", "x", "codice e nome della WBS sono obbligatori"},
      {"nodo_assente", "9", "8", "x", "nodo WBS 9 non trovato"},
      {"codice_non_tagliato", " 1.2", "8", "x", "nodo WBS  1.2 non trovato"},
      {"lettera_diversa", "a", "b", "x", "nodo WBS a non trovato"},
      {"sotto_un_discendente", "1", "1.3", "x", "un nodo non può essere spostato sotto un suo discendente"},
      {"sopra_un_esistente", "1.2", "1", "x", "il codice WBS 1 esiste già"},
      {"sottoalbero_su_un_esistente", "1.2", "4", "x", "il codice WBS 4 esiste già"},
      {"discendente_su_un_esistente", "A", "1.2", "x", "il codice WBS 1.2 esiste già"},
      {"padre_mancante", "1.2", "7.1", "x", "il nodo padre 7 non esiste"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(fallisce("modifica_wbs", {{"codice", c.codice}, {"nuovoCodice", c.nuovo}, {"nome", c.nome_nodo}}), c.errore);
  }
  // A failure between the two passes leaves no temporary code behind.
  sql("CREATE TRIGGER guasto BEFORE UPDATE OF code ON wbs WHEN NEW.code = '5.1' BEGIN SELECT RAISE(ABORT, 'guasto'); END");
  // The trigger fires when 1.2.1 is to become 5.1. SQLite's ABORT undoes only the failing
  // statement, so the command itself has to roll back the earlier ones.
  EXPECT_EQ(fallisce("modifica_wbs", {{"codice", "1.2"}, {"nuovoCodice", "5"}, {"nome", "x"}}), "guasto");
  EXPECT_EQ(val("SELECT count(*) FROM wbs WHERE code LIKE '#tmp%'"), "0");
}

TEST_F(WbsComandi, IlSottoalberoNonTrattaILettereNeIJollyComePattern) {
  // In a LIKE pattern "_" matches any character and ASCII case is ignored, so "1_2.%" would also
  // take 1x2.3, and "A.%" would take a.1.
  nodi({"1_2", "1x2", "1x2.3", "1_2.1", "A", "A.1", "a", "a.1"});
  ok("modifica_wbs", {{"codice", "1_2"}, {"nuovoCodice", "7"}, {"nome", "x"}});
  ok("modifica_wbs", {{"codice", "A"}, {"nuovoCodice", "B"}, {"nome", "x"}});
  EXPECT_EQ(albero(), (std::vector<std::string>{"1x2|-", "1x2.3|1x2", "7|-", "7.1|7", "B|-", "B.1|B", "a|-", "a.1|a"}));
  ok("elimina_wbs", {{"codice", "a"}});
  EXPECT_EQ(albero(), (std::vector<std::string>{"1x2|-", "1x2.3|1x2", "7|-", "7.1|7", "B|-", "B.1|B"}));
}

TEST_F(WbsComandi, Eliminazione) {
  nodi({"1", "1.2", "1.2.1", "1.3", "2"});
  const int64_t t = crea_da({{"nome", "T"}, {"codiceWbs", "1.2.1"}});
  sql("INSERT INTO baseline (project_id, name, kind, created_at, locked) VALUES (1, 'aperta', 'startup', 'x', 0), "
      "(1, 'chiusa', 'startup', 'x', 1)");
  // Node 3 is 1.2.1, in the open baseline; node 4 is 1.3, in the locked one.
  sql("INSERT INTO baseline_scope (baseline_id, wbs_id) VALUES (1, 3), (2, 4)");
  // Node 1 is in no baseline itself; its descendant 1.3 is enough to block the deletion.
  EXPECT_EQ(fallisce("elimina_wbs", {{"codice", "1"}}), "il nodo WBS 1 fa parte di una baseline bloccata: non può essere eliminato");
  EXPECT_EQ(fallisce("elimina_wbs", {{"codice", "9"}}), "nodo WBS 9 non trovato");
  pulisci_marche();
  ok("elimina_wbs", {{"codice", "1.2"}});
  EXPECT_EQ(albero(), (std::vector<std::string>{"1|-", "1.3|1", "2|-"}));
  // The open baseline loses its row together with node 1.2.1; the locked one keeps its own.
  EXPECT_EQ(val("SELECT count(*) FROM baseline_scope"), "1");
  // The task outlives its node and is left without a WBS code.
  EXPECT_EQ(ok("elenca_task")[0]["wbs"], nullptr);
  // Only the node named in the command is marked, not 1.2.1, which was deleted with it.
  EXPECT_EQ(marcati("wbs"), std::vector<std::string>{"2"});
  (void)t;
}

TEST_F(WbsComandi, Elenco) {
  EXPECT_EQ(ok("wbs_elenco"), Json::array());
  nodi({"1", "1.2", "1.10"});
  crea_da({{"nome", "T1"}, {"codiceWbs", "1.2"}});
  crea_da({{"nome", "T2"}, {"codiceWbs", "1.2"}});
  const int64_t s = crea_da({{"nome", "S"}, {"codiceWbs", "1.2"}});
  crea_da({{"nome", "F"}, {"codiceWbs", "1"}});
  // The tasks got ids 1 to 4 in order of creation, so 4 is F.
  ok("task_imposta_padre", {{"id", 4}, {"padreUid", std::to_string(s)}});  // S becomes a summary: not counted
  sql("UPDATE wbs SET bac = 1500.5 WHERE code = '1.2'");
  // Codes sort as text, which puts 1.10 before 1.2. Counts and budgets are each node's own: node 1
  // shows only F, not the two tasks under 1.2, and no part of the 1500.5.
  EXPECT_EQ(ok("wbs_elenco").dump(),
            R"([{"id":1,"codice":"1","nome":"Nodo 1","genitore":null,"task":1,"budget":null},)"
            R"({"id":3,"codice":"1.10","nome":"Nodo 1.10","genitore":"1","task":0,"budget":null},)"
            R"({"id":2,"codice":"1.2","nome":"Nodo 1.2","genitore":"1","task":2,"budget":1500.5}])");
}

}  // namespace

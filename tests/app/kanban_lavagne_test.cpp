// Kanban boards, columns and task links through the dispatcher.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/app/aiuto_kanban.h"

namespace {

using V = std::vector<std::string>;
using Id = std::vector<int64_t>;

// Drives the board, column and task-link commands on a fixture made anew for each test, and checks
// the replies, the stored rows and the change marks. A refused command is matched on its sentence.
// Marks pile up until pulisci_marche is called, so a test clears them before the steps whose marks
// it wants to see. The tables of refusals run on the state built above them, and later checks rely
// on that state being unchanged.
class KanbanLavagne : public ProgettoKanban {};

TEST_F(KanbanLavagne, LavagneCreateRinominateEliminate) {
  // Names are trimmed before they are stored, and the no-break space U+00A0 counts as blank like
  // the ordinary ones.
  const int64_t a = lavagna("  Cantiere\u00a0");
  const int64_t b = lavagna("Uffici");
  EXPECT_EQ(ok("kanban_lavagne").dump(),
            R"([{"id":)" + std::to_string(a) + R"(,"nome":"Cantiere"},{"id":)" + std::to_string(b) +
                R"(,"nome":"Uffici"}])");
  EXPECT_EQ(marche("kanban_board"), (Id{a, b}));

  // Creation marked both boards; clearing here leaves the rename of B as the only source of the
  // next mark.
  pulisci_marche();
  EXPECT_EQ(ok("kanban_rinomina_lavagna", {{"id", b}, {"nome", " Sede "}}), nullptr);
  EXPECT_EQ(val("SELECT name FROM kanban_board WHERE id = " + std::to_string(b)), "Sede");
  EXPECT_EQ(marche("kanban_board"), (Id{b}));

  const int64_t c1 = colonna(a, "Da fare");
  // With this second column the delete refusal below has 2 columns to count.
  colonna(a, "Fatto", true);
  struct Caso {
    const char* nome;
    const char* comando;
    Json args;
    std::string errore;
  };
  const Caso casi[] = {
      {"CreaNomeVuoto", "kanban_crea_lavagna", {{"nome", " \t\n"}}, "il nome della lavagna è obbligatorio"},
      {"RinominaNomeVuoto", "kanban_rinomina_lavagna", {{"id", a}, {"nome", "  "}},
       "il nome della lavagna è obbligatorio"},
      {"RinominaIgnota", "kanban_rinomina_lavagna", {{"id", 999}, {"nome", "X"}}, "lavagna non trovata"},
      {"EliminaConColonne", "kanban_elimina_lavagna", {{"id", a}},
       "la lavagna ha ancora 2 colonne: eliminale prima di eliminare la lavagna"},
      {"EliminaIgnota", "kanban_elimina_lavagna", {{"id", 999}}, "lavagna non trovata"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(fallisce(c.comando, c.args), c.errore);
  }

  // Emptied of its columns, the board goes and its tasks lose their link, without a mark of their own.
  task("7", "Scavi");
  assegna("7", a);
  EXPECT_EQ(ok("kanban_elimina_colonna", {{"id", c1}}), nullptr);
  // The id of Fatto was not kept; it is the one after c1 because the two columns were created in a
  // row.
  EXPECT_EQ(ok("kanban_elimina_colonna", {{"id", c1 + 1}}), nullptr);
  pulisci_marche();
  EXPECT_EQ(ok("kanban_elimina_lavagna", {{"id", a}}), nullptr);
  // quote() turns an SQL NULL into the text NULL, so a cleared link can be compared as a string.
  EXPECT_EQ(val("SELECT quote(kanban_board_id) FROM task WHERE uid_source = '7'"), "NULL");
  // The mark of a deleted board outlives its row: the id is listed though the board is gone.
  EXPECT_EQ(marche("kanban_board"), (Id{a}));
  EXPECT_EQ(marche("task"), Id{});
}

TEST_F(KanbanLavagne, AssegnaTask) {
  const int64_t a = lavagna("A");
  const int64_t b = lavagna("B");
  const int64_t t = task("7", "Scavi");
  // A summary task, there to be refused below: only ordinary tasks can be put on a board.
  task("1", "Fase", ", is_summary", ", 1");
  pulisci_marche();

  assegna("7", a);
  EXPECT_EQ(marche("task"), (Id{t}));
  const Json riga = ok("task_evm_elenco")[1];  // after the summary task "1"
  EXPECT_EQ(riga["kanbanBoardId"], a);
  EXPECT_EQ(riga["kanbanBoardNome"], "A");

  const int64_t col = colonna(a, "Da fare");
  const int64_t k = carta("7", col, "Picchetti");
  struct Caso {
    const char* nome;
    Json args;
    const char* errore;
  };
  // Unlike names, a uid is matched as given: " 7" does not find task 7, and the sentence repeats
  // it with its space, hence the two blanks.
  const Caso casi[] = {
      {"Riepilogo", {{"uid", "1"}, {"boardId", a}}, "task UID 1 non trovato o di riepilogo"},
      {"UidNonTagliato", {{"uid", " 7"}, {"boardId", a}}, "task UID  7 non trovato o di riepilogo"},
      {"LavagnaIgnota", {{"uid", "7"}, {"boardId", 999}}, "lavagna non trovata"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(fallisce("kanban_assegna_lavagna", c.args), c.errore);
  }
  // The last refusal named a board that does not exist; the task must still be on board A.
  EXPECT_EQ(val("SELECT kanban_board_id FROM task WHERE id = " + std::to_string(t)), std::to_string(a));

  // Moving the task to board B leaves its card in board A's column.
  assegna("7", b);
  EXPECT_EQ(val("SELECT column_id FROM kanban_subtask WHERE id = " + std::to_string(k)), std::to_string(col));
  // Cards are listed by the board of their column and not by that of their task, so A still shows
  // one.
  EXPECT_EQ(ok("kanban_sottotask_elenco", {{"boardId", a}}).size(), 1u);
  // A missing boardId, like null, takes the task off.
  EXPECT_EQ(ok("kanban_assegna_lavagna", {{"uid", "7"}}), nullptr);
  EXPECT_EQ(val("SELECT quote(kanban_board_id) FROM task WHERE id = " + std::to_string(t)), "NULL");
}

TEST_F(KanbanLavagne, ColonneCreateAggiornateEliminate) {
  const int64_t l = lavagna("L");
  const int64_t a = colonna(l, " Da fare ");
  const int64_t b = colonna(l, "In corso");
  const int64_t c = colonna(l, "Fatto", true);
  // Positions count from 0 in order of creation, so the third column has 2; colour and limit start
  // as null.
  EXPECT_EQ(ok("kanban_colonne", {{"boardId", l}})[2].dump(),
            R"({"id":)" + std::to_string(c) + R"(,"nome":"Fatto","posizione":2,"isDone":true,"colore":null,)"
            R"("wipLimit":null})");
  EXPECT_EQ(marche("kanban_column"), (Id{a, b, c}));
  // Listing the columns of an unknown board gives an empty list, whereas creating a column in one
  // is refused further down.
  EXPECT_EQ(ok("kanban_colonne", {{"boardId", 999}}), Json::array());

  // Deleting the middle column leaves a gap; a new column goes after the highest position.
  EXPECT_EQ(ok("kanban_elimina_colonna", {{"id", b}}), nullptr);
  colonna(l, "Verifica");
  // Two columns were left, but the new position is the highest plus one, 2 + 1 = 3. A position
  // taken from the count would be 2, which Fatto still holds.
  EXPECT_EQ(lavagna_letta(l), (V{"Da fare:0", "Fatto:2", "Verifica:3"}));

  pulisci_marche();
  EXPECT_EQ(ok("kanban_rinomina_colonna", {{"id", a}, {"nome", "Coda"}, {"isDone", false}, {"wipLimit", 3}}), nullptr);
  EXPECT_EQ(ok("kanban_colonne", {{"boardId", l}})[0]["wipLimit"], 3);
  EXPECT_EQ(marche("kanban_column"), (Id{a}));
  // A missing limit removes the one stored: all three fields are written every time.
  EXPECT_EQ(ok("kanban_rinomina_colonna", {{"id", a}, {"nome", "Coda"}, {"isDone", true}}), nullptr);
  EXPECT_EQ(ok("kanban_colonne", {{"boardId", l}})[0]["wipLimit"], nullptr);
  EXPECT_EQ(ok("kanban_colonne", {{"boardId", l}})[0]["isDone"], true);

  // A real column of another board, for the reorder refused at the end of this test.
  const int64_t altra = colonna(lavagna("M"), "X");
  task("7", "Scavi");
  assegna("7", l);
  // This card is what keeps column Fatto from being deleted below.
  carta("7", c, "Picchetti");
  struct Caso {
    const char* nome;
    const char* comando;
    Json args;
    const char* errore;
  };
  // A limit must be at least 1: 0 and -2 are refused, and no limit is expressed by leaving the
  // field out. The first row expects the limit to be judged before the name.
  const Caso casi[] = {
      {"WipZeroPrimaDelNome", "kanban_rinomina_colonna", {{"id", a}, {"nome", ""}, {"isDone", false}, {"wipLimit", 0}},
       "il limite WIP deve essere maggiore di zero (o vuoto per nessun limite)"},
      {"WipNegativo", "kanban_rinomina_colonna", {{"id", a}, {"nome", "X"}, {"isDone", false}, {"wipLimit", -2}},
       "il limite WIP deve essere maggiore di zero (o vuoto per nessun limite)"},
      {"NomeVuoto", "kanban_rinomina_colonna", {{"id", a}, {"nome", " "}, {"isDone", false}},
       "il nome della colonna è obbligatorio"},
      {"AggiornaIgnota", "kanban_rinomina_colonna", {{"id", 999}, {"nome", "X"}, {"isDone", false}},
       "colonna non trovata"},
      {"CreaLavagnaIgnota", "kanban_crea_colonna", {{"boardId", 999}, {"nome", ""}, {"isDone", false}},
       "lavagna non trovata"},
      {"CreaNomeVuoto", "kanban_crea_colonna", {{"boardId", l}, {"nome", "\t"}, {"isDone", false}},
       "il nome della colonna è obbligatorio"},
      {"EliminaConCarte", "kanban_elimina_colonna", {{"id", c}},
       "la colonna ha ancora 1 sotto-task: spostale prima di eliminarla"},
      {"EliminaIgnota", "kanban_elimina_colonna", {{"id", 999}}, "colonna non trovata"},
  };
  for (const Caso& cs : casi) {
    SCOPED_TRACE(cs.nome);
    EXPECT_EQ(fallisce(cs.comando, cs.args), cs.errore);
  }
  // The column exists but belongs to board M, and gets the same sentence as an id that does not
  // exist. The check stands outside the table because errore there is a plain pointer and this
  // text is built at run time.
  EXPECT_EQ(fallisce("kanban_riordina_colonne", {{"boardId", l}, {"ordine", {a, altra}}}),
            "colonna " + std::to_string(altra) + " non trovata in questa lavagna");
}

TEST_F(KanbanLavagne, Riordino) {
  struct Caso {
    const char* nome;
    std::vector<int> ordine;  // indexes of the five columns A..E as created
    V atteso;
  };
  const Caso casi[] = {
      {"Scambio", {1, 0, 2, 3, 4}, {"B:0", "A:1", "C:2", "D:3", "E:4"}},
      {"UltimaInTesta", {4, 0, 1, 2, 3}, {"E:0", "A:1", "B:2", "C:3", "D:4"}},
      {"Inversione", {4, 3, 2, 1, 0}, {"E:0", "D:1", "C:2", "B:3", "A:4"}},
      {"Identita", {0, 1, 2, 3, 4}, {"A:0", "B:1", "C:2", "D:3", "E:4"}},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    // A new board per case, so that each starts from freshly numbered columns.
    const int64_t l = lavagna(c.nome);
    std::vector<int64_t> id;
    for (const char* n : {"A", "B", "C", "D", "E"}) id.push_back(colonna(l, n));
    // First reversed, so that ids and positions disagree: most final positions are still held by another listed
    // column when they are written.
    EXPECT_EQ(ok("kanban_riordina_colonne", {{"boardId", l}, {"ordine", Id{id[4], id[3], id[2], id[1], id[0]}}}),
              nullptr);
    pulisci_marche();
    Json ordine = Json::array();
    for (int i : c.ordine) ordine.push_back(id[static_cast<std::size_t>(i)]);
    EXPECT_EQ(ok("kanban_riordina_colonne", {{"boardId", l}, {"ordine", ordine}}), nullptr);
    EXPECT_EQ(lavagna_letta(l), c.atteso);
    // The order travels: every column whose place changed is marked (after the reversal, A..E stood at 4..0).
    Id cambiate;
    // Column i stood at 4 - i and now goes to k. For Scambio, B goes from 3 to 0 and is marked,
    // while C (i = 2) stays at 2 and is not. For Inversione 4 - i equals k for each column, so the
    // expected list is empty.
    for (std::size_t k = 0; k < c.ordine.size(); ++k) {
      const auto i = static_cast<std::size_t>(c.ordine[k]);
      if (4 - i != k) cambiate.push_back(id[i]);
    }
    // Marks are read back in ascending id order, while the list above was filled in order of
    // position.
    std::sort(cambiate.begin(), cambiate.end());
    EXPECT_EQ(marche("kanban_column"), cambiate);
  }
}

TEST_F(KanbanLavagne, RiordinoRifiutatoNonLasciaNulla) {
  const int64_t l = lavagna("L");
  const int64_t a = colonna(l, "A");
  const int64_t b = colonna(l, "B");
  const int64_t c = colonna(l, "C");
  // A list that leaves A out collides with A's position 0 on the second pass: the database refuses and nothing of
  // the first pass stays.
  const std::string e = fallisce("kanban_riordina_colonne", {{"boardId", l}, {"ordine", {c, b}}});
  EXPECT_NE(e.find("UNIQUE constraint failed"), std::string::npos) << e;
  // B is valid and comes first, yet the unknown id after it refuses the whole list.
  EXPECT_EQ(fallisce("kanban_riordina_colonne", {{"boardId", l}, {"ordine", {b, 999}}}),
            "colonna 999 non trovata in questa lavagna");
  // Both refusals have to leave the order as created: a list is applied whole or not at all.
  EXPECT_EQ(lavagna_letta(l), (V{"A:0", "B:1", "C:2"}));
  // An empty order is no error, whereas one that leaves out some of the columns can be, as above.
  EXPECT_EQ(ok("kanban_riordina_colonne", {{"boardId", l}, {"ordine", Json::array()}}), nullptr);
  EXPECT_EQ(ok("kanban_riordina_colonne", {{"boardId", l}, {"ordine", {c, a, b}}}), nullptr);
  EXPECT_EQ(lavagna_letta(l), (V{"C:0", "A:1", "B:2"}));
}

TEST_F(KanbanLavagne, ColoriConMarca) {
  const int64_t l = lavagna("L");
  const int64_t a = colonna(l, "A");
  // Creating the column left a mark of its own, cleared here so that the one found at the end
  // comes from the colour changes.
  pulisci_marche();
  EXPECT_EQ(ok("kanban_imposta_colore_colonna", {{"id", a}, {"colore", "rosso"}}), nullptr);
  EXPECT_EQ(ok("kanban_colonne", {{"boardId", l}})[0]["colore"], "rosso");
  struct Caso {
    const char* nome;
    Json args;
    const char* errore;
  };
  // A colour must match a known name exactly, with no trimming or change of case; the refusal
  // repeats the text as it came, leading blank included.
  const Caso casi[] = {
      {"Maiuscolo", {{"id", a}, {"colore", "Rosso"}}, "colore non valido: Rosso"},
      {"Vuoto", {{"id", a}, {"colore", ""}}, "colore non valido: "},
      {"ConSpazi", {{"id", a}, {"colore", " blu"}}, "colore non valido:  blu"},
      {"ColonnaIgnota", {{"id", 999}, {"colore", "blu"}}, "colonna non trovata"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(fallisce("kanban_imposta_colore_colonna", c.args), c.errore);
  }
  // Leaving colore out removes the stored colour, just as a missing wipLimit or boardId clears its
  // field.
  EXPECT_EQ(ok("kanban_imposta_colore_colonna", {{"id", a}}), nullptr);
  EXPECT_EQ(ok("kanban_colonne", {{"boardId", l}})[0]["colore"], nullptr);
  // A colour travels like any other change of the column; refusals leave no mark.
  EXPECT_EQ(marche("kanban_column"), (Id{a}));
}

}  // namespace

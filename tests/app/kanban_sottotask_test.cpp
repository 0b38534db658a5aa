// Kanban sub-task cards, their moves and the effort summary, through the dispatcher.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/app/aiuto_kanban.h"

namespace {

using V = std::vector<std::string>;
using Id = std::vector<int64_t>;

class KanbanSottotask : public ProgettoKanban {
 protected:
  void SetUp() override {
    ProgettoKanban::SetUp();
    task("7", "Scavi");
    task("12", "Getti");
    lav = lavagna("L");
    x = colonna(lav, "X");
    y = colonna(lav, "Y");
    fatto = colonna(lav, "Fatto", true);
    assegna("7", lav);
    assegna("12", lav);
  }
  int64_t lav = 0, x = 0, y = 0, fatto = 0;
};

TEST_F(KanbanSottotask, CreaEdElenca) {
  EXPECT_EQ(carta("7", x, "  Picchetti ", 2.5), 1);
  sql("UPDATE kanban_subtask SET position = 3 WHERE id = 1");
  sql("INSERT INTO kanban_subtask (project_id, task_id, column_id, name, position, created_at) "
      "SELECT 1, id, " + std::to_string(x) + ", 'Rilievo', 0, '2025-01-01T00:00:00Z' FROM task WHERE uid_source = '7'");
  carta("12", x, "Casseri", -0.0);
  EXPECT_EQ(colonna_letta(x), (V{"Rilievo:0", "Picchetti:3", "Casseri:4"}));
  EXPECT_EQ(carta("12", y, "Ferri"), 4);
  EXPECT_EQ(colonna_letta(y), (V{"Ferri:0"}));
  EXPECT_EQ(marche("kanban_subtask"), (Id{1, 3, 4}));

  const Json elenco = ok("kanban_sottotask_elenco", {{"boardId", lav}});
  ASSERT_EQ(elenco.size(), 4u);
  EXPECT_EQ(elenco[1].dump(), R"({"id":1,"taskUid":"7","taskNome":"Scavi","colonnaId":)" + std::to_string(x) +
                                  R"(,"nome":"Picchetti","puntiEffort":2.5,"posizione":3,"colore":null,"numeroNote":0})");
  EXPECT_EQ(elenco[2]["puntiEffort"].dump(), "0.0");
  EXPECT_EQ(ok("kanban_sottotask_elenco", {{"boardId", 999}}), Json::array());

  const int64_t altra = colonna(lavagna("M"), "Z");
  task("1", "Fase", ", is_summary, kanban_board_id", ", 1, " + std::to_string(lav));
  task("9", "Libero");
  struct Caso {
    const char* nome;
    Json args;
    std::string errore;
  };
  auto args = [](const char* uid, int64_t col, const char* nome, double punti) {
    return Json{{"taskUid", uid}, {"colonnaId", col}, {"nome", nome}, {"puntiEffort", punti}};
  };
  const Caso casi[] = {
      {"ColonnaPrimaDiTutto", args("99", 999, "", -1), "colonna non trovata"},
      {"TaskDiUnAltraLavagna", args("7", altra, "A", 1), "task UID 7 non trovato o non assegnato a questa lavagna"},
      {"TaskSenzaLavagna", args("9", x, "A", 1), "task UID 9 non trovato o non assegnato a questa lavagna"},
      {"TaskRiepilogo", args("1", x, "A", 1), "task UID 1 non trovato o non assegnato a questa lavagna"},
      {"UidComeInviato", args(" 7 ", x, "A", 1), "task UID  7  non trovato o non assegnato a questa lavagna"},
      {"NomePrimaDeiPunti", args("7", x, " ", -1), "il nome della sotto-task è obbligatorio"},
      {"PuntiNegativi", args("7", x, "A", -0.5), "il punteggio deve essere un numero positivo o zero"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(fallisce("kanban_crea_sottotask", c.args), c.errore);
  }
}

TEST_F(KanbanSottotask, ModificaEliminaColore) {
  const int64_t a = carta("7", x, "A", 1);
  const int64_t b = carta("7", x, "B", 1);
  carta("7", x, "C", 1);
  pulisci_marche();
  EXPECT_EQ(ok("kanban_modifica_sottotask", {{"id", a}, {"nome", " A2 "}, {"puntiEffort", 0}}), nullptr);
  EXPECT_EQ(val("SELECT name || '|' || effort_points || '|' || position FROM kanban_subtask WHERE id = 1"), "A2|0.0|0");
  EXPECT_EQ(marche("kanban_subtask"), (Id{a}));

  pulisci_marche();
  EXPECT_EQ(ok("kanban_imposta_colore_sottotask", {{"id", b}, {"colore", "viola"}}), nullptr);
  EXPECT_EQ(val("SELECT color FROM kanban_subtask WHERE id = " + std::to_string(b)), "viola");
  EXPECT_EQ(ok("kanban_imposta_colore_sottotask", {{"id", b}, {"colore", nullptr}}), nullptr);
  EXPECT_EQ(val("SELECT quote(color) FROM kanban_subtask WHERE id = " + std::to_string(b)), "NULL");
  EXPECT_EQ(marche("kanban_subtask"), (Id{b}));

  // A deleted card takes its notes along and leaves a gap.
  ok("kanban_crea_nota_sottotask", {{"subtaskId", b}, {"contenuto", "ferri in ritardo"}});
  pulisci_marche();
  EXPECT_EQ(ok("kanban_elimina_sottotask", {{"id", b}}), nullptr);
  EXPECT_EQ(colonna_letta(x), (V{"A2:0", "C:2"}));
  EXPECT_EQ(val("SELECT COUNT(*) FROM kanban_subtask_note"), "0");
  EXPECT_EQ(marche("kanban_subtask"), (Id{b}));
  EXPECT_EQ(marche("kanban_subtask_note"), Id{});

  struct Caso {
    const char* nome;
    const char* comando;
    Json args;
    const char* errore;
  };
  const Caso casi[] = {
      {"ModificaNomeVuoto", "kanban_modifica_sottotask", {{"id", a}, {"nome", "\n"}, {"puntiEffort", -1}},
       "il nome della sotto-task è obbligatorio"},
      {"ModificaPuntiNegativi", "kanban_modifica_sottotask", {{"id", a}, {"nome", "A"}, {"puntiEffort", -0.5}},
       "il punteggio deve essere un numero positivo o zero"},
      {"ModificaIgnota", "kanban_modifica_sottotask", {{"id", 999}, {"nome", "A"}, {"puntiEffort", 1}},
       "sotto-task non trovata"},
      {"EliminaIgnota", "kanban_elimina_sottotask", {{"id", b}}, "sotto-task non trovata"},
      {"ColoreIgnoto", "kanban_imposta_colore_sottotask", {{"id", a}, {"colore", "nero"}}, "colore non valido: nero"},
      {"ColoreCartaIgnota", "kanban_imposta_colore_sottotask", {{"id", 999}}, "sotto-task non trovata"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(fallisce(c.comando, c.args), c.errore);
  }
}

// A move: which card goes where, and what the two columns read afterwards.
struct CasoMossa {
  const char* nome;
  const char* carta;  // one of A, B, C (in X) or P, Q (in Y)
  bool verso_y;
  Json indice;  // null: not sent
  V x;
  V y;
};

class Spostamenti : public KanbanSottotask, public testing::WithParamInterface<CasoMossa> {};

TEST_P(Spostamenti, RinumeraLeDueColonne) {
  const CasoMossa& c = GetParam();
  std::map<std::string, int64_t> id;
  for (const char* n : {"A", "B", "C"}) id[n] = carta("7", x, n);
  for (const char* n : {"P", "Q"}) id[n] = carta("12", y, n);
  // Stored positions with gaps and ties, as creations racing in two windows leave them: the move reads them in
  // board order (position, then id) and writes 0, 1, 2, …
  sql("UPDATE kanban_subtask SET position = CASE name WHEN 'A' THEN 2 WHEN 'B' THEN 5 WHEN 'C' THEN 5 "
      "WHEN 'P' THEN 7 ELSE 9 END");
  // The renumbering must hold even under a unique index on a card's place.
  sql("UPDATE kanban_subtask SET position = position * 10 + id");
  sql("CREATE UNIQUE INDEX prova_posto_unico ON kanban_subtask(column_id, position)");
  // Stored positions: A 21, B 52, C 53 in X; P 74, Q 95 in Y. A move within X leaves Y untouched.
  pulisci_marche();

  Json args{{"id", id[c.carta]}, {"colonnaId", c.verso_y ? y : x}};
  // As parsed from the page's JSON text, a non-negative index is an unsigned number.
  if (!c.indice.is_null()) args["indice"] = c.indice.get<uint64_t>();
  EXPECT_EQ(ok("kanban_sposta_sottotask", args), nullptr);
  EXPECT_EQ(colonna_letta(x), c.x);
  EXPECT_EQ(colonna_letta(y), c.y);
  // The moved card is marked, and so is every neighbour whose place the renumbering changed: the board's order
  // travels to the other copies.
  const std::map<std::string, int> prima{{"A", 21}, {"B", 52}, {"C", 53}, {"P", 74}, {"Q", 95}};
  Id atteso{id[c.carta]};
  for (const V* colonna : {&c.x, &c.y}) {
    for (const auto& voce : *colonna) {
      const std::string nome = voce.substr(0, voce.find(':'));
      if (nome != c.carta && std::stoi(voce.substr(voce.find(':') + 1)) != prima.at(nome)) atteso.push_back(id[nome]);
    }
  }
  std::sort(atteso.begin(), atteso.end());
  EXPECT_EQ(marche("kanban_subtask"), atteso);
}

INSTANTIATE_TEST_SUITE_P(
    Kanban, Spostamenti,
    testing::Values(
        CasoMossa{"StessaColonnaPrimoInFondo", "A", false, 2, {"B:0", "C:1", "A:2"}, {"P:74", "Q:95"}},
        CasoMossa{"StessaColonnaUltimoInTesta", "C", false, 0, {"C:0", "A:1", "B:2"}, {"P:74", "Q:95"}},
        CasoMossa{"StessaColonnaIndiceSenzaLaCarta", "A", false, 1, {"B:0", "A:1", "C:2"}, {"P:74", "Q:95"}},
        CasoMossa{"StessaColonnaStessoPosto", "B", false, 1, {"A:0", "B:1", "C:2"}, {"P:74", "Q:95"}},
        CasoMossa{"StessaColonnaSenzaIndice", "A", false, nullptr, {"B:0", "C:1", "A:2"}, {"P:74", "Q:95"}},
        CasoMossa{"StessaColonnaOltreLaFine", "A", false, 99, {"B:0", "C:1", "A:2"}, {"P:74", "Q:95"}},
        CasoMossa{"AltraColonnaInTesta", "B", true, 0, {"A:0", "C:1"}, {"B:0", "P:1", "Q:2"}},
        CasoMossa{"AltraColonnaInMezzo", "B", true, 1, {"A:0", "C:1"}, {"P:0", "B:1", "Q:2"}},
        CasoMossa{"AltraColonnaInFondo", "A", true, 2, {"B:0", "C:1"}, {"P:0", "Q:1", "A:2"}},
        CasoMossa{"AltraColonnaOltreLaFine", "C", true, 1000, {"A:0", "B:1"}, {"P:0", "Q:1", "C:2"}},
        CasoMossa{"AltraColonnaSenzaIndice", "Q", false, nullptr, {"A:0", "B:1", "C:2", "Q:3"}, {"P:0"}}),
    [](const testing::TestParamInfo<CasoMossa>& i) { return std::string(i.param.nome); });

TEST_F(KanbanSottotask, SpostaUltimaCartaLasciaLaColonnaVuota) {
  const int64_t a = carta("7", x, "A");
  carta("7", y, "P");
  EXPECT_EQ(ok("kanban_sposta_sottotask", {{"id", a}, {"colonnaId", y}, {"indice", uint64_t{1}}}), nullptr);
  EXPECT_EQ(colonna_letta(x), V{});
  EXPECT_EQ(colonna_letta(y), (V{"P:0", "A:1"}));
  // Into a done column and back: moving is what completes and reopens a card.
  EXPECT_EQ(ok("kanban_sposta_sottotask", {{"id", a}, {"colonnaId", fatto}}), nullptr);
  EXPECT_EQ(colonna_letta(fatto), (V{"A:0"}));
}

TEST_F(KanbanSottotask, SpostamentiRifiutati) {
  const int64_t a = carta("7", x, "A");
  carta("7", x, "B");
  const int64_t altra = colonna(lavagna("M"), "Z");
  pulisci_marche();
  struct Caso {
    const char* nome;
    Json args;
    const char* errore;
  };
  const Caso casi[] = {
      {"CartaIgnota", {{"id", 999}, {"colonnaId", y}}, "sotto-task non trovata"},
      {"ColonnaIgnota", {{"id", a}, {"colonnaId", 999}}, "colonna non trovata"},
      {"AltraLavagna", {{"id", a}, {"colonnaId", altra}}, "la colonna di destinazione appartiene a un'altra lavagna"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(fallisce("kanban_sposta_sottotask", c.args), c.errore);
  }
  // A negative or fractional index is refused with the arguments, before anything is opened.
  for (const Json& indice : {Json(-1), Json(1.5), Json("1")}) {
    SCOPED_TRACE(indice.dump());
    EXPECT_NE(fallisce("kanban_sposta_sottotask", {{"id", a}, {"colonnaId", y}, {"indice", indice}}).find("`indice`"),
              std::string::npos);
  }

  // A failure half-way (here a trigger on the renumbering of the source column) rolls the whole move back, the
  // dirty mark of the moved card included.
  sql("CREATE TRIGGER guasto BEFORE UPDATE OF position ON kanban_subtask WHEN NEW.position = 0 AND "
      "NEW.column_id = " + std::to_string(x) + " BEGIN SELECT RAISE(ABORT, 'guasto simulato'); END");
  EXPECT_EQ(fallisce("kanban_sposta_sottotask", {{"id", a}, {"colonnaId", y}}), "guasto simulato");
  EXPECT_EQ(colonna_letta(x), (V{"A:0", "B:1"}));
  EXPECT_EQ(colonna_letta(y), V{});
  EXPECT_EQ(marche("kanban_subtask"), Id{});
}

TEST_F(KanbanSottotask, LimiteWipSoloAvviso) {
  EXPECT_EQ(ok("kanban_rinomina_colonna", {{"id", y}, {"nome", "Y"}, {"isDone", false}, {"wipLimit", 2}}), nullptr);
  carta("7", y, "P");
  carta("7", y, "Q");  // at the limit
  const int64_t a = carta("7", x, "A");
  // Past the limit, by a move and by a creation: the core stores, the screen warns.
  EXPECT_EQ(ok("kanban_sposta_sottotask", {{"id", a}, {"colonnaId", y}}), nullptr);
  carta("12", y, "R");
  EXPECT_EQ(colonna_letta(y), (V{"P:0", "Q:1", "A:2", "R:3"}));
  EXPECT_EQ(ok("kanban_colonne", {{"boardId", lav}})[1]["wipLimit"], 2);
  // A column over its limit can still be edited, and its limit lowered further.
  EXPECT_EQ(ok("kanban_rinomina_colonna", {{"id", y}, {"nome", "Y"}, {"isDone", false}, {"wipLimit", 1}}), nullptr);
}

TEST_F(KanbanSottotask, RiepilogoEffort) {
  task("3", "Rilievi");
  task("A1", "Extra");
  assegna("3", lav);
  assegna("A1", lav);
  carta("12", x, "Ferri", 2);
  const int64_t c = carta("12", x, "Getto", 3);
  EXPECT_EQ(ok("kanban_sposta_sottotask", {{"id", c}, {"colonnaId", fatto}}), nullptr);
  carta("7", x, "Picchetti", 1.5);
  carta("A1", y, "Varie", 0);
  carta("3", fatto, "Quote", 0.5);
  // Re-assigned elsewhere, a task keeps its cards and its row on this board.
  assegna("7", lavagna("M"));

  EXPECT_EQ(ok("kanban_riepilogo_effort", {{"boardId", lav}}).dump(),
            R"([{"taskUid":"A1","taskNome":"Extra","puntiTotali":0.0,"puntiCompletati":0.0},)"
            R"({"taskUid":"3","taskNome":"Rilievi","puntiTotali":0.5,"puntiCompletati":0.5},)"
            R"({"taskUid":"7","taskNome":"Scavi","puntiTotali":1.5,"puntiCompletati":0.0},)"
            R"({"taskUid":"12","taskNome":"Getti","puntiTotali":5.0,"puntiCompletati":3.0}])");
  EXPECT_EQ(ok("kanban_riepilogo_effort", {{"boardId", 999}}), Json::array());
}

}  // namespace

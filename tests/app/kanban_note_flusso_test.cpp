// Notes on Kanban cards and flow periods, through the dispatcher.
#include <gtest/gtest.h>

#include "tests/app/aiuto_kanban.h"

namespace {

using Id = std::vector<int64_t>;

// Fixture with one card, "Picchetti", on the only column of board "L". The task is assigned to the
// board before the card is made, because a card is refused for a task that is not on its column's
// board.
class KanbanNote : public ProgettoKanban {
 protected:
  void SetUp() override {
    ProgettoKanban::SetUp();
    task("7", "Scavi");
    const int64_t l = lavagna("L");
    assegna("7", l);
    card = carta("7", colonna(l, "X"), "Picchetti");
    // The writes above leave marks of their own; clearing them lets a test count only what it does
    // itself.
    pulisci_marche();
  }
  int64_t card = 0;
};

// The steps build on each other: n1, once deleted, serves as the unknown note of the error cases,
// and n2 must survive until the card is deleted.
TEST_F(KanbanNote, CicloDiVita) {
  EXPECT_EQ(ok("kanban_note_sottotask", {{"subtaskId", card}}), Json::array());
  const int64_t autore = std::stoll(val("SELECT MIN(id) FROM user_profile"));
  const std::string nome = val("SELECT display_name FROM user_profile WHERE id = " + std::to_string(autore));
  // Blanks and newlines are trimmed at both ends only, so the text comes back as "riga 1",
  // newline, "riga 2".
  const int64_t n1 =
      ok("kanban_crea_nota_sottotask", {{"attoreId", autore}, {"subtaskId", card}, {"contenuto", "\n riga 1\nriga 2 \n"}});
  const int64_t n2 = ok("kanban_crea_nota_sottotask", {{"subtaskId", card}, {"contenuto", "senza autore"}});
  EXPECT_EQ(marche("kanban_subtask_note"), (Id{n1, n2}));

  // Two notes of one second list in the order they were added.
  sql("UPDATE kanban_subtask_note SET created_at = '2025-03-01T10:00:00Z'");
  Json note = ok("kanban_note_sottotask", {{"subtaskId", card}});
  // Stops the test here on a wrong count, since the lines below index both notes.
  ASSERT_EQ(note.size(), 2u);
  // Comparing the dumped text pins the order of the keys as well as the values. In the raw string
  // \n stays two characters, just as the dump escapes a newline, and the name is dumped too so
  // that its escaping matches.
  EXPECT_EQ(note[0].dump(), R"({"id":)" + std::to_string(n1) + R"(,"contenuto":"riga 1\nriga 2","creatoDaNome":)" +
                                Json(nome).dump() + R"(,"creatoIl":"2025-03-01T10:00:00Z","modificatoIl":null})");
  EXPECT_EQ(note[1]["creatoDaNome"], nullptr);
  EXPECT_EQ(ok("kanban_sottotask_elenco", {{"boardId", 1}})[0]["numeroNote"], 2);

  pulisci_marche();
  EXPECT_EQ(ok("kanban_modifica_nota_sottotask", {{"id", n2}, {"contenuto", " corretta "}}), nullptr);
  note = ok("kanban_note_sottotask", {{"subtaskId", card}});
  EXPECT_EQ(note[1]["contenuto"], "corretta");
  EXPECT_EQ(note[1]["creatoIl"], "2025-03-01T10:00:00Z");
  // The time of the edit comes from the clock, so only its length is checked:
  // "2025-03-01T10:00:00Z" has 20 characters.
  EXPECT_EQ(note[1]["modificatoIl"].get<std::string>().size(), 20u);
  EXPECT_EQ(ok("kanban_elimina_nota_sottotask", {{"id", n1}}), nullptr);
  // The mark of n1 outlives its row. The ids are expected in ascending order, although n2 was
  // written first.
  EXPECT_EQ(marche("kanban_subtask_note"), (Id{n1, n2}));

  struct Caso {
    const char* nome;
    const char* comando;
    Json args;
    std::string errore;
  };
  // The first case breaks two rules at once, blank text and unknown card, and so fixes that the
  // text is checked first. An unknown author gets no message of its own: the database's foreign
  // key error comes through.
  const Caso casi[] = {
      {"TestoVuotoPrimaDellaCarta", "kanban_crea_nota_sottotask", {{"subtaskId", 999}, {"contenuto", " \n\t "}},
       "il testo della nota è obbligatorio"},
      {"CartaIgnota", "kanban_crea_nota_sottotask", {{"subtaskId", 999}, {"contenuto", "x"}},
       "sotto-task non trovata nel progetto"},
      {"AutoreIgnoto", "kanban_crea_nota_sottotask", {{"attoreId", 999}, {"subtaskId", card}, {"contenuto", "x"}},
       "FOREIGN KEY constraint failed"},
      {"ElencoCartaIgnota", "kanban_note_sottotask", {{"subtaskId", 999}}, "sotto-task non trovata nel progetto"},
      {"ModificaVuota", "kanban_modifica_nota_sottotask", {{"id", n2}, {"contenuto", "\n"}},
       "il testo della nota è obbligatorio"},
      {"ModificaIgnota", "kanban_modifica_nota_sottotask", {{"id", n1}, {"contenuto", "x"}},
       "nota non trovata nel progetto"},
      {"EliminaIgnota", "kanban_elimina_nota_sottotask", {{"id", n1}}, "nota non trovata nel progetto"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(fallisce(c.comando, c.args), c.errore);
  }

  // The card's deletion takes its notes, unmarked.
  pulisci_marche();
  // The card still holds n2 here, so the empty list of note marks below really tests a cascade.
  EXPECT_EQ(ok("kanban_elimina_sottotask", {{"id", card}}), nullptr);
  EXPECT_EQ(marche("kanban_subtask_note"), Id{});
  EXPECT_EQ(fallisce("kanban_note_sottotask", {{"subtaskId", card}}), "sotto-task non trovata nel progetto");
}

class Flusso : public ProgettoKanban {
 protected:
  // Builds the arguments of a period. A discarded measure leaves its key out, while a null one is
  // sent as null, so a case can tell "not sent" from "sent empty".
  Json periodo(const char* inizio, const char* fine, Json t, Json c, Json w) {
    Json a{{"inizioPeriodo", inizio}, {"finePeriodo", fine}};
    if (!t.is_discarded()) a["throughput"] = t;
    if (!c.is_discarded()) a["cycleTimeGiorni"] = c;
    if (!w.is_discarded()) a["wipOsservato"] = w;
    return a;
  }
  static Json assente() { return Json(Json::value_t::discarded); }
};

TEST_F(Flusso, RegistraElencaRimuovi) {
  EXPECT_EQ(ok("flusso_elenco"), Json::array());
  // Created before the January period yet listed after it, which shows that the list does not
  // follow the ids.
  const int64_t b = ok("crea_periodo_flusso", periodo(" 2025-02-01 ", "2025-02-07", 2.5, 4, 3));
  const int64_t a = ok("crea_periodo_flusso", periodo("2025-01-01", "2025-01-01", 0, nullptr, assente()));
  // Dates may be free text: "non una data" sorts before "settimana 9", so the end does not precede
  // the start. A WIP of -0.0 is not negative and reads back as 0.0.
  const int64_t c = ok("crea_periodo_flusso", periodo("non una data", "settimana 9", assente(), assente(), -0.0));
  EXPECT_EQ(ok("flusso_elenco").dump(),
            R"([{"id":)" + std::to_string(a) + R"(,"inizioPeriodo":"2025-01-01","finePeriodo":"2025-01-01",)"
            R"("throughput":0.0,"cycleTimeGiorni":null,"wipOsservato":null},)"
            R"({"id":)" + std::to_string(b) + R"(,"inizioPeriodo":"2025-02-01","finePeriodo":"2025-02-07",)"
            R"("throughput":2.5,"cycleTimeGiorni":4.0,"wipOsservato":3.0},)"
            R"({"id":)" + std::to_string(c) + R"(,"inizioPeriodo":"non una data","finePeriodo":"settimana 9",)"
            R"("throughput":null,"cycleTimeGiorni":null,"wipOsservato":0.0}])");

  struct Caso {
    const char* nome;
    Json args;
    const char* errore;
  };
  // Several cases carry a second error to fix the order of the checks: missing dates, then dates
  // out of order, then throughput before WIP. In the last one the nulls pass and only -0.1 is
  // refused.
  const Caso casi[] = {
      {"InizioVuoto", periodo("  ", "2025-01-01", -1, assente(), assente()), "inizio e fine del periodo sono obbligatori"},
      {"FineVuota", periodo("2025-01-01", "", assente(), assente(), assente()), "inizio e fine del periodo sono obbligatori"},
      {"FinePrimaDellInizio", periodo("2025-01-02", "2025-01-01", -1, assente(), assente()),
       "la fine del periodo non può precedere l'inizio"},
      {"ThroughputPrimaDelWip", periodo("2025-01-01", "2025-01-02", -1, 1, -1),
       "il throughput deve essere un numero positivo o zero"},
      {"CycleTimeNegativo", periodo("2025-01-01", "2025-01-02", 1, -1, 1),
       "il cycle time deve essere un numero positivo o zero"},
      {"WipNegativo", periodo("2025-01-01", "2025-01-02", nullptr, nullptr, -0.1),
       "il WIP osservato deve essere un numero positivo o zero"},
  };
  for (const Caso& cs : casi) {
    SCOPED_TRACE(cs.nome);
    EXPECT_EQ(fallisce("crea_periodo_flusso", cs.args), cs.errore);
  }
  // A number sent as a string is refused too; the test asks only that the message name the
  // argument.
  EXPECT_NE(fallisce("crea_periodo_flusso", periodo("2025-01-01", "2025-01-02", "3", assente(), assente()))
                .find("`throughput`"),
            std::string::npos);

  EXPECT_EQ(ok("elimina_periodo_flusso", {{"id", b}}), nullptr);
  EXPECT_EQ(fallisce("elimina_periodo_flusso", {{"id", b}}), "periodo di flusso non trovato");
  // Three periods stored less one deleted leaves two, so the refused creations stored nothing.
  EXPECT_EQ(ok("flusso_elenco").size(), 2u);
  // Flow periods never travel: no write of theirs leaves a mark.
  EXPECT_EQ(val("SELECT COUNT(*) FROM dirty_entity WHERE entity NOT IN ('kanban_board')"), "0");
}

}  // namespace

// Workstreams and gates through the dispatcher.
#include <gtest/gtest.h>

#include "tests/app/aiuto_evm.h"

namespace {

// Drives the workstream and gate commands against a project database and checks the reply, the
// error sentence and the rows left behind. The filone() helper creates the workstreams that the
// tests then list, assign to tasks or link by gates. Some rejected calls carry more than one
// fault, because the order in which a command checks its arguments decides which sentence comes
// back.
class Filoni : public ProgettoEvm {
 protected:
  // Keys in extra replace the defaults or add to them, so a test names just the fields it cares
  // about. A reply that is not an integer gives -1 instead of throwing.
  int64_t filone(const std::string& nome, Json extra = Json::object()) {
    Json args{{"nome", nome}, {"tipo", "costruzione"}, {"metodoMisura", "unita_fisiche"}, {"scopeVariabile", false}};
    for (auto& [k, v] : extra.items()) args[k] = v;
    Json r = ok("crea_filone", std::move(args));
    return r.is_number_integer() ? r.get<int64_t>() : -1;
  }
};

TEST_F(Filoni, CreaEdElenca) {
  // Created first but listed second: the list goes by name in byte order, Civile, Software,
  // civile, with capitals before small letters. The blanks around the name are dropped.
  const int64_t b = filone("  Software  ", {{"tipo", "software"}, {"metodoMisura", "story_point"},
                                            {"plannedUnitValue", 120.5}, {"scopeVariabile", true}});
  const int64_t a = filone("Civile", {{"plannedUnitValue", 0}});
  filone("civile", {{"plannedUnitValue", nullptr}});
  // Comparing the dumped text also fixes the key order and the number format: the 0 sent for
  // Civile comes back as 0.0, while null stays null.
  EXPECT_EQ(ok("elenco_filoni").dump(),
            R"([{"id":)" + std::to_string(a) + R"(,"nome":"Civile","tipo":"costruzione","metodoMisura":"unita_fisiche",)"
            R"("plannedUnitValue":0.0,"scopeVariabile":false},)"
            R"({"id":)" + std::to_string(b) + R"(,"nome":"Software","tipo":"software","metodoMisura":"story_point",)"
            R"("plannedUnitValue":120.5,"scopeVariabile":true},)"
            R"({"id":3,"nome":"civile","tipo":"costruzione","metodoMisura":"unita_fisiche",)"
            R"("plannedUnitValue":null,"scopeVariabile":false}])");
  // Negative zero is zero, so it passes the check.
  EXPECT_GT(filone("Zero", {{"plannedUnitValue", -0.0}}), 0);
  EXPECT_EQ(val("SELECT COUNT(*) FROM dirty_entity"), "0");
}

TEST_F(Filoni, CreazioniRifiutate) {
  filone("Civile");
  struct Caso {
    const char* nome;
    Json args;
    const char* errore;
  };
  const Json base{{"nome", "Nuovo"}, {"tipo", "altro"}, {"metodoMisura", "flusso"}, {"scopeVariabile", false}};
  // It can add or replace keys but not remove them, so the case without scopeVariabile builds its
  // arguments in full.
  auto con = [&](Json extra) {
    Json a = base;
    for (auto& [k, v] : extra.items()) a[k] = v;
    return a;
  };
  // A blank name is reported before a bad type. Names are trimmed before the duplicate check, so "
  // Civile " clashes with Civile, although the test above accepts civile beside it.
  const Caso casi[] = {
      {"NomeVuoto", con({{"nome", " \t "}}), "il nome del filone è obbligatorio"},
      {"NomeVuotoPrimaDelTipo", con({{"nome", ""}, {"tipo", "x"}}), "il nome del filone è obbligatorio"},
      {"TipoMaiuscolo", con({{"tipo", "Software"}}), "tipo di filone non valido: Software"},
      {"Metodo", con({{"metodoMisura", "ore"}}), "metodo di misura non valido: ore"},
      {"ValoreNegativo", con({{"plannedUnitValue", -0.5}}),
       "il valore pianificato per unità deve essere positivo o zero"},
      {"NomeGiaUsato", con({{"nome", " Civile "}}), "esiste già un filone chiamato «Civile»"},
      {"ScopeMancante", Json{{"nome", "x"}, {"tipo", "altro"}, {"metodoMisura", "flusso"}},
       "manca l'argomento obbligatorio `scopeVariabile` del comando `crea_filone`"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(fallisce("crea_filone", c.args), c.errore);
  }
}

TEST_F(Filoni, AssegnaTask) {
  const int64_t f = filone("Civile");
  task("7", "Scavi");
  EXPECT_EQ(ok("assegna_task_a_filone", {{"taskUid", "7"}, {"filoneId", f}}), nullptr);
  EXPECT_EQ(val("SELECT w.name FROM task t JOIN workstream w ON w.id = t.workstream_id"), "Civile");
  EXPECT_EQ(val("SELECT COUNT(*) FROM dirty_entity"), "0");
  EXPECT_EQ(ok("assegna_task_a_filone", {{"taskUid", "7"}, {"filoneId", nullptr}}), nullptr);
  // quote() turns a NULL into the text NULL, so the cleared link can be compared as a string.
  EXPECT_EQ(val("SELECT quote(workstream_id) FROM task"), "NULL");

  EXPECT_EQ(fallisce("assegna_task_a_filone", {{"taskUid", "7"}, {"filoneId", 999}}), "filone non trovato nel progetto");
  EXPECT_EQ(fallisce("assegna_task_a_filone", {{"taskUid", "8"}}), "task non trovato nel progetto");
  EXPECT_EQ(fallisce("assegna_task_a_filone", {{"taskUid", "8"}, {"filoneId", f}}), "task non trovato nel progetto");
}

TEST_F(Filoni, Gate) {
  const int64_t a = filone("Civile");
  const int64_t b = filone("Impianti");
  auto gate = [&](Json extra) {
    Json args{{"daFiloneId", a}, {"aFiloneId", b}, {"bufferGiorni", 0}};
    for (auto& [k, v] : extra.items()) args[k] = v;
    return ok("crea_gate", std::move(args)).get<int64_t>();
  };
  const int64_t senza = gate({{"descrizione", "   "}});
  const int64_t aprile = gate({{"dataGate", "01/04/2025"}, {"bufferGiorni", 2.5}, {"descrizione", " consegna "}});
  const int64_t marzo = gate({{"dataGate", "20250301"}});
  const int64_t vuota = gate({{"dataGate", ""}});
  // A due date stored as text by an older release sorts by its text.
  sql("INSERT INTO workstream_gate (project_id, from_workstream_id, to_workstream_id, due_date) VALUES (1, " +
      std::to_string(b) + ", " + std::to_string(a) + ", 'fine lavori')");

  Json r = ok("elenco_gate");
  std::vector<int64_t> ordine;
  for (const Json& g : r) ordine.push_back(g["id"]);
  // The ISO dates sort first, then the text "fine lavori", since digits precede letters, then the
  // two gates without a date in id order. The 5 is the row inserted by SQL after the four created
  // gates.
  EXPECT_EQ(ordine, (std::vector<int64_t>{marzo, aprile, 5, senza, vuota}));
  EXPECT_EQ(r[1].dump(), R"({"id":)" + std::to_string(aprile) + R"(,"daFiloneId":)" + std::to_string(a) +
                             R"(,"daFilone":"Civile","aFiloneId":)" + std::to_string(b) +
                             R"(,"aFilone":"Impianti","descrizione":"consegna","dataGate":"2025-04-01",)"
                             R"("bufferGiorni":2.5})");
  EXPECT_EQ(r[3]["descrizione"], nullptr);
  EXPECT_EQ(r[3]["dataGate"], nullptr);

  struct Caso {
    const char* nome;
    Json args;
    const char* errore;
  };
  // The first two rows are wrong in several ways at once: equal ends are reported before unknown
  // ones, and an unknown end before a negative buffer.
  const Caso casi[] = {
      {"StessoFilonePrimaDiTutto", {{"daFiloneId", 999}, {"aFiloneId", 999}, {"bufferGiorni", -1}},
       "un gate deve collegare due filoni diversi"},
      {"FiloneMancantePrimaDelBuffer", {{"daFiloneId", a}, {"aFiloneId", 999}, {"bufferGiorni", -1}},
       "filone non trovato nel progetto"},
      {"BufferNegativo", {{"daFiloneId", a}, {"aFiloneId", b}, {"bufferGiorni", -1}},
       "il buffer del gate deve essere positivo o zero"},
      {"DataNonValida", {{"daFiloneId", a}, {"aFiloneId", b}, {"bufferGiorni", 1}, {"dataGate", "31/02/2025"}},
       "data non valida: 31/02/2025"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(fallisce("crea_gate", c.args), c.errore);
  }
  // Deleting a workstream takes its gates with it.
  sql("DELETE FROM workstream WHERE id = " + std::to_string(a));
  // The four created gates start from this workstream and the inserted one ends at it, so an empty
  // list shows that the deletion follows both columns.
  EXPECT_EQ(ok("elenco_gate"), Json::array());
}

}  // namespace

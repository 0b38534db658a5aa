// A member kept "mine" in a pull is this copy's value: where the row is gone from this copy (a card taken with its
// task, deleted here), there is no value to keep, and the pull stops whole, naming the row's table, before it writes
// anything. Taking theirs for that member, the pull goes through.
#include <gtest/gtest.h>

#include "tests/sync/rete_copie.h"

using namespace prova_sync;

namespace {

// Two copies of a project with a task on a board and one card on it. Both rename the card; the second copy then
// deletes the task, and the card goes with it (its deletion is no commit of its own).
struct CartaSenzaTask {
  CopieInRete r{2, [](const std::string& a) {
                  ok("crea_task", {{"percorso", a}, {"input", {{"nome", "Scavo"}, {"durataGiorni", 5}}}});
                  const Json lavagna = ok("kanban_crea_lavagna", {{"percorso", a}, {"nome", "Cantiere"}});
                  const Json colonna = ok("kanban_crea_colonna", {{"percorso", a},
                                                                   {"boardId", lavagna},
                                                                   {"nome", "Da fare"},
                                                                   {"isDone", false}});
                  ok("kanban_assegna_lavagna", {{"percorso", a}, {"uid", "1"}, {"boardId", lavagna}});
                  ok("kanban_crea_sottotask", {{"percorso", a},
                                               {"taskUid", "1"},
                                               {"colonnaId", colonna},
                                               {"nome", "Carta"},
                                               {"puntiEffort", 1}});
                }};
  const std::string& a = r.copie[0];
  const std::string& b = r.copie[1];

  CartaSenzaTask() {
    rinomina_carta(a, "Carta A");
    EXPECT_EQ(ok("sync_push", {{"percorso", a}})["nuovaRevisione"], 2);
    rinomina_carta(b, "Carta B");
    ok("task_elimina", {{"percorso", b}, {"id", id_task(b, "Scavo")}});
    salva_versione(b);
  }

  static void rinomina_carta(const std::string& f, const std::string& nome) {
    ok("kanban_modifica_sottotask", {{"percorso", f},
                                     {"id", std::stoll(valore(f, "SELECT id FROM kanban_subtask"))},
                                     {"nome", nome},
                                     {"puntiEffort", 1}});
    salva_versione(f);
  }
};

}  // namespace

TEST(TenutiSenzaRiga, UnMembroTenutoDiUnaRigaSparitaFermaIlPull) {
  struct Caso {
    const char* nome;
    const char* lato_task;   // the answer to the task deleted here and changed nowhere else
    const char* lato_carta;  // the answer to the card's name, changed on both
    const char* errore;      // empty: the pull goes through
    const char* carta;       // the card's name afterwards, empty for no card
  };
  const Caso casi[] = {
      {"task_eliminato_carta_mia", "mio", "mio", "kanban_subtask: riga non trovata per il ripristino", ""},
      {"task_ripreso_carta_mia", "loro", "mio", "kanban_subtask: riga non trovata per il ripristino", ""},
      {"task_eliminato_carta_loro", "mio", "loro", "", ""},
      {"task_ripreso_carta_loro", "loro", "loro", "", "Carta A"},
  };
  for (const auto& k : casi) {
    SCOPED_TRACE(k.nome);
    CartaSenzaTask s;
    Json anteprima = ok("sync_anteprima_pull", {{"percorso", s.b}});
    Json risoluzioni = Json::array();
    for (const auto& c : anteprima["conflitti"]) {
      const bool carta = c["entity"] == "kanban_subtask";
      risoluzioni.push_back({{"entity", c["entity"]},
                             {"entityGlobalUid", c["entityGlobalUid"]},
                             {"campo", carta ? c["tipo"]["campo"] : Json(nullptr)},
                             {"lato", carta ? k.lato_carta : k.lato_task}});
    }
    ASSERT_EQ(risoluzioni.size(), 2u) << anteprima.dump();
    const std::string prima = leggi_tutto(s.b);
    const Json args{{"percorso", s.b}, {"risoluzioni", risoluzioni}, {"escludi", Json::array()}};
    if (*k.errore) {
      EXPECT_EQ(errore_di("sync_applica_pull", args), k.errore);
      EXPECT_TRUE(leggi_tutto(s.b) == prima);
      continue;
    }
    EXPECT_EQ(ok("sync_applica_pull", args)["nuovaRevisione"], 2);
    EXPECT_EQ(valore(s.b, "SELECT COALESCE(group_concat(name), '') FROM kanban_subtask"), k.carta);
  }
}


// A version carries the task a command edited, not the successors and summaries the edit moved: the hub's apply of
// a push and the pull on another copy reschedule the receiving file, so that every file shows the same dates and
// the copy that received them has nothing of its own to save or send.
#include <gtest/gtest.h>

#include <functional>

#include "tests/sync/aiuto_sync.h"

using namespace prova_sync;
namespace fs = std::filesystem;

namespace {

// The dates of the plan by task uid: "uid|start|finish|duration|summary" lines.
std::string date_piano(const std::string& file) {
  return valore(file,
                "SELECT group_concat(x, char(10)) FROM (SELECT uid_source || '|' || COALESCE(start_planned, '') || '|' "
                "|| COALESCE(finish_planned, '') || '|' || COALESCE(duration_planned_days, '') || '|' || is_summary AS x "
                "FROM task ORDER BY CAST(uid_source AS INTEGER))");
}

// A summary "Fase" over "Scavo" and "Getto" (Getto after Scavo), and "Collaudo" after Getto outside the summary;
// the dependency rows are in the hub file, so the copy made from it has them too.
struct Piano3 {
  Cartella c;
  std::string a = c.file("a.evmproj");
  std::string b = c.file("b.evmproj");
  std::string hub = c.file("hub");
  std::string file_hub = (fs::path(hub) / "hub.evmproj").string();

  Piano3() {
    ok("nuovo_progetto", {{"percorso", a}, {"nome", "Ponte"}});
    ok("crea_task", {{"percorso", a}, {"input", {{"nome", "Fase"}}}});
    ok("crea_task", {{"percorso", a}, {"input", {{"nome", "Scavo"}, {"inizio", "2025-03-03"}, {"durataGiorni", 5}}}});
    ok("crea_task", {{"percorso", a}, {"input", {{"nome", "Getto"}, {"inizio", "2025-03-03"}, {"durataGiorni", 3}}}});
    ok("crea_task", {{"percorso", a}, {"input", {{"nome", "Collaudo"}, {"inizio", "2025-03-03"}, {"durataGiorni", 2}}}});
    ok("task_imposta_padre", {{"percorso", a}, {"id", id(a, "Scavo")}, {"padreUid", "1"}});
    ok("task_imposta_padre", {{"percorso", a}, {"id", id(a, "Getto")}, {"padreUid", "1"}});
    ok("task_imposta_predecessori", {{"percorso", a}, {"id", id(a, "Getto")}, {"predecessori", "2"}});
    ok("task_imposta_predecessori", {{"percorso", a}, {"id", id(a, "Collaudo")}, {"predecessori", "3"}});
    salva_versione(a);
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", a}, {"cartella", hub}}).is_null());
    EXPECT_EQ(ok("sync_push", {{"percorso", a}})["nuovaRevisione"], 1);
    fs::copy_file(file_hub, b);
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", b}, {"cartella", hub}}).is_null());
  }

  static int64_t id(const std::string& file, const std::string& nome) {
    return std::stoll(valore(file, "SELECT id FROM task WHERE name = '" + nome + "'"));
  }
};

}  // namespace

TEST(RipianificazionePull, SuccessoriERiepiloghiRicevutiUgualiSuOgniFile) {
  struct Caso {
    const char* nome;
    std::function<void(const std::string&, int)> modifica;  // on copy A, version v; each followed by a save and a push
    int versioni;
    const char* date_attese;  // A's plan after the edits, which the hub and B must reach
  };
  const Caso casi[] = {
      {"durata allungata",
       [](const std::string& a, int) {
         ok("task_imposta_durata", {{"percorso", a}, {"id", Piano3::id(a, "Scavo")}, {"durata", 8}});
       },
       1,
       "1|2025-03-03|2025-03-17|11.0|1\n2|2025-03-03|2025-03-12|8.0|0\n3|2025-03-13|2025-03-17|3.0|0\n"
       "4|2025-03-18|2025-03-19|2.0|0"},
      {"date spostate",
       [](const std::string& a, int) {
         ok("task_imposta_pianificazione",
            {{"percorso", a}, {"id", Piano3::id(a, "Scavo")}, {"inizio", "2025-03-10"}, {"fine", "2025-03-14"}});
       },
       1, nullptr},
      {"figlio eliminato",
       [](const std::string& a, int) { ok("task_elimina", {{"percorso", a}, {"id", Piano3::id(a, "Getto")}}); }, 1,
       nullptr},
      {"due versioni in un pull", [](const std::string& a, int v) {
         const char* nome = v == 0 ? "Scavo" : "Getto";
         ok("task_imposta_durata", {{"percorso", a}, {"id", Piano3::id(a, nome)}, {"durata", v == 0 ? 7 : 4}});
       },
       2, nullptr},
  };
  for (const auto& k : casi) {
    SCOPED_TRACE(k.nome);
    Piano3 p;
    const std::string iniziali = date_piano(p.b);
    ASSERT_EQ(iniziali, date_piano(p.a));
    for (int v = 0; v < k.versioni; ++v) {
      k.modifica(p.a, v);
      salva_versione(p.a);
      ok("sync_push", {{"percorso", p.a}});
    }
    const std::string su_a = date_piano(p.a);
    if (k.date_attese) {
      EXPECT_EQ(su_a, k.date_attese);
    }
    ASSERT_NE(su_a, iniziali);
    EXPECT_EQ(date_piano(p.file_hub), su_a);

    Json pull = ok("sync_applica_pull", {{"percorso", p.b}, {"risoluzioni", Json::array()}, {"escludi", Json::array()}});
    EXPECT_EQ(pull["pacchettiApplicati"], k.versioni);
    EXPECT_EQ(date_piano(p.b), su_a);
    // The moved rows are consequences: no mark, no pending commit, nothing to send back.
    Json stato = ok("sync_stato", {{"percorso", p.b}});
    EXPECT_EQ(stato["modificheNonSalvate"], 0);
    EXPECT_EQ(stato["commitLocaliInAttesa"], 0);
    EXPECT_EQ(ok("sync_push", {{"percorso", p.b}}).dump(), R"({"inviato":false,"nuovaRevisione":null})");
    EXPECT_EQ(valore(p.b, "SELECT count(*) FROM dirty_entity"), "0");
  }
}

// A received edit that moves nothing on this copy leaves the file's plan rows as they were.
TEST(RipianificazionePull, UnNomeRicevutoNonToccaLeDate) {
  Piano3 p;
  const std::string iniziali = date_piano(p.b);
  ok("task_imposta_nome", {{"percorso", p.a}, {"id", Piano3::id(p.a, "Scavo")}, {"nome", "Scavo fondazioni"}});
  salva_versione(p.a);
  ok("sync_push", {{"percorso", p.a}});
  ok("sync_applica_pull", {{"percorso", p.b}, {"risoluzioni", Json::array()}, {"escludi", Json::array()}});
  EXPECT_EQ(valore(p.b, "SELECT name FROM task WHERE uid_source = '2'"), "Scavo fondazioni");
  EXPECT_EQ(date_piano(p.b), iniziali);
  EXPECT_EQ(date_piano(p.file_hub), iniziali);
  EXPECT_EQ(ok("sync_stato", {{"percorso", p.b}})["modificheNonSalvate"], 0);
}

// A hub file left behind its applied/ folder (a push that crashed after filing its package) is brought forward by the
// next push, which replays every missing revision and reschedules after each one on a plan loaded once: the file must
// end with the same dates as the copy that made the edits.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/sync/aiuto_sync.h"

using namespace prova_sync;
namespace fs = std::filesystem;

namespace {

std::string date_piano(const std::string& file) {
  return valore(file,
                "SELECT group_concat(x, char(10)) FROM (SELECT uid_source || '|' || COALESCE(start_planned, '') || '|' "
                "|| COALESCE(finish_planned, '') || '|' || COALESCE(duration_planned_days, '') || '|' || is_summary AS x "
                "FROM task ORDER BY CAST(uid_source AS INTEGER))");
}

int64_t id_task(const std::string& file, const std::string& nome) {
  return std::stoll(valore(file, "SELECT id FROM task WHERE name = '" + nome + "'"));
}

using Modifica = std::function<void(const std::string&)>;

Modifica durata(const char* nome, double giorni) {
  return [=](const std::string& a) {
    ok("task_imposta_durata", {{"percorso", a}, {"id", id_task(a, nome)}, {"durata", giorni}});
  };
}

}  // namespace

TEST(RecuperoHub, LeRevisioniRecuperateDannoLeDateDellaCopiaCheLeHaFatte) {
  struct Caso {
    const char* nome;
    std::vector<Modifica> perse;  // pushed, then lost by the hub file
  };
  const Caso casi[] = {
      {"due durate", {durata("Scavo", 7), durata("Getto", 4)}},
      {"la stessa task due volte", {durata("Scavo", 7), durata("Scavo", 2)}},
      {"un task nuovo nella fase, poi una durata",
       {[](const std::string& a) {
          ok("crea_task", {{"percorso", a}, {"input", {{"nome", "Armatura"}, {"inizio", "2025-04-01"},
                                                       {"durataGiorni", 9}}}});
          ok("task_imposta_padre", {{"percorso", a}, {"id", id_task(a, "Armatura")}, {"padreUid", "1"}});
        },
        durata("Scavo", 6)}},
      {"un task eliminato tra due durate",
       {durata("Scavo", 7), [](const std::string& a) { ok("task_elimina", {{"percorso", a}, {"id", id_task(a, "Getto")}}); },
        durata("Scavo", 3)}},
  };
  for (const auto& k : casi) {
    SCOPED_TRACE(k.nome);
    Cartella c;
    const std::string a = c.file("a.evmproj");
    const std::string hub = c.file("hub");
    const std::string file_hub = (fs::path(hub) / "hub.evmproj").string();
    const std::string salvato = c.file("hub-rev1.evmproj");
    // A summary "Fase" over "Scavo" and "Getto" (Getto after Scavo), and "Collaudo" after Getto outside it.
    ok("nuovo_progetto", {{"percorso", a}, {"nome", "Ponte"}});
    ok("crea_task", {{"percorso", a}, {"input", {{"nome", "Fase"}}}});
    ok("crea_task", {{"percorso", a}, {"input", {{"nome", "Scavo"}, {"inizio", "2025-03-03"}, {"durataGiorni", 5}}}});
    ok("crea_task", {{"percorso", a}, {"input", {{"nome", "Getto"}, {"inizio", "2025-03-03"}, {"durataGiorni", 3}}}});
    ok("crea_task", {{"percorso", a}, {"input", {{"nome", "Collaudo"}, {"inizio", "2025-03-03"}, {"durataGiorni", 2}}}});
    ok("task_imposta_padre", {{"percorso", a}, {"id", id_task(a, "Scavo")}, {"padreUid", "1"}});
    ok("task_imposta_padre", {{"percorso", a}, {"id", id_task(a, "Getto")}, {"padreUid", "1"}});
    ok("task_imposta_predecessori", {{"percorso", a}, {"id", id_task(a, "Getto")}, {"predecessori", "2"}});
    ok("task_imposta_predecessori", {{"percorso", a}, {"id", id_task(a, "Collaudo")}, {"predecessori", "3"}});
    salva_versione(a);
    ok("sync_configura_hub", {{"percorso", a}, {"cartella", hub}});
    ASSERT_EQ(ok("sync_push", {{"percorso", a}})["nuovaRevisione"], 1);
    fs::copy_file(file_hub, salvato);

    for (const Modifica& m : k.perse) {
      m(a);
      salva_versione(a);
      ok("sync_push", {{"percorso", a}});
    }
    // The hub file goes back to revision 1; applied/ keeps every package.
    fs::copy_file(salvato, file_hub, fs::copy_options::overwrite_existing);
    fs::remove(file_hub + "-wal");
    fs::remove(file_hub + "-shm");

    durata("Collaudo", 4)(a);
    salva_versione(a);
    EXPECT_EQ(ok("sync_push", {{"percorso", a}})["nuovaRevisione"], static_cast<int64_t>(k.perse.size()) + 2);
    EXPECT_EQ(date_piano(file_hub), date_piano(a));
  }
}

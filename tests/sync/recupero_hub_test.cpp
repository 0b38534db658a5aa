// A hub file left behind its applied/ folder (a push that crashed after filing its package) is brought forward by the
// next push, which replays every missing revision and reschedules after each one on a plan loaded once: the file must
// end with the same dates as the copy that made the edits.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "evm-sync/trasporto.h"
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

// One truncated package in applied/ stops a copy that has not taken it yet: its preview and its pull name the file and
// offer the way on, and re-starting from the hub file (which holds what every accepted package built) gives a copy
// at the hub's revision that still carries the versions this copy saved and never pushed. The old file is kept.
TEST(RecuperoHub, UnPackageTroncatoSiSuperaRipartendoDalFileDellHub) {
  Cartella c;
  const std::string a = c.file("a.evmproj");
  const std::string b = c.file("b.evmproj");
  const fs::path hub = c.percorso() / "hub";
  ok("nuovo_progetto", {{"percorso", a}, {"nome", "Ponte"}});
  for (const char* nome : {"Scavo", "Getto", "Collaudo"}) {
    ok("crea_task", {{"percorso", a}, {"input", {{"nome", nome}, {"inizio", "2025-03-03"}, {"durataGiorni", 5}}}});
  }
  salva_versione(a);
  ok("sync_configura_hub", {{"percorso", a}, {"cartella", hub.string()}});
  ASSERT_EQ(ok("sync_push", {{"percorso", a}})["nuovaRevisione"], 1);
  fs::copy_file(hub / "hub.evmproj", b);
  ok("sync_configura_hub", {{"percorso", b}, {"cartella", hub.string()}});
  // Two more revisions from the first copy; the second copy saves work of its own meanwhile.
  durata("Scavo", 7)(a);
  salva_versione(a);
  ASSERT_EQ(ok("sync_push", {{"percorso", a}})["nuovaRevisione"], 2);
  ok("task_imposta_nome", {{"percorso", a}, {"id", id_task(a, "Getto")}, {"nome", "Getto A"}});
  salva_versione(a);
  ASSERT_EQ(ok("sync_push", {{"percorso", a}})["nuovaRevisione"], 3);
  ok("task_imposta_nome", {{"percorso", b}, {"id", id_task(b, "Scavo")}, {"nome", "Scavo B"}});
  ok("crea_task", {{"percorso", b}, {"input", {{"nome", "Varo"}, {"inizio", "2025-03-03"}, {"durataGiorni", 2}}}});
  ok("task_elimina", {{"percorso", b}, {"id", id_task(b, "Collaudo")}});
  salva_versione(b);

  auto elenco = sincro::elenca_applied(hub);
  ASSERT_TRUE(elenco && elenco->size() == 3u);
  const std::string troncato = (*elenco)[1].nome;
  fs::resize_file(hub / "applied" / troncato, fs::file_size(hub / "applied" / troncato) / 2);
  for (const char* comando : {"sync_anteprima_pull", "sync_pull"}) {
    SCOPED_TRACE(comando);
    const std::string e = errore_di(comando, {{"percorso", b}});
    EXPECT_TRUE(e.starts_with(troncato + ": package malformato: ")) << e;
    EXPECT_TRUE(e.ends_with("per andare avanti, riparti dal file dell'hub (le versioni salvate e non ancora inviate "
                            "passano nella nuova copia)"))
        << e;
  }

  // Changes not saved in a version would be lost: refused, and the file stays as it was.
  ok("task_imposta_nome", {{"percorso", b}, {"id", id_task(b, "Varo")}, {"nome", "Varo non salvato"}});
  const std::string prima = leggi_tutto(b);
  EXPECT_EQ(errore_di("sync_riparti_da_hub", {{"percorso", b}}),
            "c'è 1 modifica non salvata in una versione: salva una versione prima di ripartire dal file dell'hub");
  EXPECT_EQ(leggi_tutto(b), prima);
  ok("task_imposta_nome", {{"percorso", b}, {"id", id_task(b, "Varo non salvato")}, {"nome", "Varo"}});
  salva_versione(b);
  const std::string vecchio = impronta_task(b);

  Json r = ok("sync_riparti_da_hub", {{"percorso", b}});
  EXPECT_EQ(r["revisione"], 3) << r.dump();
  // The old file is kept whole beside the new one.
  const std::string precedente = r.value("copiaPrecedente", "");
  EXPECT_EQ(fs::path(precedente).parent_path(), c.percorso());
  EXPECT_EQ(impronta_task(precedente), vecchio);
  // The new copy has the hub's revisions and this copy's own work, waiting to be pushed.
  EXPECT_EQ(valore(b, "SELECT name FROM task WHERE name LIKE 'Scavo%'"), "Scavo B");
  EXPECT_EQ(valore(b, "SELECT duration_planned_days FROM task WHERE name = 'Scavo B'"), "7.0");
  EXPECT_EQ(valore(b, "SELECT COUNT(*) FROM task WHERE name IN ('Getto A', 'Varo')"), "2");
  EXPECT_EQ(valore(b, "SELECT COUNT(*) FROM task WHERE name = 'Collaudo'"), "0");
  Json s = ok("sync_stato", {{"percorso", b}});
  EXPECT_EQ(s["revisioneNota"], 3);
  EXPECT_GT(s["commitLocaliInAttesa"].get<int64_t>(), 0);
  EXPECT_EQ(s["modificheNonSalvate"], 0);
  EXPECT_EQ(ok("sync_push", {{"percorso", b}})["nuovaRevisione"], 4);

  // The first copy, which read revision 2 while it was whole, takes the new one and ends equal to the others.
  EXPECT_EQ(ok("sync_pull", {{"percorso", a}})["pacchettiApplicati"], 1);
  EXPECT_EQ(differenze(impronta_sync(a), impronta_sync(b)), "");
  EXPECT_EQ(differenze(impronta_sync((hub / "hub.evmproj").string()), impronta_sync(b)), "");
}

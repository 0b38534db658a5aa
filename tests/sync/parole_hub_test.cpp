// What the synchronisation says when a row is nowhere any more, or is held under a number set aside, and when the
// hub folder lost its hub file or changes while it is opened: each in a sentence of the program, every row named as
// its screen names it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "evm-sync/trasporto.h"
#include "file/lettura.h"
#include "tests/sync/rete_copie.h"

using namespace prova_sync;
namespace fs = std::filesystem;

namespace {

// Two copies at revision 1: a task on a board with a card.
struct Squadra {
  CopieInRete r{2, [](const std::string& a) {
                  ok("crea_task", {{"percorso", a}, {"input", {{"nome", "Scavo"}, {"durataGiorni", 5}}}});
                  const int64_t lavagna = ok("kanban_crea_lavagna", {{"percorso", a}, {"nome", "Squadra"}});
                  const int64_t colonna = ok("kanban_crea_colonna", {{"percorso", a}, {"boardId", lavagna},
                                                                      {"nome", "Da fare"}, {"isDone", false}});
                  ok("kanban_assegna_lavagna", {{"percorso", a}, {"uid", "1"}, {"boardId", lavagna}});
                  ok("kanban_crea_sottotask", {{"percorso", a}, {"taskUid", "1"}, {"colonnaId", colonna},
                                               {"nome", "Armature"}, {"puntiEffort", 3}});
                }};
  const std::string& a = r.copie[0];
  const std::string& b = r.copie[1];
};

// Preview, then a pull that leaves out every row of `entita`: the reply of the pull and the preview's rows.
std::pair<Json, Json> pull_senza(const std::string& f, const std::string& entita) {
  Json anteprima = ok("sync_anteprima_pull", {{"percorso", f}});
  Json escludi = Json::array();
  for (const auto& r : anteprima["righe"]) {
    if (r["entity"] == entita) escludi.push_back({{"entity", r["entity"]}, {"entityGlobalUid", r["entityGlobalUid"]}});
  }
  Json p = ok("sync_applica_pull", {{"percorso", f}, {"risoluzioni", Json::array()}, {"escludi", escludi}});
  return {p, anteprima};
}

}  // namespace

TEST(ParoleDellHub, LeRigheLasciateFuoriSonoNominateComeSulloSchermo) {
  struct Caso {
    const char* nome;
    std::function<void(Squadra&)> prepara;
    const char* entita;   // what the pull leaves out
    const char* escluso;  // how the pull names it
  };
  const Caso casi[] = {
      // A report made and deleted on the other copy between two pulls of this one.
      {"fatta_ed_eliminata_altrove",
       [](Squadra& s) {
         ok("daily_report_crea_giorno", {{"percorso", s.a}, {"data", "2026-03-05"}, {"nota", "getto"}});
         salva_versione(s.a);
         ok("sync_push", {{"percorso", s.a}});
         ok("daily_report_elimina_giorno",
            {{"percorso", s.a}, {"id", std::stoll(valore(s.a, "SELECT id FROM daily_report"))}});
         salva_versione(s.a);
         ok("sync_push", {{"percorso", s.a}});
       },
       "daily_report", "daily report del 2026-03-05: escluso da questo pull"},
      // A card changed on the other copy, of a task this copy changed too: the task's number is set aside while the
      // pull applies the incoming rows, and the card is named with the number, not the placeholder.
      {"scheda_di_un_task_con_il_numero_messo_da_parte",
       [](Squadra& s) {
         ok("kanban_modifica_sottotask", {{"percorso", s.a},
                                          {"id", std::stoll(valore(s.a, "SELECT id FROM kanban_subtask"))},
                                          {"nome", "Armature A"},
                                          {"puntiEffort", 4}});
         salva_versione(s.a);
         ok("sync_push", {{"percorso", s.a}});
         rinomina(s.b, "Scavo", "Scavo B");
       },
       "kanban_subtask", "sotto-task «Armature A» del task 1: escluso da questo pull"},
  };
  for (const auto& k : casi) {
    SCOPED_TRACE(k.nome);
    Squadra s;
    k.prepara(s);
    auto [p, anteprima] = pull_senza(s.b, k.entita);
    for (const auto& r : anteprima["righe"]) {
      if (r["entity"] == k.entita) {
        EXPECT_FALSE(r["etichetta"].empty()) << r.dump();
      }
    }
    Json escluse = Json::array();
    for (const auto& n : p["nonApplicate"]) {
      if (n.get<std::string>().ends_with("escluso da questo pull")) escluse.push_back(n);
    }
    EXPECT_EQ(escluse, Json::array({k.escluso})) << p.dump();
  }
}

// A hub folder that holds the hub's other files and no hub file lost it: the sentence says so and the way on. A
// folder with nothing in it is still a hub out of reach (a share not mounted).
TEST(ParoleDellHub, UnaCartellaSenzaIlFileDellHubDiceLaViaDUscita) {
  Squadra s;
  rinomina(s.b, "Scavo", "Scavo B");
  fs::remove(fs::path(s.r.hub) / "hub.evmproj");
  const std::string frase = "la cartella dell'hub " + s.r.hub +
                            " non contiene più hub.evmproj (eliminato o spostato): per andare avanti, rimetti "
                            "hub.evmproj dalla copia di riserva della cartella, oppure porta l'hub in una cartella "
                            "nuova da una copia aggiornata";
  for (const char* comando : {"sync_anteprima_pull", "sync_pull", "sync_push", "sync_riparti_da_hub"}) {
    SCOPED_TRACE(comando);
    EXPECT_EQ(errore_di(comando, {{"percorso", s.b}}), frase);
  }
  fs::remove_all(s.r.hub);
  fs::create_directory(s.r.hub);
  EXPECT_EQ(errore_di("sync_pull", {{"percorso", s.b}}), "hub non raggiungibile: " + s.r.hub);
}

// The hub folder swapped for a link and back while it is opened: every failure is a sentence of the program that
// names the folder, never the system's bare text.
TEST(ParoleDellHub, UnaCartellaScambiataMentreSiApreLoDiceConLeSueParole) {
  Cartella c;
  const fs::path hub = c.percorso() / "hub";
  const fs::path altra = c.percorso() / "altra";
  const fs::path via = c.percorso() / "via";
  fs::create_directory(hub);
  fs::create_directory(altra);
  std::atomic<bool> fine{false};
  std::thread scambi([&] {
    std::error_code ec;
    while (!fine) {
      fs::rename(hub, c.percorso() / "parcheggio", ec);
      fs::create_directory_symlink(altra, hub, ec);
      fs::remove(hub, ec);
      fs::rename(c.percorso() / "parcheggio", hub, ec);
      fs::create_directory_symlink(altra, via, ec);
      fs::remove(via, ec);
    }
  });
  const std::string cambiata = "il percorso " + hub.string() +
                               " è cambiato mentre veniva aperto (per un momento non era una cartella): riprova";
  EXPECT_EQ(cambiata, cambiato_durante_apertura(hub.string()));
  int errori = 0;
  for (int i = 0; i < 20000; ++i) {
    auto r = sincro::apri_cartella_hub(hub);
    if (r) continue;
    ++errori;
    const std::string& e = r.error();
    EXPECT_TRUE(e == cambiata || e == collegamento_rifiutato(hub.string()) || e == "hub non raggiungibile: " + hub.string())
        << e;
    if (::testing::Test::HasFailure()) break;
  }
  fine = true;
  scambi.join();
}

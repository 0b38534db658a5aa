// The hub file damaged in place, a full disk on either side, and what failed or killed commands leave in the user's
// folder and in the hub folder: every copy is told the way on in the program's words, and nothing is left behind
// that the command made.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include "evm-db/migrazioni.h"
#include "tests/db/aiuto_disco_pieno.h"
#include "tests/sync/aiuto_processi.h"
#include "tests/sync/rete_copie.h"

using namespace prova_sync;
namespace fs = std::filesystem;

namespace {

// Three copies of a small project at revision 2 of their hub; the second has a version of its own not pushed yet.
struct Squadra {
  CopieInRete r{3, [](const std::string& a) {
                  for (const char* nome : {"Scavo", "Getto", "Collaudo"}) {
                    ok("crea_task", {{"percorso", a}, {"input", {{"nome", nome}, {"durataGiorni", 5}}}});
                  }
                }};
  const std::string& a = r.copie[0];
  const std::string& b = r.copie[1];
  const std::string& c = r.copie[2];

  Squadra() {
    rinomina(a, "Scavo", "Scavo A");
    EXPECT_EQ(ok("sync_push", {{"percorso", a}})["nuovaRevisione"], 2);
    for (const auto& f : {b, c}) EXPECT_EQ(ok("sync_pull", {{"percorso", f}})["nuovaRevisione"], 2);
    rinomina(b, "Getto", "Getto B");
  }
};

// The names a folder holds.
std::set<std::string> nomi_in(const fs::path& cartella) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(cartella)) out.insert(e.path().filename().string());
  return out;
}

const std::string kViePerIlFileHub =
    "per andare avanti, rimetti hub.evmproj dalla copia di riserva della cartella, oppure porta l'hub in una "
    "cartella nuova da una copia aggiornata";
const std::string kLiberaSpazio = " non si può scrivere — per andare avanti, libera spazio sul disco e riprova";

}  // namespace

// hub.evmproj cut short in place (a copy over the network that failed, a disk error) stops every copy alike: each
// command names the file and the ways on a lost hub file has, and a new hub founded from an up-to-date copy takes the
// team on, the copy with versions of its own not pushed included.
TEST(HubGuasto, FileHubTroncatoDiceLaViaEUnNuovoHubPortaAvanti) {
  struct Caso {
    const char* nome;
    double parte;  // the share of the hub file that is left
  };
  const Caso casi[] = {{"a_meta", 0.5}, {"solo_la_prima_pagina", 0.0}, {"vuoto", -1.0}};
  for (const auto& k : casi) {
    SCOPED_TRACE(k.nome);
    Squadra s;
    const std::string file_hub = s.r.file_hub();
    const auto misura = fs::file_size(file_hub);
    fs::resize_file(file_hub, k.parte > 0 ? static_cast<uintmax_t>(misura * k.parte) : k.parte == 0 ? 4096 : 0);
    const std::string frase =
        "il file " + s.r.hub + "/hub.evmproj è un progetto danneggiato — " + kViePerIlFileHub;
    const std::string prima = leggi_tutto(s.b);
    // A pull with nothing to take does not need the hub file, and finds nothing; the commands that need it stop.
    for (const char* comando : {"sync_anteprima_pull", "sync_pull"}) {
      SCOPED_TRACE(comando);
      const std::string e = errore_di(comando, {{"percorso", s.b}});
      EXPECT_TRUE(e.starts_with("(riuscito") || e.find(frase) != std::string::npos) << e;
    }
    for (const char* comando : {"sync_push", "sync_riparti_da_hub"}) {
      SCOPED_TRACE(comando);
      const std::string e = errore_di(comando, {{"percorso", s.b}});
      EXPECT_NE(e.find(frase), std::string::npos) << e;
    }
    EXPECT_TRUE(leggi_tutto(s.b) == prima);
    EXPECT_NE(errore_di("sync_configura_hub", {{"percorso", s.c}, {"cartella", s.r.hub}}).find(frase),
              std::string::npos);

    // The way on: an up-to-date copy founds the hub in a new folder, the others follow it there.
    const std::string nuovo = s.r.c.file("nuovo-hub");
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.a}, {"cartella", nuovo}}).is_null());
    for (const auto& f : {s.b, s.c}) {
      EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", f}, {"cartella", nuovo}}).is_null()) << f;
    }
    EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 1);
    sincronizza_copie(s.r.copie);
    copie_convergono(s.r.copie, (fs::path(nuovo) / "hub.evmproj").string());
    EXPECT_EQ(valore(s.c, "SELECT group_concat(name, ',') FROM (SELECT name FROM task ORDER BY name)"),
              "Collaudo,Getto B,Scavo A");
  }
}

// With the hub file damaged, what the packages beside it say is no guide: every command of every copy, the preview
// and the pull of a copy at the hub's revision or behind it included, gives the damaged hub file's sentence and its
// ways on, never a re-join's nor a success over revisions the hub file may have lost; the copy is left as it was.
TEST(HubGuasto, FileHubTroncatoFermaAncheAnteprimaEPull) {
  struct Caso {
    const char* nome;
    bool indietro;  // another copy pushed a revision that this one has not taken yet
    double parte;   // the share of the hub file that is left
  };
  const Caso casi[] = {{"al_passo_a_meta", false, 0.5},
                       {"indietro_a_meta", true, 0.5},
                       {"al_passo_vuoto", false, -1.0},
                       {"indietro_solo_la_prima_pagina", true, 0.0}};
  for (const auto& k : casi) {
    SCOPED_TRACE(k.nome);
    Squadra s;
    if (k.indietro) {
      rinomina(s.c, "Collaudo", "Collaudo C");
      EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 3);
    }
    const std::string file_hub = s.r.file_hub();
    const auto misura = fs::file_size(file_hub);
    fs::resize_file(file_hub, k.parte > 0 ? static_cast<uintmax_t>(misura * k.parte) : k.parte == 0 ? 4096 : 0);
    const std::string frase = "il file " + s.r.hub + "/hub.evmproj è un progetto danneggiato — " + kViePerIlFileHub;
    // The first copy has nothing to push, and its push does not need the hub file.
    const std::pair<std::string, std::vector<const char*>> chi[] = {
        {s.a, {"sync_anteprima_pull", "sync_pull", "sync_riparti_da_hub"}},
        {s.b, {"sync_anteprima_pull", "sync_pull", "sync_push", "sync_riparti_da_hub"}}};
    for (const auto& [f, comandi] : chi) {
      const std::string prima = leggi_tutto(f);
      for (const char* comando : comandi) {
        SCOPED_TRACE(std::string(comando) + " " + f);
        EXPECT_EQ(errore_di(comando, {{"percorso", f}}), frase);
      }
      EXPECT_TRUE(leggi_tutto(f) == prima);
    }
  }
}

// A full disk under the hub: the push says the disk is full and to free space, with no row or package to blame, and
// goes through once there is room; the hub file is left as it was.
TEST(HubGuasto, DiscoPienoSottoLHub) {
  Squadra s;
  const std::string prima = leggi_tutto(s.r.file_hub());
  {
    DiscoPieno pieno(s.r.hub);
    EXPECT_EQ(errore_di("sync_push", {{"percorso", s.b}}), "il disco è pieno: il file hub.evmproj" + kLiberaSpazio);
  }
  EXPECT_TRUE(leggi_tutto(s.r.file_hub()) == prima);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 3);
}

// A full disk under the copy's own file in a pull or a push: the database's own text, as every command on a project
// file answers it, with no row or package named; the copy is left as it was, and with room again both go through.
TEST(HubGuasto, DiscoPienoSottoLaCopiaInUnPullEInUnPush) {
  Squadra s;
  rinomina(s.a, "Collaudo", "Collaudo A");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 3);
  const std::pair<const char*, const std::string*> casi[] = {{"sync_pull", &s.c}, {"sync_push", &s.b}};
  for (const auto& [comando, f] : casi) {
    SCOPED_TRACE(comando);
    const std::string prima = leggi_tutto(*f);
    {
      DiscoPieno pieno(s.r.c.percorso());
      EXPECT_EQ(errore_di(comando, {{"percorso", *f}}), "database or disk is full");
    }
    EXPECT_TRUE(leggi_tutto(*f) == prima);
  }
  EXPECT_EQ(ok("sync_pull", {{"percorso", s.c}})["nuovaRevisione"], 3);
  EXPECT_EQ(ok("sync_pull", {{"percorso", s.b}})["nuovaRevisione"], 3);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 4);
}

// A full disk under the copy: the re-join says so in the program's words, naming the copy, and leaves the copy and
// its folder as they were; with room again it goes through.
TEST(HubGuasto, DiscoPienoSottoLaCopiaInUnaRipartenza) {
  Squadra s;
  const std::string prima = leggi_tutto(s.b);
  const auto nomi_prima = nomi_in(s.r.c.percorso());
  {
    DiscoPieno pieno(s.r.c.percorso());
    EXPECT_EQ(errore_di("sync_riparti_da_hub", {{"percorso", s.b}}), "il disco è pieno: il file " + s.b + kLiberaSpazio);
  }
  EXPECT_TRUE(leggi_tutto(s.b) == prima);
  EXPECT_EQ(nomi_in(s.r.c.percorso()), nomi_prima);
  EXPECT_EQ(ok("sync_riparti_da_hub", {{"percorso", s.b}})["righeRiportate"], 1);
}

// A re-join ended before its end leaves hidden temporaries beside the copy; the next re-join of the copy removes
// them, side files included, and nothing that another file's re-join or anybody else put there.
TEST(HubGuasto, UnaRipartenzaTogliGliAvanziDiQuelleInterrotte) {
  Squadra s;
  const fs::path cartella = s.r.c.percorso();
  const auto nomi_prima = nomi_in(cartella);
  for (const char* punto : {"riparti.nuova_pronta", "riparti.precedente_copiata"}) {
    EXPECT_EQ(invoca("sync_riparti_da_hub", {{"percorso", s.b}}, punto).codice, 86) << punto;
  }
  std::set<std::string> avanzi;
  for (const auto& n : nomi_in(cartella)) {
    if (!nomi_prima.count(n)) avanzi.insert(n);
  }
  ASSERT_FALSE(avanzi.empty());
  for (const auto& n : avanzi) EXPECT_TRUE(n.starts_with(".b.")) << n;
  // A journal SQLite left beside one of them; the temporaries of re-joins killed at earlier times (the old file's name
  // holds the time of its re-join), with a journal; and look-alikes that are not this re-join's own.
  const std::string uno = *avanzi.rbegin();
  { std::ofstream(cartella / (uno + "-journal")) << "giornale"; }
  for (const std::string n : {".b.prima-della-ripartenza-20261215T101500Z.evmproj.orvana-Xy12Zw",
                              ".b.prima-della-ripartenza-20261215T101500Z-2.evmproj.orvana-Qa34Rt"}) {
    std::ofstream(cartella / n) << "copia a metà";
    std::ofstream(cartella / (n + "-journal")) << "giornale";
  }
  const std::vector<std::string> estranei = {".a.prima-della-ripartenza-20261215T101500Z.evmproj.orvana-AbC123",
                                             ".b.prima-della-ripartenza-oggi.evmproj.orvana-AbC123",
                                             ".b.evmproj.bak.orvana-AbC123", "b.prima-della-ripartenza.txt"};
  for (const auto& n : estranei) std::ofstream(cartella / n) << "altro";
  const std::string collegamento = ".b.prima-della-ripartenza-20261215T101500Z.evmproj.orvana-Link01";
  fs::create_symlink(cartella / "a.evmproj", cartella / collegamento);

  ok("sync_riparti_da_hub", {{"percorso", s.b}});
  std::set<std::string> attesi = nomi_prima;
  for (const auto& n : estranei) attesi.insert(n);
  attesi.insert(collegamento);
  // Besides them, only the old file kept by the re-join that went through.
  std::set<std::string> ora = nomi_in(cartella);
  std::erase_if(ora, [](const std::string& n) { return n.starts_with("b.prima-della-ripartenza-2"); });
  EXPECT_EQ(ora, attesi);
  EXPECT_TRUE(fs::is_symlink(cartella / collegamento));
}

// A hub refused where the command made the folder for it leaves no folder behind; a folder that was there stays.
TEST(HubGuasto, UnHubRifiutatoNonLasciaLaCartellaCreata) {
  Cartella c;
  const std::string f = c.file("nuovo.evmproj");
  ok("nuovo_progetto", {{"percorso", f}, {"nome", "Ponte"}});
  ok("sync_configura_hub", {{"percorso", f}, {"cartella", c.file("primo")}});
  // Moving the hub with a change not saved in a version is refused once the folder has been made.
  ok("crea_task", {{"percorso", f}, {"input", {{"nome", "Scavo"}, {"durataGiorni", 5}}}});
  const std::string prima = leggi_tutto(f);
  fs::create_directory(c.file("esistente"));
  for (const std::string& cartella : {c.file("sopra/sotto/hub"), c.file("esistente/hub"), c.file("esistente")}) {
    SCOPED_TRACE(cartella);
    EXPECT_EQ(errore_di("sync_configura_hub", {{"percorso", f}, {"cartella", cartella}}),
              "c'è 1 modifica non salvata in una versione: salva una versione prima di fondare l'hub nella cartella " +
                  cartella);
  }
  EXPECT_FALSE(fs::exists(c.file("sopra")));
  EXPECT_FALSE(fs::exists(c.file("esistente/hub")));
  EXPECT_TRUE(fs::is_directory(c.file("esistente")));
  EXPECT_TRUE(fs::is_empty(c.file("esistente")));
  EXPECT_TRUE(leggi_tutto(f) == prima);
}

// Another program's database in WAL mode where the hub file should be is refused as no project file, and SQLite is
// never let near it: the folder holds exactly what it held, the file byte for byte.
TEST(HubGuasto, UnDatabaseWalNellaCartellaResta) {
  Cartella c;
  const std::string f = c.file("nuovo.evmproj");
  ok("nuovo_progetto", {{"percorso", f}, {"nome", "Ponte"}});
  const fs::path hub = c.percorso() / "hub";
  fs::create_directory(hub);
  {
    auto d = apri_sqlite((hub / "hub.evmproj").string(), true);
    ASSERT_TRUE(d.has_value());
    ASSERT_TRUE(d->exec("PRAGMA journal_mode = WAL; CREATE TABLE note (testo TEXT); INSERT INTO note VALUES ('x');")
                    .has_value());
  }
  const auto nomi = nomi_in(hub);
  ASSERT_EQ(nomi, std::set<std::string>{"hub.evmproj"});
  const std::string prima = leggi_tutto(hub / "hub.evmproj");
  EXPECT_EQ(errore_di("sync_configura_hub", {{"percorso", f}, {"cartella", hub.string()}}),
            "il file " + (hub / "hub.evmproj").string() + " non è un file di progetto");
  EXPECT_EQ(nomi_in(hub), nomi);
  EXPECT_TRUE(leggi_tutto(hub / "hub.evmproj") == prima);
}

// A writer killed inside its transaction on the hub file leaves its journal beside it. A connection that may only
// read cannot roll it back, and every reading of the hub file would fail: the first command to meet it rolls it back
// under the hub lock, and one that cannot says so with the file's name and the way on.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "tests/sync/rete_copie.h"

using namespace prova_sync;
namespace fs = std::filesystem;

namespace {

// Three copies at revision 2; the second has a version of its own waiting, the third is at revision 1.
struct Squadra {
  CopieInRete r{3, [](const std::string& a) {
                  for (const char* nome : {"Scavo", "Getto", "Collaudo"}) {
                    ok("crea_task", {{"percorso", a}, {"input", {{"nome", nome}, {"durataGiorni", 5}}}});
                  }
                }};
  const std::string& a = r.copie[0];
  const std::string& b = r.copie[1];
  const std::string& c = r.copie[2];
  const std::string file_hub = r.file_hub();
  const fs::path giornale = file_hub + "-journal";
  const fs::path lock = fs::path(r.hub) / "hub.lock";

  Squadra() {
    rinomina(a, "Scavo", "Scavo A");
    EXPECT_EQ(ok("sync_push", {{"percorso", a}})["nuovaRevisione"], 2);
    EXPECT_EQ(ok("sync_pull", {{"percorso", b}})["nuovaRevisione"], 2);
    rinomina(b, "Getto", "Getto B");
  }

  // A process that writes the hub file and dies inside its transaction, as a push killed there does (its lock is
  // left too, `eta_lock` old). Synchronous writes off put the journal's header down at once: the journal is hot.
  void scrittura_interrotta(std::chrono::seconds eta_lock) {
    const pid_t figlio = ::fork();
    if (figlio == 0) {
      auto db = apri_sqlite(file_hub, false);
      const bool fatto = db && db->exec("PRAGMA synchronous = OFF").has_value() &&
                         db->exec("BEGIN IMMEDIATE").has_value() &&
                         db->exec("UPDATE task SET name = 'a metà'").has_value();
      ::_exit(fatto ? 0 : 1);
    }
    int stato = 0;
    ::waitpid(figlio, &stato, 0);
    ASSERT_TRUE(WIFEXITED(stato) && WEXITSTATUS(stato) == 0);
    ASSERT_TRUE(fs::exists(giornale));
    { std::ofstream(lock) << "lasciato da un push interrotto"; }
    fs::last_write_time(lock, fs::file_time_type::clock::now() - eta_lock);
  }
};

}  // namespace

TEST(GiornaleDellHub, IlPrimoComandoLoAnnullaEOgniCopiaVaAvanti) {
  const char* comandi[] = {"sync_anteprima_pull", "sync_pull", "sync_push", "sync_riparti_da_hub"};
  for (const char* primo : comandi) {
    SCOPED_TRACE(primo);
    Squadra s;
    s.scrittura_interrotta(std::chrono::seconds(121));
    // The copy that is up to date meets the journal first.
    ok(primo, {{"percorso", s.b}});
    EXPECT_FALSE(fs::exists(s.giornale));
    EXPECT_EQ(valore(s.file_hub, "SELECT COUNT(*) FROM task WHERE name = 'a metà'"), "0");
    ok("sync_push", {{"percorso", s.b}});
    s.r.sincronizza();
    s.r.convergono();
    EXPECT_EQ(valore(s.c, "SELECT group_concat(name, ',') FROM (SELECT name FROM task ORDER BY name)"),
              "Collaudo,Getto B,Scavo A");
  }
}

// A lock still live when the journal is found: nothing is read past the journal, the sentence names it and the way
// on, and once the lock is abandoned the same command goes on.
TEST(GiornaleDellHub, ConIlLockDiUnAltroPushLoDiceEPoiVaAvanti) {
  Squadra s;
  s.scrittura_interrotta(std::chrono::seconds(5));
  for (const char* comando : {"sync_anteprima_pull", "sync_pull", "sync_push", "sync_riparti_da_hub"}) {
    SCOPED_TRACE(comando);
    const std::string e = errore_di(comando, {{"percorso", s.b}});
    EXPECT_TRUE(e.starts_with("il file " + s.giornale.string() +
                              ", lasciato da una scrittura di hub.evmproj interrotta, va annullato prima di leggere "
                              "l'hub, e questa copia non può farlo: hub occupato da un altro push"))
        << e;
    EXPECT_TRUE(e.ends_with("— per andare avanti, riprova quando nessun altro push è in corso, da una copia che può "
                            "scrivere nella cartella dell'hub"))
        << e;
  }
  EXPECT_TRUE(fs::exists(s.giornale));
  fs::last_write_time(s.lock, fs::file_time_type::clock::now() - std::chrono::seconds(121));
  EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 3);
  s.r.sincronizza();
  s.r.convergono();
}

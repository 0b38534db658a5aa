// The pull preview and the pull read the project file inside one read transaction of their own: it must end with
// them, leave a transaction of the caller open, and leave the connection free for the next write.
#include <gtest/gtest.h>

#include "evm-sync/analisi.h"
#include "evm-sync/pull.h"
#include "tests/sync/aiuto_sync.h"

using namespace prova_sync;
namespace fs = std::filesystem;

namespace {

// Two copies in step, then a task renamed on the first one and pushed: the second has one package to take.
struct RinominaInArrivo {
  Cartella c;
  std::string a = c.file("a.evmproj");
  std::string b = c.file("b.evmproj");
  std::string hub = c.file("hub");

  RinominaInArrivo() {
    ok("nuovo_progetto", {{"percorso", a}, {"nome", "Ponte"}});
    ok("crea_task", {{"percorso", a}, {"input", {{"nome", "Scavo"}, {"durataGiorni", 5}}}});
    ok("crea_task", {{"percorso", a}, {"input", {{"nome", "Getto"}, {"durataGiorni", 3}}}});
    salva_versione(a);
    ok("sync_configura_hub", {{"percorso", a}, {"cartella", hub}});
    ok("sync_push", {{"percorso", a}});
    fs::copy_file(fs::path(hub) / "hub.evmproj", b);
    ok("sync_configura_hub", {{"percorso", b}, {"cartella", hub}});
    const std::string id = valore(a, "SELECT id FROM task WHERE name = 'Scavo'");
    ok("task_imposta_nome", {{"percorso", a}, {"id", std::stoll(id)}, {"nome", "Scavo fondazioni"}});
    salva_versione(a);
    ok("sync_push", {{"percorso", a}});
  }
};

}  // namespace

TEST(LetturaCoerente, LAnteprimaChiudeLaSuaLetturaELasciaQuellaDelChiamante) {
  RinominaInArrivo r;
  Db db = apri(r.b);
  auto anteprima = sincro::anteprima_pull(db, r.hub);
  ASSERT_TRUE(anteprima) << anteprima.error();
  EXPECT_EQ(anteprima->righe.size(), 1u);
  EXPECT_FALSE(db.in_transaction());
  // The connection writes at once afterwards: no read lock is left behind.
  auto w = db.exec("UPDATE project SET name = name");
  EXPECT_TRUE(w) << (w ? "" : w.error());

  auto tx = Transaction::begin(db, ModoTransazione::lettura);
  ASSERT_TRUE(tx) << tx.error();
  auto di_nuovo = sincro::anteprima_pull(db, r.hub);
  ASSERT_TRUE(di_nuovo) << di_nuovo.error();
  EXPECT_EQ(di_nuovo->righe.size(), 1u);
  EXPECT_TRUE(db.in_transaction());
}

TEST(LetturaCoerente, IlPullScriveDopoAverLettoEChiudeTutto) {
  RinominaInArrivo r;
  Db db = apri(r.b);
  auto esito = sincro::esegui_pull(db, r.hub, nullptr, {});
  ASSERT_TRUE(esito) << esito.error();
  EXPECT_EQ(esito->pacchetti_applicati, 1);
  EXPECT_FALSE(db.in_transaction());
  EXPECT_EQ(valore(db, "SELECT COUNT(*) FROM task WHERE name = 'Scavo fondazioni'"), "1");
  auto w = db.exec("UPDATE project SET name = name");
  EXPECT_TRUE(w) << (w ? "" : w.error());
}

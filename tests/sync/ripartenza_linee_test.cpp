// A copy whose hub and the hub it re-joins from were both founded from one older hub, at different revisions of it:
// what this copy pushed to that older hub after the revision the other line left it at is in no file of the other
// line, and the re-join carries it over, with what it pushed to the hubs of its own line since.
#include <gtest/gtest.h>

#include "tests/sync/rete_copie.h"

using namespace prova_sync;
namespace fs = std::filesystem;

namespace {

std::string nomi(const std::string& f) {
  return valore(f, "SELECT group_concat(name, ',') FROM (SELECT name FROM task ORDER BY name)");
}

}  // namespace

// a pushes to the team's hub and founds a hub of its own from there (once, or twice in a row, pushing in between);
// c, behind, founds another hub from the older revision it knows. a re-joins from c's hub: its push to the old hub,
// and its push to the hub between, reach c's hub and every copy.
TEST(RipartenzaLinee, IPushAlVecchioHubDopoLaBiforcazioneArrivano) {
  for (const int fondazioni : {1, 2}) {
    SCOPED_TRACE(fondazioni);
    CopieInRete r{3, con_task({"Scavo", "Getto", "Collaudo"})};
    const std::string& a = r.copie[0];
    const std::string& b = r.copie[1];
    const std::string& c = r.copie[2];
    rinomina(a, "Scavo", "Scavo A");
    EXPECT_EQ(ok("sync_push", {{"percorso", a}})["nuovaRevisione"], 2);
    EXPECT_EQ(ok("sync_pull", {{"percorso", b}})["nuovaRevisione"], 2);
    const std::string primo = r.c.file("hub-a");
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", a}, {"cartella", primo}}).is_null());
    if (fondazioni == 2) {
      rinomina(a, "Getto", "Getto A");
      EXPECT_EQ(ok("sync_push", {{"percorso", a}})["nuovaRevisione"], 1);
      EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", a}, {"cartella", r.c.file("hub-a2")}}).is_null());
    }
    // c never took revision 2, and founds its hub from revision 1.
    const std::string nuovo = r.c.file("hub-c");
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", c}, {"cartella", nuovo}}).is_null());
    for (const auto& f : {a, b}) punta_e_riparti(f, nuovo);
    sincronizza_copie(r.copie);
    copie_convergono(r.copie, (fs::path(nuovo) / "hub.evmproj").string());
    const std::string attesi = fondazioni == 2 ? "Collaudo,Getto A,Scavo A" : "Collaudo,Getto,Scavo A";
    for (const auto& f : r.copie) EXPECT_EQ(nomi(f), attesi) << f;
  }
}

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

// b makes a task and pushes; a takes it and renames it. c, behind, founds a hub from the older revision; a re-joins
// from it and pushes, so the new hub holds the task under a's name. b then re-joins: its making of the task goes
// along, but the name a gave the task on top of b's is the newer one, and b is asked nothing.
TEST(RipartenzaLinee, UnaRigaFattaQuiCheUnAltroHaRinominatoTieneIlNomeNuovo) {
  CopieInRete r{3, con_task({"Scavo"})};
  const std::string& a = r.copie[0];
  const std::string& b = r.copie[1];
  const std::string& c = r.copie[2];
  ok("crea_task", {{"percorso", b}, {"input", {{"nome", "Posa B"}, {"durataGiorni", 5}}}});
  salva_versione(b);
  EXPECT_EQ(ok("sync_push", {{"percorso", b}})["nuovaRevisione"], 2);
  EXPECT_EQ(ok("sync_pull", {{"percorso", a}})["nuovaRevisione"], 2);
  rinomina(a, "Posa B", "Posa A");
  const std::string nuovo = r.c.file("hub-c");
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", c}, {"cartella", nuovo}}).is_null());
  punta_e_riparti(a, nuovo);
  EXPECT_TRUE(ok("sync_push", {{"percorso", a}})["inviato"].get<bool>());
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", b}, {"cartella", nuovo}}).is_null());
  Json rip = ok("sync_riparti_da_hub", {{"percorso", b}});
  EXPECT_TRUE(rip["domande"].empty()) << rip.dump();
  sincronizza_copie(r.copie);
  copie_convergono(r.copie, (fs::path(nuovo) / "hub.evmproj").string());
  for (const auto& f : r.copie) EXPECT_EQ(nomi(f), "Posa A,Scavo") << f;
}

// a renames a task that c deletes; a keeps its row at the pull, which sends it again whole, and pushes. b, which had
// renamed the task too and kept it against the deletion, founds the hub the team moves to. a's re-join carries the
// whole row: its name is a's change over the one a knew, against a name a never saw, and a is asked; the hub's name
// stays until the answer, which holds on every copy.
TEST(RipartenzaLinee, UnaRigaRimandataInteraChiedeIlNomeCheLHubHaCambiato) {
  for (const std::string lato : {"mio", "loro"}) {
    SCOPED_TRACE(lato);
    CopieInRete r{3, con_task({"Scavo", "Getto"})};
    const std::string& a = r.copie[0];
    const std::string& b = r.copie[1];
    const std::string& c = r.copie[2];
    rinomina(b, "Getto", "Getto B");
    ok("task_elimina", {{"percorso", c}, {"id", id_task(c, "Getto")}});
    salva_versione(c);
    EXPECT_EQ(ok("sync_push", {{"percorso", c}})["nuovaRevisione"], 2);
    Json pb = pull_con_scelta(b, [](const Json&) { return std::string("mio"); });
    ASSERT_FALSE(pb.contains("errore")) << pb.dump();
    const std::string nuovo = r.c.file("hub-b");
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", b}, {"cartella", nuovo}}).is_null());
    rinomina(a, "Getto", "Getto A");
    Json pa = pull_con_scelta(a, [](const Json&) { return std::string("mio"); });
    ASSERT_FALSE(pa.contains("errore")) << pa.dump();
    EXPECT_EQ(ok("sync_push", {{"percorso", a}})["nuovaRevisione"], 3);
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", a}, {"cartella", nuovo}}).is_null());
    Json rip = ok("sync_riparti_da_hub", {{"percorso", a}});
    ASSERT_EQ(rip["domande"].size(), 1u) << rip.dump();
    EXPECT_EQ(rip["domande"][0]["tipo"]["campo"], "name") << rip.dump();
    EXPECT_EQ(rip["domande"][0]["tipo"]["valoreMio"], "Getto A") << rip.dump();
    EXPECT_EQ(rip["domande"][0]["tipo"]["valoreLoro"], "Getto B") << rip.dump();
    EXPECT_EQ(nomi(a), "Getto B,Scavo");
    Json risposta = pull_con_scelta(a, [&](const Json&) { return lato; });
    ASSERT_FALSE(risposta.contains("errore")) << risposta.dump();
    punta_e_riparti(c, nuovo);
    sincronizza_copie(r.copie);
    copie_convergono(r.copie, (fs::path(nuovo) / "hub.evmproj").string());
    const std::string atteso = lato == "mio" ? "Getto A,Scavo" : "Getto B,Scavo";
    for (const auto& f : r.copie) EXPECT_EQ(nomi(f), atteso) << f;
  }
}

// a founds a hub of its own and deletes a task there; c joins that hub by copying its file. b, behind, founds
// another hub from the team's first one, where the task still stands, and the team moves there without a. c's
// re-join carries the deletion accepted on a's hub, which c knows only from the hub file it was copied from.
TEST(RipartenzaLinee, UnEliminazioneAccettataSuUnHubLasciatoArrivaDaChiHaCopiatoIlFile) {
  CopieInRete r{3, con_task({"Scavo", "Getto"})};
  const std::string& a = r.copie[0];
  const std::string& b = r.copie[1];
  const std::string& c = r.copie[2];
  const std::string di_a = r.c.file("hub-a");
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", a}, {"cartella", di_a}}).is_null());
  ok("task_elimina", {{"percorso", a}, {"id", id_task(a, "Getto")}});
  salva_versione(a);
  EXPECT_EQ(ok("sync_push", {{"percorso", a}})["nuovaRevisione"], 1);
  fs::remove(c);
  fs::copy_file(fs::path(di_a) / "hub.evmproj", c);
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", c}, {"cartella", di_a}}).is_null());
  EXPECT_EQ(nomi(c), "Scavo");
  const std::string di_b = r.c.file("hub-b");
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", b}, {"cartella", di_b}}).is_null());
  punta_e_riparti(c, di_b);
  const std::vector<std::string> squadra{b, c};
  sincronizza_copie(squadra);
  copie_convergono(squadra, (fs::path(di_b) / "hub.evmproj").string());
  for (const auto& f : squadra) EXPECT_EQ(nomi(f), "Scavo") << f;
}

// b renames a task and pushes; c takes it, renames it again and pushes; b takes c's name. a, behind, founds a hub
// from the older revision; c re-joins there and pushes its name. b then re-joins: its own name was replaced on its
// own copy by c's before the move, so the hub's name (c's) stays, unasked, on every copy.
TEST(RipartenzaLinee, UnNomeCheQuestaCopiaHaPresoDopoIlSuoNonTornaIndietro) {
  CopieInRete r{3, con_task({"Scavo"})};
  const std::string& a = r.copie[0];
  const std::string& b = r.copie[1];
  const std::string& c = r.copie[2];
  rinomina(b, "Scavo", "Scavo B");
  EXPECT_EQ(ok("sync_push", {{"percorso", b}})["nuovaRevisione"], 2);
  EXPECT_EQ(ok("sync_pull", {{"percorso", c}})["nuovaRevisione"], 2);
  rinomina(c, "Scavo B", "Scavo C");
  EXPECT_EQ(ok("sync_push", {{"percorso", c}})["nuovaRevisione"], 3);
  EXPECT_EQ(ok("sync_pull", {{"percorso", b}})["nuovaRevisione"], 3);
  EXPECT_EQ(nomi(b), "Scavo C");
  const std::string nuovo = r.c.file("hub-a");
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", a}, {"cartella", nuovo}}).is_null());
  punta_e_riparti(c, nuovo);
  EXPECT_TRUE(ok("sync_push", {{"percorso", c}})["inviato"].get<bool>());
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", b}, {"cartella", nuovo}}).is_null());
  Json rip = ok("sync_riparti_da_hub", {{"percorso", b}});
  EXPECT_TRUE(rip["domande"].empty()) << rip.dump();
  EXPECT_EQ(nomi(b), "Scavo C");
  sincronizza_copie(r.copie);
  copie_convergono(r.copie, (fs::path(nuovo) / "hub.evmproj").string());
  for (const auto& f : r.copie) EXPECT_EQ(nomi(f), "Scavo C") << f;
}

// A team moves its hub to another folder: either one up-to-date copy is pointed at an empty folder and founds the
// hub there, or the whole hub folder is copied to the new place; then every copy is pointed at the new folder and
// goes on pulling and pushing there. A copy that was behind when the hub moved is told how to go on.
#include <gtest/gtest.h>

#include "tests/sync/rete_copie.h"

using namespace prova_sync;
namespace fs = std::filesystem;

namespace {

// Three copies at revision 2 of the old hub.
struct Squadra {
  CopieInRete r{3, [](const std::string& a) {
                  for (const char* nome : {"Scavo", "Getto", "Collaudo", "Varo"}) {
                    ok("crea_task", {{"percorso", a}, {"input", {{"nome", nome}, {"durataGiorni", 5}}}});
                  }
                }};
  const std::string& a = r.copie[0];
  const std::string& b = r.copie[1];
  const std::string& c = r.copie[2];
  std::string nuovo = r.c.file("nuovo-hub");

  Squadra() {
    rinomina(b, "Varo", "Varo B");
    EXPECT_EQ(ok("sync_push", {{"percorso", b}})["nuovaRevisione"], 2);
    for (const auto& f : {a, c}) EXPECT_EQ(ok("sync_pull", {{"percorso", f}})["nuovaRevisione"], 2);
  }
};

}  // namespace

TEST(HubSpostato, LeCopieContinuanoNellaCartellaNuova) {
  struct Caso {
    const char* nome;
    bool copia_la_cartella;  // the whole old folder copied, rather than an empty folder founded by the first copy
    int64_t prima_revisione;  // the revision of the first push to the new place
    bool senza_nome;          // the first copy created the old hub before hubs were named in the copy that made them
  };
  const Caso casi[] = {{"cartella_vuota_fondata_da_una_copia", false, 1, false},
                       {"cartella_vuota_fondata_da_chi_creo_il_vecchio_hub_senza_nome", false, 1, true},
                       {"cartella_copiata_intera", true, 3, false}};
  for (const auto& k : casi) {
    SCOPED_TRACE(k.nome);
    Squadra s;
    if (k.senza_nome) {
      Db db = apri(s.a);
      ASSERT_TRUE(db.exec("DELETE FROM progress_package WHERE hub_revision = 0 AND content_hash = ''").has_value());
    }
    if (k.copia_la_cartella) fs::copy(s.r.hub, s.nuovo, fs::copy_options::recursive);
    // The first copy has a version of its own waiting when it moves.
    rinomina(s.a, "Scavo", "Scavo A");
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.a}, {"cartella", s.nuovo}}).is_null());
    // Founding pushes the founder's waiting version at once; joining a copied folder leaves it to the push.
    EXPECT_EQ(ok("sync_push", {{"percorso", s.a}}).dump(),
              k.copia_la_cartella ? R"({"inviato":true,"nuovaRevisione":)" + std::to_string(k.prima_revisione) + "}"
                                  : std::string(R"({"inviato":false,"nuovaRevisione":null})"));
    EXPECT_EQ(ok("sync_stato", {{"percorso", s.a}})["revisioneNota"], k.prima_revisione);
    // The others join later, take what was pushed there and push there.
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.b}, {"cartella", s.nuovo}}).is_null());
    Json p = ok("sync_pull", {{"percorso", s.b}});
    EXPECT_EQ(p["nuovaRevisione"], k.prima_revisione) << p.dump();
    rinomina(s.b, "Getto", "Getto B");
    EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], k.prima_revisione + 1);
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.c}, {"cartella", s.nuovo}}).is_null());
    rinomina(s.c, "Collaudo", "Collaudo C");
    EXPECT_EQ(ok("sync_pull", {{"percorso", s.c}})["nuovaRevisione"], k.prima_revisione + 1);
    EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], k.prima_revisione + 2);
    for (const auto& f : {s.a, s.b}) ok("sync_pull", {{"percorso", f}});
    copie_convergono(s.r.copie, (fs::path(s.nuovo) / "hub.evmproj").string());
    EXPECT_EQ(valore(s.a, "SELECT group_concat(name, ',') FROM (SELECT name FROM task ORDER BY name)"),
              "Collaudo C,Getto B,Scavo A,Varo B");
    for (const auto& f : s.r.copie) {
      EXPECT_EQ(ok("sync_stato", {{"percorso", f}})["revisioneNota"], k.prima_revisione + 2) << f;
    }
  }
}

// A copy that had not taken the old hub's last revision when the hub moved holds another state than the one the new
// hub started from: its pulls and pushes there say the way on, and starting again from the new hub file gets it
// going with its own versions.
TEST(HubSpostato, UnaCopiaRimastaIndietroRiparteDalFileDelNuovoHub) {
  Squadra s;
  rinomina(s.a, "Scavo", "Scavo A");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 3);
  rinomina(s.c, "Collaudo", "Collaudo C");  // the third copy never took revision 3
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.a}, {"cartella", s.nuovo}}).is_null());
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.c}, {"cartella", s.nuovo}}).is_null());
  const std::string frase = "l'hub della cartella " + s.nuovo +
                            " non è quello in cui questa copia ha contato le sue revisioni: per andare avanti, "
                            "riparti dal file dell'hub (le versioni salvate e non ancora inviate passano nella nuova "
                            "copia)";
  for (const char* comando : {"sync_anteprima_pull", "sync_pull", "sync_push"}) {
    SCOPED_TRACE(comando);
    EXPECT_EQ(errore_di(comando, {{"percorso", s.c}}), frase);
  }
  Json r = ok("sync_riparti_da_hub", {{"percorso", s.c}});
  EXPECT_EQ(r["revisione"], 0) << r.dump();
  EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 1);
  EXPECT_EQ(ok("sync_pull", {{"percorso", s.a}})["nuovaRevisione"], 1);
  EXPECT_EQ(valore(s.c, "SELECT group_concat(name, ',') FROM (SELECT name FROM task ORDER BY name)"),
            "Collaudo C,Getto,Scavo A,Varo B");
  EXPECT_EQ(impronta_sync(s.a), impronta_sync(s.c));
}

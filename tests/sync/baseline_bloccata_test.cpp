// A locked budget baseline between copies: what a command may still do to it (archive it, set its scope) reaches
// the hub and every copy; what the lock forbids is refused for a package as for a command, and a push says so.
#include <gtest/gtest.h>

#include <filesystem>

#include "evm-db/sync/commit_log.h"
#include "tests/sync/rete_copie.h"

using namespace prova_sync;
namespace fs = std::filesystem;

namespace {

int64_t coordinatore(const std::string& f) {
  return std::stoll(valore(f, "SELECT id FROM user_profile WHERE user_uid = 'coord'"));
}
int64_t baseline(const std::string& f) { return std::stoll(valore(f, "SELECT id FROM baseline")); }

// A coordinator and a WBS node with a budget.
void progetto_con_budget(const std::string& a) {
  const std::string admin = valore(a, "SELECT id FROM user_profile");
  ok("crea_utente", {{"percorso", a}, {"attoreId", std::stoll(admin)}, {"uid", "coord"}, {"nome", "Coordinatore"},
                     {"password", "coord1"}, {"ruoli", {"coordinatore_piano"}}});
  ok("crea_wbs", {{"percorso", a}, {"codice", "1"}, {"nome", "Opere"}});
  ok("imposta_budget_wbs", {{"percorso", a}, {"codice", "1"}, {"budget", 1000}});
}

void blocca_avvio(const std::string& f) {
  ok("blocca_baseline_budget", {{"percorso", f}, {"attoreId", coordinatore(f)}, {"nome", "Avvio"},
                                {"tipo", "startup"}, {"bacIndiretto", 100}, {"bacContingency", 50}});
}

// The same with a locked budget baseline, on every copy.
void progetto_con_baseline(const std::string& a) {
  progetto_con_budget(a);
  blocca_avvio(a);
}


// An edit the lock forbids to every command, made by hand in the file (unlocked, changed, locked again) and saved
// in a version as if a command had made it.
void bac_cambiato_a_mano(const std::string& f) {
  Db db = apri(f);
  ASSERT_TRUE(db.exec("UPDATE baseline SET locked = 0"));
  ASSERT_TRUE(db.exec("UPDATE baseline SET bac_total = 9999"));
  ASSERT_TRUE(db.exec("UPDATE baseline SET locked = 1"));
  ASSERT_TRUE(marca_entita_per_comando(db, "baseline", std::stoll(valore(db, "SELECT id FROM baseline"))));
}

struct CasoBloccata {
  const char* nome;
  std::function<void(const std::string&)> modifica;  // made on the first copy
  const char* verifica;                              // SQL whose answer must be "1" where the edit arrived
  bool ammessa;                                      // whether the lock admits it
};

void PrintTo(const CasoBloccata& c, std::ostream* os) { *os << c.nome; }

class BaselineBloccata : public ::testing::TestWithParam<CasoBloccata> {};

// A's edit of the locked baseline, pushed: the hub and B take what a command may do and nothing else, and the push
// and B's pull name the row that was not applied.
TEST_P(BaselineBloccata, QuelloCheIlBloccoAmmetteViaggia) {
  const CasoBloccata& c = GetParam();
  CopieInRete r(2, progetto_con_baseline);
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  c.modifica(a);
  salva_versione(a);
  Json push = comando("sync_push", {{"percorso", a}});
  ASSERT_EQ(push.value("inviato", false), true) << push.dump();
  const Json non_applicate_push = push.value("nonApplicate", Json::array());
  Json pull = pull_con_scelta(b, [](const Json&) { return std::string("mio"); });
  ASSERT_FALSE(pull.contains("errore")) << pull.dump();
  for (const auto& f : {r.file_hub(), b}) {
    EXPECT_EQ(valore(f, c.verifica), c.ammessa ? "1" : "0") << f;
    EXPECT_EQ(valore(f, "SELECT bac_total FROM baseline"), "1150.0") << f;
  }
  if (c.ammessa) {
    EXPECT_TRUE(non_applicate_push.empty()) << push.dump();
    EXPECT_TRUE(pull["nonApplicate"].empty()) << pull.dump();
    r.sincronizza();
    r.convergono();
  } else {
    ASSERT_EQ(non_applicate_push.size(), 1u) << push.dump();
    ASSERT_EQ(pull["nonApplicate"].size(), 1u) << pull.dump();
    // Named by the baseline's name, on the hub and on the copy alike.
    const std::string frase = "baseline «Avvio»: baseline bloccata su questa copia, riga non applicata";
    EXPECT_EQ(non_applicate_push[0], frase);
    EXPECT_EQ(pull["nonApplicate"][0], frase);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Casi, BaselineBloccata,
    ::testing::Values(
        CasoBloccata{"archiviata",
                     [](const std::string& a) {
                       ok("archivia_baseline", {{"percorso", a}, {"attoreId", coordinatore(a)}, {"id", baseline(a)}});
                     },
                     "SELECT archiviata FROM baseline", true},
        CasoBloccata{"ambito_impostato",
                     [](const std::string& a) {
                       ok("imposta_baseline_scope",
                          {{"percorso", a}, {"attoreId", coordinatore(a)}, {"baselineId", baseline(a)},
                           {"wbsId", std::stoll(valore(a, "SELECT id FROM wbs"))}, {"incluso", false},
                           {"nota", "fuori"}});
                     },
                     "SELECT COUNT(*) FROM baseline_scope WHERE included = 0 AND note = 'fuori'", true},
        CasoBloccata{"importo_cambiato_a_mano", bac_cambiato_a_mano,
                     "SELECT COUNT(*) FROM baseline WHERE bac_total = 9999", false}),
    [](const ::testing::TestParamInfo<CasoBloccata>& i) { return std::string(i.param.nome); });

// The second copy archives the locked baseline and, before pushing, pulls a row of it that the lock refuses here (the
// first copy's amount changed by hand), applied at once or left out and offered again at the next pull. The refused
// row leaves this copy's baseline as it was, and the pending archiving stays pending: it reaches the hub and the
// third copy, and the copy stays the hub's row plus its own pending commits.
struct CasoArchiviataInAttesa {
  const char* nome;
  bool lasciata_fuori;  // the second copy leaves the refused row out of its first pull
};

void PrintTo(const CasoArchiviataInAttesa& c, std::ostream* os) { *os << c.nome; }

class ArchiviataInAttesa : public ::testing::TestWithParam<CasoArchiviataInAttesa> {};

TEST_P(ArchiviataInAttesa, RigaRifiutataNonRitiraLArchiviazione) {
  const CasoArchiviataInAttesa& caso = GetParam();
  CopieInRete r(3, progetto_con_baseline);
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  const auto& c = r.copie[2];
  bac_cambiato_a_mano(a);
  salva_versione(a);
  ASSERT_EQ(comando("sync_push", {{"percorso", a}})["nuovaRevisione"], 2);
  ok("archivia_baseline", {{"percorso", b}, {"attoreId", coordinatore(b)}, {"id", baseline(b)}});
  salva_versione(b);
  if (caso.lasciata_fuori) {
    Json anteprima = ok("sync_anteprima_pull", {{"percorso", b}});
    Json escludi = Json::array();
    for (const auto& riga : anteprima["righe"]) {
      if (riga["entity"] == "baseline") {
        escludi.push_back({{"entity", riga["entity"]}, {"entityGlobalUid", riga["entityGlobalUid"]}});
      }
    }
    ASSERT_EQ(escludi.size(), 1u) << anteprima.dump();
    Json fuori = comando("sync_applica_pull", {{"percorso", b}, {"risoluzioni", Json::array()}, {"escludi", escludi}});
    ASSERT_FALSE(fuori.contains("errore")) << fuori.dump();
  }
  Json pull = pull_con_scelta(b, [](const Json&) { return std::string("mio"); });
  ASSERT_FALSE(pull.contains("errore")) << pull.dump();
  ASSERT_EQ(pull["nonApplicate"].size(), 1u) << pull.dump();
  EXPECT_NE(pull["nonApplicate"][0].get<std::string>().find("baseline bloccata"), std::string::npos);
  EXPECT_EQ(valore(b, "SELECT archiviata FROM baseline"), "1");
  EXPECT_EQ(valore(b, "SELECT COUNT(*) FROM audit_log WHERE entity = 'baseline' AND pushed_in_package IS NULL AND "
                      "json_extract(after_json, '$.archiviata') = 1"),
            "1");
  Json push = comando("sync_push", {{"percorso", b}});
  ASSERT_EQ(push.value("inviato", false), true) << push.dump();
  EXPECT_TRUE(push.value("nonApplicate", Json::array()).empty()) << push.dump();
  Json pull_c = pull_con_scelta(c, [](const Json&) { return std::string("mio"); });
  ASSERT_FALSE(pull_c.contains("errore")) << pull_c.dump();
  // The first copy keeps its own edit, which the lock refuses everywhere else; the others are the hub's rows.
  copie_convergono({b, c}, r.file_hub());
  for (const auto& f : {r.file_hub(), b, c}) {
    EXPECT_EQ(valore(f, "SELECT archiviata FROM baseline"), "1") << f;
    EXPECT_EQ(valore(f, "SELECT bac_total FROM baseline"), "1150.0") << f;
  }
}

INSTANTIATE_TEST_SUITE_P(Casi, ArchiviataInAttesa,
                         ::testing::Values(CasoArchiviataInAttesa{"applicata_subito", false},
                                           CasoArchiviataInAttesa{"lasciata_fuori_e_riproposta", true}),
                         [](const ::testing::TestParamInfo<CasoArchiviataInAttesa>& i) {
                           return std::string(i.param.nome);
                         });

// Both copies archive the same locked baseline: whichever side the second copy keeps, its pull goes through, it can
// push and pull again, and every copy ends archived and equal.
TEST(BaselineBloccata, ArchiviataSuDueCopieConOgniLato) {
  for (const std::string lato : {"mio", "loro"}) {
    SCOPED_TRACE(lato);
    CopieInRete r(2, progetto_con_baseline);
    const auto& a = r.copie[0];
    const auto& b = r.copie[1];
    for (const auto& f : {a, b}) {
      ok("archivia_baseline", {{"percorso", f}, {"attoreId", coordinatore(f)}, {"id", baseline(f)}});
      salva_versione(f);
    }
    ASSERT_EQ(comando("sync_push", {{"percorso", a}})["nuovaRevisione"], 2);
    Json pull = pull_con_scelta(b, [&](const Json&) { return lato; });
    ASSERT_FALSE(pull.contains("errore")) << pull.dump();
    Json push = comando("sync_push", {{"percorso", b}});
    ASSERT_FALSE(push.contains("errore")) << push.dump();
    ok("crea_wbs", {{"percorso", a}, {"codice", "2"}, {"nome", "Impianti"}});
    salva_versione(a);
    ASSERT_FALSE(comando("sync_push", {{"percorso", a}}).contains("errore"));
    Json di_nuovo = pull_con_scelta(b, [&](const Json&) { return lato; });
    ASSERT_FALSE(di_nuovo.contains("errore")) << di_nuovo.dump();
    r.sincronizza();
    r.convergono();
    for (const auto& f : {a, b, r.file_hub()}) EXPECT_EQ(valore(f, "SELECT archiviata FROM baseline"), "1") << f;
  }
}

// Both copies set the scope of the same node of the locked baseline: one row per node may exist, so the copy that
// pulls second chooses which stands, and neither answer stops a pull or a push.
TEST(BaselineBloccata, AmbitoImpostatoSuDueCopie) {
  for (const std::string lato : {"mio", "loro"}) {
    SCOPED_TRACE(lato);
    CopieInRete r(2, progetto_con_baseline);
    const auto& a = r.copie[0];
    const auto& b = r.copie[1];
    for (const auto& f : {a, b}) {
      ok("imposta_baseline_scope", {{"percorso", f}, {"attoreId", coordinatore(f)}, {"baselineId", baseline(f)},
                                    {"wbsId", std::stoll(valore(f, "SELECT id FROM wbs"))}, {"incluso", false},
                                    {"nota", f == a ? "da A" : "da B"}});
      salva_versione(f);
    }
    ASSERT_EQ(comando("sync_push", {{"percorso", a}})["nuovaRevisione"], 2);
    Json pull = pull_con_scelta(b, [&](const Json&) { return lato; });
    ASSERT_FALSE(pull.contains("errore")) << pull.dump();
    r.sincronizza();
    r.convergono();
    for (const auto& f : {a, b, r.file_hub()}) {
      EXPECT_EQ(valore(f, "SELECT group_concat(note) FROM baseline_scope"), lato == "mio" ? "da B" : "da A") << f;
    }
  }
}

// The hub folder goes back to a state from before a locked baseline was made. The copy that made it and the copy
// that archived it each carry their own edit over when they re-join, so the pending row of one copy is the
// baseline as it made it (not archived) while the other copy's, or the hub's, is archived. Archiving is the one
// change the lock admits and nothing takes it back: it is offered as no choice, whichever copy pushes first, and
// every copy and the hub end archived.
TEST(BaselineBloccata, LArchiviazioneRiportataDaUnaRipartenzaNonSiSceglie) {
  struct Caso {
    const char* nome;
    bool archiviata_prima;  // the copy that archived re-joins and pushes before the one that made the baseline
  };
  for (const auto& caso : {Caso{"archiviata_sul_hub", true}, Caso{"archiviata_qui", false}}) {
    SCOPED_TRACE(caso.nome);
    CopieInRete r(2, progetto_con_budget);
    const auto& a = r.copie[0];
    const auto& b = r.copie[1];
    ASSERT_FALSE(pull_con_scelta(b, [](const Json&) { return std::string("mio"); }).contains("errore"));
    const fs::path riserva = r.c.file("riserva");
    fs::copy(r.hub, riserva, fs::copy_options::recursive);
    blocca_avvio(a);
    salva_versione(a);
    ASSERT_EQ(comando("sync_push", {{"percorso", a}})["nuovaRevisione"], 2);
    ASSERT_FALSE(pull_con_scelta(b, [](const Json&) { return std::string("mio"); }).contains("errore"));
    ok("archivia_baseline", {{"percorso", b}, {"attoreId", coordinatore(b)}, {"id", baseline(b)}});
    salva_versione(b);
    ASSERT_EQ(comando("sync_push", {{"percorso", b}})["nuovaRevisione"], 3);
    fs::remove_all(r.hub);
    fs::copy(riserva, r.hub, fs::copy_options::recursive);

    const std::string& primo = caso.archiviata_prima ? b : a;
    const std::string& secondo = caso.archiviata_prima ? a : b;
    for (const auto& f : {secondo, primo}) EXPECT_GE(ok("sync_riparti_da_hub", {{"percorso", f}})["righeRiportate"], 1);
    ASSERT_EQ(comando("sync_push", {{"percorso", primo}})["nuovaRevisione"], 2);
    Json anteprima = ok("sync_anteprima_pull", {{"percorso", secondo}});
    for (const auto& c : anteprima["conflitti"]) EXPECT_NE(c["entity"], "baseline") << anteprima.dump();
    Json pull = pull_con_scelta(secondo, [](const Json&) { return std::string("mio"); });
    ASSERT_FALSE(pull.contains("errore")) << pull.dump();
    r.sincronizza();
    r.convergono();
    for (const auto& f : {a, b, r.file_hub()}) {
      EXPECT_EQ(valore(f, "SELECT group_concat(name || ':' || archiviata) FROM baseline"), "Avvio:1") << f;
    }
  }
}

}  // namespace

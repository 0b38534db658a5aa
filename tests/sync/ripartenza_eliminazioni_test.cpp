// A re-join compares the deletions it carries, and the rows the hub deleted, as a pull compares them: a row this copy
// deleted that another copy changed on the hub meanwhile, and a row this copy changed that another copy deleted, are
// asked at the next pull preview («You deleted this, they modified it» / «They deleted this, you modified it»), and
// until the answer every copy keeps the hub's side. No accepted deletion is undone and no accepted edit deleted
// without the question.
#include <gtest/gtest.h>

#include "evm-sync/trasporto.h"
#include "tests/sync/rete_copie.h"

using namespace prova_sync;
namespace fs = std::filesystem;

namespace {

// How the hub came to lack the first copy's edits.
enum class Perdita { fondata_anew, ripristinata, non_inviate };

const char* nome_perdita(Perdita p) {
  switch (p) {
    case Perdita::fondata_anew: return "hub_fondato_di_nuovo";
    case Perdita::ripristinata: return "cartella_ripristinata";
    case Perdita::non_inviate: return "versioni_non_inviate_e_package_perso";
  }
  return "";
}

// a deletes «Base2» and renames «Base3»; b, on the hub the team goes on with, renames «Base2» and deletes «Base3»;
// c takes b's work. a is then told to re-join.
struct Squadra {
  CopieInRete r{3, con_task({"Base1", "Base2", "Base3"})};
  const std::string& a = r.copie[0];
  const std::string& b = r.copie[1];
  const std::string& c = r.copie[2];
  std::string hub_finale = r.hub;
  std::string base2 = valore(a, "SELECT global_uid FROM task WHERE name = 'Base2'");
  std::string base3 = valore(a, "SELECT global_uid FROM task WHERE name = 'Base3'");

  explicit Squadra(Perdita p) {
    const std::string backup = r.c.file("backup");
    if (p == Perdita::fondata_anew) {
      hub_finale = r.c.file("hub2");
      EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", b}, {"cartella", hub_finale}}).is_null());
    }
    if (p == Perdita::ripristinata) fs::copy(r.hub, backup, fs::copy_options::recursive);
    ok("task_elimina", {{"percorso", a}, {"id", id_task(a, "Base2")}});
    rinomina(a, "Base3", "Base3 A");
    if (p != Perdita::non_inviate) {
      EXPECT_EQ(ok("sync_push", {{"percorso", a}})["nuovaRevisione"], 2);
    }
    if (p == Perdita::ripristinata) {
      fs::remove_all(r.hub);
      fs::copy(backup, r.hub, fs::copy_options::recursive);
    }
    rinomina(b, "Base2", "Base2 B");
    ok("task_elimina", {{"percorso", b}, {"id", id_task(b, "Base3")}});
    salva_versione(b);
    EXPECT_TRUE(ok("sync_push", {{"percorso", b}})["inviato"].get<bool>());
    if (hub_finale != r.hub) {
      EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", c}, {"cartella", hub_finale}}).is_null());
      EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", a}, {"cartella", hub_finale}}).is_null());
    }
    ok("sync_pull", {{"percorso", c}});
    EXPECT_EQ(nomi(c), "Base1,Base2 B");
    // a's own edits are unpushed: it cannot read b's package, lost from the folder after c took it.
    if (p == Perdita::non_inviate) {
      auto elenco = sincro::elenca_applied(r.hub);
      EXPECT_TRUE(elenco && elenco->size() == 2u);
      if (elenco && elenco->size() == 2u) fs::remove(fs::path(r.hub) / "applied" / (*elenco)[1].nome);
    }
    const std::string e = errore_di("sync_anteprima_pull", {{"percorso", a}});
    EXPECT_NE(e.find("riparti dal file dell'hub"), std::string::npos) << e;
  }

  [[nodiscard]] static std::string nomi(const std::string& f) {
    return valore(f, "SELECT group_concat(name, ',') FROM (SELECT name FROM task ORDER BY name)");
  }

  [[nodiscard]] std::string file_hub() const { return (fs::path(hub_finale) / "hub.evmproj").string(); }
};

// The side each deletion conflict of the preview is answered with.
Scelta scelte(const Squadra& s, const std::string& su_base2, const std::string& su_base3) {
  return [=, &s](const Json& k) { return k["entityGlobalUid"] == s.base2 ? su_base2 : su_base3; };
}

struct Caso {
  const char* nome;
  const char* su_base2;  // a deleted it, b renamed it
  const char* su_base3;  // a renamed it, b deleted it
  const char* nomi;      // every copy's tasks in the end
};

class RipartenzaEliminazioni : public ::testing::TestWithParam<std::tuple<Perdita, Caso>> {};

}  // namespace

// Nothing is decided by the re-join: every copy keeps the hub's side until a answers, the preview asks both
// questions in the pull's own words, and the answers reach every copy.
TEST_P(RipartenzaEliminazioni, UnaCancellazioneControUnaModificaSiChiede) {
  const auto& [p, k] = GetParam();
  Squadra s(p);
  Json r = ok("sync_riparti_da_hub", {{"percorso", s.a}});
  EXPECT_EQ(Squadra::nomi(s.a), "Base1,Base2 B");
  ASSERT_EQ(r["domande"].size(), 2u) << r.dump();
  for (const auto& d : r["domande"]) {
    EXPECT_EQ(d["tipo"]["tipo"], "eliminaVsModifica") << d.dump();
    EXPECT_EQ(d["tipo"]["latoElimina"], d["entityGlobalUid"] == s.base2 ? "mio" : "loro") << d.dump();
  }
  // Pushed and pulled before the answer: no copy loses b's rename or gets «Base3» back.
  ok("sync_push", {{"percorso", s.a}});
  for (const auto& f : {s.b, s.c}) {
    ok("sync_pull", {{"percorso", f}});
    EXPECT_EQ(Squadra::nomi(f), "Base1,Base2 B") << f;
  }
  Json a = ok("sync_anteprima_pull", {{"percorso", s.a}});
  ASSERT_EQ(a["conflitti"].size(), 2u) << a.dump();
  for (const auto& c : a["conflitti"]) EXPECT_EQ(c["daRipartenza"], true) << c.dump();
  Json esito = pull_con_scelta(s.a, scelte(s, k.su_base2, k.su_base3));
  EXPECT_FALSE(esito.contains("errore")) << esito.dump();
  EXPECT_EQ(Squadra::nomi(s.a), k.nomi);
  EXPECT_EQ(ok("sync_anteprima_pull", {{"percorso", s.a}})["conflitti"].size(), 0u);
  ok("sync_push", {{"percorso", s.a}});
  for (const auto& f : {s.b, s.c}) {
    Json ap = ok("sync_anteprima_pull", {{"percorso", f}});
    EXPECT_EQ(ap["conflitti"].size(), 0u) << ap.dump();
    ok("sync_pull", {{"percorso", f}});
    EXPECT_EQ(Squadra::nomi(f), k.nomi) << f;
  }
  copie_convergono(s.r.copie, s.file_hub());
}

INSTANTIATE_TEST_SUITE_P(
    Casi, RipartenzaEliminazioni,
    ::testing::Combine(::testing::Values(Perdita::fondata_anew, Perdita::ripristinata, Perdita::non_inviate),
                       ::testing::Values(Caso{"tutto_mio", "mio", "mio", "Base1,Base3 A"},
                                         Caso{"tutto_loro", "loro", "loro", "Base1,Base2 B"},
                                         Caso{"eliminazioni_tenute", "mio", "loro", "Base1"},
                                         Caso{"modifiche_tenute", "loro", "mio", "Base1,Base2 B,Base3 A"})),
    [](const auto& info) {
      return std::string(nome_perdita(std::get<0>(info.param))) + "_" + std::get<1>(info.param).nome;
    });

// Where the hub still holds the row as this copy knew it, there is nothing to ask: the deletion is carried, as before.
TEST(RipartenzaEliminazioniSenzaDomanda, UnaRigaCheLHubNonHaToccatoSiEliminaSubito) {
  CopieInRete r{2, con_task({"Base1", "Base2"})};
  const std::string& a = r.copie[0];
  const std::string& b = r.copie[1];
  const std::string backup = r.c.file("backup");
  fs::copy(r.hub, backup, fs::copy_options::recursive);
  ok("task_elimina", {{"percorso", a}, {"id", id_task(a, "Base2")}});
  salva_versione(a);
  EXPECT_EQ(ok("sync_push", {{"percorso", a}})["nuovaRevisione"], 2);
  fs::remove_all(r.hub);
  fs::copy(backup, r.hub, fs::copy_options::recursive);
  rinomina(b, "Base1", "Base1 B");
  EXPECT_EQ(ok("sync_push", {{"percorso", b}})["nuovaRevisione"], 2);
  Json ripartenza = ok("sync_riparti_da_hub", {{"percorso", a}});
  EXPECT_EQ(ripartenza["domande"].size(), 0u) << ripartenza.dump();
  EXPECT_EQ(ripartenza["daInviare"], 1) << ripartenza.dump();
  EXPECT_EQ(Squadra::nomi(a), "Base1 B");
  ok("sync_push", {{"percorso", a}});
  ok("sync_pull", {{"percorso", b}});
  EXPECT_EQ(Squadra::nomi(b), "Base1 B");
  copie_convergono(r.copie, r.file_hub());
}

namespace {

// Tasks 1 to 3 on a board with one column; the hub folder is put back while a's work is on it.
struct Lavagna {
  CopieInRete r{2, [](const std::string& a) {
                  con_task({"Base1", "Base2", "Base3"})(a);
                  const int64_t lavagna = ok("kanban_crea_lavagna", {{"percorso", a}, {"nome", "Squadra"}});
                  ok("kanban_crea_colonna", {{"percorso", a}, {"boardId", lavagna}, {"nome", "Da fare"}, {"isDone", false}});
                  for (const char* uid : {"2", "3"}) {
                    ok("kanban_assegna_lavagna", {{"percorso", a}, {"uid", uid}, {"boardId", lavagna}});
                  }
                }};
  const std::string& a = r.copie[0];
  const std::string& b = r.copie[1];

  static void scheda(const std::string& f, const char* uid, const char* nome) {
    ok("kanban_crea_sottotask", {{"percorso", f},
                                 {"taskUid", uid},
                                 {"colonnaId", std::stoll(valore(f, "SELECT id FROM kanban_column"))},
                                 {"nome", nome},
                                 {"puntiEffort", 3}});
    salva_versione(f);
  }

  [[nodiscard]] static std::string righe(const std::string& f) {
    return Squadra::nomi(f) + " | " + valore(f, "SELECT group_concat(name, ',') FROM kanban_subtask");
  }
};

struct CasoSotto {
  const char* nome;
  bool eliminata_qui;  // a deletes task 2 and b adds a card under it; else a adds a card under task 3, b deletes it
  const char* lato;
  const char* atteso;
};

class RipartenzaRigheSotto : public ::testing::TestWithParam<CasoSotto> {};

}  // namespace

// What one side added under a row the other side deleted makes the deletion a question, naming the rows under it;
// "mine" and "theirs" take the rows under it with the row.
TEST_P(RipartenzaRigheSotto, LeRigheAggiunteSottoUnaRigaEliminataSiChiedono) {
  const auto& k = GetParam();
  Lavagna l;
  const std::string backup = l.r.c.file("backup");
  fs::copy(l.r.hub, backup, fs::copy_options::recursive);
  const char* uid = k.eliminata_qui ? "2" : "3";
  const std::string gid = valore(l.a, std::string("SELECT global_uid FROM task WHERE uid_source = '") + uid + "'");
  if (k.eliminata_qui) {
    ok("task_elimina", {{"percorso", l.a}, {"id", id_task(l.a, "Base2")}});
    salva_versione(l.a);
  } else {
    Lavagna::scheda(l.a, "3", "Casseri A");
  }
  EXPECT_EQ(ok("sync_push", {{"percorso", l.a}})["nuovaRevisione"], 2);
  fs::remove_all(l.r.hub);
  fs::copy(backup, l.r.hub, fs::copy_options::recursive);
  if (k.eliminata_qui) {
    Lavagna::scheda(l.b, "2", "Ferri B");
  } else {
    ok("task_elimina", {{"percorso", l.b}, {"id", id_task(l.b, "Base3")}});
    salva_versione(l.b);
  }
  EXPECT_EQ(ok("sync_push", {{"percorso", l.b}})["nuovaRevisione"], 2);
  const std::string hub_prima = Lavagna::righe(l.b);

  Json r = ok("sync_riparti_da_hub", {{"percorso", l.a}});
  ASSERT_EQ(r["domande"].size(), 1u) << r.dump();
  const Json& t = r["domande"][0]["tipo"];
  EXPECT_EQ(r["domande"][0]["entityGlobalUid"], gid);
  EXPECT_EQ(t["tipo"], "eliminaVsModifica");
  EXPECT_EQ(t["latoElimina"], k.eliminata_qui ? "mio" : "loro");
  ASSERT_EQ(t["dipendenti"].size(), 1u) << t.dump();
  EXPECT_EQ(t["dipendenti"][0]["entity"], "kanban_subtask");
  EXPECT_EQ(Lavagna::righe(l.a), hub_prima);
  Json esito = pull_con_scelta(l.a, [&](const Json&) { return std::string(k.lato); });
  EXPECT_FALSE(esito.contains("errore")) << esito.dump();
  ok("sync_push", {{"percorso", l.a}});
  ok("sync_pull", {{"percorso", l.b}});
  for (const auto& f : l.r.copie) EXPECT_EQ(Lavagna::righe(f), k.atteso) << f;
  l.r.convergono();
}

INSTANTIATE_TEST_SUITE_P(
    Casi, RipartenzaRigheSotto,
    ::testing::Values(CasoSotto{"eliminata_qui_mio", true, "mio", "Base1,Base3 | "},
                      CasoSotto{"eliminata_qui_loro", true, "loro", "Base1,Base2,Base3 | Ferri B"},
                      CasoSotto{"eliminata_sul_hub_mio", false, "mio", "Base1,Base2,Base3 | Casseri A"},
                      CasoSotto{"eliminata_sul_hub_loro", false, "loro", "Base1,Base2 | "}),
    [](const auto& info) { return std::string(info.param.nome); });

// a deletes «Base2» while b renames it and pushes; a's pull answers «Keep mine» and a pushes the deletion; the hub
// folder then goes back to a backup from before that push. a saw b's name when it answered: its re-join carries the
// deletion without asking again, and no copy keeps «Base2 B».
TEST(RipartenzaEliminazioniSenzaDomanda, UnaCancellazioneTenutaConMineSiPortaSenzaChiedereDiNuovo) {
  CopieInRete r{2, con_task({"Base1", "Base2"})};
  const std::string& a = r.copie[0];
  const std::string& b = r.copie[1];
  ok("task_elimina", {{"percorso", a}, {"id", id_task(a, "Base2")}});
  salva_versione(a);
  rinomina(b, "Base2", "Base2 B");
  EXPECT_EQ(ok("sync_push", {{"percorso", b}})["nuovaRevisione"], 2);
  Json p = pull_con_scelta(a, [](const Json&) { return std::string("mio"); });
  ASSERT_FALSE(p.contains("errore")) << p.dump();
  const std::string backup = r.c.file("backup");
  fs::copy(r.hub, backup, fs::copy_options::recursive);
  EXPECT_EQ(ok("sync_push", {{"percorso", a}})["nuovaRevisione"], 3);
  fs::remove_all(r.hub);
  fs::copy(backup, r.hub, fs::copy_options::recursive);
  Json ripartenza = ok("sync_riparti_da_hub", {{"percorso", a}});
  EXPECT_EQ(ripartenza["domande"].size(), 0u) << ripartenza.dump();
  EXPECT_EQ(ripartenza["daInviare"], 1) << ripartenza.dump();
  EXPECT_EQ(Squadra::nomi(a), "Base1");
  ok("sync_push", {{"percorso", a}});
  ok("sync_pull", {{"percorso", b}});
  EXPECT_EQ(Squadra::nomi(b), "Base1");
  copie_convergono(r.copie, r.file_hub());
}

// «Nuovo» is made on one copy and pushed, and taken by the other; a had founded a new hub before, without it. c
// deletes «Nuovo» (its own, or b's) and re-joins a's hub, which never held it: nothing there to delete. Then b founds
// the team's next hub from its copy, which holds «Nuovo», and a and c re-join that: c's deletion, the last word on
// the task, reaches every copy.
TEST(RipartenzaEliminazioniSenzaDomanda, UnaCancellazioneSuUnHubCheNonAvevaLaRigaArrivaAlHubDopo) {
  for (const bool di_c : {true, false}) {
    SCOPED_TRACE(di_c ? "c made it" : "b made it");
    CopieInRete r{3, con_task({"Base1"})};
    const std::string& a = r.copie[0];
    const std::string& b = r.copie[1];
    const std::string& c = r.copie[2];
    const std::string hub2 = r.c.file("hub2");
    const std::string hub3 = r.c.file("hub3");
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", a}, {"cartella", hub2}}).is_null());
    const std::string& chi = di_c ? c : b;
    ok("crea_task", {{"percorso", chi}, {"input", {{"nome", "Nuovo"}, {"durataGiorni", 2}}}});
    salva_versione(chi);
    EXPECT_EQ(ok("sync_push", {{"percorso", chi}})["nuovaRevisione"], 2);
    ok("sync_pull", {{"percorso", di_c ? b : c}});
    EXPECT_EQ(Squadra::nomi(b), "Base1,Nuovo");
    ok("task_elimina", {{"percorso", c}, {"id", id_task(c, "Nuovo")}});
    salva_versione(c);
    punta_e_riparti(c, hub2);
    EXPECT_EQ(Squadra::nomi(c), "Base1");
    EXPECT_EQ(ok("sync_push", {{"percorso", c}})["nuovaRevisione"], 1);
    // On that hub, whose copies never held the row, the deletion is named as it comes and changes nothing.
    Json anteprima = ok("sync_anteprima_pull", {{"percorso", a}});
    ASSERT_EQ(anteprima["righe"].size(), 1u) << anteprima.dump();
    EXPECT_TRUE(anteprima["righe"][0]["eliminata"].get<bool>()) << anteprima.dump();
    EXPECT_EQ(anteprima["righe"][0]["etichetta"]["nome"], "Nuovo") << anteprima.dump();
    ok("sync_pull", {{"percorso", a}});
    EXPECT_EQ(Squadra::nomi(a), "Base1");
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", b}, {"cartella", hub3}}).is_null());
    punta_e_riparti(a, hub3);
    punta_e_riparti(c, hub3);
    r.hub = hub3;
    sincronizza_copie(r.copie);
    copie_convergono(r.copie, r.file_hub());
    for (const auto& f : r.copie) EXPECT_EQ(Squadra::nomi(f), "Base1") << f;
  }
}

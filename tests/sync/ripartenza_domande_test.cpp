// A re-join carries this copy's own edits onto the hub file. Where the hub changed a field after the value this
// copy's edit was made over (another copy's edit in revisions this copy never took), the edit is not written over it:
// the new copy holds the hub's value and its next pull preview asks mine / theirs. And the rows this copy had left out
// of its pulls, which the re-join takes as the hub holds them, are named in its reply.
#include <gtest/gtest.h>

#include <fstream>

#include "evm-sync/riparti_confronto.h"
#include "evm-sync/trasporto.h"
#include "tests/sync/rete_copie.h"

using namespace prova_sync;
namespace fs = std::filesystem;

namespace {

// How the hub lost the second copy's edit before the third copy's edit of the same task reached it.
enum class Perdita { fondata_anew, cartella_copiata, ripristinata, package_eliminato, package_troncato };

struct Squadra {
  CopieInRete r{3, [](const std::string& a) {
                  for (const char* nome : {"Scavo", "Getto"}) {
                    ok("crea_task", {{"percorso", a}, {"input", {{"nome", nome}, {"durataGiorni", 5}}}});
                  }
                }};
  const std::string& c0 = r.copie[0];
  const std::string& c1 = r.copie[1];
  const std::string& c2 = r.copie[2];
  std::string hub2 = r.c.file("hub2");
  std::string hub_finale = r.hub;  // the folder the team ends in

  [[nodiscard]] std::string nome(const std::string& f) const {
    return valore(f, "SELECT name FROM task WHERE uid_source = 1");
  }

  [[nodiscard]] fs::path file_applied(int64_t revisione) const {
    auto elenco = sincro::elenca_applied(r.hub);
    EXPECT_TRUE(elenco && elenco->size() >= static_cast<std::size_t>(revisione));
    return fs::path(r.hub) / "applied" / (*elenco)[static_cast<std::size_t>(revisione - 1)].nome;
  }

  // c1 renames task 1 and the hub the team goes on with never gets it; c2 renames it there and c0 takes that. c1 is
  // then told to re-join.
  explicit Squadra(Perdita p) {
    const std::string backup = r.c.file("backup");
    switch (p) {
      case Perdita::fondata_anew:
        EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", c0}, {"cartella", hub2}}).is_null());
        break;
      case Perdita::cartella_copiata: fs::copy(r.hub, hub2, fs::copy_options::recursive); break;
      case Perdita::ripristinata: fs::copy(r.hub, backup, fs::copy_options::recursive); break;
      default: break;
    }
    rinomina(c1, "Scavo", "Scavo c1");
    const bool perso = p == Perdita::package_eliminato || p == Perdita::package_troncato;
    if (!perso) {
      EXPECT_EQ(ok("sync_push", {{"percorso", c1}})["nuovaRevisione"], 2);
    }
    if (p == Perdita::ripristinata) {
      fs::remove_all(r.hub);
      fs::copy(backup, r.hub, fs::copy_options::recursive);
    }
    if (p == Perdita::fondata_anew || p == Perdita::cartella_copiata) {
      hub_finale = hub2;
      for (const auto& f : {c0, c2}) {
        if (f == c0 && p == Perdita::fondata_anew) continue;
        EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", f}, {"cartella", hub2}}).is_null()) << f;
      }
    }
    rinomina(c2, "Scavo", "Scavo c2");
    EXPECT_TRUE(ok("sync_push", {{"percorso", c2}})["inviato"].get<bool>());
    ok("sync_pull", {{"percorso", c0}});
    EXPECT_EQ(nome(c0), "Scavo c2");
    if (p == Perdita::package_eliminato) fs::remove(file_applied(2));
    if (p == Perdita::package_troncato) fs::resize_file(file_applied(2), fs::file_size(file_applied(2)) / 2);
    if (hub_finale != r.hub) {
      EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", c1}, {"cartella", hub_finale}}).is_null());
    }
    const std::string e = errore_di("sync_anteprima_pull", {{"percorso", c1}});
    EXPECT_NE(e.find("riparti dal file dell'hub"), std::string::npos) << e;
  }
};

const char* nome_perdita(Perdita p) {
  switch (p) {
    case Perdita::fondata_anew: return "hub fondato di nuovo";
    case Perdita::cartella_copiata: return "cartella copiata";
    case Perdita::ripristinata: return "cartella ripristinata da un backup";
    case Perdita::package_eliminato: return "package eliminato";
    case Perdita::package_troncato: return "package troncato";
  }
  return "";
}

}  // namespace

// The re-join keeps the hub's name, names the question in its reply, and the next preview asks it: "mine" sends the
// older name on purpose (every copy takes it as a plain change), "theirs" keeps the hub's. No copy ever takes the
// older name without the question.
TEST(RipartenzaDomande, UnCampoCheLHubHaCambiatoDopoSiChiedeENonSiSovrascrive) {
  for (Perdita p : {Perdita::fondata_anew, Perdita::cartella_copiata, Perdita::ripristinata, Perdita::package_eliminato,
                    Perdita::package_troncato}) {
    for (const std::string lato : {"mio", "loro"}) {
      SCOPED_TRACE(std::string(nome_perdita(p)) + ", " + lato);
      Squadra s(p);
      Json r = ok("sync_riparti_da_hub", {{"percorso", s.c1}});
      EXPECT_EQ(s.nome(s.c1), "Scavo c2");
      // Pushed and pulled before the answer: nobody gets the older name.
      ok("sync_push", {{"percorso", s.c1}});
      for (const auto& f : {s.c0, s.c2}) {
        ok("sync_pull", {{"percorso", f}});
        EXPECT_EQ(s.nome(f), "Scavo c2") << f;
      }
      // The reply names the question.
      ASSERT_EQ(r["domande"].size(), 1u) << r.dump();
      const Json& d = r["domande"][0];
      EXPECT_EQ(d["entity"], "task");
      EXPECT_EQ(d["tipo"]["tipo"], "campoDiverso");
      EXPECT_EQ(d["tipo"]["campo"], "name");
      EXPECT_EQ(d["tipo"]["valoreMio"], "Scavo c1");
      EXPECT_EQ(d["tipo"]["valoreLoro"], "Scavo c2");
      EXPECT_EQ(d["etichetta"]["nome"], "Scavo c2") << d.dump();
      // The plain pull stops at the question, as at any conflict, and writes nothing.
      Json fermo = ok("sync_pull", {{"percorso", s.c1}});
      EXPECT_EQ(fermo["conflitti"].size(), 1u) << fermo.dump();
      EXPECT_EQ(s.nome(s.c1), "Scavo c2");

      Json a = ok("sync_anteprima_pull", {{"percorso", s.c1}});
      ASSERT_EQ(a["conflitti"].size(), 1u) << a.dump();
      EXPECT_EQ(a["conflitti"][0]["tipo"], d["tipo"]) << a.dump();
      // An apply without the answer is refused and leaves the copy as it was.
      const std::string senza = errore_di(
          "sync_applica_pull", {{"percorso", s.c1}, {"risoluzioni", Json::array()}, {"escludi", Json::array()}});
      EXPECT_TRUE(senza.starts_with("manca la scelta per il campo name della riga task")) << senza;
      Json esito = pull_con_scelta(s.c1, [&](const Json&) { return lato; });
      EXPECT_FALSE(esito.contains("errore")) << esito.dump();
      const std::string atteso = lato == "mio" ? "Scavo c1" : "Scavo c2";
      EXPECT_EQ(s.nome(s.c1), atteso);
      EXPECT_EQ(valore(s.c1, "SELECT COUNT(*) FROM dirty_entity"), "0");
      // Answered: the next preview asks nothing.
      EXPECT_EQ(ok("sync_anteprima_pull", {{"percorso", s.c1}})["conflitti"].size(), 0u);
      ok("sync_push", {{"percorso", s.c1}});
      for (const auto& f : {s.c0, s.c2}) {
        Json ap = ok("sync_anteprima_pull", {{"percorso", f}});
        EXPECT_EQ(ap["conflitti"].size(), 0u) << ap.dump();
        ok("sync_pull", {{"percorso", f}});
        EXPECT_EQ(s.nome(f), atteso) << f;
      }
      copie_convergono(s.r.copie, (fs::path(s.hub_finale) / "hub.evmproj").string());
    }
  }
}

// Where the hub still holds the value the edit was made over, nothing is asked: the edit is carried as before, also
// beside a contested field of another row.
TEST(RipartenzaDomande, UnCampoCheLHubNonHaCambiatoPassaSubito) {
  Squadra s(Perdita::ripristinata);  // c2's name of task 1 is on the hub; c1 also renames task 2
  ok("task_imposta_nome", {{"percorso", s.c1}, {"id", id_task(s.c1, "Getto")}, {"nome", "Getto c1"}});
  salva_versione(s.c1);
  Json r = ok("sync_riparti_da_hub", {{"percorso", s.c1}});
  EXPECT_EQ(r["domande"].size(), 1u) << r.dump();
  EXPECT_EQ(valore(s.c1, "SELECT name FROM task WHERE uid_source = 2"), "Getto c1");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.c1}})["inviato"], true);
  ok("sync_pull", {{"percorso", s.c0}});
  EXPECT_EQ(valore(s.c0, "SELECT name FROM task WHERE uid_source = 2"), "Getto c1");
  EXPECT_EQ(s.nome(s.c0), "Scavo c2");
}

// A second re-join before the answer asks the same question again.
TEST(RipartenzaDomande, UnaSecondaRipartenzaRichiedeLaStessaDomanda) {
  Squadra s(Perdita::package_troncato);
  EXPECT_EQ(ok("sync_riparti_da_hub", {{"percorso", s.c1}})["domande"].size(), 1u);
  Json r = ok("sync_riparti_da_hub", {{"percorso", s.c1}});
  ASSERT_EQ(r["domande"].size(), 1u) << r.dump();
  EXPECT_EQ(r["domande"][0]["tipo"]["valoreMio"], "Scavo c1");
  Json esito = pull_con_scelta(s.c1, [](const Json&) { return std::string("mio"); });
  EXPECT_FALSE(esito.contains("errore")) << esito.dump();
  EXPECT_EQ(s.nome(s.c1), "Scavo c1");
}

// A copy left another copy's budget change out of two pulls, then re-joins: the reply names the row and what the
// copy holds now that it had left out.
TEST(RipartenzaDomande, LeRigheLasciateFuoriPreseDallaRipartenzaSonoNominate) {
  Cartella c;
  const std::string piano = c.file("piano.csv");
  {
    std::ofstream f(piano);
    f << "UID,Nome,Inizio,Fine,Costo,WBS\n1,Scavo,2026-03-02,2026-03-06,8400,1\n2,Getto,2026-03-09,2026-03-13,5000,1\n";
  }
  const std::string a = c.file("a.evmproj"), b = c.file("b.evmproj"), hub = c.file("hub");
  ok("commit_plan_import", {{"origine", piano}, {"destinazione", a}, {"nome", "Pila"}, {"opzioni", Json::object()}});
  ok("imposta_budget_wbs", {{"percorso", a}, {"codice", "1"}, {"budget", 8400}});
  salva_versione(a);
  ok("sync_configura_hub", {{"percorso", a}, {"cartella", hub}});
  ok("sync_push", {{"percorso", a}});
  fs::copy_file(fs::path(hub) / "hub.evmproj", b);
  ok("sync_configura_hub", {{"percorso", b}, {"cartella", hub}});
  const std::string wbs = valore(a, "SELECT global_uid FROM wbs WHERE code = '1'");
  const Json fuori = {{{"entity", "wbs"}, {"entityGlobalUid", wbs}}};

  ok("imposta_budget_wbs", {{"percorso", a}, {"codice", "1"}, {"budget", 9000}});
  salva_versione(a);
  ok("sync_push", {{"percorso", a}});
  ok("sync_applica_pull", {{"percorso", b}, {"risoluzioni", Json::array()}, {"escludi", fuori}});
  ok("task_imposta_nome", {{"percorso", a}, {"id", id_task(a, "Getto")}, {"nome", "Getto A"}});
  salva_versione(a);
  ok("sync_push", {{"percorso", a}});
  ok("sync_applica_pull", {{"percorso", b}, {"risoluzioni", Json::array()}, {"escludi", fuori}});
  EXPECT_EQ(valore(b, "SELECT bac FROM wbs WHERE code = '1'"), "8400.0");

  Json r = ok("sync_riparti_da_hub", {{"percorso", b}});
  EXPECT_EQ(valore(b, "SELECT bac FROM wbs WHERE code = '1'"), "9000.0");
  ASSERT_EQ(r["preseDalHub"].size(), 1u) << r.dump();
  const Json& p = r["preseDalHub"][0];
  EXPECT_EQ(p["entity"], "wbs");
  EXPECT_EQ(p["entityGlobalUid"], wbs);
  EXPECT_EQ(p["etichetta"]["codice"], "1") << p.dump();
  ASSERT_EQ(p["campi"].size(), 1u) << p.dump();
  EXPECT_EQ(p["campi"][0]["campo"], "bac");
  EXPECT_EQ(p["campi"][0]["valorePrima"], 8400.0);
  EXPECT_EQ(p["campi"][0]["valoreDopo"], 9000.0);
  // Nothing left out: nothing named.
  EXPECT_EQ(ok("sync_riparti_da_hub", {{"percorso", b}})["preseDalHub"].size(), 0u);
}

// The question waits through a pull that brings other copies' rows: it is answered with them, in the same pull, and
// an incoming change of the same field meanwhile is what "theirs" keeps.
TEST(RipartenzaDomande, LaDomandaSiRispondeInsiemeAlleRigheInArrivo) {
  for (const std::string lato : {"mio", "loro"}) {
    SCOPED_TRACE(lato);
    Squadra s(Perdita::package_eliminato);
    EXPECT_EQ(ok("sync_riparti_da_hub", {{"percorso", s.c1}})["domande"].size(), 1u);
    rinomina(s.c2, "Getto", "Getto c2");
    rinomina(s.c2, "Scavo c2", "Scavo c2 bis");
    EXPECT_TRUE(ok("sync_push", {{"percorso", s.c2}})["inviato"].get<bool>());
    Json a = ok("sync_anteprima_pull", {{"percorso", s.c1}});
    ASSERT_EQ(a["conflitti"].size(), 1u) << a.dump();
    EXPECT_EQ(a["conflitti"][0]["tipo"]["valoreMio"], "Scavo c1");
    EXPECT_EQ(a["pacchetti"], 1);
    Json esito = pull_con_scelta(s.c1, [&](const Json&) { return lato; });
    EXPECT_FALSE(esito.contains("errore")) << esito.dump();
    EXPECT_EQ(s.nome(s.c1), lato == "mio" ? "Scavo c1" : "Scavo c2 bis");
    EXPECT_EQ(valore(s.c1, "SELECT name FROM task WHERE uid_source = 2"), "Getto c2");
    EXPECT_EQ(ok("sync_anteprima_pull", {{"percorso", s.c1}})["conflitti"].size(), 0u);
    ok("sync_push", {{"percorso", s.c1}});
    for (const auto& f : {s.c0, s.c2}) ok("sync_pull", {{"percorso", f}});
    copie_convergono(s.r.copie, s.r.file_hub());
  }
}

namespace {

struct CasoRitocco {
  const char* nome;
  bool arriva;       // the other copy renames the task again on the hub before this copy's pull
  const char* lato;
  const char* atteso;
};

class RipartenzaUnaDomandaPerCampo : public ::testing::TestWithParam<CasoRitocco> {};

}  // namespace

// This copy types the field again after the re-join: its new value is "mine", the hub's value (the other copy's newer
// one, when it pushed again) is "theirs", and the field holds one question. Either answer ends on the value it names,
// on every copy.
TEST_P(RipartenzaUnaDomandaPerCampo, IlMioEIlValorePiuRecenteDiQuestaCopia) {
  const auto& k = GetParam();
  Squadra s(Perdita::package_eliminato);
  EXPECT_EQ(ok("sync_riparti_da_hub", {{"percorso", s.c1}})["domande"].size(), 1u);
  rinomina(s.c1, "Scavo c2", "Scavo c1 bis");
  if (k.arriva) {
    rinomina(s.c2, "Scavo c2", "Scavo c2 bis");
    EXPECT_TRUE(ok("sync_push", {{"percorso", s.c2}})["inviato"].get<bool>());
  }
  Json a = ok("sync_anteprima_pull", {{"percorso", s.c1}});
  ASSERT_EQ(a["conflitti"].size(), 1u) << a.dump();
  const Json& t = a["conflitti"][0]["tipo"];
  EXPECT_EQ(t["campo"], "name");
  EXPECT_EQ(t["valoreMio"], "Scavo c1 bis");
  EXPECT_EQ(t["valoreLoro"], k.arriva ? "Scavo c2 bis" : "Scavo c2");
  Json esito = pull_con_scelta(s.c1, [&](const Json&) { return std::string(k.lato); });
  EXPECT_FALSE(esito.contains("errore")) << esito.dump();
  EXPECT_EQ(s.nome(s.c1), k.atteso);
  EXPECT_EQ(ok("sync_anteprima_pull", {{"percorso", s.c1}})["conflitti"].size(), 0u);
  ok("sync_push", {{"percorso", s.c1}});
  for (const auto& f : {s.c0, s.c2}) {
    ok("sync_pull", {{"percorso", f}});
    EXPECT_EQ(s.nome(f), k.atteso) << f;
  }
  copie_convergono(s.r.copie, s.r.file_hub());
}

INSTANTIATE_TEST_SUITE_P(Casi, RipartenzaUnaDomandaPerCampo,
                         ::testing::Values(CasoRitocco{"ritoccato_mio", false, "mio", "Scavo c1 bis"},
                                           CasoRitocco{"ritoccato_loro", false, "loro", "Scavo c2"},
                                           CasoRitocco{"ritoccato_e_arrivato_mio", true, "mio", "Scavo c1 bis"},
                                           CasoRitocco{"ritoccato_e_arrivato_loro", true, "loro", "Scavo c2 bis"}),
                         [](const auto& info) { return std::string(info.param.nome); });

// A second re-join before the answer, after this copy typed the field again: still one question, with this copy's
// latest value as "mine".
TEST(RipartenzaDomande, UnaSecondaRipartenzaTieneUnaDomandaColValorePiuRecente) {
  Squadra s(Perdita::package_troncato);
  EXPECT_EQ(ok("sync_riparti_da_hub", {{"percorso", s.c1}})["domande"].size(), 1u);
  rinomina(s.c1, "Scavo c2", "Scavo c1 bis");
  Json r = ok("sync_riparti_da_hub", {{"percorso", s.c1}});
  ASSERT_EQ(r["domande"].size(), 1u) << r.dump();
  EXPECT_EQ(r["domande"][0]["tipo"]["valoreMio"], "Scavo c1 bis");
  EXPECT_EQ(r["domande"][0]["tipo"]["valoreLoro"], "Scavo c2");
  Json a = ok("sync_anteprima_pull", {{"percorso", s.c1}});
  ASSERT_EQ(a["conflitti"].size(), 1u) << a.dump();
  Json esito = pull_con_scelta(s.c1, [](const Json&) { return std::string("loro"); });
  EXPECT_FALSE(esito.contains("errore")) << esito.dump();
  ok("sync_push", {{"percorso", s.c1}});
  for (const auto& f : s.r.copie) {
    ok("sync_pull", {{"percorso", f}});
    EXPECT_EQ(s.nome(f), "Scavo c2") << f;
  }
  copie_convergono(s.r.copie, s.r.file_hub());
}

// What the re-join leaves to push: nothing when its only change became a question, the carried edit otherwise.
TEST(RipartenzaDomande, LaRipartenzaDiceQuantiCommitAttendonoIlPush) {
  for (const bool altro : {false, true}) {
    SCOPED_TRACE(altro ? "con un'altra modifica" : "solo la domanda");
    Squadra s(Perdita::package_eliminato);
    if (altro) rinomina(s.c1, "Getto", "Getto c1");
    Json r = ok("sync_riparti_da_hub", {{"percorso", s.c1}});
    EXPECT_EQ(r["domande"].size(), 1u) << r.dump();
    EXPECT_EQ(r["daInviare"], altro ? 1 : 0) << r.dump();
    EXPECT_EQ(ok("sync_push", {{"percorso", s.c1}})["inviato"], altro) << r.dump();
  }
}

// The hub folder is put back to a backup older than both edits of the task: the other copy's rename (revision 2) and
// this copy's rename made over it (revision 3). This copy's re-join carries its rename without a question (the hub
// holds a state of the row this copy had already seen replaced), so no answer can roll it back. The other copy's
// re-join, whose rename the hub lost too, is asked about its older value against the one the hub now holds.
TEST(RipartenzaDomande, UnHubRipristinatoPiuVecchioDellaModificaNonLaFaTornareIndietro) {
  for (const std::string lato : {"mio", "loro"}) {
    SCOPED_TRACE(lato);
    CopieInRete r{3, con_task({"Scavo", "Getto"})};
    const std::string &a = r.copie[0], &b = r.copie[1], &c = r.copie[2];
    const std::string backup = r.c.file("backup");
    fs::copy(r.hub, backup, fs::copy_options::recursive);
    rinomina(b, "Scavo", "Scavo B");
    EXPECT_EQ(ok("sync_push", {{"percorso", b}})["nuovaRevisione"], 2);
    ok("sync_pull", {{"percorso", a}});
    rinomina(a, "Scavo B", "Scavo A");
    EXPECT_EQ(ok("sync_push", {{"percorso", a}})["nuovaRevisione"], 3);
    ok("sync_pull", {{"percorso", c}});
    fs::remove_all(r.hub);
    fs::copy(backup, r.hub, fs::copy_options::recursive);

    Json ra = ok("sync_riparti_da_hub", {{"percorso", a}});
    EXPECT_EQ(ra["domande"].size(), 0u) << ra.dump();
    EXPECT_EQ(valore(a, "SELECT name FROM task WHERE uid_source = 1"), "Scavo A");
    EXPECT_TRUE(ok("sync_push", {{"percorso", a}})["inviato"].get<bool>());
    Json rb = ok("sync_riparti_da_hub", {{"percorso", b}});
    ASSERT_EQ(rb["domande"].size(), 1u) << rb.dump();
    EXPECT_EQ(rb["domande"][0]["tipo"]["valoreMio"], "Scavo B");
    EXPECT_EQ(rb["domande"][0]["tipo"]["valoreLoro"], "Scavo A");
    EXPECT_EQ(valore(b, "SELECT name FROM task WHERE uid_source = 1"), "Scavo A");
    Json esito = pull_con_scelta(b, [&](const Json&) { return lato; });
    EXPECT_FALSE(esito.contains("errore")) << esito.dump();
    ok("sync_push", {{"percorso", b}});
    ok("sync_riparti_da_hub", {{"percorso", c}});
    r.sincronizza();
    r.convergono();
    for (const auto& f : r.copie) {
      EXPECT_EQ(valore(f, "SELECT name FROM task WHERE uid_source = 1"), lato == "mio" ? "Scavo B" : "Scavo A") << f;
    }
  }
}

// The other copy deletes the task whose name the re-join left to ask: the question becomes the pull's own «they
// deleted this, you modified it» on the task. "Mine" keeps the task with this copy's name and sends it back whole;
// "theirs" lets the deletion stand.
TEST(RipartenzaDomande, LaDomandaSuUnaRigaEliminataDopoDiventaLaDomandaSullEliminazione) {
  for (const std::string lato : {"mio", "loro"}) {
    SCOPED_TRACE(lato);
    Squadra s(Perdita::package_eliminato);
    EXPECT_EQ(ok("sync_riparti_da_hub", {{"percorso", s.c1}})["domande"].size(), 1u);
    ok("task_elimina", {{"percorso", s.c2}, {"id", id_task(s.c2, "Scavo c2")}});
    salva_versione(s.c2);
    EXPECT_TRUE(ok("sync_push", {{"percorso", s.c2}})["inviato"].get<bool>());
    Json a = ok("sync_anteprima_pull", {{"percorso", s.c1}});
    ASSERT_EQ(a["conflitti"].size(), 1u) << a.dump();
    EXPECT_EQ(a["conflitti"][0]["tipo"]["tipo"], "eliminaVsModifica") << a.dump();
    EXPECT_EQ(a["conflitti"][0]["tipo"]["latoElimina"], "loro") << a.dump();
    Json esito = pull_con_scelta(s.c1, [&](const Json&) { return lato; });
    EXPECT_FALSE(esito.contains("errore")) << esito.dump();
    ok("sync_push", {{"percorso", s.c1}});
    for (const auto& f : s.r.copie) {
      ok("sync_pull", {{"percorso", f}});
      EXPECT_EQ(s.nome(f), lato == "mio" ? "Scavo c1" : "") << f;
    }
    copie_convergono(s.r.copie, s.r.file_hub());
  }
}

// The row of the question comes in the pull with another field changed, and the user leaves that row out: the pull
// goes through without the answer, and the question waits with the row for the next pull, which asks it again.
TEST(RipartenzaDomande, LaDomandaSuUnaRigaLasciataFuoriAspettaIlPullSeguente) {
  Squadra s(Perdita::package_eliminato);
  EXPECT_EQ(ok("sync_riparti_da_hub", {{"percorso", s.c1}})["domande"].size(), 1u);
  ok("task_imposta_durata", {{"percorso", s.c2}, {"id", id_task(s.c2, "Scavo c2")}, {"durata", 9}});
  salva_versione(s.c2);
  EXPECT_TRUE(ok("sync_push", {{"percorso", s.c2}})["inviato"].get<bool>());
  Json a = ok("sync_anteprima_pull", {{"percorso", s.c1}});
  ASSERT_EQ(a["conflitti"].size(), 1u) << a.dump();
  const Json riga = {{"entity", "task"}, {"entityGlobalUid", a["conflitti"][0]["entityGlobalUid"]}};
  Json fuori = ok("sync_applica_pull",
                  {{"percorso", s.c1}, {"risoluzioni", Json::array()}, {"escludi", Json::array({riga})}});
  EXPECT_EQ(fuori["pacchettiApplicati"], 1) << fuori.dump();
  EXPECT_EQ(s.nome(s.c1), "Scavo c2");
  Json ancora = ok("sync_anteprima_pull", {{"percorso", s.c1}});
  ASSERT_EQ(ancora["conflitti"].size(), 1u) << ancora.dump();
  EXPECT_EQ(ancora["conflitti"][0]["tipo"]["valoreMio"], "Scavo c1");
  Json esito = pull_con_scelta(s.c1, [](const Json&) { return std::string("mio"); });
  EXPECT_FALSE(esito.contains("errore")) << esito.dump();
  EXPECT_EQ(s.nome(s.c1), "Scavo c1");
  EXPECT_EQ(valore(s.c1, "SELECT duration_planned_days FROM task WHERE uid_source = 1"), "9.0");
  ok("sync_push", {{"percorso", s.c1}});
  for (const auto& f : {s.c0, s.c2}) ok("sync_pull", {{"percorso", f}});
  copie_convergono(s.r.copie, s.r.file_hub());
}

// This copy types the field again after the re-join and pushes before answering: the hub takes its value over its
// own, knowingly (the re-join showed the hub's value in this copy's file), and holds this copy's now. Nothing is left
// to ask, and no later answer can bring the hub's older value back over the newer one.
TEST(RipartenzaDomande, UnValoreRiscrittoEInviatoChiudeLaDomanda) {
  Squadra s(Perdita::package_eliminato);
  EXPECT_EQ(ok("sync_riparti_da_hub", {{"percorso", s.c1}})["domande"].size(), 1u);
  rinomina(s.c1, "Scavo c2", "Scavo c1 bis");
  EXPECT_TRUE(ok("sync_push", {{"percorso", s.c1}})["inviato"].get<bool>());
  Json a = ok("sync_anteprima_pull", {{"percorso", s.c1}});
  EXPECT_EQ(a["conflitti"].size(), 0u) << a.dump();
  sincronizza_copie(s.r.copie);
  copie_convergono(s.r.copie, s.r.file_hub());
  for (const auto& f : s.r.copie) EXPECT_EQ(s.nome(f), "Scavo c1 bis") << f;
}

// The same when a second re-join carries the value typed again before the push: the carried edit is this copy's later
// value, and the hub that takes it holds this copy's value.
TEST(RipartenzaDomande, UnValoreRiscrittoPortatoDaUnaSecondaRipartenzaEInviatoChiudeLaDomanda) {
  Squadra s(Perdita::package_eliminato);
  EXPECT_EQ(ok("sync_riparti_da_hub", {{"percorso", s.c1}})["domande"].size(), 1u);
  rinomina(s.c1, "Scavo c2", "Scavo c1 bis");
  Json r = ok("sync_riparti_da_hub", {{"percorso", s.c1}});
  ASSERT_EQ(r["domande"].size(), 1u) << r.dump();
  EXPECT_TRUE(ok("sync_push", {{"percorso", s.c1}})["inviato"].get<bool>());
  Json a = ok("sync_anteprima_pull", {{"percorso", s.c1}});
  EXPECT_EQ(a["conflitti"].size(), 0u) << a.dump();
  sincronizza_copie(s.r.copie);
  copie_convergono(s.r.copie, s.r.file_hub());
  for (const auto& f : s.r.copie) EXPECT_EQ(s.nome(f), "Scavo c1 bis") << f;
}

// A re-join that finds this copy's earlier question on its own deletion of a row still open, and would ask a field of
// that row (a value this copy held before it deleted the row, accepted on a hub the team has left), asks only about
// the deletion: the field's question would let "mine" keep the row that this copy's latest word deletes.
TEST(RipartenzaDomande, LaDomandaSullEliminazioneRestaSopraQuelleSuiCampiDellaRiga) {
  using sincro::DomandaRipartenza;
  using sincro::TipoDomanda;
  auto domanda = [](TipoDomanda tipo, const std::string& gid, const std::string& campo) {
    DomandaRipartenza d;
    d.tipo = tipo;
    d.entity = "task";
    d.entity_global_uid = gid;
    d.campo = campo;
    return d;
  };
  auto unite = sincro::unisci_domande(
      {domanda(TipoDomanda::campo, "t1", "name"), domanda(TipoDomanda::campo, "t1", "duration_planned_days"),
       domanda(TipoDomanda::campo, "t2", "name")},
      {domanda(TipoDomanda::eliminata_qui, "t1", "")});
  std::vector<std::string> viste;
  for (const auto& d : unite) viste.push_back(d.entity_global_uid + (d.tipo == TipoDomanda::campo ? "." + d.campo : " eliminata qui"));
  EXPECT_EQ(viste, (std::vector<std::string>{"t2.name", "t1 eliminata qui"}));
}

// A copy that chose "Keep theirs" over another copy's deletion, on a hub the team then leaves for one founded from a
// file that still holds the row as a third copy changed it, is asked at the re-join: its choice was the deletion.
// "Mine" deletes the row on every copy; "theirs" keeps the third copy's row.
TEST(RipartenzaDomande, LaSceltaDellEliminazioneSuUnHubLasciatoSiChiedeAllaRipartenza) {
  for (const std::string lato : {"mio", "loro"}) {
    SCOPED_TRACE(lato);
    CopieInRete r{3, con_task({"Scavo", "Getto"})};
    const std::string &a = r.copie[0], &b = r.copie[1], &c = r.copie[2];
    const std::string hub2 = r.c.file("hub2");
    ok("task_elimina", {{"percorso", c}, {"id", id_task(c, "Scavo")}});
    salva_versione(c);
    EXPECT_EQ(ok("sync_push", {{"percorso", c}})["nuovaRevisione"], 2);
    rinomina(a, "Scavo", "Scavo a");
    Json p = pull_con_scelta(a, [](const Json&) { return std::string("loro"); });
    ASSERT_FALSE(p.contains("errore")) << p.dump();
    EXPECT_EQ(valore(a, "SELECT COUNT(*) FROM task WHERE name LIKE 'Scavo%'"), "0");
    // The second copy never took the deletion, changes the row and founds the hub the team goes on with.
    rinomina(b, "Scavo", "Scavo b");
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", b}, {"cartella", hub2}}).is_null());
    ok("sync_push", {{"percorso", b}});
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", a}, {"cartella", hub2}}).is_null());
    Json rip = ok("sync_riparti_da_hub", {{"percorso", a}});
    ASSERT_EQ(rip["domande"].size(), 1u) << rip.dump();
    Json anteprima = ok("sync_anteprima_pull", {{"percorso", a}});
    ASSERT_EQ(anteprima["conflitti"].size(), 1u) << anteprima.dump();
    EXPECT_EQ(anteprima["conflitti"][0]["tipo"]["tipo"], "eliminaVsModifica");
    EXPECT_EQ(anteprima["conflitti"][0]["tipo"]["latoElimina"], "mio");
    p = pull_con_scelta(a, [&](const Json&) { return lato; });
    ASSERT_FALSE(p.contains("errore")) << p.dump();
    // (The third copy, which made the deletion, would be asked about it in turn when it re-joins.)
    const std::vector<std::string> restano{a, b};
    sincronizza_copie(restano);
    copie_convergono(restano, (fs::path(hub2) / "hub.evmproj").string());
    for (const auto& f : restano) {
      EXPECT_EQ(valore(f, "SELECT group_concat(name, ',') FROM (SELECT name FROM task ORDER BY name)"),
                lato == "mio" ? "Getto" : "Getto,Scavo b")
          << f;
    }
  }
}

// What a copy took from another copy on a hub the team then left, beyond the revision the new hub was founded at,
// reaches the new hub with this copy's re-join even when the copy that made it never comes back: a rename and a
// deletion, carried with no question where the new hub holds the row as this copy held it before.
TEST(RipartenzaDomande, CioCheLaCopiaHaPresoSuUnHubLasciatoArrivaAlNuovoHub) {
  struct Caso {
    const char* nome;
    std::function<void(const std::string&)> fai;
    const char* atteso;
  };
  const Caso casi[] = {
      {"nome", [](const std::string& f) { rinomina(f, "Scavo", "Scavo a"); }, "Getto,Scavo a"},
      {"eliminazione",
       [](const std::string& f) {
         ok("task_elimina", {{"percorso", f}, {"id", id_task(f, "Scavo")}});
         salva_versione(f);
       },
       "Getto"},
  };
  for (const auto& k : casi) {
    SCOPED_TRACE(k.nome);
    // «Scavo» has a card on the board.
    CopieInRete r{3, [](const std::string& f) {
                    con_task({"Scavo", "Getto"})(f);
                    const int64_t lavagna = ok("kanban_crea_lavagna", {{"percorso", f}, {"nome", "Squadra"}});
                    const int64_t colonna = ok("kanban_crea_colonna", {{"percorso", f},
                                                                       {"boardId", lavagna},
                                                                       {"nome", "Da fare"},
                                                                       {"isDone", false}});
                    ok("kanban_assegna_lavagna", {{"percorso", f}, {"uid", "1"}, {"boardId", lavagna}});
                    ok("kanban_crea_sottotask", {{"percorso", f}, {"taskUid", "1"}, {"colonnaId", colonna},
                                                 {"nome", "Carta"}, {"puntiEffort", 1}});
                  }};
    const std::string &a = r.copie[0], &b = r.copie[1], &c = r.copie[2];
    const std::string hub2 = r.c.file("hub2");
    // The second copy founds the new hub at revision 1; the first pushes its change to the old one, where the third
    // takes it; the first copy is then lost.
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", b}, {"cartella", hub2}}).is_null());
    k.fai(a);
    EXPECT_EQ(ok("sync_push", {{"percorso", a}})["nuovaRevisione"], 2);
    EXPECT_EQ(ok("sync_pull", {{"percorso", c}})["nuovaRevisione"], 2);
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", c}, {"cartella", hub2}}).is_null());
    Json rip = ok("sync_riparti_da_hub", {{"percorso", c}});
    EXPECT_TRUE(rip["domande"].empty()) << rip.dump();
    // What waits to be pushed is what the new copy holds: the card that went with the task is a deletion too.
    EXPECT_EQ(valore(c, "SELECT COUNT(*) FROM kanban_subtask"), valore(c, "SELECT COUNT(*) FROM task WHERE name LIKE 'Scavo%'"));
    EXPECT_EQ(valore(c, "SELECT COUNT(*) FROM audit_log WHERE pushed_in_package IS NULL AND entity = 'kanban_subtask' "
                        "AND action = 'elimina'"),
              k.atteso == std::string("Getto") ? "1" : "0");
    const std::vector<std::string> restano{b, c};
    sincronizza_copie(restano);
    copie_convergono(restano, (fs::path(hub2) / "hub.evmproj").string());
    for (const auto& f : restano) {
      EXPECT_EQ(valore(f, "SELECT group_concat(name, ',') FROM (SELECT name FROM task ORDER BY name)"), k.atteso) << f;
    }
  }
}

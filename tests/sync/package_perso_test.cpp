// A package lost from the hub's applied/ folder (deleted, or truncated by a failed copy) must never stop the team:
// the copies past it go on pushing, the copies below it are told how to go on (start again from the hub file), no
// pull ends quietly below the hub's revision, and the copy that starts again keeps its own sign-ins.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>

#include "evm-sync/trasporto.h"
#include "tests/sync/aiuto_processi.h"
#include "tests/sync/rete_copie.h"

using namespace prova_sync;
namespace fs = std::filesystem;

namespace {

const std::string kViaDUscita =
    "per andare avanti, riparti dal file dell'hub (le versioni salvate e non ancora inviate passano nella nuova copia)";

// Three copies at revision 1; the first pushes revisions 2 and 3, the third pulls them, the second stays at 1 with
// a version of its own waiting.
struct Squadra {
  CopieInRete r{3, [](const std::string& a) {
                  for (const char* nome : {"Scavo", "Getto", "Collaudo"}) {
                    ok("crea_task", {{"percorso", a}, {"input", {{"nome", nome}, {"durataGiorni", 5}}}});
                  }
                }};
  const std::string& a = r.copie[0];
  const std::string& b = r.copie[1];
  const std::string& c = r.copie[2];
  fs::path hub = r.hub;

  Squadra() {
    rinomina(a, "Scavo", "Scavo A");
    EXPECT_EQ(ok("sync_push", {{"percorso", a}})["nuovaRevisione"], 2);
    rinomina(a, "Getto", "Getto A");
    EXPECT_EQ(ok("sync_push", {{"percorso", a}})["nuovaRevisione"], 3);
    EXPECT_EQ(ok("sync_pull", {{"percorso", c}})["nuovaRevisione"], 3);
    rinomina(b, "Collaudo", "Collaudo B");
  }

  [[nodiscard]] fs::path file_applied(int64_t revisione) const {
    auto elenco = sincro::elenca_applied(hub);
    EXPECT_TRUE(elenco && elenco->size() >= static_cast<std::size_t>(revisione));
    return hub / "applied" / (*elenco)[static_cast<std::size_t>(revisione - 1)].nome;
  }
};

}  // namespace

TEST(PackagePerso, LeCopieSottoRipartonoQuelleSopraContinuano) {
  struct Caso {
    const char* nome;
    int64_t revisione;  // the package lost
    bool tronca;        // truncated rather than deleted
  };
  const Caso casi[] = {
      {"intermedio_eliminato", 2, false},
      {"ultimo_eliminato", 3, false},
      {"intermedio_troncato", 2, true},
  };
  for (const auto& k : casi) {
    SCOPED_TRACE(k.nome);
    Squadra s;
    const fs::path file = s.file_applied(k.revisione);
    if (k.tronca) {
      fs::resize_file(file, fs::file_size(file) / 2);
    } else {
      fs::remove(file);
    }
    // The copy below it: the preview, the pull and the push all say the way on, and none of them ends quietly.
    for (const char* comando : {"sync_anteprima_pull", "sync_pull", "sync_push"}) {
      SCOPED_TRACE(comando);
      const std::string e = errore_di(comando, {{"percorso", s.b}});
      if (k.tronca) {
        EXPECT_TRUE(e.starts_with(file.filename().string() + ": package malformato: ")) << e;
      } else {
        EXPECT_EQ(e, "manca il package della revisione " + std::to_string(k.revisione) +
                         " nella cartella applied/ dell'hub: il pull non può continuare — questa copia non può "
                         "leggere il package: " +
                         kViaDUscita);
      }
      EXPECT_TRUE(e.ends_with(kViaDUscita)) << e;
    }
    EXPECT_EQ(ok("sync_stato", {{"percorso", s.b}})["revisioneNota"], 1);

    // The copies past it go on.
    rinomina(s.c, "Getto A", "Getto C");
    EXPECT_EQ(ok("sync_push", {{"percorso", s.c}}).dump(), R"({"inviato":true,"nuovaRevisione":4})");
    EXPECT_EQ(ok("sync_pull", {{"percorso", s.a}})["nuovaRevisione"], 4);

    // The copy below starts again from the hub file, keeps its own version and pushes it.
    Json rip = ok("sync_riparti_da_hub", {{"percorso", s.b}});
    EXPECT_EQ(rip["revisione"], 4) << rip.dump();
    EXPECT_EQ(ok("sync_push", {{"percorso", s.b}}).dump(), R"({"inviato":true,"nuovaRevisione":5})");
    for (const auto& f : {s.a, s.c}) EXPECT_EQ(ok("sync_pull", {{"percorso", f}})["nuovaRevisione"], 5);
    s.r.convergono();
    EXPECT_EQ(valore(s.a, "SELECT group_concat(name, ',') FROM (SELECT name FROM task ORDER BY name)"),
              "Collaudo B,Getto C,Scavo A");
  }
}

// Passwords and roles never travel: a copy made anew from the hub file keeps this copy's, for the users it made and
// for those it got from the others.
TEST(PackagePerso, RipartireTieneGliAccessiDiQuestaCopia) {
  Squadra s;
  ok("crea_utente", {{"percorso", s.b},
                     {"attoreId", 1},
                     {"uid", "dario"},
                     {"nome", "Dario"},
                     {"password", "dario-b"},
                     {"ruoli", {"supervisore", "coordinatore_piano"}}});
  ok("cambia_password", {{"percorso", s.b}, {"userId", 1}, {"attuale", "admin"}, {"nuova", "admin-b"}});
  salva_versione(s.b);
  fs::remove(s.file_applied(2));
  ok("sync_riparti_da_hub", {{"percorso", s.b}});

  struct Caso {
    const char* nome;
    const char* uid;
    const char* password;
    bool entra;
  };
  const Caso casi[] = {
      {"utente_fatto_qui", "dario", "dario-b", true},
      {"amministratore_con_la_password_nuova", "admin", "admin-b", true},
      {"amministratore_con_la_password_vecchia", "admin", "admin", false},
  };
  for (const auto& k : casi) {
    SCOPED_TRACE(k.nome);
    Json r = comando("accedi", {{"percorso", s.b}, {"userUid", k.uid}, {"password", k.password}});
    EXPECT_EQ(!r.contains("errore"), k.entra) << r.dump();
  }
  EXPECT_EQ(valore(s.b, "SELECT group_concat(role, ',') FROM (SELECT r.role FROM user_role r JOIN user_profile u ON "
                        "u.id = r.user_profile_id WHERE u.user_uid = 'dario' ORDER BY r.role)"),
            "coordinatore_piano,supervisore");
  // The user travels on: the other copies get it (without a password of theirs).
  ok("sync_push", {{"percorso", s.b}});
  ok("sync_pull", {{"percorso", s.a}});
  EXPECT_EQ(valore(s.a, "SELECT display_name FROM user_profile WHERE user_uid = 'dario'"), "Dario");
}

// A package lost from applied/ that the hub file does not hold either (the hub file lags behind after a crash
// between filing and committing): no copy below can start again from the hub file, so the push says to move the hub,
// and founding it anew from an up-to-date copy gets the team going again.
TEST(PackagePerso, PersoAncheDalFileDellHubSiRiparteDaUnaCopiaAggiornata) {
  for (const bool tronca : {false, true}) {
    SCOPED_TRACE(tronca ? "troncato" : "eliminato");
    Squadra s;
    const fs::path file_hub = s.hub / "hub.evmproj";
    // The hub file back at revision 1, as pushes killed between filing and committing would leave it, and the
    // package of revision 2 lost or cut short: the hub cannot bring its file forward to revision 3.
    {
      Db db = apri(file_hub.string());
      ASSERT_TRUE(db.exec("UPDATE hub_sync_state SET last_known_hub_revision = 1").has_value());
    }
    const fs::path perso = s.file_applied(2);
    if (tronca) {
      fs::resize_file(perso, fs::file_size(perso) / 2);
    } else {
      fs::remove(perso);
    }
    rinomina(s.c, "Collaudo", "Collaudo C");
    const std::string e = errore_di("sync_push", {{"percorso", s.c}});
    if (tronca) {
      EXPECT_TRUE(e.starts_with("recupero della revisione 2 sull'hub: " + perso.filename().string() +
                                ": package malformato: "))
          << e;
      EXPECT_TRUE(e.ends_with("— hub.evmproj non la contiene: la cartella dell'hub è danneggiata — per andare avanti, "
                              "porta l'hub in una cartella nuova da una copia aggiornata"))
          << e;
    } else {
      EXPECT_EQ(e, "manca il package della revisione 2 nella cartella applied/ dell'hub e hub.evmproj non lo contiene: "
                   "la cartella dell'hub è danneggiata — per andare avanti, porta l'hub in una cartella nuova da una "
                   "copia aggiornata");
    }
    const std::string nuovo = s.r.c.file("nuovo-hub");
    ok("sync_configura_hub", {{"percorso", s.c}, {"cartella", nuovo}});
    // Founding pushed the version waiting in the founder as revision 1.
    EXPECT_EQ(ok("sync_stato", {{"percorso", s.c}})["revisioneNota"], 1);
    EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["inviato"], false);
    ok("sync_configura_hub", {{"percorso", s.a}, {"cartella", nuovo}});
    EXPECT_EQ(ok("sync_pull", {{"percorso", s.a}})["nuovaRevisione"], 1);
    EXPECT_EQ(impronta_sync(s.a), impronta_sync(s.c));
  }
}

// Two re-joins of one copy within a second (the first one's way on leading to another) keep both old files: the
// second takes the next free name beside the first.
TEST(PackagePerso, DueRipartenzeNelloStessoSecondoTengonoEntrambiIFile) {
  Squadra s;
  fs::remove(s.file_applied(2));
  // The names of the next seconds are taken already, as by a re-join made a moment ago.
  const fs::path cartella = fs::path(s.b).parent_path();
  const auto adesso = std::chrono::system_clock::now();
  for (int secondi = 0; secondi < 5; ++secondi) {
    const std::time_t t = std::chrono::system_clock::to_time_t(adesso + std::chrono::seconds(secondi));
    std::tm utc{};
    ::gmtime_r(&t, &utc);
    char istante[32];
    std::strftime(istante, sizeof istante, "%Y%m%dT%H%M%SZ", &utc);
    std::ofstream(cartella / ("b.prima-della-ripartenza-" + std::string(istante) + ".evmproj")) << "occupato";
  }
  Json r = ok("sync_riparti_da_hub", {{"percorso", s.b}});
  const std::string kept = r.value("copiaPrecedente", "");
  EXPECT_TRUE(kept.ends_with("Z-2.evmproj")) << r.dump();
  EXPECT_EQ(valore(kept, "SELECT name FROM task WHERE name = 'Collaudo B'"), "Collaudo B");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 4);
}

// The re-join took the hub's state: the status shows it as this copy's last pull, and keeps the last push this copy
// made before it (the hub file knows neither).
TEST(PackagePerso, RipartireContaComePullETieneLUltimoPush) {
  Squadra s;
  rinomina(s.c, "Collaudo", "Collaudo C");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 4);
  const Json prima = ok("sync_stato", {{"percorso", s.c}});
  ASSERT_TRUE(prima["ultimoPush"].is_string()) << prima.dump();
  EXPECT_EQ(ok("sync_pull", {{"percorso", s.a}})["nuovaRevisione"], 4);
  rinomina(s.a, "Scavo A", "Scavo A2");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 5);
  fs::remove(s.file_applied(5));
  rinomina(s.c, "Getto A", "Getto C");
  EXPECT_EQ(ok("sync_riparti_da_hub", {{"percorso", s.c}})["revisione"], 5);
  const Json dopo = ok("sync_stato", {{"percorso", s.c}});
  EXPECT_EQ(dopo["ultimoPush"], prima["ultimoPush"]) << dopo.dump();
  EXPECT_TRUE(dopo["ultimoPull"].is_string()) << dopo.dump();
  EXPECT_EQ(dopo["revisioneNota"], 5) << dopo.dump();
  EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 6);
}

// A row left out of a pull waits in its package: once that package is gone, the pull and its preview say so with the
// way on instead of dropping the row, and the re-join brings it from the hub file.
TEST(PackagePerso, UnaRigaLasciataFuoriNonSiPerdeConIlSuoPackage) {
  Squadra s;
  const std::string gid = valore(s.a, "SELECT global_uid FROM task WHERE name = 'Scavo A'");
  Json p = ok("sync_applica_pull", {{"percorso", s.b},
                                    {"risoluzioni", Json::array()},
                                    {"escludi", {{{"entity", "task"}, {"entityGlobalUid", gid}}}}});
  EXPECT_EQ(p["nuovaRevisione"], 3) << p.dump();
  rinomina(s.a, "Getto A", "Getto A2");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 4);
  fs::remove(s.file_applied(2));
  for (const char* comando : {"sync_anteprima_pull", "sync_pull"}) {
    SCOPED_TRACE(comando);
    const std::string e = errore_di(comando, {{"percorso", s.b}});
    EXPECT_TRUE(e.starts_with("manca il package della revisione 2 nella cartella applied/ dell'hub")) << e;
    EXPECT_TRUE(e.ends_with(kViaDUscita)) << e;
  }
  ok("sync_riparti_da_hub", {{"percorso", s.b}});
  EXPECT_EQ(valore(s.b, "SELECT group_concat(name, ',') FROM (SELECT name FROM task ORDER BY name)"),
            "Collaudo B,Getto A2,Scavo A");
}

// A copy's own push is filed as revision 4 and the process ends before the copy records it; then that package is cut
// short. The copy cannot tell which of its commits it carried. When the hub file holds revision 4 it starts again
// from it. When it does not, the hub never took the package: every other copy's pull, preview and push says the hub
// folder is damaged (never to start again from the hub file, which lacks the revision), and this copy's own push
// withdraws the file and files its commits again, after which the team goes on. Either way its edit reaches every
// copy.
TEST(PackagePerso, UnPushProprioTroncatoPrimaDiEssereRegistratoHaLaSuaVia) {
  const std::string kHubDanneggiato =
      "— hub.evmproj non la contiene: la cartella dell'hub è danneggiata — per andare avanti, porta l'hub in una "
      "cartella nuova da una copia aggiornata";
  for (const bool nel_file : {true, false}) {
    SCOPED_TRACE(nel_file ? "il_file_dell_hub_la_contiene" : "il_file_dell_hub_non_la_contiene");
    Squadra s;
    rinomina(s.c, "Getto A", "Getto C");
    Uscita u = invoca("sync_push", {{"percorso", s.c}}, "push.archiviato");
    ASSERT_EQ(u.codice, 86) << u.risposta.dump();
    std::error_code ec;
    fs::last_write_time(s.hub / "hub.lock", fs::file_time_type::clock::now() - std::chrono::seconds(121), ec);
    if (nel_file) {
      // Another copy's push brings the hub file forward to revision 4 before the package is cut short.
      ok("sync_pull", {{"percorso", s.a}});
      rinomina(s.a, "Scavo A", "Scavo AA");
      EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 5);
    }
    const fs::path troncato = s.file_applied(4);
    fs::resize_file(troncato, fs::file_size(troncato) / 2);
    const std::string malformato = troncato.filename().string() + ": package malformato: ";
    if (nel_file) {
      const std::string e = errore_di("sync_push", {{"percorso", s.c}});
      EXPECT_TRUE(e.starts_with(malformato)) << e;
      EXPECT_TRUE(e.ends_with("— questa copia non può leggere il package: " + kViaDUscita)) << e;
      EXPECT_EQ(errore_di("sync_anteprima_pull", {{"percorso", s.c}}), e);
      ok("sync_riparti_da_hub", {{"percorso", s.c}});
      ok("sync_push", {{"percorso", s.c}});
      // The second copy, below the cut package, starts again from the hub file too.
      EXPECT_TRUE(comando("sync_pull", {{"percorso", s.b}}).contains("errore"));
      ok("sync_riparti_da_hub", {{"percorso", s.b}});
      s.r.sincronizza();
      s.r.convergono();
    } else {
      // The other copies: below it (b) and at the revision before it (a); the way on is the push's own.
      rinomina(s.a, "Scavo A", "Scavo AA");
      for (const auto& f : {s.a, s.b}) {
        for (const char* nome : {"sync_pull", "sync_anteprima_pull", "sync_push"}) {
          SCOPED_TRACE(std::string(nome) + " " + f);
          const std::string e = errore_di(nome, {{"percorso", f}});
          EXPECT_NE(e.find(malformato), std::string::npos) << e;
          EXPECT_TRUE(e.ends_with(kHubDanneggiato)) << e;
          EXPECT_EQ(e.find("riparti dal file dell'hub"), std::string::npos) << e;
        }
      }
      EXPECT_TRUE(fs::exists(troncato));
      // The copy whose package it was withdraws it and files its commits again as revision 4.
      EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 4);
      EXPECT_FALSE(fs::exists(troncato));
      EXPECT_EQ(valore(s.c, "SELECT COUNT(*) FROM progress_package WHERE hub_revision IS NULL"), "0");
      s.r.sincronizza();
      s.r.convergono();
    }
    EXPECT_EQ(valore(s.b, "SELECT group_concat(name, ',') FROM (SELECT name FROM task ORDER BY name)"),
              "Collaudo B,Getto C,Scavo AA");
  }
}

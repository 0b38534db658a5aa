// The hub folder goes back to an older state of itself (restored from a backup, or copied before the last pushes),
// or a team founds a new hub while a copy still pushes to the old one or has left rows out. Every copy that counted
// what the hub no longer holds is told so with its way on, a revision number never names other content for a copy,
// and once the team follows the messages every accepted edit is on every copy.
#include <gtest/gtest.h>

#include "evm-sync/analisi.h"
#include "tests/sync/rete_copie.h"

using namespace prova_sync;
namespace fs = std::filesystem;

namespace {

const std::string kViaDUscita =
    " — per andare avanti, riparti dal file dell'hub (le versioni salvate e non ancora inviate, e quello che questa "
    "copia ha inviato nelle revisioni che l'hub non ha più, passano nella nuova copia e il push le riporta all'hub)";

// Three copies at revision 2.
struct Squadra {
  CopieInRete r{3, [](const std::string& a) {
                  for (const char* nome : {"Scavo", "Getto", "Collaudo", "Varo"}) {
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
  }

  [[nodiscard]] std::string nomi(const std::string& f) const {
    return valore(f, "SELECT group_concat(name, ',') FROM (SELECT name FROM task ORDER BY name)");
  }
};

// The preview, the pull and (for a copy with a version waiting, `con_push`) the push all say it.
void errore_in_ogni_comando(const std::string& f, const std::string& atteso, bool con_push) {
  for (const char* comando : {"sync_anteprima_pull", "sync_pull", "sync_push"}) {
    SCOPED_TRACE(comando);
    if (!con_push && std::string(comando) == "sync_push") continue;
    EXPECT_EQ(errore_di(comando, {{"percorso", f}}), atteso);
  }
}

// The second and third copies are pointed at the new hub `nuovo` and re-join it; the second one's push to the old hub
// comes over with it and reaches every copy.
void la_seconda_copia_riparte_e_il_suo_push_arriva(Squadra& s, const std::string& nuovo) {
  for (const auto& f : {s.b, s.c}) {
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", f}, {"cartella", nuovo}}).is_null());
    Json r = ok("sync_riparti_da_hub", {{"percorso", f}});
    if (f == s.b) {
      EXPECT_GE(r["righeRiportate"].get<int64_t>(), 1) << r.dump();
    }
  }
  EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 1);
  s.r.sincronizza();
  copie_convergono(s.r.copie, (fs::path(nuovo) / "hub.evmproj").string());
  for (const auto& f : s.r.copie) EXPECT_EQ(s.nomi(f), "Collaudo,Getto B,Scavo A,Varo A") << f;
}

}  // namespace

TEST(HubRipristinato, LeCopieAvantiLoSannoEIlLoroLavoroTornaAllHub) {
  Squadra s;
  const fs::path copia_di_riserva = s.r.c.file("riserva");
  fs::copy(s.r.hub, copia_di_riserva, fs::copy_options::recursive);
  // Revision 3 is accepted and taken by the third copy; the second stays at 2 with a version of its own.
  rinomina(s.a, "Getto", "Getto A");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 3);
  EXPECT_EQ(ok("sync_pull", {{"percorso", s.c}})["nuovaRevisione"], 3);
  rinomina(s.b, "Collaudo", "Collaudo B");
  // The hub folder is put back as it was at revision 2.
  fs::remove_all(s.r.hub);
  fs::copy(copia_di_riserva, s.r.hub, fs::copy_options::recursive);

  rinomina(s.a, "Varo", "Varo A");
  const std::string indietro = "l'hub della cartella " + s.r.hub +
                               " è alla revisione 2, ma questa copia ne ha già contata la 3: la cartella è tornata a "
                               "uno stato più vecchio (ripristinata, o copiata prima degli ultimi push)" +
                               kViaDUscita;
  errore_in_ogni_comando(s.a, indietro, true);
  errore_in_ogni_comando(s.c, indietro, false);
  // The copy at revision 2 goes on: a new revision 3, which the copies ahead never take for the one they counted.
  EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 3);
  const std::string altra = "la revisione 3 dell'hub della cartella " + s.r.hub +
                            " non è quella che questa copia ha contato: la cartella è tornata a uno stato più vecchio "
                            "e da lì altre copie sono andate avanti" +
                            kViaDUscita;
  errore_in_ogni_comando(s.a, altra, true);
  errore_in_ogni_comando(s.c, altra, false);
  // Each copy ahead re-joins: the edit the hub lost comes back with the copy that made it; the copy that only took
  // it carries nothing over, so no older value of another copy's row is sent again as its own.
  for (const auto& f : {s.a, s.c}) {
    SCOPED_TRACE(f);
    Json r = ok("sync_riparti_da_hub", {{"percorso", f}});
    if (f == s.a) {
      EXPECT_GE(r["righeRiportate"].get<int64_t>(), 1) << r.dump();
    } else {
      EXPECT_EQ(r["righeRiportate"], 0) << r.dump();
    }
    EXPECT_EQ(r["revisione"], ok("sync_stato", {{"percorso", f}})["revisioneHub"]) << r.dump();
    ok("sync_pull", {{"percorso", f}});
    ok("sync_push", {{"percorso", f}});
  }
  s.r.sincronizza();
  s.r.convergono();
  for (const auto& f : s.r.copie) {
    EXPECT_EQ(s.nomi(f), "Collaudo B,Getto A,Scavo A,Varo A") << f;
    EXPECT_EQ(ok("sync_stato", {{"percorso", f}})["revisioneNota"], ok("sync_stato", {{"percorso", s.a}})["revisioneHub"]);
  }
}

// A copy that only took a revision the hub lost does not send it again as its own when it re-joins: the copy that made
// the edit gives it back (a deletion too), and a later edit of the same row on another copy stays.
TEST(HubRipristinato, UnaRevisionePersaPresaDaUnAltroNonTornaSopraUnaModificaPiuNuova) {
  struct Caso {
    const char* nome;
    bool elimina;  // the lost revision deletes the row, rather than renaming it
    const char* nomi;
  };
  for (const auto& k : {Caso{"rinominato", false, "Collaudo,Getto B,Scavo A,Varo"},
                        Caso{"eliminato", true, "Collaudo B,Scavo A,Varo"}}) {
    SCOPED_TRACE(k.nome);
    Squadra s;
    const fs::path copia_di_riserva = s.r.c.file("riserva");
    fs::copy(s.r.hub, copia_di_riserva, fs::copy_options::recursive);
    if (k.elimina) {
      ok("task_elimina", {{"percorso", s.a}, {"id", id_task(s.a, "Getto")}});
      salva_versione(s.a);
    } else {
      rinomina(s.a, "Getto", "Getto A");
    }
    EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 3);
    EXPECT_EQ(ok("sync_pull", {{"percorso", s.c}})["nuovaRevisione"], 3);
    fs::remove_all(s.r.hub);
    fs::copy(copia_di_riserva, s.r.hub, fs::copy_options::recursive);

    ok("sync_riparti_da_hub", {{"percorso", s.a}});
    EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 3);
    EXPECT_EQ(ok("sync_pull", {{"percorso", s.b}})["nuovaRevisione"], 3);
    if (k.elimina) {
      rinomina(s.b, "Collaudo", "Collaudo B");
    } else {
      rinomina(s.b, "Getto A", "Getto B");
    }
    EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 4);
    EXPECT_EQ(ok("sync_riparti_da_hub", {{"percorso", s.c}})["righeRiportate"], 0);
    s.r.sincronizza();
    s.r.convergono();
    for (const auto& f : s.r.copie) EXPECT_EQ(s.nomi(f), k.nomi) << f;
  }
}

// A hub is founded anew from one copy while another still pushes to the old one: that push is on no hub until the
// copy re-joins the new hub, and its re-join carries it over.
TEST(HubRipristinato, IlPushAlVecchioHubDopoLoSpostamentoArrivaAlNuovo) {
  Squadra s;
  const std::string nuovo = s.r.c.file("nuovo-hub");
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.a}, {"cartella", nuovo}}).is_null());
  rinomina(s.b, "Getto", "Getto B");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 3);
  for (const auto& f : {s.b, s.c}) EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", f}, {"cartella", nuovo}}).is_null());
  Json r = ok("sync_riparti_da_hub", {{"percorso", s.b}});
  EXPECT_GE(r["righeRiportate"].get<int64_t>(), 1) << r.dump();
  EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 1);
  s.r.sincronizza();
  copie_convergono(s.r.copie, (fs::path(nuovo) / "hub.evmproj").string());
  for (const auto& f : s.r.copie) EXPECT_EQ(s.nomi(f), "Collaudo,Getto B,Scavo A,Varo") << f;
}

// The new hub is founded from a hub founded in turn from the old one: a push to the old hub after the first move
// is on neither new hub, and the re-join into the second one still carries it over.
TEST(HubRipristinato, IlPushAlVecchioHubArrivaAncheDopoDueSpostamenti) {
  Squadra s;
  const std::string primo = s.r.c.file("primo-hub");
  const std::string secondo = s.r.c.file("secondo-hub");
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.a}, {"cartella", primo}}).is_null());
  rinomina(s.a, "Varo", "Varo A");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 1);
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.a}, {"cartella", secondo}}).is_null());
  rinomina(s.b, "Getto", "Getto B");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 3);
  la_seconda_copia_riparte_e_il_suo_push_arriva(s, secondo);
}

// A copy pushes to the old hub and founds a hub from it; another copy, still at an older revision of the old hub,
// founds a second one. The push lies in the old hub beyond what the second hub took from it: the first copy's
// re-join into the second hub carries it over, though it was made before that copy's own hub was founded.
TEST(HubRipristinato, IlPushAlVecchioHubPrimaDiFondarneUnoArrivaAllHubFondatoPiuIndietro) {
  Squadra s;
  const std::string primo = s.r.c.file("primo-hub");
  const std::string secondo = s.r.c.file("secondo-hub");
  rinomina(s.b, "Getto", "Getto B");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 3);
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.b}, {"cartella", primo}}).is_null());
  rinomina(s.b, "Varo", "Varo B");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 1);
  // The third copy, at revision 2, founds the second hub; the first copy is at that revision too, and joins it.
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.c}, {"cartella", secondo}}).is_null());
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.a}, {"cartella", secondo}}).is_null());
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.b}, {"cartella", secondo}}).is_null());
  Json r = ok("sync_riparti_da_hub", {{"percorso", s.b}});
  EXPECT_GE(r["righeRiportate"].get<int64_t>(), 2) << r.dump();
  EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 1);
  s.r.sincronizza();
  copie_convergono(s.r.copie, (fs::path(secondo) / "hub.evmproj").string());
  for (const auto& f : s.r.copie) EXPECT_EQ(s.nomi(f), "Collaudo,Getto B,Scavo A,Varo B") << f;
}

// A task made on one copy reaches a hub founded from the old one by another copy that took it; the copy that made it
// re-joins that hub (it had pushed once more to the old one), so its file no longer says it made the task. A third
// copy, still at an older revision of the old hub, then founds a hub without the task: the re-joins of the other two
// carry it over, as the rows they hold that came in a pull of a revision the new hub was founded before. Deleted on
// the new hub after the first re-join brought it, it does not come back with the second.
TEST(HubRipristinato, UnaRigaPresaOltreLaRevisioneDelNuovoHubArrivaAncheSeChiLaFeceERipartito) {
  struct Caso {
    const char* nome;
    bool eliminata;  // the third copy deletes the task on the new hub between the two re-joins
    const char* nomi;
  };
  for (const auto& k : {Caso{"arriva", false, "Collaudo,Getto,Posa C,Scavo A,Varo C"},
                        Caso{"eliminata_sul_nuovo_hub_non_torna", true, "Collaudo,Getto,Scavo A,Varo C"}}) {
    SCOPED_TRACE(k.nome);
    Squadra s;
    const std::string primo = s.r.c.file("primo-hub");
    const std::string secondo = s.r.c.file("secondo-hub");
    ok("crea_task", {{"percorso", s.c}, {"input", {{"nome", "Posa C"}, {"durataGiorni", 2}}}});
    salva_versione(s.c);
    EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 3);
    EXPECT_EQ(ok("sync_pull", {{"percorso", s.a}})["nuovaRevisione"], 3);
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.a}, {"cartella", primo}}).is_null());
    rinomina(s.c, "Varo", "Varo C");
    EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 4);
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.c}, {"cartella", primo}}).is_null());
    ok("sync_riparti_da_hub", {{"percorso", s.c}});
    EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 1);
    EXPECT_EQ(ok("sync_pull", {{"percorso", s.a}})["nuovaRevisione"], 1);
    // The copy at revision 2 founds the second hub; the other two re-join it.
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.b}, {"cartella", secondo}}).is_null());
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.a}, {"cartella", secondo}}).is_null());
    ok("sync_riparti_da_hub", {{"percorso", s.a}});
    EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 1);
    if (k.eliminata) {
      ok("sync_pull", {{"percorso", s.b}});
      ok("task_elimina", {{"percorso", s.b}, {"id", id_task(s.b, "Posa C")}});
      salva_versione(s.b);
      EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 2);
    }
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.c}, {"cartella", secondo}}).is_null());
    ok("sync_riparti_da_hub", {{"percorso", s.c}});
    s.r.sincronizza();
    copie_convergono(s.r.copie, (fs::path(secondo) / "hub.evmproj").string());
    for (const auto& f : s.r.copie) EXPECT_EQ(s.nomi(f), k.nomi) << f;
  }
}

// Two hubs are founded from the same old one by two copies: a copy that pushed to the first is pointed at the
// second, and its re-join carries that push over.
TEST(HubRipristinato, IlPushAUnHubFondatoDueVolteArrivaAllAltro) {
  Squadra s;
  const std::string primo = s.r.c.file("primo-hub");
  const std::string secondo = s.r.c.file("secondo-hub");
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.a}, {"cartella", primo}}).is_null());
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.b}, {"cartella", primo}}).is_null());
  rinomina(s.b, "Getto", "Getto B");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 1);
  EXPECT_EQ(ok("sync_pull", {{"percorso", s.a}})["nuovaRevisione"], 1);
  rinomina(s.a, "Varo", "Varo A");
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.c}, {"cartella", secondo}}).is_null());
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.a}, {"cartella", secondo}}).is_null());
  EXPECT_TRUE(ok("sync_riparti_da_hub", {{"percorso", s.a}}).is_object());
  la_seconda_copia_riparte_e_il_suo_push_arriva(s, secondo);
}

// Two hubs are founded from the same old one, the second from a copy that was behind: what the copies pushed to the
// old hub after the revision the second one started from is on the first hub only. A copy re-joining the second
// carries its own pushes to the old hub beyond that revision, with those it made in the first hub since: the one that
// founded the first hub, and one that joined it.
TEST(HubRipristinato, IlPushAlVecchioHubOltreLaRevisioneDelSecondoHubArrivaAllAltro) {
  struct Caso {
    const char* nome;
    bool fondatrice;  // the copy that pushed to the old hub founds the first new hub, rather than joining it
    const char* nomi;
  };
  for (const auto& k : {Caso{"chi_fonda", true, "Collaudo,Getto A,Scavo A,Varo A"},
                        Caso{"chi_si_unisce", false, "Collaudo,Getto B,Scavo A,Varo B"}}) {
    SCOPED_TRACE(k.nome);
    Squadra s;
    const std::string& autrice = k.fondatrice ? s.a : s.b;
    const std::string lettera = k.fondatrice ? "A" : "B";
    rinomina(autrice, "Getto", "Getto " + lettera);
    EXPECT_EQ(ok("sync_push", {{"percorso", autrice}})["nuovaRevisione"], 3);
    if (!k.fondatrice) {
      EXPECT_EQ(ok("sync_pull", {{"percorso", s.a}})["nuovaRevisione"], 3);
    }
    const std::string primo = s.r.c.file("primo-hub");
    const std::string secondo = s.r.c.file("secondo-hub");
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.a}, {"cartella", primo}}).is_null());
    if (!k.fondatrice) {
      EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.b}, {"cartella", primo}}).is_null());
      EXPECT_EQ(ok("sync_stato", {{"percorso", s.b}})["revisioneNota"], 0);
    }
    rinomina(autrice, "Varo", "Varo " + lettera);
    EXPECT_EQ(ok("sync_push", {{"percorso", autrice}})["nuovaRevisione"], 1);
    // The third copy, still at revision 2 of the old hub, founds the second.
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.c}, {"cartella", secondo}}).is_null());
    for (const auto& f : {s.a, s.b}) {
      SCOPED_TRACE(f);
      EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", f}, {"cartella", secondo}}).is_null());
      Json r = ok("sync_riparti_da_hub", {{"percorso", f}});
      if (f == autrice) {
        EXPECT_GE(r["righeRiportate"].get<int64_t>(), 2) << r.dump();
      }
      Json push = comando("sync_push", {{"percorso", f}});
      EXPECT_FALSE(push.contains("errore")) << push.dump();
    }
    s.r.sincronizza();
    copie_convergono(s.r.copie, (fs::path(secondo) / "hub.evmproj").string());
    for (const auto& f : s.r.copie) EXPECT_EQ(s.nomi(f), k.nomi) << f;
  }
}

// The hub folder is copied and each side takes a push of its own at the same revision number; a new hub founded from
// the copy's side does not hold the other side's push, and the re-join of the copy that made it carries it over.
TEST(HubRipristinato, IlPushAllaCartellaDaCuiFuCopiatoLHubArrivaAlNuovo) {
  Squadra s;
  const std::string copiata = s.r.c.file("hub-copiato");
  fs::copy(s.r.hub, copiata, fs::copy_options::recursive);
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.a}, {"cartella", copiata}}).is_null());
  rinomina(s.a, "Varo", "Varo A");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 3);
  rinomina(s.b, "Getto", "Getto B");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 3);
  const std::string nuovo = s.r.c.file("nuovo-hub");
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.a}, {"cartella", nuovo}}).is_null());
  la_seconda_copia_riparte_e_il_suo_push_arriva(s, nuovo);
}

// A copy that left another copy's row out of its last pull would found a hub without it, and the copies at its
// revision would join that hub without a word: it is refused with the way on, and taking the row lets it found.
TEST(HubRipristinato, NessunHubNuovoDaUnaCopiaCheHaLasciatoFuoriDelleRighe) {
  Squadra s;
  rinomina(s.a, "Getto", "Getto A");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 3);
  const std::string gid = valore(s.a, "SELECT global_uid FROM task WHERE name = 'Getto A'");
  Json p = ok("sync_applica_pull", {{"percorso", s.b},
                                    {"risoluzioni", Json::array()},
                                    {"escludi", {{{"entity", "task"}, {"entityGlobalUid", gid}}}}});
  EXPECT_EQ(p["nuovaRevisione"], 3) << p.dump();
  EXPECT_EQ(ok("sync_pull", {{"percorso", s.c}})["nuovaRevisione"], 3);
  const std::string nuovo = s.r.c.file("nuovo-hub");
  EXPECT_EQ(errore_di("sync_configura_hub", {{"percorso", s.b}, {"cartella", nuovo}}),
            "questa copia ha lasciato fuori da un pull righe che le altre copie hanno, e un hub fondato da lei non le "
            "avrebbe: per andare avanti, fai un pull che le prenda (scegliendo, dove vuoi, il tuo lato) e poi scegli "
            "di nuovo la cartella " +
                nuovo + ", oppure fonda il nuovo hub da un'altra copia");
  EXPECT_FALSE(fs::exists(fs::path(nuovo) / "hub.evmproj"));
  Json preso = ok("sync_applica_pull", {{"percorso", s.b}, {"risoluzioni", Json::array()}, {"escludi", Json::array()}});
  EXPECT_FALSE(preso.contains("errore")) << preso.dump();
  for (const auto& f : {s.b, s.a, s.c}) {
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", f}, {"cartella", nuovo}}).is_null());
  }
  s.r.sincronizza();
  copie_convergono(s.r.copie, (fs::path(nuovo) / "hub.evmproj").string());
  for (const auto& f : s.r.copie) EXPECT_EQ(s.nomi(f), "Collaudo,Getto A,Scavo A,Varo") << f;
}

// A row left out of a pull and then pushed in this copy's own version is settled: the hub holds this copy's row, a
// pull offers nothing to take, and the copy founds the new hub (or joins it, founded by another copy) at once; the
// settled record goes with the move, since the new hub counts its revisions anew.
TEST(HubRipristinato, UnaRigaEsclusaEPoiInviataNonFermaLaFondazione) {
  for (const bool fonda_lei : {true, false}) {
    SCOPED_TRACE(fonda_lei ? "fonda_la_copia_che_la_lascio_fuori" : "vi_si_unisce");
    Squadra s;
    rinomina(s.a, "Getto", "Getto A");
    EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 3);
    const std::string gid = valore(s.a, "SELECT global_uid FROM task WHERE name = 'Getto A'");
    Json p = ok("sync_applica_pull", {{"percorso", s.b},
                                      {"risoluzioni", Json::array()},
                                      {"escludi", {{{"entity", "task"}, {"entityGlobalUid", gid}}}}});
    EXPECT_EQ(p["nuovaRevisione"], 3) << p.dump();
    rinomina(s.b, "Getto", "Getto B");
    EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 4);
    for (const auto& f : {s.a, s.c}) EXPECT_EQ(ok("sync_pull", {{"percorso", f}})["nuovaRevisione"], 4);
    EXPECT_EQ(ok("sync_anteprima_pull", {{"percorso", s.b}})["pacchetti"], 0);
    const std::string nuovo = s.r.c.file("nuovo-hub");
    for (const auto& f : fonda_lei ? std::vector{s.b, s.a, s.c} : std::vector{s.a, s.b, s.c}) {
      SCOPED_TRACE(f);
      EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", f}, {"cartella", nuovo}}).is_null());
      EXPECT_EQ(ok("sync_stato", {{"percorso", f}})["revisioneNota"], 0);
    }
    for (const auto& f : {s.b, (fs::path(nuovo) / "hub.evmproj").string()}) {
      Db db = apri(f);
      auto registrate = sincro::leggi_esclusioni(db);
      ASSERT_TRUE(registrate.has_value()) << registrate.error();
      EXPECT_TRUE(registrate->empty()) << f;
    }
    s.r.sincronizza();
    copie_convergono(s.r.copie, (fs::path(nuovo) / "hub.evmproj").string());
    for (const auto& f : s.r.copie) EXPECT_EQ(s.nomi(f), "Collaudo,Getto B,Scavo A,Varo") << f;
  }
}

// The copy that founds the new hub has saved versions not pushed yet, and another copy at the same revision made a
// task with the same UID: the new hub file holds the founder's task, so the founder's versions go there at once as
// revision 1, and the other copy's push is sent to pull them first (its task takes the next UID) instead of being
// refused by the hub with no way on.
TEST(HubRipristinato, LeVersioniNonInviateDiChiFondaArrivanoACopieCheSiUniscono) {
  Squadra s;
  for (const auto& [f, nome] : {std::pair{s.a, "Getto fondatore"}, std::pair{s.b, "Getto B"}}) {
    ok("crea_task", {{"percorso", f}, {"input", {{"nome", nome}, {"durataGiorni", 3}}}});
    salva_versione(f);
  }
  EXPECT_EQ(valore(s.a, "SELECT uid_source FROM task WHERE name = 'Getto fondatore'"),
            valore(s.b, "SELECT uid_source FROM task WHERE name = 'Getto B'"));
  const std::string nuovo = s.r.c.file("nuovo-hub");
  for (const auto& f : {s.a, s.b, s.c}) {
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", f}, {"cartella", nuovo}}).is_null()) << f;
  }
  EXPECT_EQ(ok("sync_stato", {{"percorso", s.a}})["revisioneNota"], 1);
  EXPECT_EQ(errore_di("sync_push", {{"percorso", s.b}}),
            "push rifiutato: costruito sulla revisione 0, l'hub è già alla 1 — fai un pull e riprova");
  Json p = ok("sync_pull", {{"percorso", s.b}});
  EXPECT_EQ(p["nuovaRevisione"], 1) << p.dump();
  EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 2);
  s.r.sincronizza();
  copie_convergono(s.r.copie, (fs::path(nuovo) / "hub.evmproj").string());
  for (const auto& f : s.r.copie) {
    EXPECT_EQ(s.nomi(f), "Collaudo,Getto,Getto B,Getto fondatore,Scavo A,Varo") << f;
  }
}

// The hub folder is put back from before a revision in which one copy made a user and another took it and then made
// an open point of that user's: the re-join of the second carries the open point, and with it the user it names
// (the hub lost it, and what this copy only took is not carried as its own otherwise), so the open point lands.
TEST(HubRipristinato, LaRigaPresaCheLeRigheRiportateNominanoLeSegue) {
  Squadra s;
  const fs::path copia_di_riserva = s.r.c.file("riserva");
  fs::copy(s.r.hub, copia_di_riserva, fs::copy_options::recursive);
  const int64_t admin = std::stoll(valore(s.a, "SELECT user_profile_id FROM user_role WHERE role = 'amministratore'"));
  ok("crea_utente", {{"percorso", s.a}, {"attoreId", admin}, {"uid", "mverdi"}, {"nome", "Marta Verdi"},
                     {"password", "chiave-lunga"}, {"ruoli", {"supervisore"}}});
  salva_versione(s.a);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 3);
  EXPECT_EQ(ok("sync_pull", {{"percorso", s.b}})["nuovaRevisione"], 3);
  const int64_t marta = std::stoll(valore(s.b, "SELECT id FROM user_profile WHERE user_uid = 'mverdi'"));
  ok("open_point_crea", {{"percorso", s.b}, {"attoreId", marta}, {"descrizione", "Verifica ponteggi"},
                         {"priorita", "low"}, {"ownerUid", "mverdi"}});
  salva_versione(s.b);
  fs::remove_all(s.r.hub);
  fs::copy(copia_di_riserva, s.r.hub, fs::copy_options::recursive);
  Json r = ok("sync_riparti_da_hub", {{"percorso", s.b}});
  EXPECT_GE(r["righeRiportate"].get<int64_t>(), 1) << r.dump();
  EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 3);
  ok("sync_riparti_da_hub", {{"percorso", s.a}});
  ok("sync_riparti_da_hub", {{"percorso", s.c}});
  s.r.sincronizza();
  copie_convergono(s.r.copie, (fs::path(s.r.hub) / "hub.evmproj").string());
  for (const auto& f : s.r.copie) {
    EXPECT_EQ(valore(f, "SELECT p.user_uid FROM open_point o JOIN user_profile p ON p.id = o.owner_user_id "
                        "WHERE o.description = 'Verifica ponteggi'"),
              "mverdi")
        << f;
  }
}

// A copy that would found the new hub with a change not saved in a version is refused before anything is written:
// the change would be in the new hub file and in no package, so the copies joining there would never be sent it.
// Saved, it goes there at once as revision 1 and reaches everyone.
TEST(HubRipristinato, NessunHubNuovoConModificheNonSalvate) {
  Squadra s;
  ok("crea_task", {{"percorso", s.a}, {"input", {{"nome", "Getto fondatore"}, {"durataGiorni", 3}}}});
  const std::string nuovo = s.r.c.file("nuovo-hub");
  const std::string cartella_prima = ok("sync_stato", {{"percorso", s.a}})["cartella"].get<std::string>();
  EXPECT_EQ(errore_di("sync_configura_hub", {{"percorso", s.a}, {"cartella", nuovo}}),
            "c'è 1 modifica non salvata in una versione: salva una versione prima di fondare l'hub nella cartella " +
                nuovo);
  EXPECT_FALSE(fs::exists(fs::path(nuovo) / "hub.evmproj"));
  EXPECT_EQ(ok("sync_stato", {{"percorso", s.a}})["cartella"], cartella_prima);
  salva_versione(s.a);
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.a}, {"cartella", nuovo}}).is_null());
  EXPECT_EQ(ok("sync_stato", {{"percorso", s.a}})["revisioneNota"], 1);
  for (const auto& f : {s.b, s.c}) {
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", f}, {"cartella", nuovo}}).is_null()) << f;
  }
  s.r.sincronizza();
  copie_convergono(s.r.copie, (fs::path(nuovo) / "hub.evmproj").string());
  for (const auto& f : s.r.copie) EXPECT_EQ(s.nomi(f), "Collaudo,Getto,Getto fondatore,Scavo A,Varo") << f;
}

// The hub folder is copied and pushes go on in both places, each giving its own revision 3; a new hub founded from
// the copy at revision 3 of the copied folder does not count in the copy whose revision 3 is the other one: it is
// told to re-join, and its re-join carries that revision's edit over to the new hub.
TEST(HubRipristinato, LaStessaRevisioneInDueCartelleNonFaEntrareNelNuovoHub) {
  Squadra s;
  const std::string copiata = s.r.c.file("hub-copiato");
  fs::copy(s.r.hub, copiata, fs::copy_options::recursive);
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.a}, {"cartella", copiata}}).is_null());
  rinomina(s.a, "Getto", "Getto A");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 3);
  rinomina(s.b, "Collaudo", "Collaudo B");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 3);
  const std::string nuovo = s.r.c.file("nuovo-hub");
  for (const auto& f : {s.a, s.b, s.c}) {
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", f}, {"cartella", nuovo}}).is_null()) << f;
  }
  const std::string frase = "l'hub della cartella " + nuovo +
                            " non è quello in cui questa copia ha contato le sue revisioni: per andare avanti, "
                            "riparti dal file dell'hub (le versioni salvate e non ancora inviate passano nella nuova "
                            "copia)";
  EXPECT_EQ(errore_di("sync_pull", {{"percorso", s.b}}), frase);
  Json r = ok("sync_riparti_da_hub", {{"percorso", s.b}});
  EXPECT_GE(r["righeRiportate"].get<int64_t>(), 1) << r.dump();
  EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 1);
  EXPECT_EQ(errore_di("sync_pull", {{"percorso", s.c}}), frase);
  ok("sync_riparti_da_hub", {{"percorso", s.c}});
  s.r.sincronizza();
  copie_convergono(s.r.copie, (fs::path(nuovo) / "hub.evmproj").string());
  for (const auto& f : s.r.copie) EXPECT_EQ(s.nomi(f), "Collaudo B,Getto A,Scavo A,Varo") << f;
}

// A day's report this copy pushed to the old hub after the move, then gave up in a pull for another copy's report of
// the same day (that copy kept its own): the re-join carries over what this copy holds, not the report it no longer
// has, and the new hub keeps the one report of that day.
TEST(HubRipristinato, IlRecordCedutoInUnPullNonTornaConLaRipartenza) {
  Squadra s;
  const std::string nuovo = s.r.c.file("nuovo-hub");
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.a}, {"cartella", nuovo}}).is_null());
  ok("daily_report_crea_giorno", {{"percorso", s.c}, {"data", "2026-03-02"}, {"nota", "nota C"}});
  salva_versione(s.c);
  ok("daily_report_crea_giorno", {{"percorso", s.b}, {"data", "2026-03-02"}, {"nota", "nota B"}});
  salva_versione(s.b);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 3);
  // The third copy keeps its report of that day; the second takes that choice and gives its own up.
  Json p = pull_con_scelta(s.c, [](const Json&) { return std::string("mio"); });
  ASSERT_FALSE(p.contains("errore")) << p.dump();
  EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 4);
  EXPECT_EQ(ok("sync_pull", {{"percorso", s.b}})["nuovaRevisione"], 4);
  EXPECT_EQ(valore(s.b, "SELECT group_concat(note) FROM daily_report WHERE report_date = '2026-03-02'"), "nota C");
  for (const auto& f : {s.c, s.b}) {
    SCOPED_TRACE(f);
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", f}, {"cartella", nuovo}}).is_null());
    Json r = ok("sync_riparti_da_hub", {{"percorso", f}});
    ASSERT_FALSE(r.contains("errore")) << r.dump();
    Json push = comando("sync_push", {{"percorso", f}});
    EXPECT_FALSE(push.contains("errore")) << push.dump();
  }
  s.r.sincronizza();
  copie_convergono(s.r.copie, (fs::path(nuovo) / "hub.evmproj").string());
  for (const auto& f : s.r.copie) {
    EXPECT_EQ(valore(f, "SELECT group_concat(report_date || ' ' || note) FROM daily_report "
                        "WHERE report_date = '2026-03-02'"),
              "2026-03-02 nota C")
        << f;
  }
}

// A hub founded from a copy of a new hub (the team moved twice) while a copy still pushed to the first hub: that
// copy's re-join finds, through both moves, where its hub was left, and carries its push over.
TEST(HubRipristinato, IlPushAlPrimoHubArrivaDopoDueSpostamenti) {
  Squadra s;
  const std::string primo = s.r.c.file("hub-1");
  const std::string secondo = s.r.c.file("hub-2");
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.a}, {"cartella", primo}}).is_null());
  rinomina(s.c, "Getto", "Getto C");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 3);
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.a}, {"cartella", secondo}}).is_null());
  // Both other copies are told to re-join, and do.
  for (const auto& f : {s.b, s.c}) {
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", f}, {"cartella", secondo}}).is_null());
    ok("sync_riparti_da_hub", {{"percorso", f}});
  }
  EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 1);
  s.r.sincronizza();
  copie_convergono(s.r.copie, (fs::path(secondo) / "hub.evmproj").string());
  for (const auto& f : s.r.copie) EXPECT_EQ(s.nomi(f), "Collaudo,Getto C,Scavo A,Varo") << f;
}

// A copy founds the new hub with a version it had not pushed to the old one: founding files it at once, so a copy at
// the same revision that joins and makes a task of its own (which took the founder's UID) is told to pull first, and
// its work and the founder's reach everyone.
TEST(HubRipristinato, LaVersioneNonInviataDiChiFondaNonLasciaIndietroChiSiUnisce) {
  Squadra s;
  ok("crea_task", {{"percorso", s.b}, {"input", {{"nome", "Posa B"}, {"durataGiorni", 2}}}});
  salva_versione(s.b);
  const std::string nuovo = s.r.c.file("nuovo-hub");
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.b}, {"cartella", nuovo}}).is_null());
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.a}, {"cartella", nuovo}}).is_null());
  ok("crea_task", {{"percorso", s.a}, {"input", {{"nome", "Posa A"}, {"durataGiorni", 2}}}});
  salva_versione(s.a);
  EXPECT_EQ(errore_di("sync_push", {{"percorso", s.a}}),
            "push rifiutato: costruito sulla revisione 0, l'hub è già alla 1 — fai un pull e riprova");
  EXPECT_EQ(ok("sync_pull", {{"percorso", s.a}})["nuovaRevisione"], 1);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 2);
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.c}, {"cartella", nuovo}}).is_null());
  s.r.sincronizza();
  copie_convergono(s.r.copie, (fs::path(nuovo) / "hub.evmproj").string());
  for (const auto& f : s.r.copie) EXPECT_EQ(s.nomi(f), "Collaudo,Getto,Posa A,Posa B,Scavo A,Varo") << f;
}

// A copy kept its own scope note of a baseline's node over the one another copy pushed (a pull answered "mine"), and
// pushed that to the old hub after the new one was founded with the other note. Its re-join deletes the other note
// and writes its own, which takes the rowid the deleted one had: the version records the deletion and the new note,
// and the push is accepted.
TEST(HubRipristinato, LaNotaTenutaInUnPullPassaAlNuovoHub) {
  CopieInRete r{3, [](const std::string& a) {
                  ok("crea_utente", {{"percorso", a}, {"attoreId", std::stoll(valore(a, "SELECT id FROM user_profile"))},
                                     {"uid", "coord"}, {"nome", "Coordinatore"}, {"password", "coord1"},
                                     {"ruoli", {"coordinatore_piano"}}});
                  ok("crea_wbs", {{"percorso", a}, {"codice", "1"}, {"nome", "Opere"}});
                  ok("imposta_budget_wbs", {{"percorso", a}, {"codice", "1"}, {"budget", 1000}});
                  ok("blocca_baseline_budget",
                     {{"percorso", a}, {"attoreId", std::stoll(valore(a, "SELECT id FROM user_profile WHERE user_uid = 'coord'"))},
                      {"nome", "Avvio"}, {"tipo", "startup"}, {"bacIndiretto", 100}, {"bacContingency", 50}});
                }};
  const std::string& a = r.copie[0];
  const std::string& b = r.copie[1];
  const std::string& c = r.copie[2];
  auto nota = [](const std::string& f, const std::string& testo) {
    ok("imposta_baseline_scope",
       {{"percorso", f}, {"attoreId", std::stoll(valore(f, "SELECT id FROM user_profile WHERE user_uid = 'coord'"))},
        {"baselineId", std::stoll(valore(f, "SELECT id FROM baseline"))},
        {"wbsId", std::stoll(valore(f, "SELECT id FROM wbs"))}, {"incluso", false}, {"nota", testo}});
    salva_versione(f);
  };
  nota(b, "da B");
  EXPECT_EQ(ok("sync_push", {{"percorso", b}})["nuovaRevisione"], 2);
  EXPECT_EQ(ok("sync_pull", {{"percorso", a}})["nuovaRevisione"], 2);
  const std::string nuovo = r.c.file("nuovo-hub");
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", a}, {"cartella", nuovo}}).is_null());
  nota(c, "da C");
  Json p = pull_con_scelta(c, [](const Json&) { return std::string("mio"); });
  ASSERT_FALSE(p.contains("errore")) << p.dump();
  EXPECT_EQ(ok("sync_push", {{"percorso", c}})["nuovaRevisione"], 3);
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", c}, {"cartella", nuovo}}).is_null());
  Json rip = ok("sync_riparti_da_hub", {{"percorso", c}});
  ASSERT_FALSE(rip.contains("errore")) << rip.dump();
  Json push = comando("sync_push", {{"percorso", c}});
  EXPECT_EQ(push.value("nuovaRevisione", 0), 1) << push.dump();
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", b}, {"cartella", nuovo}}).is_null());
  sincronizza_copie(r.copie);
  copie_convergono(r.copie, (fs::path(nuovo) / "hub.evmproj").string());
  for (const auto& f : r.copie) EXPECT_EQ(valore(f, "SELECT group_concat(note) FROM baseline_scope"), "da C") << f;
}

// A punch item and an open point name a task. The hub goes back to before a copy's rename of the task; another copy
// deletes the task there, which empties their reference on the hub (ON DELETE SET NULL). The renaming copy's re-join
// asks about the task the hub deleted, as a pull asks it, and changes nothing meanwhile; kept, the task comes back
// with the reference to it, as that copy held them. A copy that takes both revisions in one pull ends as the hub.
TEST(HubRipristinato, IlTaskEliminatoERiportatoDaUnaRipartenzaLasciaVuotoIlRiferimentoComeSullHub) {
  for (const std::string tabella : {"punch_item", "open_point"}) {
    SCOPED_TRACE(tabella);
    Squadra s;
    if (tabella == "punch_item") {
      ok("punch_list_crea", {{"percorso", s.a}, {"descrizione", "Quota"}, {"gravita", "minor"}, {"taskUid", "1"}});
    } else {
      ok("open_point_crea", {{"percorso", s.a}, {"descrizione", "Permessi"}, {"priorita", "high"}, {"taskUid", "1"}});
    }
    salva_versione(s.a);
    EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 3);
    for (const auto& f : {s.b, s.c}) EXPECT_EQ(ok("sync_pull", {{"percorso", f}})["nuovaRevisione"], 3);
    const fs::path copia_di_riserva = s.r.c.file("riserva");
    fs::copy(s.r.hub, copia_di_riserva, fs::copy_options::recursive);
    rinomina(s.b, "Scavo A", "Scavo B");
    EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 4);
    fs::remove_all(s.r.hub);
    fs::copy(copia_di_riserva, s.r.hub, fs::copy_options::recursive);

    ok("task_elimina", {{"percorso", s.a}, {"id", id_task(s.a, "Scavo A")}});
    salva_versione(s.a);
    EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 4);
    Json rip = ok("sync_riparti_da_hub", {{"percorso", s.b}});
    ASSERT_EQ(rip["domande"].size(), 1u) << rip.dump();
    EXPECT_EQ(rip["domande"][0]["tipo"]["latoElimina"], "loro") << rip.dump();
    EXPECT_EQ(valore(s.b, "SELECT COUNT(*) FROM " + tabella + " WHERE task_id IS NULL"), "1");
    Json p = pull_con_scelta(s.b, [](const Json&) { return std::string("mio"); });
    ASSERT_FALSE(p.contains("errore")) << p.dump();
    EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 5);
    const std::string hub = (fs::path(s.r.hub) / "hub.evmproj").string();
    ASSERT_EQ(valore(hub, "SELECT COUNT(*) FROM task WHERE name = 'Scavo B'"), "1");
    EXPECT_EQ(valore(hub, "SELECT COUNT(*) FROM " + tabella + " WHERE task_id IS NULL"), "0");

    EXPECT_EQ(ok("sync_pull", {{"percorso", s.c}})["nuovaRevisione"], 5);
    EXPECT_EQ(valore(s.c, "SELECT COUNT(*) FROM " + tabella + " WHERE task_id IS NULL"), "0");
    s.r.sincronizza();
    s.r.convergono();
  }
}

// The hub goes back to before a copy made a Kanban column and another copy moved a card into it. The re-join of the
// copy that moved the card carries the move over: the column it took goes over with it, so the card is neither
// deleted from the new copy without a record nor left apart from the hub, and every copy ends with the card there.
TEST(HubRipristinato, LaSchedaSpostataInUnaColonnaCheLHubNonHaPiuNonSparisceConLaRipartenza) {
  Squadra s;
  const int64_t lavagna = ok("kanban_crea_lavagna", {{"percorso", s.a}, {"nome", "Cantiere"}});
  const int64_t da_fare =
      ok("kanban_crea_colonna", {{"percorso", s.a}, {"boardId", lavagna}, {"nome", "Da fare"}, {"isDone", false}});
  ok("kanban_assegna_lavagna", {{"percorso", s.a}, {"uid", "1"}, {"boardId", lavagna}});
  ok("kanban_crea_sottotask",
     {{"percorso", s.a}, {"taskUid", "1"}, {"colonnaId", da_fare}, {"nome", "Picchetti"}, {"puntiEffort", 2}});
  salva_versione(s.a);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 3);
  for (const auto& f : {s.b, s.c}) EXPECT_EQ(ok("sync_pull", {{"percorso", f}})["nuovaRevisione"], 3);
  const fs::path copia_di_riserva = s.r.c.file("riserva");
  fs::copy(s.r.hub, copia_di_riserva, fs::copy_options::recursive);
  ok("kanban_crea_colonna", {{"percorso", s.c}, {"boardId", lavagna}, {"nome", "Posa"}, {"isDone", false}});
  salva_versione(s.c);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 4);
  EXPECT_EQ(ok("sync_pull", {{"percorso", s.b}})["nuovaRevisione"], 4);
  ok("kanban_sposta_sottotask", {{"percorso", s.b},
                                 {"id", std::stoll(valore(s.b, "SELECT id FROM kanban_subtask"))},
                                 {"colonnaId", std::stoll(valore(s.b, "SELECT id FROM kanban_column WHERE name = 'Posa'"))},
                                 {"indice", 0}});
  salva_versione(s.b);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 5);
  fs::remove_all(s.r.hub);
  fs::copy(copia_di_riserva, s.r.hub, fs::copy_options::recursive);

  const std::string dove = "SELECT k.name || ' / ' || c.name FROM kanban_subtask k JOIN kanban_column c ON c.id = k.column_id";
  ok("sync_riparti_da_hub", {{"percorso", s.b}});
  EXPECT_EQ(valore(s.b, dove), "Picchetti / Posa");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 4);
  ok("sync_riparti_da_hub", {{"percorso", s.c}});
  ok("sync_pull", {{"percorso", s.c}});
  ok("sync_push", {{"percorso", s.c}});
  s.r.sincronizza();
  s.r.convergono();
  for (const auto& f : s.r.copie) EXPECT_EQ(valore(f, dove), "Picchetti / Posa") << f;
}

// The hub folder is copied and each side takes a push of its own at revision 3; the copy that pushed to the old folder
// is then pointed at the copied one, whose package of revision 3 is lost from applied/. The hub file still says which
// package it counted there: the copy is told it counted another, and once it re-joins its push reaches every copy.
TEST(HubRipristinato, LaRevisioneContataAltroveSiRiconosceAncheSenzaIlSuoPackage) {
  Squadra s;
  const std::string copiata = s.r.c.file("hub-copiato");
  fs::copy(s.r.hub, copiata, fs::copy_options::recursive);
  for (const auto& f : {s.a, s.c}) {
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", f}, {"cartella", copiata}}).is_null()) << f;
  }
  rinomina(s.a, "Varo", "Varo A");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 3);
  EXPECT_EQ(ok("sync_pull", {{"percorso", s.c}})["nuovaRevisione"], 3);
  rinomina(s.b, "Getto", "Getto B");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 3);
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.b}, {"cartella", copiata}}).is_null());
  for (const auto& x : fs::directory_iterator(fs::path(copiata) / "applied")) {
    if (x.path().filename().string().starts_with("00000000000000000003_")) fs::remove(x.path());
  }
  rinomina(s.b, "Collaudo", "Collaudo B");
  errore_in_ogni_comando(s.b,
                         "la revisione 3 dell'hub della cartella " + copiata +
                             " non è quella che questa copia ha contato: la cartella è tornata a uno stato più vecchio "
                             "e da lì altre copie sono andate avanti" +
                             kViaDUscita,
                         true);
  Json r = ok("sync_riparti_da_hub", {{"percorso", s.b}});
  EXPECT_GE(r["righeRiportate"].get<int64_t>(), 1) << r.dump();
  s.r.sincronizza();
  copie_convergono(s.r.copie, (fs::path(copiata) / "hub.evmproj").string());
  for (const auto& f : s.r.copie) EXPECT_EQ(s.nomi(f), "Collaudo B,Getto B,Scavo A,Varo A") << f;
}

namespace {

// C's deletion of a row goes to the hub as revision 2; B, which had changed the row, keeps it against the deletion
// and sends it again as revision 3; C takes it back.
void tenuta_contro_l_eliminazione(const std::string& b, const std::string& c) {
  ASSERT_EQ(ok("sync_push", {{"percorso", c}})["nuovaRevisione"], 2);
  Json pb = pull_con_scelta(b, [](const Json&) { return std::string("mio"); });
  ASSERT_FALSE(pb.contains("errore")) << pb.dump();
  ASSERT_EQ(ok("sync_push", {{"percorso", b}})["nuovaRevisione"], 3);
  ASSERT_EQ(ok("sync_pull", {{"percorso", c}})["nuovaRevisione"], 3);
}

}  // namespace

// Copy C deletes a day's report that holds a field value; copy B, which had changed the report's note, keeps it and
// brings it back with its value; C takes both back and changes the note again. The hub folder is then put back as
// it was before all this: C re-joins it, carrying its deletion of the report and its later change. C ends holding
// the report and its value, as the hub does (the value never was C's to take away, and nothing would send its
// loss), and its note, asked since the hub holds another, goes out as C keeps it once
// B, which counted the lost revisions too, re-joins as well.
TEST(HubRipristinato, ValoreDiUnGiornoEliminatoERiportatoRestaConLaRipartenza) {
  CopieInRete r{3, [](const std::string& a) {
                  ok("daily_report_crea_campo", {{"percorso", a}, {"nome", "Meteo"}, {"tipo", "text"}});
                  const int64_t giorno =
                      ok("daily_report_crea_giorno", {{"percorso", a}, {"data", "2026-03-04"}, {"nota", "getto"}})["id"];
                  ok("daily_report_imposta_valore_campo",
                     {{"percorso", a}, {"giornoId", giorno},
                      {"campoId", std::stoll(valore(a, "SELECT id FROM daily_report_field_def WHERE name = 'Meteo'"))},
                      {"valore", "sereno"}});
                }};
  const std::string& b = r.copie[1];
  const std::string& c = r.copie[2];
  const std::string giorno = "SELECT id FROM daily_report WHERE report_date = '2026-03-04'";
  const fs::path copia_di_riserva = r.c.file("riserva");
  fs::copy(r.hub, copia_di_riserva, fs::copy_options::recursive);

  ok("daily_report_modifica_nota", {{"percorso", b}, {"id", std::stoll(valore(b, giorno))}, {"nota", "collaudo"}});
  salva_versione(b);
  ok("daily_report_elimina_giorno", {{"percorso", c}, {"id", std::stoll(valore(c, giorno))}});
  salva_versione(c);
  tenuta_contro_l_eliminazione(b, c);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_EQ(valore(c, "SELECT COUNT(*) FROM daily_report_field_value"), "1");
  ok("daily_report_modifica_nota", {{"percorso", c}, {"id", std::stoll(valore(c, giorno))}, {"nota", "disarmo"}});
  salva_versione(c);
  ASSERT_EQ(ok("sync_push", {{"percorso", c}})["nuovaRevisione"], 4);

  fs::remove_all(r.hub);
  fs::copy(copia_di_riserva, r.hub, fs::copy_options::recursive);
  ok("sync_riparti_da_hub", {{"percorso", c}});
  const std::string giorno_e_valore = "SELECT d.report_date || ' / ' || v.value FROM daily_report d JOIN "
                                      "daily_report_field_value v ON v.daily_report_id = d.id";
  EXPECT_EQ(valore(c, giorno_e_valore), "2026-03-04 / sereno");
  ok("sync_riparti_da_hub", {{"percorso", b}});
  r.sincronizza();
  r.convergono();
  EXPECT_EQ(valore(r.file_hub(), giorno_e_valore), "2026-03-04 / sereno");
  EXPECT_EQ(valore(r.file_hub(), "SELECT note FROM daily_report"), "disarmo");
}

// The third copy founds the first new hub with a version it had not pushed: the new hub file holds it as part of
// the state it starts from, under its creation record rather than a package. A copy that then re-joins that hub
// from its file (the founder itself, or another copy joining it) holds the edit that way too. The second copy, still
// at revision 2 of the old hub, founds the second hub, which lacks it: the re-join of either carries it over.
TEST(HubRipristinato, LaVersioneDiChiFondaPresaDalFileDellHubArrivaAllHubFondatoPiuIndietro) {
  struct Caso {
    const char* nome;
    bool fondatrice;  // the copy that carries it is the founder, rather than a copy that joined the first hub
  };
  for (const auto& k : {Caso{"chi_fonda_e_riparte", true}, Caso{"chi_si_unisce", false}}) {
    SCOPED_TRACE(k.nome);
    Squadra s;
    const std::string primo = s.r.c.file("primo-hub");
    const std::string secondo = s.r.c.file("secondo-hub");
    rinomina(s.c, "Varo", "Varo C");
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.c}, {"cartella", primo}}).is_null());
    EXPECT_EQ(ok("sync_stato", {{"percorso", s.c}})["revisioneNota"], 1);
    const std::string& portatrice = k.fondatrice ? s.c : s.a;
    if (!k.fondatrice) {
      EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.a}, {"cartella", primo}}).is_null());
    }
    ok("sync_riparti_da_hub", {{"percorso", portatrice}});
    ASSERT_EQ(s.nomi(portatrice), "Collaudo,Getto,Scavo A,Varo C");
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.b}, {"cartella", secondo}}).is_null());
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", portatrice}, {"cartella", secondo}}).is_null());
    Json r = ok("sync_riparti_da_hub", {{"percorso", portatrice}});
    EXPECT_GE(r["righeRiportate"].get<int64_t>(), 1) << r.dump();
    EXPECT_EQ(ok("sync_push", {{"percorso", portatrice}})["nuovaRevisione"], 1);
    // Before the founder moves: the edit reached the second hub by the copy that carried it.
    EXPECT_EQ(ok("sync_pull", {{"percorso", s.b}})["nuovaRevisione"], 1);
    EXPECT_EQ(s.nomi(s.b), "Collaudo,Getto,Scavo A,Varo C");
    for (const auto& f : s.r.copie) {
      if (f != s.b && f != portatrice) punta_e_riparti(f, secondo);
    }
    s.r.sincronizza();
    copie_convergono(s.r.copie, (fs::path(secondo) / "hub.evmproj").string());
    for (const auto& f : s.r.copie) EXPECT_EQ(s.nomi(f), "Collaudo,Getto,Scavo A,Varo C") << f;
  }
}

// Copy C deletes a Kanban column; B, which had renamed it, keeps it and sends it again; C takes it back (and, in one
// case, renames it). The hub folder is then put back as it was before all this, and A, which never saw those
// revisions, moves a card into the column there and writes a note on it. C's re-join carries its deletion, but C
// holds the column again: the deletion was undone by a revision C took after it, and carrying it would take the
// card and its note away from the new copy (a deletion's cascade, with no record), leaving C apart from the hub.
TEST(HubRipristinato, LaColonnaEliminataERiportataDaUnPullNonPortaViaLeSchedeDellHub) {
  for (const bool rinominata_dopo : {false, true}) {
    SCOPED_TRACE(rinominata_dopo ? "rinominata dopo" : "eliminazione per ultima");
    CopieInRete r{3, [](const std::string& a) {
                    ok("crea_task", {{"percorso", a}, {"input", {{"nome", "Scavo"}, {"durataGiorni", 5}}}});
                    const int64_t lavagna = ok("kanban_crea_lavagna", {{"percorso", a}, {"nome", "Cantiere"}});
                    for (const char* nome : {"Da fare", "Fatto"}) {
                      ok("kanban_crea_colonna",
                         {{"percorso", a}, {"boardId", lavagna}, {"nome", nome}, {"isDone", nome[0] == 'F'}});
                    }
                    ok("kanban_assegna_lavagna", {{"percorso", a}, {"uid", "1"}, {"boardId", lavagna}});
                    const std::string da_fare = valore(a, "SELECT id FROM kanban_column WHERE name = 'Da fare'");
                    ok("kanban_crea_sottotask", {{"percorso", a}, {"taskUid", "1"}, {"colonnaId", std::stoll(da_fare)},
                                                 {"nome", "Picchetti"}, {"puntiEffort", 2}});
                  }};
    const std::string& a = r.copie[0];
    const std::string& b = r.copie[1];
    const std::string& c = r.copie[2];
    const std::string fatto = valore(a, "SELECT global_uid FROM kanban_column WHERE name = 'Fatto'");
    const std::string id_fatto = "SELECT id FROM kanban_column WHERE global_uid = '" + fatto + "'";
    const fs::path copia_di_riserva = r.c.file("riserva");
    fs::copy(r.hub, copia_di_riserva, fs::copy_options::recursive);

    ok("kanban_rinomina_colonna",
       {{"percorso", b}, {"id", std::stoll(valore(b, id_fatto))}, {"nome", "Fatto B"}, {"isDone", true}});
    salva_versione(b);
    ok("kanban_elimina_colonna", {{"percorso", c}, {"id", std::stoll(valore(c, id_fatto))}});
    salva_versione(c);
    tenuta_contro_l_eliminazione(b, c);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_EQ(valore(c, "SELECT name FROM kanban_column WHERE global_uid = '" + fatto + "'"), "Fatto B");
    if (rinominata_dopo) {
      ok("kanban_rinomina_colonna",
         {{"percorso", c}, {"id", std::stoll(valore(c, id_fatto))}, {"nome", "Fatto C"}, {"isDone", true}});
      salva_versione(c);
      ASSERT_EQ(ok("sync_push", {{"percorso", c}})["nuovaRevisione"], 4);
    }

    fs::remove_all(r.hub);
    fs::copy(copia_di_riserva, r.hub, fs::copy_options::recursive);
    const int64_t scheda = std::stoll(valore(a, "SELECT id FROM kanban_subtask"));
    ok("kanban_sposta_sottotask",
       {{"percorso", a}, {"id", scheda}, {"colonnaId", std::stoll(valore(a, id_fatto))}, {"indice", 0}});
    ok("kanban_crea_nota_sottotask", {{"percorso", a}, {"subtaskId", scheda}, {"contenuto", "Nota di A"}});
    salva_versione(a);
    ASSERT_EQ(ok("sync_push", {{"percorso", a}})["nuovaRevisione"], 2);

    const std::string dove =
        "SELECT k.name || ' / ' || c.global_uid || ' / ' || n.content FROM kanban_subtask k JOIN kanban_column c ON "
        "c.id = k.column_id JOIN kanban_subtask_note n ON n.subtask_id = k.id";
    const std::string atteso = "Picchetti / " + fatto + " / Nota di A";
    ok("sync_riparti_da_hub", {{"percorso", c}});
    EXPECT_EQ(valore(c, dove), atteso);
    ok("sync_riparti_da_hub", {{"percorso", b}});
    EXPECT_EQ(valore(b, dove), atteso);
    r.sincronizza();
    r.convergono();
    for (const auto& f : r.copie) EXPECT_EQ(valore(f, dove), atteso) << f;
  }
}

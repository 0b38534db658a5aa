// The hub file damaged while copies still wait to take rows of the others they left out of their pulls: a new hub
// founded from such a copy would lack those rows, so founding one is refused until the copy takes them; with the hub
// file damaged the pull still takes them, from the packages the copy counted, and the team goes on with every row.
#include <gtest/gtest.h>

#include "evm-sync/trasporto.h"
#include "tests/sync/aiuto_processi.h"
#include "tests/sync/rete_copie.h"

using namespace prova_sync;
namespace fs = std::filesystem;

namespace {

const std::string kLasciateFuori =
    "questa copia ha lasciato fuori da un pull righe che le altre copie hanno, e un hub fondato da lei non le avrebbe";
const std::string kDanneggiato =
    " è un progetto danneggiato — per andare avanti, rimetti hub.evmproj dalla copia di riserva della cartella, oppure "
    "porta l'hub in una cartella nuova da una copia aggiornata";

std::string nomi(const std::string& f) {
  return valore(f, "SELECT group_concat(name, ',') FROM (SELECT name FROM task ORDER BY name)");
}

// A pull that leaves the task `nome` (as the hub names it now) out.
Json pull_senza(const std::string& f, const std::string& gid) {
  return ok("sync_applica_pull", {{"percorso", f},
                                  {"risoluzioni", Json::array()},
                                  {"escludi", {{{"entity", "task"}, {"entityGlobalUid", gid}}}}});
}

// Three copies, each of which left a task another copy renamed out of a pull, and the hub file cut short (unless
// `tronca` says otherwise): no copy can found a hub as it stands, and none can reach the old one.
struct Squadra {
  CopieInRete r{3, con_task({"Scavo", "Getto", "Collaudo"})};
  const std::string& a = r.copie[0];
  const std::string& b = r.copie[1];
  const std::string& c = r.copie[2];

  explicit Squadra(bool tronca = true) {
    rinomina(a, "Scavo", "Scavo A");
    EXPECT_EQ(ok("sync_push", {{"percorso", a}})["nuovaRevisione"], 2);
    EXPECT_EQ(pull_senza(b, gid(a, "Scavo A"))["nuovaRevisione"], 2);
    EXPECT_EQ(ok("sync_pull", {{"percorso", c}})["nuovaRevisione"], 2);
    rinomina(b, "Getto", "Getto B");
    EXPECT_EQ(ok("sync_push", {{"percorso", b}})["nuovaRevisione"], 3);
    EXPECT_EQ(pull_senza(c, gid(b, "Getto B"))["nuovaRevisione"], 3);
    EXPECT_EQ(ok("sync_pull", {{"percorso", a}})["nuovaRevisione"], 3);
    rinomina(c, "Collaudo", "Collaudo C");
    EXPECT_EQ(ok("sync_push", {{"percorso", c}})["nuovaRevisione"], 4);
    EXPECT_EQ(pull_senza(a, gid(c, "Collaudo C"))["nuovaRevisione"], 4);
    // b is one revision behind besides: it never took revision 4.
    if (tronca) fs::resize_file(r.file_hub(), fs::file_size(r.file_hub()) / 2);
  }

  // `f` founds the hub in `nuovo`, the others follow it (re-joining where the way on says so), and every copy ends
  // with the tasks `attesi`.
  void fonda_e_seguono(const std::string& f, const std::string& nuovo, const std::string& attesi) {
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", f}, {"cartella", nuovo}}).is_null());
    for (const auto& altra : r.copie) {
      if (altra != f) punta_e_riparti(altra, nuovo);
    }
    sincronizza_copie(r.copie);
    copie_convergono(r.copie, (fs::path(nuovo) / "hub.evmproj").string());
    for (const auto& x : r.copie) EXPECT_EQ(nomi(x), attesi) << x;
  }

  static std::string gid(const std::string& f, const std::string& nome) {
    return valore(f, "SELECT global_uid FROM task WHERE name = '" + nome + "'");
  }
};

// Three copies with a day's report (2026-03-04, note "getto") and the field "Meteo", whose value B sets to "sereno"
// and pushes as revision 2.
struct GiornoConValore {
  CopieInRete r{3, [](const std::string& a) {
                  ok("daily_report_crea_campo", {{"percorso", a}, {"nome", "Meteo"}, {"tipo", "text"}});
                  ok("daily_report_crea_giorno", {{"percorso", a}, {"data", "2026-03-04"}, {"nota", "getto"}});
                }};
  const std::string& a = r.copie[0];
  const std::string& b = r.copie[1];
  const std::string& c = r.copie[2];
  const std::string giorno = "SELECT id FROM daily_report WHERE report_date = '2026-03-04'";

  GiornoConValore() {
    ok("daily_report_imposta_valore_campo",
       {{"percorso", b}, {"giornoId", std::stoll(valore(b, giorno))},
        {"campoId", std::stoll(valore(b, "SELECT id FROM daily_report_field_def WHERE name = 'Meteo'"))},
        {"valore", "sereno"}});
    salva_versione(b);
    EXPECT_EQ(ok("sync_push", {{"percorso", b}})["nuovaRevisione"], 2);
  }

  // Every copy holds the report with its note and value as `atteso` ("note / value").
  void tutte_con(const std::string& atteso) const {
    for (const auto& f : r.copie) {
      EXPECT_EQ(valore(f, "SELECT d.note || ' / ' || v.value FROM daily_report d JOIN daily_report_field_value v ON "
                          "v.daily_report_id = d.id"),
                atteso)
          << f;
    }
  }
};

}  // namespace

// Whichever copy founds the new hub, it takes first what it left out, in a pull that reads nothing beyond the
// revision it knows; the others follow it (re-joining where the way on says so) and every rename reaches every copy.
TEST(HubGuastoRigheEscluse, OgniCopiaHaLasciatoFuoriDelleRigheEUnaFondaDopoIlPull) {
  struct Caso {
    const char* nome;
    int fonda;            // the copy that founds the new hub
    int64_t revisione;    // the revision it knows
    const char* lasciata;  // the task it left out, as the hub names it
  };
  const Caso casi[] = {{"fonda_a", 0, 4, "Collaudo C"}, {"fonda_b", 1, 3, "Scavo A"}, {"fonda_c", 2, 4, "Getto B"}};
  for (const auto& k : casi) {
    SCOPED_TRACE(k.nome);
    Squadra s;
    const std::string nuovo = s.r.c.file("nuovo-hub");
    for (const auto& f : s.r.copie) {
      EXPECT_TRUE(errore_di("sync_configura_hub", {{"percorso", f}, {"cartella", nuovo}}).starts_with(kLasciateFuori))
          << f;
    }
    EXPECT_FALSE(fs::exists(fs::path(nuovo) / "hub.evmproj"));

    const std::string& f = s.r.copie[static_cast<std::size_t>(k.fonda)];
    // The preview offers the row left out, and nothing of the revisions beyond this copy's.
    Json anteprima = ok("sync_anteprima_pull", {{"percorso", f}});
    ASSERT_EQ(anteprima["righe"].size(), 1u) << anteprima.dump();
    EXPECT_EQ(anteprima["righe"][0]["entity"], "task");
    EXPECT_TRUE(anteprima["conflitti"].empty());
    Json preso = ok("sync_pull", {{"percorso", f}});
    EXPECT_EQ(preso["nuovaRevisione"], k.revisione) << preso.dump();
    EXPECT_NE(nomi(f).find(k.lasciata), std::string::npos) << nomi(f);
    // Nothing waits now: the damaged hub file stops the next pull as it stops every command.
    EXPECT_EQ(errore_di("sync_anteprima_pull", {{"percorso", f}}), "il file " + s.r.hub + "/hub.evmproj" + kDanneggiato);

    s.fonda_e_seguono(f, nuovo, "Collaudo C,Getto B,Scavo A");
  }
}

// What the packages beside a damaged hub file say is taken only where this copy counted them: a package at one of
// its revisions that is not the one it counted (the folder put back, or copied over) stops the pull with the damaged
// hub file's sentence, and the copy is left as it was.
TEST(HubGuastoRigheEscluse, SoloIPackageContatiDaQuestaCopia) {
  Squadra s;
  const fs::path applied = fs::path(s.r.hub) / "applied";
  // Revision 3's package (b's rename) filed again under another package's name: a package of the same team, signed,
  // that this copy never counted at revision 3.
  fs::path terzo, secondo;
  for (const auto& e : fs::directory_iterator(applied)) {
    const std::string n = e.path().filename().string();
    if (n.starts_with("00000000000000000003_")) terzo = e.path();
    if (n.starts_with("00000000000000000002_")) secondo = e.path();
  }
  ASSERT_FALSE(terzo.empty());
  ASSERT_FALSE(secondo.empty());
  fs::remove(terzo);
  const std::string sostituto =
      "00000000000000000003_" + secondo.filename().string().substr(std::string("00000000000000000002_").size());
  fs::copy_file(secondo, applied / sostituto);
  const std::string prima = leggi_tutto(s.c);
  EXPECT_EQ(errore_di("sync_pull", {{"percorso", s.c}}), "il file " + s.r.hub + "/hub.evmproj" + kDanneggiato);
  EXPECT_TRUE(leggi_tutto(s.c) == prima);
}

// The hub file whole, but a push killed after filing its package as revision 5 and before the hub file took it, and
// that package then cut short: every other copy is told the hub folder is damaged and to found a new hub from an
// up-to-date copy. A copy that left rows out of its pulls takes them first in a pull that reads nothing beyond its
// revision (the package cut short stops nothing there), then founds the hub; the others, the killed push's copy too,
// re-join it and every rename reaches every copy.
TEST(HubGuastoRigheEscluse, UnPackageTroncatoOltreIlFileHubNonFermaIlPullDelleRigheEscluse) {
  const std::string kCartellaDanneggiata =
      "— hub.evmproj non la contiene: la cartella dell'hub è danneggiata — per andare avanti, porta l'hub in una "
      "cartella nuova da una copia aggiornata";
  struct Caso {
    const char* nome;
    int fonda;
    int64_t revisione;
    const char* lasciata;
  };
  const Caso casi[] = {{"fonda_a", 0, 4, "Collaudo C"}, {"fonda_b", 1, 3, "Scavo A"}};
  for (const auto& k : casi) {
    SCOPED_TRACE(k.nome);
    Squadra s(false);
    rinomina(s.c, "Collaudo C", "Collaudo CC");
    Uscita u = invoca("sync_push", {{"percorso", s.c}}, "push.archiviato");
    ASSERT_EQ(u.codice, 86) << u.risposta.dump();
    std::error_code ec;
    fs::last_write_time(fs::path(s.r.hub) / "hub.lock", fs::file_time_type::clock::now() - std::chrono::seconds(121),
                        ec);
    auto elenco = sincro::elenca_applied(s.r.hub);
    ASSERT_TRUE(elenco && elenco->size() == 5u);
    const fs::path troncato = fs::path(s.r.hub) / "applied" / elenco->back().nome;
    fs::resize_file(troncato, fs::file_size(troncato) / 2);

    const std::string& f = s.r.copie[static_cast<std::size_t>(k.fonda)];
    const std::string nuovo = s.r.c.file("nuovo-hub");
    EXPECT_TRUE(errore_di("sync_configura_hub", {{"percorso", f}, {"cartella", nuovo}}).starts_with(kLasciateFuori));
    Json anteprima = ok("sync_anteprima_pull", {{"percorso", f}});
    ASSERT_EQ(anteprima["righe"].size(), 1u) << anteprima.dump();
    EXPECT_EQ(anteprima["righe"][0]["entity"], "task");
    Json preso = ok("sync_pull", {{"percorso", f}});
    EXPECT_EQ(preso["nuovaRevisione"], k.revisione) << preso.dump();
    EXPECT_NE(nomi(f).find(k.lasciata), std::string::npos) << nomi(f);
    // Nothing waits now: the package cut short stops the next pull, as it stops every other copy's.
    const std::string dopo = errore_di("sync_anteprima_pull", {{"percorso", f}});
    EXPECT_NE(dopo.find(troncato.filename().string() + ": package malformato: "), std::string::npos) << dopo;
    EXPECT_TRUE(dopo.ends_with(kCartellaDanneggiata)) << dopo;

    s.fonda_e_seguono(f, nuovo, "Collaudo CC,Getto B,Scavo A");
  }
}

// C leaves B's value of a day's report out of a pull; A then deletes the report, and the hub's cascade takes the value
// with it; C, which had changed the report's note, keeps the report against the deletion and leaves the value out
// again. With the hub file cut short, C's pull takes the value from the package that wrote it: on the hub it went with
// the report, so it is C's to send again, with the report it keeps (as a pull with the hub file whole does). Once the
// hub file is put back from its backup, as the way on says, the value reaches every copy.
TEST(HubGuastoRigheEscluse, IlValoreAndatoConIlGiornoSullHubTornaConIlGiornoTenuto) {
  GiornoConValore g;
  auto& r = g.r;
  const std::string& a = g.a;
  const std::string& b = g.b;
  const std::string& c = g.c;
  const std::string& giorno = g.giorno;
  ok("daily_report_modifica_nota", {{"percorso", c}, {"id", std::stoll(valore(c, giorno))}, {"nota", "disarmo"}});
  salva_versione(c);
  const std::string valore_gid = valore(b, "SELECT global_uid FROM daily_report_field_value");
  const Json senza_valore{{{"entity", "daily_report_field_value"}, {"entityGlobalUid", valore_gid}}};
  ASSERT_EQ(ok("sync_applica_pull",
               {{"percorso", c}, {"risoluzioni", Json::array()}, {"escludi", senza_valore}})["nuovaRevisione"],
            2);
  ASSERT_EQ(ok("sync_pull", {{"percorso", a}})["nuovaRevisione"], 2);
  ok("daily_report_elimina_giorno", {{"percorso", a}, {"id", std::stoll(valore(a, giorno))}});
  salva_versione(a);
  ASSERT_EQ(ok("sync_push", {{"percorso", a}})["nuovaRevisione"], 3);
  ASSERT_EQ(valore(r.file_hub(), "SELECT COUNT(*) FROM daily_report_field_value"), "0");
  // C keeps its report against the deletion, and leaves the value out once more.
  Json anteprima = ok("sync_anteprima_pull", {{"percorso", c}});
  Json ris = Json::array();
  for (const auto& k : anteprima["conflitti"]) {
    ris.push_back(
        {{"entity", k["entity"]}, {"entityGlobalUid", k["entityGlobalUid"]}, {"campo", nullptr}, {"lato", "mio"}});
  }
  ASSERT_EQ(ris.size(), 1u) << anteprima.dump();
  Json tenuto = ok("sync_applica_pull", {{"percorso", c}, {"risoluzioni", ris}, {"escludi", senza_valore}});
  ASSERT_EQ(tenuto["nuovaRevisione"], 3) << tenuto.dump();
  ASSERT_EQ(valore(c, "SELECT note FROM daily_report"), "disarmo");

  const std::string riserva = r.c.file("hub-riserva.evmproj");
  fs::copy_file(r.file_hub(), riserva);
  fs::resize_file(r.file_hub(), fs::file_size(r.file_hub()) / 2);
  Json preso = ok("sync_pull", {{"percorso", c}});
  EXPECT_EQ(preso["nuovaRevisione"], 3) << preso.dump();
  EXPECT_EQ(valore(c, "SELECT value FROM daily_report_field_value"), "sereno");

  fs::remove(r.file_hub());
  fs::copy_file(riserva, r.file_hub());
  r.sincronizza();
  r.convergono();
  g.tutte_con("disarmo / sereno");
}

// C leaves A's change of a day's report out of a pull, then deletes the report here (B's field value of that day goes
// with it); with the hub file damaged, C takes the report as the way on says and keeps theirs. The report comes back
// with what hangs from it on the hub, read from the packages C counted, and a hub founded from C holds it. Where those
// packages cannot say all that hung from it (the package that made the report, or the one that wrote the value, is
// gone from applied/), C is told so in the pull and refused as the copy to found from; a hub founded from another
// copy takes the team on with the value.
TEST(HubGuastoRigheEscluse, TenereIlLoroRiportaQuelloCheStavaSottoLaRiga) {
  const std::string kSenzaSotto =
      "questa copia ha ripreso in un pull righe forse senza tutte quelle che sull'hub ne dipendevano, e un hub fondato "
      "da lei potrebbe non averle";
  struct Caso {
    const char* nome;
    int togli;              // the revision whose package is removed from applied/ (0: none)
    const char* in_c;       // the value C holds after its pull ("": none)
    int fonda;              // the copy that founds the new hub
  };
  // A, founding at the revision C knows, would have C count in its hub as it stands, without the value: C re-joins.
  const Caso casi[] = {{"i_package_dicono_tutto", 0, "sereno", 2},
                       {"manca_il_package_del_giorno", 1, "sereno", 1},
                       {"manca_il_package_del_valore", 2, "", 0}};
  for (const auto& k : casi) {
    SCOPED_TRACE(k.nome);
    GiornoConValore g;
    auto& r = g.r;
    const std::string& a = g.a;
    const std::string& c = g.c;
    const std::string& giorno = g.giorno;
    ASSERT_EQ(ok("sync_pull", {{"percorso", c}})["nuovaRevisione"], 2);
    ASSERT_EQ(ok("sync_pull", {{"percorso", a}})["nuovaRevisione"], 2);
    ok("daily_report_modifica_nota", {{"percorso", a}, {"id", std::stoll(valore(a, giorno))}, {"nota", "disarmo"}});
    salva_versione(a);
    ASSERT_EQ(ok("sync_push", {{"percorso", a}})["nuovaRevisione"], 3);
    const Json senza_giorno{{{"entity", "daily_report"}, {"entityGlobalUid", valore(c, "SELECT global_uid FROM daily_report")}}};
    ASSERT_EQ(ok("sync_applica_pull",
                 {{"percorso", c}, {"risoluzioni", Json::array()}, {"escludi", senza_giorno}})["nuovaRevisione"],
              3);
    ok("daily_report_elimina_giorno", {{"percorso", c}, {"id", std::stoll(valore(c, giorno))}});
    salva_versione(c);
    ASSERT_EQ(valore(c, "SELECT COUNT(*) FROM daily_report_field_value"), "0");

    fs::resize_file(r.file_hub(), fs::file_size(r.file_hub()) / 2);
    if (k.togli > 0) {
      const std::string numero = "0000000000000000000" + std::to_string(k.togli) + "_";
      for (const auto& e : fs::directory_iterator(fs::path(r.hub) / "applied")) {
        if (e.path().filename().string().starts_with(numero)) fs::remove(e.path());
      }
    }
    Json anteprima = ok("sync_anteprima_pull", {{"percorso", c}});
    ASSERT_EQ(anteprima["conflitti"].size(), 1u) << anteprima.dump();
    EXPECT_EQ(anteprima["conflitti"][0]["tipo"]["latoElimina"], "mio");
    Json ris = Json::array();
    ris.push_back({{"entity", "daily_report"}, {"entityGlobalUid", senza_giorno[0]["entityGlobalUid"]},
                   {"campo", nullptr}, {"lato", "loro"}});
    Json preso = ok("sync_applica_pull", {{"percorso", c}, {"risoluzioni", ris}, {"escludi", Json::array()}});
    EXPECT_EQ(preso["nuovaRevisione"], 3) << preso.dump();
    EXPECT_EQ(valore(c, "SELECT note FROM daily_report"), "disarmo");
    const std::string nuovo = r.c.file("nuovo-hub");
    EXPECT_EQ(valore(c, "SELECT value FROM daily_report_field_value"), k.in_c);
    if (k.togli > 0) {
      EXPECT_EQ(preso["nonApplicate"],
                Json::array({"daily report del 2026-03-04: torna con le sole righe che ne dipendevano nei package di "
                             "applied/ contati da questa copia, perché hub.evmproj è danneggiato e quei package non "
                             "dicono se sull'hub ce n'erano altre — questa copia non può fondare il nuovo hub: fondalo "
                             "da un'altra copia, oppure rimetti hub.evmproj dalla copia di riserva della cartella e "
                             "riparti dal file dell'hub"}))
          << preso.dump();
      const std::string rifiuto = errore_di("sync_configura_hub", {{"percorso", c}, {"cartella", nuovo}});
      EXPECT_TRUE(rifiuto.starts_with(kSenzaSotto)) << rifiuto;
      EXPECT_FALSE(fs::exists(fs::path(nuovo) / "hub.evmproj"));
    } else {
      EXPECT_TRUE(preso["nonApplicate"].empty()) << preso.dump();
    }

    const std::string& f = r.copie[static_cast<std::size_t>(k.fonda)];
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", f}, {"cartella", nuovo}}).is_null());
    for (const auto& altra : r.copie) {
      if (altra != f) punta_e_riparti(altra, nuovo);
    }
    sincronizza_copie(r.copie);
    copie_convergono(r.copie, (fs::path(nuovo) / "hub.evmproj").string());
    g.tutte_con("disarmo / sereno");
  }
}

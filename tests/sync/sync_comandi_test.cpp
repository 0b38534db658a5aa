// The six synchronisation commands through the dispatcher, on two or three copies of one project and a hub folder:
// push, join, pull with merges and conflicts resolved both ways, and the refusals with their sentences.
#include <gtest/gtest.h>

#include <map>

#include "evm-sync/package.h"
#include "evm-sync/trasporto.h"
#include "tests/sync/aiuto_sync.h"

using namespace prova_sync;
namespace fs = std::filesystem;

namespace {

// A project with two tasks, saved as a version, configured on a new hub and pushed; then a second copy joins the
// way the README says: copy hub.evmproj, open it, choose the same folder.
struct DueCopie {
  // Members are initialised in declaration order, so the folder must stay first: the three paths
  // below are built from it.
  Cartella c;
  std::string a = c.file("a.evmproj");
  std::string b = c.file("b.evmproj");
  std::string hub = c.file("hub");

  // The order matters. The version is saved before the push because a push sends saved commits,
  // and the second copy is taken from the hub after it, so it starts out knowing revision 1. The
  // checks are EXPECT rather than ASSERT because a fatal GoogleTest assertion returns from the
  // function, which a constructor cannot do.
  DueCopie() {
    ok("nuovo_progetto", {{"percorso", a}, {"nome", "Ponte"}});
    ok("crea_wbs", {{"percorso", a}, {"codice", "1"}, {"nome", "Opere"}});
    // Creation order fixes the UIDs the tests query by: "Scavo" is uid_source 1 and "Getto" is
    // uid_source 2, in both copies.
    ok("crea_task", {{"percorso", a}, {"input", {{"nome", "Scavo"}, {"codiceWbs", "1"}, {"durataGiorni", 5}}}});
    ok("crea_task", {{"percorso", a}, {"input", {{"nome", "Getto"}, {"durataGiorni", 3}}}});
    salva_versione(a);
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", a}, {"cartella", hub}}).is_null());
    Json p = ok("sync_push", {{"percorso", a}});
    EXPECT_EQ(p.dump(), R"({"inviato":true,"nuovaRevisione":1})");
    fs::copy_file(fs::path(hub) / "hub.evmproj", b);
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", b}, {"cartella", hub}}).is_null());
  }

  // Looks the row id up in the given file by the name the task has there now, so after a rename
  // the new name must be passed. The name is pasted into the SQL text and must not hold a single
  // quote. std::stoll throws if the query's answer does not start with a number.
  int64_t id_task(const std::string& file, const std::string& nome) {
    return std::stoll(valore(file, "SELECT id FROM task WHERE name = '" + nome + "'"));
  }
};

}  // namespace

TEST(SyncComandi, PrimoPushEUnaCopiaCheSiUnisceParteDaZero) {
  DueCopie d;
  // The applied file's name is the revision padded with zeros, an underscore and the package uid.
  // The uid is read from the sender's own progress_package row, so the check also ties the hub's
  // file to what the sender recorded.
  EXPECT_TRUE(fs::exists(fs::path(d.hub) / "applied" / ("00000000000000000001_" +
                                                         valore(d.a, "SELECT package_uid FROM progress_package WHERE content_hash <> ''") + ".json")));
  // The hub's state is read straight from its file and not through a command, so the revision on
  // disk is checked apart from what sync_stato reports below.
  auto stato = sincro::stato_da_testo(leggi_tutto(fs::path(d.hub) / "hub_state.json"), "hub_state.json");
  ASSERT_TRUE(stato) << stato.error();
  EXPECT_EQ(stato->revision, 1);
  // The first package has no revision to build on, so its base is NULL, while the hub revision it
  // obtained is 1.
  EXPECT_EQ(valore(d.a, "SELECT base_revision IS NULL AND hub_revision = 1 FROM progress_package WHERE content_hash <> ''"), "1");

  Json sa = ok("sync_stato", {{"percorso", d.a}});
  EXPECT_EQ(sa["commitLocaliInAttesa"], 0);
  EXPECT_EQ(sa["revisioneNota"], 1);
  EXPECT_EQ(sa["revisioneHub"], 1);
  EXPECT_TRUE(sa["ultimoPush"].is_string());
  // The copy made from the hub knows revision 1 and has nothing of its own to resend.
  Json sb = ok("sync_stato", {{"percorso", d.b}});
  EXPECT_EQ(sb["commitLocaliInAttesa"], 0);
  EXPECT_EQ(sb["modificheNonSalvate"], 0);
  EXPECT_EQ(sb["revisioneNota"], 1);
  // With nothing pending a push is a success that sent nothing, not an error: inviato is false and
  // no revision is given. The pull after it likewise returns its full shape with empty lists.
  EXPECT_EQ(ok("sync_push", {{"percorso", d.b}}).dump(), R"({"inviato":false,"nuovaRevisione":null})");
  EXPECT_EQ(ok("sync_pull", {{"percorso", d.b}}).dump(),
            R"({"pacchettiApplicati":0,"nuovaRevisione":null,"conflitti":[],"nonApplicate":[],"rinumerati":[],"rimosse":[]})");
  // Three files must agree at the end: both copies and the hub's own project file, which the push
  // is expected to keep up to date.
  EXPECT_EQ(impronta_task(d.a), impronta_task(d.b));
  EXPECT_EQ(impronta_task(d.a), impronta_task((fs::path(d.hub) / "hub.evmproj").string()));
}

// Merging works field by field. The first copy renames task 1 and pushes revision 2; the second
// changes the duration of the same task from 5 to 8 while still on revision 1. Its pull must keep
// both edits, and its own push then becomes revision 3.
TEST(SyncComandi, CampiDiversiDiUnaRigaSopravvivonoEntrambi) {
  DueCopie d;
  ok("task_imposta_nome", {{"percorso", d.a}, {"id", d.id_task(d.a, "Scavo")}, {"nome", "Scavo fondazioni"}});
  salva_versione(d.a);
  EXPECT_EQ(ok("sync_push", {{"percorso", d.a}})["nuovaRevisione"], 2);

  ok("task_imposta_durata", {{"percorso", d.b}, {"id", d.id_task(d.b, "Scavo")}, {"durata", 8}});
  salva_versione(d.b);
  // The preview writes nothing the later steps depend on; it shows one package and one row, and no
  // conflict because the two edits touch different fields.
  Json anteprima = ok("sync_anteprima_pull", {{"percorso", d.b}});
  EXPECT_EQ(anteprima["pacchetti"], 1);
  EXPECT_TRUE(anteprima["conflitti"].empty());
  ASSERT_EQ(anteprima["righe"].size(), 1u);
  EXPECT_EQ(anteprima["righe"][0]["inConflitto"], false);
  // Both lists are passed even when empty: no conflict to answer and no row to leave out.
  Json pull = ok("sync_applica_pull", {{"percorso", d.b}, {"risoluzioni", Json::array()}, {"escludi", Json::array()}});
  EXPECT_EQ(pull["pacchettiApplicati"], 1);
  EXPECT_EQ(pull["nuovaRevisione"], 2);
  // Name and duration are read in one string so that a merge losing either edit fails here. The
  // duration is stored as a real number, hence "8.0".
  EXPECT_EQ(valore(d.b, "SELECT name || '|' || duration_planned_days FROM task WHERE uid_source = '1'"),
            "Scavo fondazioni|8.0");
  // Received rows leave no mark; the merged row is one pending commit.
  EXPECT_EQ(ok("sync_stato", {{"percorso", d.b}})["modificheNonSalvate"], 0);
  EXPECT_EQ(ok("sync_stato", {{"percorso", d.b}})["commitLocaliInAttesa"], 1);
  // The merged row travels: the other copy gets the duration and keeps its name.
  EXPECT_EQ(ok("sync_push", {{"percorso", d.b}})["nuovaRevisione"], 3);
  // The first copy has nothing of its own since revision 2, so it takes revision 3 with no
  // resolutions.
  ok("sync_applica_pull", {{"percorso", d.a}, {"risoluzioni", Json::array()}, {"escludi", Json::array()}});
  EXPECT_EQ(valore(d.a, "SELECT name || '|' || duration_planned_days FROM task WHERE uid_source = '1'"),
            "Scavo fondazioni|8.0");
  EXPECT_EQ(impronta_task(d.a), impronta_task(d.b));
  EXPECT_EQ(impronta_task(d.a), impronta_task((fs::path(d.hub) / "hub.evmproj").string()));
}

TEST(SyncComandi, StessoCampoRisoltoMioOLoro) {
  // Each side gets its own pair of copies and its own hub, because resolving the conflict one way
  // would leave nothing to resolve the other way.
  for (const std::string lato : {"mio", "loro"}) {
    SCOPED_TRACE(lato);
    DueCopie d;
    ok("task_imposta_nome", {{"percorso", d.a}, {"id", d.id_task(d.a, "Getto")}, {"nome", "Getto A"}});
    salva_versione(d.a);
    ok("sync_push", {{"percorso", d.a}});
    ok("task_imposta_nome", {{"percorso", d.b}, {"id", d.id_task(d.b, "Getto")}, {"nome", "Getto B"}});
    salva_versione(d.b);

    // On a conflict sync_pull applies no package and hands the conflicts back; the answers then go
    // in through sync_applica_pull.
    Json conflitti = ok("sync_pull", {{"percorso", d.b}});
    ASSERT_EQ(conflitti["conflitti"].size(), 1u);
    EXPECT_EQ(conflitti["pacchettiApplicati"], 0);
    const Json c = conflitti["conflitti"][0];
    // "Mio" is the value in the copy that pulls and "loro" the one arriving from the hub, so here
    // mine is "Getto B" and theirs "Getto A".
    EXPECT_EQ(c["tipo"].dump(), R"({"tipo":"campoDiverso","campo":"name","valoreMio":"Getto B","valoreLoro":"Getto A"})");
    // Applying without an answer is refused, and the message names the table and global uid of the
    // row, the same pair a resolution must carry.
    EXPECT_EQ(errore_di("sync_applica_pull", {{"percorso", d.b}, {"risoluzioni", Json::array()}, {"escludi", Json::array()}}),
              "conflitto non risolto: task (global_uid " + std::string(c["entityGlobalUid"]) + ")");
    // A resolution is addressed by table, global uid and field, plus the side chosen. The outer
    // braces make an array that holds one object.
    Json ris = Json::array({{{"entity", "task"}, {"entityGlobalUid", c["entityGlobalUid"]}, {"campo", "name"}, {"lato", lato}}});
    ok("sync_applica_pull", {{"percorso", d.b}, {"risoluzioni", ris}, {"escludi", Json::array()}});
    const std::string atteso = lato == "mio" ? "Getto B" : "Getto A";
    EXPECT_EQ(valore(d.b, "SELECT name FROM task WHERE uid_source = '2'"), atteso);
    // Keeping mine must be recorded as a new commit not yet pushed, since the hub still holds
    // "Getto A" and has to be told of the choice. The query expects that to be the sole unsent
    // action.
    if (lato == "mio") {
      EXPECT_EQ(valore(d.b, "SELECT action FROM audit_log WHERE pushed_in_package IS NULL"), "risolvi_conflitto");
    } else {
      // "Theirs" stays resolved: the superseded local change does not travel.
      EXPECT_EQ(ok("sync_stato", {{"percorso", d.b}})["commitLocaliInAttesa"], 0);
    }
    // With "loro" nothing is pending, so this push has nothing to send and the pull after it
    // nothing new to bring; both must still succeed and leave the copies equal.
    ok("sync_push", {{"percorso", d.b}});
    ok("sync_applica_pull", {{"percorso", d.a}, {"risoluzioni", Json::array()}, {"escludi", Json::array()}});
    EXPECT_EQ(valore(d.a, "SELECT name FROM task WHERE uid_source = '2'"), atteso);
    EXPECT_EQ(impronta_task(d.a), impronta_task(d.b));
    EXPECT_EQ(impronta_task(d.a), impronta_task((fs::path(d.hub) / "hub.evmproj").string()));
  }
}

// A conflict on a reference names the rows its two values point at, a changed reference in the preview likewise,
// and the rows a pull removes are named from the row as it was: a daily report by its date, a field value by its
// field and day, though neither exists anywhere once the pull is applied.
TEST(SyncComandi, RiferimentiERigheRimosseNominateComeLeConoscono) {
  DueCopie d;
  // The second WBS node and the "Meteo" field are made in one copy and pulled by the other before
  // the edits diverge, so both copies know the same rows and later differ just in what points at
  // them.
  ok("crea_wbs", {{"percorso", d.a}, {"codice", "2"}, {"nome", "Impianti"}});
  ok("daily_report_crea_campo", {{"percorso", d.a}, {"nome", "Meteo"}, {"tipo", "text"}});
  salva_versione(d.a);
  ok("sync_push", {{"percorso", d.a}});
  ok("sync_applica_pull", {{"percorso", d.b}, {"risoluzioni", Json::array()}, {"escludi", Json::array()}});

  // Both copies move the same task to a different WBS node, and both make the report of the same day with a value.
  auto giornata = [](const std::string& f, const std::string& meteo) {
    // The report must exist before its value can be set. The ids are looked up without a filter,
    // which works because each file holds one report and one field definition at this point.
    ok("daily_report_crea_giorno", {{"percorso", f}, {"data", "2026-03-02"}, {"nota", meteo}});
    ok("daily_report_imposta_valore_campo",
       {{"percorso", f},
        {"giornoId", std::stoll(valore(f, "SELECT id FROM daily_report"))},
        {"campoId", std::stoll(valore(f, "SELECT id FROM daily_report_field_def"))},
        {"valore", meteo}});
  };
  ok("task_imposta_wbs", {{"percorso", d.a}, {"id", d.id_task(d.a, "Getto")}, {"codiceWbs", "1"}});
  giornata(d.a, "sereno");
  salva_versione(d.a);
  ok("sync_push", {{"percorso", d.a}});
  ok("task_imposta_wbs", {{"percorso", d.b}, {"id", d.id_task(d.b, "Getto")}, {"codiceWbs", "2"}});
  giornata(d.b, "pioggia");
  salva_versione(d.b);

  Json a = ok("sync_anteprima_pull", {{"percorso", d.b}});
  // The answers are built from the preview itself, taking theirs for each conflict, so the test
  // need not know how many conflicts the two reports of one day produce.
  Json risoluzioni = Json::array();
  bool visto_wbs = false;
  for (const Json& c : a["conflitti"]) {
    // The loop also meets conflicts of other kinds, so the kind is tested before the reference
    // labels are read.
    if (c["tipo"]["tipo"] == "campoDiverso" && c["tipo"]["campo"] == "wbs_id") {
      EXPECT_EQ(c["tipo"]["riferimentoMio"]["entity"], "wbs");
      EXPECT_EQ(c["tipo"]["riferimentoMio"]["etichetta"]["codice"], "2");
      EXPECT_EQ(c["tipo"]["riferimentoLoro"]["etichetta"]["codice"], "1");
      EXPECT_EQ(c["tipo"]["riferimentoLoro"]["etichetta"]["nome"], "Opere");
      visto_wbs = true;
    }
    // A conflict that concerns a whole row has no "campo"; the default turns that into a null
    // field in the resolution.
    risoluzioni.push_back({{"entity", c["entity"]}, {"entityGlobalUid", c["entityGlobalUid"]},
                           {"campo", c["tipo"].value("campo", Json(nullptr))}, {"lato", "loro"}});
  }
  // Without this flag the checks inside the loop would pass unnoticed if no conflict on wbs_id
  // were reported.
  EXPECT_TRUE(visto_wbs) << a.dump();
  for (const Json& r : a["righe"]) {
    for (const Json& campo : r["campi"]) {
      // Theirs points at node 1, so a changed reference shown in the preview must carry that
      // node's code as its value afterwards, not a bare id.
      if (campo["campo"] == "wbs_id") {
        EXPECT_EQ(campo["riferimentoDopo"]["etichetta"]["codice"], "1") << r.dump();
      }
    }
  }

  // "Theirs" on the day: this copy's report and its value go, and nowhere holds them any more.
  Json esito = ok("sync_applica_pull", {{"percorso", d.b}, {"risoluzioni", risoluzioni}, {"escludi", Json::array()}});
  EXPECT_EQ(valore(d.b, "SELECT note FROM daily_report"), "sereno");
  std::map<std::string, Json> rimosse;
  // The map keeps one label per table, which suits this case of one report and one value; a second
  // removed row of the same table would replace the first. A table that is absent yields a null
  // label and fails the comparison.
  for (const Json& r : esito["rimosse"]) rimosse[r["entity"]] = r["etichetta"];
  EXPECT_EQ(rimosse["daily_report"].dump(), R"({"codice":"2026-03-02"})") << esito.dump();
  EXPECT_EQ(rimosse["daily_report_field_value"].dump(), R"({"nome":"Meteo","data":"2026-03-02"})") << esito.dump();
}

// A copy restored from an older backup of itself meets its own later pushes: what it held already is neither new
// nor in conflict with itself, the pull brings what it made since, and it goes on pushing.
TEST(SyncComandi, CopiaRipristinataDaUnBackupNonVedeSeStessaComeNovita) {
  // The first copy renames a task and adds "Varo", is backed up, then pushes that as revision 2
  // and "Armatura" as revision 3. Putting the backup back returns it to revision 1 with the first
  // two edits marked as unsent, although the hub already has them.
  DueCopie d;
  ok("task_imposta_nome", {{"percorso", d.a}, {"id", d.id_task(d.a, "Scavo")}, {"nome", "Scavo B"}});
  ok("crea_task", {{"percorso", d.a}, {"input", {{"nome", "Varo"}, {"durataGiorni", 2}}}});
  salva_versione(d.a);
  const std::string backup = d.c.file("backup.evmproj");
  // The backup has to be taken after the version is saved and before the push, or it would not
  // hold commits that the hub later knows and the copy believes unsent.
  fs::copy_file(d.a, backup);
  ok("sync_push", {{"percorso", d.a}});
  ok("crea_task", {{"percorso", d.a}, {"input", {{"nome", "Armatura"}, {"durataGiorni", 4}}}});
  salva_versione(d.a);
  ok("sync_push", {{"percorso", d.a}});
  // The overwrite option is required: copy_file fails by default when the destination exists.
  fs::copy_file(backup, d.a, fs::copy_options::overwrite_existing);

  Json a = ok("sync_anteprima_pull", {{"percorso", d.a}});
  EXPECT_TRUE(a["conflitti"].empty()) << a["conflitti"].dump();
  // Rows the backup already held may appear in the preview, but not as new ones; "Armatura" alone
  // is allowed to be new.
  for (const Json& r : a["righe"]) {
    if (r["etichetta"].value("nome", "") != "Armatura") {
      EXPECT_FALSE(r["eNuova"].get<bool>()) << r.dump();
    }
  }
  ok("sync_applica_pull", {{"percorso", d.a}, {"risoluzioni", Json::array()}, {"escludi", Json::array()}});
  // One of each: the two edits from the backup are still there and the later task has come back
  // from the hub.
  EXPECT_EQ(valore(d.a, "SELECT COUNT(*) FROM task WHERE name IN ('Scavo B', 'Varo', 'Armatura')"), "3");
  ok("sync_push", {{"percorso", d.a}});
  ok("sync_applica_pull", {{"percorso", d.b}, {"risoluzioni", Json::array()}, {"escludi", Json::array()}});
  EXPECT_EQ(impronta_task(d.a), impronta_task(d.b));
  EXPECT_EQ(impronta_task(d.a), impronta_task((fs::path(d.hub) / "hub.evmproj").string()));
}

// One copy deletes "Getto" and the other renames it. The conflict is on the whole row, and the
// side chosen decides whether the task lives on, first in the copy that pulls and then in the
// other.
TEST(SyncComandi, EliminaControModifica) {
  struct Caso {
    const char* nome;
    bool elimina_qui;
    const char* lato;
    bool resta;
  };
  // The task survives when the chosen side is the one that renamed it. In the second case this
  // copy deleted it and takes theirs, so it comes back; in the fourth the others deleted it and
  // theirs is taken, so it goes.
  const Caso casi[] = {
      {"io_elimino_tengo_mio", true, "mio", false},
      {"io_elimino_tengo_loro", true, "loro", true},
      {"loro_eliminano_tengo_mio", false, "mio", true},
      {"loro_eliminano_tengo_loro", false, "loro", false},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    DueCopie d;
    // The other copy (a) pushes first; this copy (b) pulls.
    if (c.elimina_qui) {
      ok("task_imposta_nome", {{"percorso", d.a}, {"id", d.id_task(d.a, "Getto")}, {"nome", "Getto A"}});
      ok("task_elimina", {{"percorso", d.b}, {"id", d.id_task(d.b, "Getto")}});
    } else {
      ok("task_elimina", {{"percorso", d.a}, {"id", d.id_task(d.a, "Getto")}});
      ok("task_imposta_nome", {{"percorso", d.b}, {"id", d.id_task(d.b, "Getto")}, {"nome", "Getto B"}});
    }
    salva_versione(d.a);
    ok("sync_push", {{"percorso", d.a}});
    salva_versione(d.b);
    Json a = ok("sync_anteprima_pull", {{"percorso", d.b}});
    ASSERT_EQ(a["conflitti"].size(), 1u);
    // latoElimina is seen from the copy that pulls: "mio" when the deletion was made here, "loro"
    // when it arrived.
    EXPECT_EQ(a["conflitti"][0]["tipo"]["latoElimina"], c.elimina_qui ? "mio" : "loro");
    // The null field marks the answer as being for the whole row, unlike the field conflicts
    // above.
    Json ris = Json::array({{{"entity", "task"}, {"entityGlobalUid", a["conflitti"][0]["entityGlobalUid"]},
                             {"campo", nullptr}, {"lato", c.lato}}});
    ok("sync_applica_pull", {{"percorso", d.b}, {"risoluzioni", ris}, {"escludi", Json::array()}});
    EXPECT_EQ(valore(d.b, "SELECT COUNT(*) FROM task WHERE uid_source = '2'"), c.resta ? "1" : "0");
    ok("sync_push", {{"percorso", d.b}});
    // The first copy needs no answers: the choice was made in the other copy and reaches it as an
    // ordinary change.
    ok("sync_applica_pull", {{"percorso", d.a}, {"risoluzioni", Json::array()}, {"escludi", Json::array()}});
    EXPECT_EQ(valore(d.a, "SELECT COUNT(*) FROM task WHERE uid_source = '2'"), c.resta ? "1" : "0");
    EXPECT_EQ(impronta_task(d.a), impronta_task(d.b));
    EXPECT_EQ(impronta_task(d.a), impronta_task((fs::path(d.hub) / "hub.evmproj").string()));
  }
}

// A pull needs a copy with no edits outside a saved version. The refusal must leave the file
// untouched, and saving the version is enough for the same call to go through.
TEST(SyncComandi, PullRifiutatoConModificheNonSalvate) {
  DueCopie d;
  ok("task_imposta_nome", {{"percorso", d.a}, {"id", d.id_task(d.a, "Getto")}, {"nome", "Getto A"}});
  salva_versione(d.a);
  ok("sync_push", {{"percorso", d.a}});
  ok("task_imposta_nome", {{"percorso", d.b}, {"id", d.id_task(d.b, "Scavo")}, {"nome", "Scavo B"}});
  // The whole file is read for the comparison, so even a write that leaves the tasks alone would
  // show.
  const std::string prima = leggi_tutto(d.b);
  EXPECT_EQ(errore_di("sync_applica_pull", {{"percorso", d.b}, {"risoluzioni", Json::array()}, {"escludi", Json::array()}}),
            "c'è 1 modifica non salvata in una versione: salva una versione prima del pull");
  EXPECT_EQ(leggi_tutto(d.b), prima);
  salva_versione(d.b);
  ok("sync_applica_pull", {{"percorso", d.b}, {"risoluzioni", Json::array()}, {"escludi", Json::array()}});
  // The edit that blocked the pull is still there next to the one received.
  EXPECT_EQ(valore(d.b, "SELECT name FROM task WHERE uid_source = '1'"), "Scavo B");
  EXPECT_EQ(valore(d.b, "SELECT name FROM task WHERE uid_source = '2'"), "Getto A");
}

TEST(SyncComandi, HubNonRaggiungibileENessunaCartella) {
  DueCopie d;
  Cartella altra;
  const std::string solo = altra.file("solo.evmproj");
  ok("nuovo_progetto", {{"percorso", solo}, {"nome", "Solo"}});
  for (const char* cmd : {"sync_push", "sync_pull", "sync_anteprima_pull"}) {
    SCOPED_TRACE(cmd);
    EXPECT_EQ(errore_di(cmd, {{"percorso", solo}}), "nessuna cartella di sync configurata");
  }
  // The status command succeeds even without a hub. The comparison is on the dumped text, so it
  // pins the null values and the order of the keys too.
  Json s = ok("sync_stato", {{"percorso", solo}});
  EXPECT_EQ(s.dump(),
            R"({"hubConfigurato":false,"cartella":null,"commitLocaliInAttesa":0,"modificheNonSalvate":0,)"
            R"("revisioneNota":null,"revisioneHub":null,"ultimoPush":null,"ultimoPull":null})");

  // The hub folder goes away (an unmounted share): an error, never "up to date" or revision 0.
  fs::rename(d.hub, d.hub + "-via");
  const std::string atteso = "hub non raggiungibile: " + d.hub;
  EXPECT_EQ(errore_di("sync_anteprima_pull", {{"percorso", d.b}}), atteso);
  EXPECT_EQ(errore_di("sync_pull", {{"percorso", d.b}}), atteso);
  // An edit is saved first because a push with nothing pending does not need the hub and would not
  // meet the missing folder.
  ok("task_imposta_nome", {{"percorso", d.b}, {"id", d.id_task(d.b, "Scavo")}, {"nome", "X"}});
  salva_versione(d.b);
  EXPECT_EQ(errore_di("sync_push", {{"percorso", d.b}}), atteso);
  // The refused push must not create the folder again, which would pass for a new empty hub.
  EXPECT_FALSE(fs::exists(d.hub));
  // The status still answers for this copy and gives the hub's revision as null, meaning unknown.
  EXPECT_TRUE(ok("sync_stato", {{"percorso", d.b}})["revisioneHub"].is_null());
}

TEST(SyncComandi, PushSuRevisioneVecchiaRifiutatoEPoiAccettato) {
  DueCopie d;
  ok("task_imposta_nome", {{"percorso", d.a}, {"id", d.id_task(d.a, "Getto")}, {"nome", "Getto A"}});
  salva_versione(d.a);
  ok("sync_push", {{"percorso", d.a}});
  ok("task_imposta_nome", {{"percorso", d.b}, {"id", d.id_task(d.b, "Scavo")}, {"nome", "Scavo B"}});
  salva_versione(d.b);
  const auto incoming = fs::path(d.hub) / "incoming";
  // The second copy still builds on revision 1 while the first has already taken the hub to 2.
  EXPECT_EQ(errore_di("sync_push", {{"percorso", d.b}}),
            "push rifiutato: costruito sulla revisione 1, l'hub è già alla 2 — fai un pull e riprova");
  // The refusal leaves no half-made package behind, and the commit stays pending, so the next push
  // can carry it.
  EXPECT_EQ(valore(d.b, "SELECT COUNT(*) FROM progress_package WHERE hub_revision IS NULL"), "0");
  EXPECT_EQ(ok("sync_stato", {{"percorso", d.b}})["commitLocaliInAttesa"], 1);
  ok("sync_applica_pull", {{"percorso", d.b}, {"risoluzioni", Json::array()}, {"escludi", Json::array()}});
  // The pull moved the copy's base to 2, so the same commit is now accepted as revision 3.
  EXPECT_EQ(ok("sync_push", {{"percorso", d.b}})["nuovaRevisione"], 3);
}

namespace {

// The hub folder set in the file itself, as if the folder had held this project's hub when the copy was pointed at it.
void punta_alla_cartella(const std::string& file, const std::string& cartella) {
  // The column is written directly because sync_configura_hub would refuse this folder. The
  // ASSERTs end this helper alone, not the test that calls it.
  Db db = apri(file);
  auto st = db.prepare("UPDATE project SET hub_folder = ?1");
  ASSERT_TRUE(st.has_value());
  st->bind_text(1, cartella);
  ASSERT_TRUE(st->execute().has_value());
}

}  // namespace

TEST(SyncComandi, UnaCopiaDiUnAltroProgettoERifiutata) {
  DueCopie d;
  Cartella altra;
  const std::string x = altra.file("x.evmproj");
  ok("nuovo_progetto", {{"percorso", x}, {"nome", "Altro"}});
  ok("crea_task", {{"percorso", x}, {"input", {{"nome", "T"}}}});
  salva_versione(x);
  // Another project's hub folder is refused when the copy is pointed at it, and the copy is left as it was.
  const std::string prima = leggi_tutto(x);
  EXPECT_EQ(errore_di("sync_configura_hub", {{"percorso", x}, {"cartella", d.hub}}),
            "la cartella " + d.hub + " contiene l'hub di un altro progetto (fingerprint di progetto diverso)");
  EXPECT_EQ(leggi_tutto(x), prima);
  // A folder that came to hold another project's hub afterwards: refused as such, before anything is filed.
  punta_alla_cartella(x, d.hub);
  EXPECT_EQ(errore_di("sync_push", {{"percorso", x}}),
            "il package non appartiene a questo hub (fingerprint di progetto diverso)");
  // The same lineage with another key (a tampered copy) is refused the same way.
  {
    // The inner block closes the database before the push below opens the same file.
    Db db = apri(x);
    // Copying the fingerprint gets the package past the check on the project, so the next refusal
    // comes from the signature, made with this project's own key.
    auto st = db.prepare("UPDATE project SET sync_fingerprint = ?1");
    ASSERT_TRUE(st.has_value());
    st->bind_text(1, valore(d.a, "SELECT sync_fingerprint FROM project"));
    ASSERT_TRUE(st->execute().has_value());
  }
  EXPECT_EQ(errore_di("sync_push", {{"percorso", x}}), "firma non valida: secret di progetto errato o file manomesso");
  // Neither refused push may leave a package in the hub: the single entry is the first push of the
  // fixture.
  auto elenco = sincro::elenca_applied(d.hub);
  ASSERT_TRUE(elenco);
  EXPECT_EQ(elenco->size(), 1u);
  // Other copies keep pulling.
  EXPECT_EQ(ok("sync_anteprima_pull", {{"percorso", d.b}})["pacchetti"], 0);
}

TEST(SyncComandi, RigaEsclusaRipropostaAlPullSuccessivo) {
  DueCopie d;
  ok("task_imposta_nome", {{"percorso", d.a}, {"id", d.id_task(d.a, "Getto")}, {"nome", "Getto A"}});
  ok("task_imposta_nome", {{"percorso", d.a}, {"id", d.id_task(d.a, "Scavo")}, {"nome", "Scavo A"}});
  salva_versione(d.a);
  ok("sync_push", {{"percorso", d.a}});
  Json a = ok("sync_anteprima_pull", {{"percorso", d.b}});
  ASSERT_EQ(a["righe"].size(), 2u);
  std::string gid;
  // The preview identifies rows by global uid, so the row to leave out is found through its
  // incoming name. The ASSERT after the loop stops the test if none matched.
  for (const auto& r : a["righe"]) {
    for (const auto& c : r["campi"]) {
      if (c["valoreDopo"] == "Getto A") gid = r["entityGlobalUid"];
    }
  }
  ASSERT_FALSE(gid.empty());
  Json escludi = Json::array({{{"entity", "task"}, {"entityGlobalUid", gid}}});
  Json p = ok("sync_applica_pull", {{"percorso", d.b}, {"risoluzioni", Json::array()}, {"escludi", escludi}});
  ASSERT_EQ(p["nonApplicate"].size(), 1u);
  // The report names the row by its UID and by the name that was arriving, not by the one this
  // copy keeps.
  EXPECT_EQ(p["nonApplicate"][0], "task 2 «Getto A»: escluso da questo pull");
  EXPECT_EQ(valore(d.b, "SELECT name FROM task WHERE uid_source = '2'"), "Getto");
  EXPECT_EQ(valore(d.b, "SELECT name FROM task WHERE uid_source = '1'"), "Scavo A");

  // Offered again although no new package arrived; accepted this time.
  Json di_nuovo = ok("sync_anteprima_pull", {{"percorso", d.b}});
  ASSERT_EQ(di_nuovo["righe"].size(), 1u);
  EXPECT_EQ(di_nuovo["righe"][0]["entityGlobalUid"], gid);
  ok("sync_applica_pull", {{"percorso", d.b}, {"risoluzioni", Json::array()}, {"escludi", Json::array()}});
  EXPECT_EQ(valore(d.b, "SELECT name FROM task WHERE uid_source = '2'"), "Getto A");
  // Once accepted, the row is no longer held back and the preview is empty.
  EXPECT_EQ(ok("sync_anteprima_pull", {{"percorso", d.b}})["righe"].size(), 0u);
  EXPECT_EQ(impronta_task(d.a), impronta_task(d.b));
}

// The second copy leaves out "Getto A" from revision 2, renames the task itself and pushes.
// Leaving a row out still counts as having pulled, so the push is not refused. From then on its
// own name stands, and the excluded row must not be offered again over it.
TEST(SyncComandi, RigaEsclusaPoiModificataQuiNonTornaSopraIlPush) {
  DueCopie d;
  ok("task_imposta_nome", {{"percorso", d.a}, {"id", d.id_task(d.a, "Getto")}, {"nome", "Getto A"}});
  salva_versione(d.a);
  ok("sync_push", {{"percorso", d.a}});
  Json a = ok("sync_anteprima_pull", {{"percorso", d.b}});
  Json escludi = Json::array({{{"entity", "task"}, {"entityGlobalUid", a["righe"][0]["entityGlobalUid"]}}});
  ok("sync_applica_pull", {{"percorso", d.b}, {"risoluzioni", Json::array()}, {"escludi", escludi}});
  ok("task_imposta_nome", {{"percorso", d.b}, {"id", d.id_task(d.b, "Getto")}, {"nome", "Getto B"}});
  salva_versione(d.b);
  ok("sync_push", {{"percorso", d.b}});
  EXPECT_EQ(ok("sync_anteprima_pull", {{"percorso", d.b}})["righe"].size(), 0u);
  // The first copy has not touched the name since its push, so "Getto B" replaces "Getto A"
  // without a conflict.
  ok("sync_applica_pull", {{"percorso", d.a}, {"risoluzioni", Json::array()}, {"escludi", Json::array()}});
  EXPECT_EQ(valore(d.a, "SELECT name FROM task WHERE uid_source = '2'"), "Getto B");
  EXPECT_EQ(impronta_task(d.a), impronta_task(d.b));
}

TEST(SyncComandi, UnUidPresoDaEntrambiNonEUnConflitto) {
  DueCopie d;
  // Both copies add a task on their own: each gets the next UID, 3. The copy that pulls second renumbers its own.
  ok("crea_task", {{"percorso", d.a}, {"input", {{"nome", "Varo A"}}}});
  salva_versione(d.a);
  ok("sync_push", {{"percorso", d.a}});
  ok("crea_task", {{"percorso", d.b}, {"input", {{"nome", "Varo B"}}}});
  salva_versione(d.b);
  Json a = ok("sync_anteprima_pull", {{"percorso", d.b}});
  EXPECT_TRUE(a["conflitti"].empty()) << a.dump();
  Json p = ok("sync_pull", {{"percorso", d.b}});
  ASSERT_EQ(p["rinumerati"].size(), 1u) << p.dump();
  // UIDs 1 to 3 are taken once the hub's task arrives, so the local one moves to 4. The value is
  // reported as text.
  EXPECT_EQ(p["rinumerati"][0]["valoreDopo"], "4");
  EXPECT_EQ(valore(d.b, "SELECT name FROM task WHERE uid_source = '3'"), "Varo A");
  EXPECT_EQ(valore(d.b, "SELECT name FROM task WHERE uid_source = '4'"), "Varo B");
  EXPECT_EQ(ok("sync_push", {{"percorso", d.b}})["inviato"], true);
  ok("sync_pull", {{"percorso", d.a}});
  EXPECT_EQ(impronta_task(d.a), impronta_task(d.b));
}

// The second copy stays at revision 1 throughout, so its pull must read revisions 2 to 5 from the
// applied folder and meets whatever is wrong there.
TEST(SyncComandi, IlPullRifiutaBuchiERipetizioniDelleRevisioni) {
  DueCopie d;
  // Two rounds of two pushes, added to the fixture's first, make five packages. Renaming back to
  // "Getto" lets the next round find the task by that name again.
  for (const char* nome : {"Getto A", "Getto AA"}) {
    ok("task_imposta_nome", {{"percorso", d.a}, {"id", d.id_task(d.a, "Getto")}, {"nome", nome}});
    salva_versione(d.a);
    ok("sync_push", {{"percorso", d.a}});
    ok("task_imposta_nome", {{"percorso", d.a}, {"id", d.id_task(d.a, nome)}, {"nome", "Getto"}});
    salva_versione(d.a);
    ok("sync_push", {{"percorso", d.a}});
  }
  auto elenco = sincro::elenca_applied(d.hub);
  ASSERT_TRUE(elenco);
  ASSERT_EQ(elenco->size(), 5u);
  const fs::path applied = fs::path(d.hub) / "applied";
  // The list is in revision order, so index 2 is revision 3.
  const fs::path terzo = applied / (*elenco)[2].nome;
  const fs::path via = fs::path(d.hub) / "terzo.json";
  fs::rename(terzo, via);
  EXPECT_EQ(errore_di("sync_anteprima_pull", {{"percorso", d.b}}),
            "manca il package della revisione 3 nella cartella applied/ dell'hub: il pull non può continuare — questa "
            "copia non può leggere il package: per andare avanti, riparti dal file dell'hub (le versioni salvate e "
            "non ancora inviate passano nella nuova copia)");
  // The missing file goes back first, so that the next refusal can come from the extra file alone.
  fs::rename(via, terzo);
  // A second file of revision 4 that the hub did not take (the hub file recorded the other one there) is named, alone.
  const std::string doppio = sincro::nome_applied(4, "01000000-0000-7000-8000-000000000000");
  fs::copy_file(applied / (*elenco)[3].nome, applied / doppio);
  EXPECT_EQ(errore_di("sync_anteprima_pull", {{"percorso", d.b}}),
            "nella cartella applied/ dell'hub c'è un file che non è di questo hub: " + doppio +
                " (un package di questo progetto che questo hub non ha accettato, come quelli dell'hub lasciato con "
                "uno spostamento) — per andare avanti, toglilo dalla cartella " + applied.string() +
                " (spostalo altrove o cancellalo); i package di questo hub restano dove sono");
}

TEST(SyncComandi, NienteDaInviareNonToccaLHubEUnaCartellaConHubNonVieneRicopiata) {
  DueCopie d;
  // The folder is removed so that its return would show that the push had touched the hub.
  fs::remove_all(fs::path(d.hub) / "incoming");
  EXPECT_EQ(ok("sync_push", {{"percorso", d.a}}).dump(), R"({"inviato":false,"nuovaRevisione":null})");
  EXPECT_FALSE(fs::exists(fs::path(d.hub) / "incoming"));
  const auto prima = fs::last_write_time(fs::path(d.hub) / "hub.evmproj");
  const std::string contenuto = leggi_tutto(fs::path(d.hub) / "hub.evmproj");
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", d.a}, {"cartella", d.hub}}).is_null());
  // The time is compared as well as the content, because rewriting the file with the same bytes
  // would pass the second check.
  EXPECT_EQ(fs::last_write_time(fs::path(d.hub) / "hub.evmproj"), prima);
  EXPECT_EQ(leggi_tutto(fs::path(d.hub) / "hub.evmproj"), contenuto);
  // A refused configuration argument names the key and the command; a bad side is refused before any file opens.
  EXPECT_NE(errore_di("sync_configura_hub", {{"percorso", d.a}}).find("cartella"), std::string::npos);
  // "nostro" is neither of the two accepted sides. The path in the call below does not exist, so
  // an error that names "risoluzioni" shows that the arguments are read before the file is looked
  // for.
  Json ris = Json::array({{{"entity", "task"}, {"entityGlobalUid", "g"}, {"campo", nullptr}, {"lato", "nostro"}}});
  EXPECT_NE(errore_di("sync_applica_pull", {{"percorso", "/non/esiste.evmproj"}, {"risoluzioni", ris}, {"escludi", Json::array()}})
                .find("risoluzioni"),
            std::string::npos);
}

// Copies that must end equal: each case is an ordinary piece of team work that once locked a copy out or left the
// copies apart. Every case ends with all copies saved, pushed and pulled, and then compares every synchronised row
// of every copy and of the hub file.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "evm-sync/trasporto.h"
#include "tests/sync/aiuto_processi.h"
#include "tests/sync/rete_copie.h"

using namespace prova_sync;
namespace fs = std::filesystem;

namespace {


// A project with a WBS, three tasks (the third under the first), a Kanban board with two columns and a card, a
// daily report field; saved, pushed, and joined by the other copies the way the README says.
struct Rete : CopieInRete {
  explicit Rete(int n = 2) : CopieInRete(n, progetto) {}

  static void progetto(const std::string& a) {
    ok("crea_wbs", {{"percorso", a}, {"codice", "1"}, {"nome", "Opere"}});
    ok("crea_wbs", {{"percorso", a}, {"codice", "1.2"}, {"nome", "Strutture"}});
    ok("crea_wbs", {{"percorso", a}, {"codice", "1.2.4"}, {"nome", "Pile"}});
    ok("crea_wbs", {{"percorso", a}, {"codice", "1.2.4.1"}, {"nome", "Pila 1"}});
    ok("crea_wbs", {{"percorso", a}, {"codice", "3"}, {"nome", "Impianti"}});
    ok("crea_task", {{"percorso", a}, {"input", {{"nome", "Scavo"}, {"codiceWbs", "1.2.4"}, {"durataGiorni", 5}}}});
    ok("crea_task", {{"percorso", a}, {"input", {{"nome", "Getto"}, {"durataGiorni", 3}}}});
    ok("crea_task", {{"percorso", a}, {"input", {{"nome", "Armatura"}, {"durataGiorni", 2}}}});
    const int64_t lavagna = ok("kanban_crea_lavagna", {{"percorso", a}, {"nome", "Cantiere"}});
    ok("kanban_crea_colonna", {{"percorso", a}, {"boardId", lavagna}, {"nome", "Da fare"}, {"isDone", false}});
    ok("kanban_crea_colonna", {{"percorso", a}, {"boardId", lavagna}, {"nome", "Fatto"}, {"isDone", true}});
    ok("kanban_assegna_lavagna", {{"percorso", a}, {"uid", "1"}, {"boardId", lavagna}});
    ok("kanban_crea_sottotask",
       {{"percorso", a}, {"taskUid", "1"}, {"colonnaId", colonna(a, "Da fare")}, {"nome", "Picchetti"}, {"puntiEffort", 2}});
    ok("daily_report_crea_campo", {{"percorso", a}, {"nome", "Meteo"}, {"tipo", "text"}});
  }

  static int64_t id(const std::string& f, const std::string& sql) {
    const std::string v = valore(f, sql);
    EXPECT_FALSE(v.empty()) << sql;
    return v.empty() ? -1 : std::stoll(v);
  }
  static int64_t task(const std::string& f, const std::string& nome) {
    return id(f, "SELECT id FROM task WHERE name = '" + nome + "'");
  }
  static int64_t colonna(const std::string& f, const std::string& nome) {
    return id(f, "SELECT id FROM kanban_column WHERE name = '" + nome + "'");
  }

  // Preview, then apply with a side chosen for each conflict. The reply of the apply, or the error under "errore".
  static Json pull(const std::string& f, const Scelta& scelta = [](const Json&) { return std::string("mio"); }) {
    return pull_con_scelta(f, scelta);
  }

  static Json push(const std::string& f) { return comando("sync_push", {{"percorso", f}}); }
};

Json conflitto_su(const Json& anteprima, const std::string& entita) {
  for (const auto& c : anteprima["conflitti"]) {
    if (c["entity"] == entita) return c;
  }
  return nullptr;
}

}  // namespace

// A day's report deleted and made again, and the last Kanban column replaced at its position, in one version: the
// hub takes the package, and the other copy gets both.
TEST(Convergenza, EliminataERicreataConLaStessaChiave) {
  Rete r;
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  Json giorno = ok("daily_report_crea_giorno", {{"percorso", a}, {"data", "2026-12-01"}, {"nota", "prima"}});
  ok("daily_report_imposta_valore_campo",
     {{"percorso", a}, {"giornoId", giorno["id"]}, {"campoId", Rete::id(a, "SELECT id FROM daily_report_field_def")},
      {"valore", "sole"}});
  salva_versione(a);
  ASSERT_EQ(Rete::push(a)["nuovaRevisione"], 2);

  ok("daily_report_elimina_giorno", {{"percorso", a}, {"id", giorno["id"]}});
  ok("daily_report_crea_giorno", {{"percorso", a}, {"data", "2026-12-01"}, {"nota", "dopo"}});
  const int64_t lavagna = Rete::id(a, "SELECT id FROM kanban_board");
  ok("kanban_elimina_colonna", {{"percorso", a}, {"id", Rete::colonna(a, "Fatto")}});
  ok("kanban_crea_colonna", {{"percorso", a}, {"boardId", lavagna}, {"nome", "Chiuso"}, {"isDone", true}});
  salva_versione(a);
  Json p = Rete::push(a);
  ASSERT_EQ(p["nuovaRevisione"], 3) << p.dump();
  EXPECT_EQ(Rete::pull(b)["pacchettiApplicati"], 2);
  EXPECT_EQ(valore(b, "SELECT note FROM daily_report WHERE report_date = '2026-12-01'"), "dopo");
  EXPECT_EQ(valore(b, "SELECT group_concat(name, ',') FROM (SELECT name FROM kanban_column ORDER BY position)"),
            "Da fare,Chiuso");
  r.sincronizza();
  r.convergono();
}

// One copy deletes a task while the other gives it a new card and a punch item and edits its existing card: the
// deleting copy sees one conflict on the task, naming what was added under it, and either answer converges.
TEST(Convergenza, EliminatoQuiControFigliNuoviAltrove) {
  for (const std::string lato : {"mio", "loro"}) {
    SCOPED_TRACE(lato);
    Rete r;
    const auto& a = r.copie[0];
    const auto& b = r.copie[1];
    ok("task_elimina", {{"percorso", a}, {"id", Rete::task(a, "Scavo")}});
    salva_versione(a);

    ok("kanban_crea_sottotask", {{"percorso", b}, {"taskUid", "1"}, {"colonnaId", Rete::colonna(b, "Da fare")},
                                 {"nome", "Casseri"}, {"puntiEffort", 3}});
    ok("kanban_modifica_sottotask",
       {{"percorso", b}, {"id", Rete::id(b, "SELECT id FROM kanban_subtask WHERE name = 'Picchetti'")},
        {"nome", "Picchetti e fili"}, {"puntiEffort", 2}});
    ok("punch_list_crea", {{"percorso", b}, {"descrizione", "Fondo irregolare"}, {"gravita", "major"}, {"taskUid", "1"}});
    salva_versione(b);
    ASSERT_EQ(Rete::push(b)["nuovaRevisione"], 2);

    Json anteprima = ok("sync_anteprima_pull", {{"percorso", a}});
    ASSERT_EQ(anteprima["conflitti"].size(), 1u) << anteprima.dump();
    const Json c = anteprima["conflitti"][0];
    EXPECT_EQ(c["entity"], "task");
    EXPECT_EQ(c["tipo"]["tipo"], "eliminaVsModifica");
    EXPECT_EQ(c["tipo"]["latoElimina"], "mio");
    EXPECT_EQ(c["etichetta"]["codice"], "1");
    EXPECT_EQ(c["etichetta"]["nome"], "Scavo");
    EXPECT_EQ(c["tipo"]["dipendenti"].size(), 3u) << c.dump();

    Json esito = Rete::pull(a, [&](const Json&) { return lato; });
    ASSERT_FALSE(esito.contains("errore")) << esito.dump();
    if (lato == "mio") {
      EXPECT_EQ(valore(a, "SELECT COUNT(*) FROM task WHERE name = 'Scavo'"), "0");
      EXPECT_EQ(valore(a, "SELECT COUNT(*) FROM kanban_subtask"), "0");
      EXPECT_EQ(valore(a, "SELECT task_id IS NULL FROM punch_item"), "1");
    } else {
      EXPECT_EQ(valore(a, "SELECT COUNT(*) FROM task WHERE name = 'Scavo'"), "1");
      EXPECT_EQ(valore(a, "SELECT group_concat(name, ',') FROM (SELECT name FROM kanban_subtask ORDER BY name)"),
                "Casseri,Picchetti e fili");
      EXPECT_EQ(valore(a, "SELECT t.name FROM punch_item p JOIN task t ON t.id = p.task_id"), "Scavo");
    }
    r.sincronizza();
    r.convergono();
  }
}

// A column deleted here keeps its deletion against the card that another copy added to it with a note: the card
// and the note go here, as they will on the hub. The other copy then moves the card out of that column, so the card
// outlives the deletion everywhere: when it arrives here again, its note comes with it from the hub.
TEST(Convergenza, SchedaUscitaDaUnaColonnaEliminataQuiTornaConLaNota) {
  Rete r;
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  const int64_t lavagna = Rete::id(a, "SELECT id FROM kanban_board");
  ok("kanban_crea_colonna", {{"percorso", a}, {"boardId", lavagna}, {"nome", "Collaudo"}, {"isDone", false}});
  salva_versione(a);
  ASSERT_EQ(Rete::push(a)["nuovaRevisione"], 2);
  ASSERT_EQ(Rete::pull(b)["pacchettiApplicati"], 1);

  const int64_t scheda = ok("kanban_crea_sottotask", {{"percorso", b}, {"taskUid", "1"},
                                                      {"colonnaId", Rete::colonna(b, "Collaudo")},
                                                      {"nome", "Prova di carico"}, {"puntiEffort", 5}});
  ok("kanban_crea_nota_sottotask", {{"percorso", b}, {"subtaskId", scheda}, {"contenuto", "Serve la gru"}});
  salva_versione(b);
  ASSERT_EQ(Rete::push(b)["nuovaRevisione"], 3);

  ok("kanban_elimina_colonna", {{"percorso", a}, {"id", Rete::colonna(a, "Collaudo")}});
  salva_versione(a);
  Json tenuta = Rete::pull(a);  // the deletion stands: the card and its note go here
  ASSERT_FALSE(tenuta.contains("errore")) << tenuta.dump();
  EXPECT_EQ(valore(a, "SELECT COUNT(*) FROM kanban_subtask_note"), "0");

  ok("kanban_sposta_sottotask",
     {{"percorso", b}, {"id", scheda}, {"colonnaId", Rete::colonna(b, "Da fare")}, {"indice", 0}});
  salva_versione(b);
  ASSERT_EQ(Rete::push(b)["nuovaRevisione"], 4);
  Json tornata = Rete::pull(a);
  ASSERT_FALSE(tornata.contains("errore")) << tornata.dump();
  EXPECT_EQ(valore(a, "SELECT k.name || ' / ' || n.content FROM kanban_subtask_note n "
                      "JOIN kanban_subtask k ON k.id = n.subtask_id"),
            "Prova di carico / Serve la gru");
  r.sincronizza();
  r.convergono();
  EXPECT_EQ(valore(r.file_hub(), "SELECT COUNT(*) FROM kanban_column WHERE name = 'Collaudo'"), "0");
}

// One copy deletes a task that has cards and a punch link; the other renamed it and keeps it: the cards and the
// link come back on the hub and on the deleting copy.
TEST(Convergenza, TenutoQuiControEliminazioneAltrove) {
  Rete r;
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  ok("punch_list_crea", {{"percorso", a}, {"descrizione", "Quota errata"}, {"gravita", "minor"}, {"taskUid", "1"}});
  salva_versione(a);
  ASSERT_EQ(Rete::push(a)["nuovaRevisione"], 2);
  ASSERT_EQ(Rete::pull(b)["pacchettiApplicati"], 1);

  ok("task_elimina", {{"percorso", a}, {"id", Rete::task(a, "Scavo")}});
  salva_versione(a);
  ASSERT_EQ(Rete::push(a)["nuovaRevisione"], 3);

  ok("task_imposta_nome", {{"percorso", b}, {"id", Rete::task(b, "Scavo")}, {"nome", "Scavo a sezione"}});
  salva_versione(b);
  Json anteprima = ok("sync_anteprima_pull", {{"percorso", b}});
  const Json c = conflitto_su(anteprima, "task");
  ASSERT_FALSE(c.is_null()) << anteprima.dump();
  EXPECT_EQ(c["tipo"]["latoElimina"], "loro");
  ASSERT_FALSE(Rete::pull(b).contains("errore"));
  ASSERT_EQ(Rete::push(b)["inviato"], true);
  ASSERT_FALSE(Rete::pull(a).contains("errore"));
  for (const auto& f : {a, r.file_hub()}) {
    EXPECT_EQ(valore(f, "SELECT COUNT(*) FROM kanban_subtask k JOIN task t ON t.id = k.task_id "
                        "WHERE t.name = 'Scavo a sezione'"),
              "1")
        << f;
    EXPECT_EQ(valore(f, "SELECT t.name FROM punch_item p JOIN task t ON t.id = p.task_id"), "Scavo a sezione") << f;
  }
  r.sincronizza();
  r.convergono();
}

// Two copies add a task, and a column at the end of the same board, between syncs: the copy that pulls second
// renumbers its own task and column, says so, and both survive everywhere.
TEST(Convergenza, NumeriPresiInsiemeRinumeratiDaChiTira) {
  Rete r;
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  const int64_t lavagna = Rete::id(a, "SELECT id FROM kanban_board");
  ok("crea_task", {{"percorso", a}, {"input", {{"nome", "Varo A"}}}});
  ok("kanban_crea_colonna", {{"percorso", a}, {"boardId", lavagna}, {"nome", "Verifica A"}, {"isDone", false}});
  salva_versione(a);
  ASSERT_EQ(Rete::push(a)["nuovaRevisione"], 2);
  ok("crea_task", {{"percorso", b}, {"input", {{"nome", "Varo B"}}}});
  ok("kanban_crea_colonna", {{"percorso", b}, {"boardId", lavagna}, {"nome", "Verifica B"}, {"isDone", false}});
  salva_versione(b);

  Json anteprima = ok("sync_anteprima_pull", {{"percorso", b}});
  EXPECT_TRUE(anteprima["conflitti"].empty()) << anteprima.dump();
  Json esito = Rete::pull(b);
  ASSERT_FALSE(esito.contains("errore")) << esito.dump();
  ASSERT_EQ(esito["rinumerati"].size(), 2u) << esito.dump();
  for (const auto& x : esito["rinumerati"]) {
    if (x["entity"] == "task") {
      EXPECT_EQ(x["campo"], "uid_source");
      EXPECT_EQ(x["valorePrima"], "4");
      EXPECT_EQ(x["valoreDopo"], "5");
      EXPECT_EQ(x["etichetta"]["nome"], "Varo B");
    } else {
      EXPECT_EQ(x["entity"], "kanban_column");
      EXPECT_EQ(x["valorePrima"], 2);
      EXPECT_EQ(x["valoreDopo"], 3);
    }
  }
  EXPECT_EQ(valore(b, "SELECT uid_source FROM task WHERE name = 'Varo A'"), "4");
  EXPECT_EQ(valore(b, "SELECT uid_source FROM task WHERE name = 'Varo B'"), "5");
  r.sincronizza();
  r.convergono();
  EXPECT_EQ(valore(a, "SELECT uid_source FROM task WHERE name = 'Varo B'"), "5");
}

// A copy that adds several columns at the end of a board while another copy adds one there too: after the pull its
// columns still stand in the order it made them, behind the other copy's, whatever order the pull meets them in.
TEST(Convergenza, ColonneRinumerateTengonoLOrdineDiChiLeHaFatte) {
  Rete r;
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  const int64_t lavagna = Rete::id(a, "SELECT id FROM kanban_board");
  const int64_t ultima = std::stoll(valore(a, "SELECT MAX(position) FROM kanban_column"));
  ok("kanban_crea_colonna", {{"percorso", a}, {"boardId", lavagna}, {"nome", "Collaudo A"}, {"isDone", false}});
  salva_versione(a);
  ASSERT_EQ(Rete::push(a)["nuovaRevisione"], 2);
  const std::vector<std::string> di_b{"B1", "B2", "B3", "B4", "B5", "B6"};
  for (const auto& n : di_b) {
    ok("kanban_crea_colonna", {{"percorso", b}, {"boardId", lavagna}, {"nome", n}, {"isDone", false}});
  }
  salva_versione(b);
  Json esito = Rete::pull(b);
  ASSERT_FALSE(esito.contains("errore")) << esito.dump();
  const std::string atteso = "Collaudo A " + std::to_string(ultima + 1) + ", B1 " + std::to_string(ultima + 2) +
                             ", B2 " + std::to_string(ultima + 3) + ", B3 " + std::to_string(ultima + 4) + ", B4 " +
                             std::to_string(ultima + 5) + ", B5 " + std::to_string(ultima + 6) + ", B6 " +
                             std::to_string(ultima + 7);
  const std::string sql =
      "SELECT group_concat(name || ' ' || position, ', ') FROM (SELECT name, position FROM kanban_column WHERE "
      "position > " + std::to_string(ultima) + " ORDER BY position)";
  EXPECT_EQ(valore(b, sql), atteso);
  EXPECT_EQ(esito["rinumerati"].size(), di_b.size()) << esito.dump();
  r.sincronizza();
  r.convergono();
  EXPECT_EQ(valore(a, sql), atteso);
}

// Natural keys that mean the same thing (one report per day, one field per name): a conflict whose both answers
// converge, with neither copy locked out.
TEST(Convergenza, ChiaviCheSignificanoLaStessaCosa) {
  for (const std::string lato : {"mio", "loro"}) {
    SCOPED_TRACE(lato);
    Rete r;
    const auto& a = r.copie[0];
    const auto& b = r.copie[1];
    ok("daily_report_crea_giorno", {{"percorso", a}, {"data", "2026-12-02"}, {"nota", "A"}});
    ok("daily_report_crea_campo", {{"percorso", a}, {"nome", "Squadra"}, {"tipo", "number"}});
    salva_versione(a);
    ASSERT_EQ(Rete::push(a)["nuovaRevisione"], 2);
    ok("daily_report_crea_giorno", {{"percorso", b}, {"data", "2026-12-02"}, {"nota", "B"}});
    ok("daily_report_crea_campo", {{"percorso", b}, {"nome", "Squadra"}, {"tipo", "text"}});
    salva_versione(b);
    Json anteprima = ok("sync_anteprima_pull", {{"percorso", b}});
    ASSERT_EQ(anteprima["conflitti"].size(), 2u) << anteprima.dump();
    const Json g = conflitto_su(anteprima, "daily_report");
    EXPECT_EQ(g["tipo"]["tipo"], "chiaveNaturale");
    EXPECT_EQ(g["etichetta"]["codice"], "2026-12-02");
    ASSERT_FALSE(Rete::pull(b, [&](const Json&) { return lato; }).contains("errore"));
    r.sincronizza();
    r.convergono();
    EXPECT_EQ(valore(a, "SELECT note FROM daily_report WHERE report_date = '2026-12-02'"), lato == "mio" ? "B" : "A");
    EXPECT_EQ(valore(a, "SELECT field_type FROM daily_report_field_def WHERE name = 'Squadra'"),
              lato == "mio" ? "text" : "number");
  }
}

// A copy deletes a day's report and makes that day's report again, while the other copy changes the old one and
// pushes: one question, on the day ("mine" keeps this copy's new report, "theirs" the other copy's changed one), and
// its answer holds on every copy. It used to come with a second question on the deletion, whose "theirs" brought the
// old report back over a "mine" on the day.
TEST(Convergenza, UnGiornoEliminatoERifattoSiChiedeUnaVolta) {
  for (const std::string lato : {"mio", "loro"}) {
    SCOPED_TRACE(lato);
    Rete r;
    const auto& a = r.copie[0];
    const auto& b = r.copie[1];
    ok("daily_report_crea_giorno", {{"percorso", a}, {"data", "2026-12-02"}, {"nota", "Prima"}});
    salva_versione(a);
    ASSERT_EQ(Rete::push(a)["nuovaRevisione"], 2);
    ASSERT_FALSE(Rete::pull(b).contains("errore"));
    const std::string giorno = "SELECT id FROM daily_report WHERE report_date = '2026-12-02'";
    ok("daily_report_modifica_nota", {{"percorso", a}, {"id", std::stoll(valore(a, giorno))}, {"nota", "A"}});
    salva_versione(a);
    ASSERT_EQ(Rete::push(a)["nuovaRevisione"], 3);
    ok("daily_report_elimina_giorno", {{"percorso", b}, {"id", std::stoll(valore(b, giorno))}});
    ok("daily_report_crea_giorno", {{"percorso", b}, {"data", "2026-12-02"}, {"nota", "B"}});
    salva_versione(b);
    Json anteprima = ok("sync_anteprima_pull", {{"percorso", b}});
    ASSERT_EQ(anteprima["conflitti"].size(), 1u) << anteprima.dump();
    EXPECT_EQ(anteprima["conflitti"][0]["tipo"]["tipo"], "chiaveNaturale") << anteprima.dump();
    ASSERT_FALSE(Rete::pull(b, [&](const Json&) { return lato; }).contains("errore"));
    r.sincronizza();
    r.convergono();
    for (const auto& f : r.copie) {
      EXPECT_EQ(valore(f, "SELECT group_concat(note) FROM daily_report WHERE report_date = '2026-12-02'"),
                lato == "mio" ? "B" : "A")
          << f;
    }
  }
}

// A WBS node recoded with its children: the children follow on the hub and on every copy, also a child that
// another copy added meanwhile under the old code.
TEST(Convergenza, RicodificaWbsConIFigli) {
  Rete r;
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  ok("crea_wbs", {{"percorso", b}, {"codice", "1.2.5"}, {"nome", "Travi"}});
  salva_versione(b);
  ASSERT_EQ(Rete::push(b)["nuovaRevisione"], 2);
  ok("modifica_wbs", {{"percorso", a}, {"codice", "1.2"}, {"nuovoCodice", "3.1"}, {"nome", "Strutture"}});
  salva_versione(a);
  ASSERT_FALSE(Rete::pull(a).contains("errore"));
  ASSERT_EQ(Rete::push(a)["nuovaRevisione"], 3);
  ASSERT_FALSE(Rete::pull(b).contains("errore"));
  for (const auto& f : {a, b, r.file_hub()}) {
    EXPECT_EQ(valore(f, "SELECT group_concat(w.code || '<' || COALESCE(p.code, '-'), ' ') FROM "
                        "(SELECT * FROM wbs ORDER BY code) w LEFT JOIN wbs p ON p.id = w.parent_id"),
              "1<- 3<- 3.1<3 3.1.4<3.1 3.1.4.1<3.1.4 3.1.5<3.1")
        << f;
  }
  r.sincronizza();
  r.convergono();
}

// A copy of another project pointed at the hub is told that its packages belong to another project, not that they
// look tampered with.
TEST(Convergenza, UnAltroProgettoNonEUnFileManomesso) {
  Rete r;
  Cartella altra;
  const std::string x = altra.file("x.evmproj");
  ok("nuovo_progetto", {{"percorso", x}, {"nome", "Altro"}});
  ok("crea_task", {{"percorso", x}, {"input", {{"nome", "T"}}}});
  salva_versione(x);
  EXPECT_EQ(errore_di("sync_configura_hub", {{"percorso", x}, {"cartella", r.hub}}),
            "la cartella " + r.hub + " contiene l'hub di un altro progetto (fingerprint di progetto diverso)");
  // A folder that came to hold another project's hub after the copy was pointed at it.
  {
    Db db = apri(x);
    auto st = db.prepare("UPDATE project SET hub_folder = ?1");
    ASSERT_TRUE(st.has_value());
    st->bind_text(1, r.hub);
    ASSERT_TRUE(st->execute().has_value());
  }
  EXPECT_EQ(errore_di("sync_push", {{"percorso", x}}),
            "il package non appartiene a questo hub (fingerprint di progetto diverso)");
  EXPECT_EQ(errore_di("sync_anteprima_pull", {{"percorso", x}}),
            "00000000000000000001_" + valore(r.copie[0], "SELECT package_uid FROM progress_package WHERE content_hash <> ''") +
                ".json: il package non appartiene a questo hub (fingerprint di progetto diverso)");
  EXPECT_FALSE(fs::exists(fs::path(r.hub) / "incoming") && !fs::is_empty(fs::path(r.hub) / "incoming"));
}

// Colours, column order and card order are edits like any other: they reach the other copies.
TEST(Convergenza, ColoriEOrdiniViaggiano) {
  Rete r;
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  const int64_t lavagna = Rete::id(a, "SELECT id FROM kanban_board");
  ok("kanban_crea_sottotask", {{"percorso", a}, {"taskUid", "1"}, {"colonnaId", Rete::colonna(a, "Da fare")},
                               {"nome", "Casseri"}, {"puntiEffort", 1}});
  salva_versione(a);
  Rete::push(a);
  Rete::pull(b);
  ok("kanban_imposta_colore_colonna", {{"percorso", a}, {"id", Rete::colonna(a, "Fatto")}, {"colore", "verde"}});
  ok("kanban_riordina_colonne",
     {{"percorso", a}, {"boardId", lavagna}, {"ordine", {Rete::colonna(a, "Fatto"), Rete::colonna(a, "Da fare")}}});
  const int64_t casseri = Rete::id(a, "SELECT id FROM kanban_subtask WHERE name = 'Casseri'");
  ok("kanban_imposta_colore_sottotask", {{"percorso", a}, {"id", casseri}, {"colore", "blu"}});
  ok("kanban_sposta_sottotask", {{"percorso", a}, {"id", casseri}, {"colonnaId", Rete::colonna(a, "Da fare")},
                                 {"indice", 0}});
  r.sincronizza();
  r.convergono();
  EXPECT_EQ(valore(b, "SELECT group_concat(name || ':' || COALESCE(color, '-'), ',') FROM "
                      "(SELECT * FROM kanban_column ORDER BY position)"),
            "Fatto:verde,Da fare:-");
  EXPECT_EQ(valore(b, "SELECT group_concat(name || ':' || COALESCE(color, '-'), ',') FROM "
                      "(SELECT * FROM kanban_subtask ORDER BY position)"),
            "Casseri:blu,Picchetti:-");
}

// The generator's project can save a version: it marks only what commands mark.
TEST(Convergenza, ProgettoGeneratoSalvaUnaVersione) {
  Cartella c;
  const std::string f = c.file("g.evmproj");
  const std::string cmd = std::string(ORVANA_DIR_BUILD) + "/genera_progetto " + f + " 30 7 3 >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  Json r = ok("salva_versione", {{"percorso", f}});
  EXPECT_GT(r["entitaVersionate"].get<int64_t>(), 30) << r.dump();
  ok("sync_configura_hub", {{"percorso", f}, {"cartella", c.file("hub")}});
  EXPECT_EQ(ok("sync_push", {{"percorso", f}})["nuovaRevisione"], 1);
}

// A card's note left out of a pull whose card was then deleted on the other copy (the note went with it there), the
// card kept here: when the note comes again at the next pull it comes back everywhere, as the rows of a kept row do.
TEST(Convergenza, RigaEsclusaTornaConLaRigaTenuta) {
  Rete r;
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  const std::string scheda = valore(a, "SELECT id FROM kanban_subtask WHERE name = 'Picchetti'");
  ok("kanban_crea_nota_sottotask", {{"percorso", a}, {"subtaskId", std::stoll(scheda)}, {"contenuto", "Picchetti storti"}});
  salva_versione(a);
  ASSERT_EQ(Rete::push(a)["nuovaRevisione"], 2);
  ok("kanban_elimina_sottotask", {{"percorso", a}, {"id", std::stoll(scheda)}});
  salva_versione(a);
  ASSERT_EQ(Rete::push(a)["nuovaRevisione"], 3);

  const int64_t scheda_b = Rete::id(b, "SELECT id FROM kanban_subtask WHERE name = 'Picchetti'");
  ok("kanban_modifica_sottotask", {{"percorso", b}, {"id", scheda_b}, {"nome", "Picchetti di tracciamento"}, {"puntiEffort", 3}});
  salva_versione(b);
  Json anteprima = ok("sync_anteprima_pull", {{"percorso", b}});
  ASSERT_FALSE(conflitto_su(anteprima, "kanban_subtask").is_null()) << anteprima.dump();
  Json ris = Json::array(), escludi = Json::array();
  for (const auto& k : anteprima["conflitti"]) {
    ris.push_back({{"entity", k["entity"]}, {"entityGlobalUid", k["entityGlobalUid"]}, {"campo", nullptr}, {"lato", "mio"}});
  }
  for (const auto& riga : anteprima["righe"]) {
    if (riga["entity"] == "kanban_subtask_note") {
      escludi.push_back({{"entity", riga["entity"]}, {"entityGlobalUid", riga["entityGlobalUid"]}});
    }
  }
  ASSERT_EQ(escludi.size(), 1u) << anteprima.dump();
  Json esito = comando("sync_applica_pull", {{"percorso", b}, {"risoluzioni", ris}, {"escludi", escludi}});
  ASSERT_FALSE(esito.contains("errore")) << esito.dump();
  ASSERT_EQ(Rete::push(b)["inviato"], true);
  // The note comes again, and is taken now.
  Json di_nuovo = Rete::pull(b);
  ASSERT_FALSE(di_nuovo.contains("errore")) << di_nuovo.dump();
  EXPECT_EQ(valore(b, "SELECT COUNT(*) FROM kanban_subtask_note"), "1");
  r.sincronizza();
  r.convergono();
  EXPECT_EQ(valore(r.file_hub(), "SELECT n.content || ' / ' || k.name FROM kanban_subtask_note n "
                                 "JOIN kanban_subtask k ON k.id = n.subtask_id"),
            "Picchetti storti / Picchetti di tracciamento");
}

// A copy made from the hub file before the copy that created the hub pushed for the first time: that push carries
// the creator's whole history, which the copy already holds. Its preview shows only what the creator did since, and
// nothing of what it holds comes again as new.
TEST(Convergenza, CopiaDelFileHubPrimaDelPrimoPush) {
  Cartella c;
  const std::string a = c.file("a.evmproj"), b = c.file("b.evmproj"), hub = c.file("hub");
  ok("nuovo_progetto", {{"percorso", a}, {"nome", "Ponte"}});
  ok("crea_wbs", {{"percorso", a}, {"codice", "1"}, {"nome", "Opere"}});
  ok("crea_task", {{"percorso", a}, {"input", {{"nome", "Scavo"}, {"codiceWbs", "1"}, {"durataGiorni", 5}}}});
  ok("crea_task", {{"percorso", a}, {"input", {{"nome", "Getto"}, {"durataGiorni", 3}}}});
  salva_versione(a);
  ok("sync_configura_hub", {{"percorso", a}, {"cartella", hub}});
  fs::copy_file(fs::path(hub) / "hub.evmproj", b);
  ok("sync_configura_hub", {{"percorso", b}, {"cartella", hub}});
  ok("task_imposta_nome", {{"percorso", a}, {"id", Rete::task(a, "Getto")}, {"nome", "Getto pile"}});
  salva_versione(a);
  ASSERT_EQ(Rete::push(a)["nuovaRevisione"], 1);

  Json anteprima = ok("sync_anteprima_pull", {{"percorso", b}});
  ASSERT_EQ(anteprima["righe"].size(), 1u) << anteprima.dump();
  EXPECT_EQ(anteprima["righe"][0]["entity"], "task");
  EXPECT_EQ(anteprima["righe"][0]["eNuova"], false);
  EXPECT_TRUE(anteprima["conflitti"].empty()) << anteprima.dump();
  Json esito = Rete::pull(b);
  EXPECT_EQ(esito["pacchettiApplicati"], 1) << esito.dump();
  EXPECT_EQ(valore(b, "SELECT COUNT(*) FROM audit_log WHERE pushed_in_package IS NULL"), "0");
  EXPECT_TRUE(impronta_sync(b) == impronta_sync((fs::path(hub) / "hub.evmproj").string()))
      << differenze(impronta_sync((fs::path(hub) / "hub.evmproj").string()), impronta_sync(b));
}

namespace {

// The incoming rows of one entity left out of a pull, every conflict answered "mio".
// Preview, then apply keeping this copy's side of every conflict and leaving out the rows of `escludi`.
Json pull_escludendo(const std::string& f, const Json& escludi) {
  Json anteprima = comando("sync_anteprima_pull", {{"percorso", f}});
  if (anteprima.contains("errore")) return anteprima;
  Json ris = Json::array();
  for (const auto& k : anteprima["conflitti"]) {
    Json campo = k["tipo"]["tipo"] == "campoDiverso" ? k["tipo"]["campo"] : Json(nullptr);
    ris.push_back({{"entity", k["entity"]}, {"entityGlobalUid", k["entityGlobalUid"]}, {"campo", campo},
                   {"lato", "mio"}});
  }
  return comando("sync_applica_pull", {{"percorso", f}, {"risoluzioni", ris}, {"escludi", escludi}});
}

Json pull_escludendo(const std::string& f, const std::string& entita, const std::string& gid) {
  return pull_escludendo(f, Json::array({{{"entity", entita}, {"entityGlobalUid", gid}}}));
}

const std::string kScheda = "SELECT id FROM kanban_subtask WHERE name = 'Picchetti'";

// Copy `c` deletes the card "Picchetti" and pushes it as the hub's second revision: the card's global id.
std::string scheda_eliminata_da(const std::string& c) {
  const std::string gid = valore(c, "SELECT global_uid FROM kanban_subtask WHERE name = 'Picchetti'");
  ok("kanban_elimina_sottotask", {{"percorso", c}, {"id", Rete::id(c, kScheda)}});
  salva_versione(c);
  EXPECT_EQ(Rete::push(c)["nuovaRevisione"], 2);
  return gid;
}

}  // namespace

// Copy A lengthens a task and pushes; copy B leaves that task out of its pull, renames it and pushes the whole row,
// duration included as B still has it. A's preview shows the duration that row would take back as a conflict; A
// keeps its own and, whatever order the copies then synchronise in, every copy ends with A's duration and B's name.
// Answered "loro", the old duration is taken everywhere, as chosen.
TEST(Convergenza, RigaEsclusaEModificataNonRiportaIndietroICampiAltrui) {
  for (const std::string lato : {"mio", "loro"}) {
    SCOPED_TRACE(lato);
    Rete r(3);
    const auto& a = r.copie[0];
    const auto& b = r.copie[1];
    const std::string gid = valore(a, "SELECT global_uid FROM task WHERE name = 'Getto'");
    ok("task_imposta_durata", {{"percorso", a}, {"id", Rete::task(a, "Getto")}, {"durata", 9}});
    salva_versione(a);
    ASSERT_EQ(Rete::push(a)["nuovaRevisione"], 2);

    Json esclusa = pull_escludendo(b, "task", gid);
    ASSERT_FALSE(esclusa.contains("errore")) << esclusa.dump();
    ok("task_imposta_nome", {{"percorso", b}, {"id", Rete::task(b, "Getto")}, {"nome", "Getto pile"}});
    salva_versione(b);
    ASSERT_EQ(Rete::push(b)["nuovaRevisione"], 3);

    Json anteprima = ok("sync_anteprima_pull", {{"percorso", a}});
    Json durata;
    for (const auto& c : anteprima["conflitti"]) {
      if (c["entityGlobalUid"] == gid && c["tipo"]["tipo"] == "campoDiverso" &&
          c["tipo"]["campo"] == "duration_planned_days") {
        durata = c;
      }
    }
    ASSERT_FALSE(durata.is_null()) << anteprima.dump();
    EXPECT_EQ(durata["tipo"]["valoreMio"], 9);
    EXPECT_EQ(durata["tipo"]["valoreLoro"], 3);
    Json p = Rete::pull(a, [&](const Json&) { return lato; });
    ASSERT_FALSE(p.contains("errore")) << p.dump();
    r.sincronizza();
    r.convergono();
    EXPECT_EQ(valore(r.file_hub(), "SELECT name || ' ' || CAST(duration_planned_days AS INTEGER) FROM task WHERE global_uid = '" +
                                       gid + "'"),
              lato == "mio" ? "Getto pile 9" : "Getto pile 3");
  }
}

// Copy C keeps a task that copy B deleted ("mio"), and sends it again whole; copy A had renamed the same task. The
// whole row carries the old name, which neither B nor C changed: no conflict on it, and A's name stays everywhere
// next to C's duration.
TEST(Convergenza, RigaRimandataInteraNonFaConflittoSuValoriVecchi) {
  Rete r(3);
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  const auto& c = r.copie[2];
  const std::string gid = valore(a, "SELECT global_uid FROM task WHERE name = 'Getto'");
  ok("task_imposta_nome", {{"percorso", a}, {"id", Rete::task(a, "Getto")}, {"nome", "Getto travi"}});
  salva_versione(a);
  ok("task_elimina", {{"percorso", b}, {"id", Rete::task(b, "Getto")}});
  salva_versione(b);
  ASSERT_EQ(Rete::push(b)["nuovaRevisione"], 2);
  ok("task_imposta_durata", {{"percorso", c}, {"id", Rete::task(c, "Getto")}, {"durata", 8}});
  salva_versione(c);
  Json tenuto = Rete::pull(c);
  ASSERT_FALSE(tenuto.contains("errore")) << tenuto.dump();
  ASSERT_EQ(Rete::push(c)["nuovaRevisione"], 3);

  Json anteprima = ok("sync_anteprima_pull", {{"percorso", a}});
  for (const auto& k : anteprima["conflitti"]) {
    EXPECT_FALSE(k["entityGlobalUid"] == gid && k["tipo"]["tipo"] == "campoDiverso" && k["tipo"]["campo"] == "name")
        << k.dump();
  }
  Json p = Rete::pull(a, [](const Json&) { return std::string("loro"); });
  ASSERT_FALSE(p.contains("errore")) << p.dump();
  r.sincronizza();
  r.convergono();
  EXPECT_EQ(valore(r.file_hub(), "SELECT name || ' ' || CAST(duration_planned_days AS INTEGER) FROM task WHERE global_uid = '" + gid +
                                     "'"),
            "Getto travi 8");
}

// A day's report deleted on copy B; copy A had filled two of its fields, keeps them ("mio") and leaves the report's
// deletion out of its pull; copy C keeps the report against the deletion and sends it back whole. A ends with its
// two values, as the hub and every copy do.
TEST(Convergenza, ValoriDiUnGiornoTenutoTornanoConIlGiorno) {
  Rete r(3);
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  const auto& c = r.copie[2];
  ok("daily_report_crea_campo", {{"percorso", a}, {"nome", "Squadra"}, {"tipo", "text"}});
  ok("daily_report_crea_giorno", {{"percorso", a}, {"data", "2026-03-02"}, {"nota", "inizio"}});
  salva_versione(a);
  ASSERT_EQ(Rete::push(a)["nuovaRevisione"], 2);
  for (const auto& f : {b, c}) ASSERT_FALSE(Rete::pull(f).contains("errore"));
  const std::string giorno = "SELECT id FROM daily_report WHERE report_date = '2026-03-02'";
  const std::string gid = valore(a, "SELECT global_uid FROM daily_report WHERE report_date = '2026-03-02'");

  ok("daily_report_elimina_giorno", {{"percorso", b}, {"id", Rete::id(b, giorno)}});
  salva_versione(b);
  ASSERT_EQ(Rete::push(b)["nuovaRevisione"], 3);

  for (const char* campo : {"Meteo", "Squadra"}) {
    ok("daily_report_imposta_valore_campo",
       {{"percorso", a}, {"giornoId", Rete::id(a, giorno)},
        {"campoId", Rete::id(a, std::string("SELECT id FROM daily_report_field_def WHERE name = '") + campo + "'")},
        {"valore", std::string("valore ") + campo}});
  }
  salva_versione(a);
  Json esclusa = pull_escludendo(a, "daily_report", gid);
  ASSERT_FALSE(esclusa.contains("errore")) << esclusa.dump();
  Json pa = Rete::push(a);
  ASSERT_FALSE(pa.contains("errore")) << pa.dump();

  ok("daily_report_modifica_nota", {{"percorso", c}, {"id", Rete::id(c, giorno)}, {"nota", "tenuto"}});
  salva_versione(c);
  ASSERT_FALSE(Rete::pull(c).contains("errore"));
  ASSERT_FALSE(Rete::push(c).contains("errore"));

  Json pull_a = Rete::pull(a);
  ASSERT_FALSE(pull_a.contains("errore")) << pull_a.dump();
  r.sincronizza();
  r.convergono();
  for (const auto& f : {a, r.file_hub()}) {
    EXPECT_EQ(valore(f, "SELECT COUNT(*) FROM daily_report_field_value v JOIN daily_report d ON d.id = "
                        "v.daily_report_id WHERE d.report_date = '2026-03-02' AND v.value LIKE 'valore %'"),
              "2")
        << f;
  }
}

// Copy A deletes a Kanban column where copy B then put a card with a note, and keeps its deletion ("mio"); copy C
// had taken the card out of that column before the deletion reached it. On the hub the deletion took the card and
// its note; C's move brings the card back there, and the note comes back with it, on every copy.
TEST(Convergenza, SchedaSpostataFuoriDaUnaColonnaEliminataAltroveTornaConLeNote) {
  Rete r(3);
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  const auto& c = r.copie[2];
  const std::string scheda = "SELECT id FROM kanban_subtask WHERE name = 'Picchetti'";
  ok("kanban_elimina_colonna", {{"percorso", a}, {"id", Rete::colonna(a, "Fatto")}});
  salva_versione(a);
  ok("kanban_sposta_sottotask",
     {{"percorso", b}, {"id", Rete::id(b, scheda)}, {"colonnaId", Rete::colonna(b, "Fatto")}, {"indice", 0}});
  ok("kanban_crea_nota_sottotask", {{"percorso", b}, {"subtaskId", Rete::id(b, scheda)}, {"contenuto", "Picchetti storti"}});
  salva_versione(b);
  ASSERT_EQ(Rete::push(b)["nuovaRevisione"], 2);
  ASSERT_FALSE(Rete::pull(c).contains("errore"));
  ok("kanban_sposta_sottotask",
     {{"percorso", c}, {"id", Rete::id(c, scheda)}, {"colonnaId", Rete::colonna(c, "Da fare")}, {"indice", 0}});
  salva_versione(c);

  Json pa = Rete::pull(a);
  ASSERT_FALSE(pa.contains("errore")) << pa.dump();
  ASSERT_EQ(Rete::push(a)["nuovaRevisione"], 3);
  Json pc = Rete::pull(c);
  ASSERT_FALSE(pc.contains("errore")) << pc.dump();
  ASSERT_EQ(Rete::push(c)["nuovaRevisione"], 4);
  r.sincronizza();
  r.convergono();
  EXPECT_EQ(valore(r.file_hub(), "SELECT n.content || ' / ' || k.name || ' / ' || c.name FROM kanban_subtask_note n "
                                 "JOIN kanban_subtask k ON k.id = n.subtask_id JOIN kanban_column c ON c.id = k.column_id"),
            "Picchetti storti / Picchetti / Da fare");
}

// Copy C deletes a Kanban card, copy B keeps it ("mio") and sends it back whole; copy A leaves the card out of its
// pull, writes a note on it and pushes (the hub has the card again, and takes the note). When the card comes to A
// again, deleted and written again, the note A made after that deletion stays, as it does on the hub.
TEST(Convergenza, NotaFattaDopoLEliminazioneDiUnaSchedaRicreataResta) {
  Rete r(3);
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  const auto& c = r.copie[2];
  const std::string& scheda = kScheda;
  const std::string gid = scheda_eliminata_da(c);
  ASSERT_FALSE(::testing::Test::HasFailure());
  ok("kanban_modifica_sottotask", {{"percorso", b}, {"id", Rete::id(b, scheda)}, {"nome", "Picchetti"}, {"puntiEffort", 5}});
  salva_versione(b);
  ASSERT_FALSE(Rete::pull(b).contains("errore"));
  ASSERT_EQ(Rete::push(b)["nuovaRevisione"], 3);

  Json esclusa = pull_escludendo(a, "kanban_subtask", gid);
  ASSERT_FALSE(esclusa.contains("errore")) << esclusa.dump();
  ok("kanban_crea_nota_sottotask", {{"percorso", a}, {"subtaskId", Rete::id(a, scheda)}, {"contenuto", "Picchetti storti"}});
  salva_versione(a);
  ASSERT_EQ(Rete::push(a)["nuovaRevisione"], 4);
  Json pa = Rete::pull(a);
  ASSERT_FALSE(pa.contains("errore")) << pa.dump();
  EXPECT_EQ(valore(a, "SELECT COUNT(*) FROM kanban_subtask_note"), "1");
  r.sincronizza();
  r.convergono();
  EXPECT_EQ(valore(r.file_hub(), "SELECT n.content || ' / ' || k.name || ' / ' || CAST(k.effort_points AS INTEGER) FROM "
                                 "kanban_subtask_note n JOIN kanban_subtask k ON k.id = n.subtask_id"),
            "Picchetti storti / Picchetti / 5");
}

// Copy C deletes a day's report whose field value the hub already had; copy B, which had changed the report's note,
// leaves the deletion out of its pull and pushes its note, which brings the report back to the hub. The deletion
// took the value with it there: the value B still holds goes back with the report, so right after B's push the hub
// holds what B holds, and every copy ends with the value.
TEST(Convergenza, GiornoRiportatoDaUnaModificaDopoUnaEliminazioneEsclusaTornaConIValori) {
  Rete r(3);
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  const auto& c = r.copie[2];
  const std::string giorno = "SELECT id FROM daily_report WHERE report_date = '2026-03-04'";
  ok("daily_report_crea_giorno", {{"percorso", a}, {"data", "2026-03-04"}, {"nota", "getto"}});
  ok("daily_report_imposta_valore_campo",
     {{"percorso", a}, {"giornoId", Rete::id(a, giorno)},
      {"campoId", Rete::id(a, "SELECT id FROM daily_report_field_def WHERE name = 'Meteo'")}, {"valore", "sereno"}});
  salva_versione(a);
  ASSERT_EQ(Rete::push(a)["nuovaRevisione"], 2);
  for (const auto& f : {b, c}) ASSERT_FALSE(Rete::pull(f).contains("errore"));
  const std::string gid = valore(a, "SELECT global_uid FROM daily_report WHERE report_date = '2026-03-04'");

  ok("daily_report_modifica_nota", {{"percorso", b}, {"id", Rete::id(b, giorno)}, {"nota", "collaudo"}});
  salva_versione(b);
  ok("daily_report_elimina_giorno", {{"percorso", c}, {"id", Rete::id(c, giorno)}});
  salva_versione(c);
  ASSERT_EQ(Rete::push(c)["nuovaRevisione"], 3);

  Json esclusa = pull_escludendo(b, "daily_report", gid);
  ASSERT_FALSE(esclusa.contains("errore")) << esclusa.dump();
  ASSERT_EQ(valore(b, "SELECT COUNT(*) FROM daily_report_field_value"), "1");
  ASSERT_EQ(Rete::push(b)["nuovaRevisione"], 4);
  const std::string hub = impronta_sync(r.file_hub()), mia = impronta_sync(b);
  EXPECT_TRUE(mia == hub) << differenze(hub, mia);

  r.sincronizza();
  r.convergono();
  EXPECT_EQ(valore(r.file_hub(), "SELECT d.note || ' / ' || v.value FROM daily_report_field_value v JOIN daily_report d "
                                 "ON d.id = v.daily_report_id WHERE d.report_date = '2026-03-04'"),
            "collaudo / sereno");
}

// Copies A and B both make a daily report field named "Mezzi"; A keeps its own, so its push makes A's field and
// deletes B's. Copy C took B's field in a pull that left out an earlier row (a task's new name), and leaves A's
// change of the fields out of its next pull, along with the task again. When C then takes everything, the rows
// offered again start from that first left-out package, so B's field comes as made and then deleted, while C holds
// it: its deletion must free the name before A's field takes it, and the pull must not stop on the name.
TEST(Convergenza, CampoCedutoEsclusoDueVolteLiberaIlNomePrimaDelCampoCheLoPrende) {
  Rete r(3);
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  const auto& c = r.copie[2];
  const std::string getto = valore(a, "SELECT global_uid FROM task WHERE name = 'Getto'");
  ok("daily_report_crea_campo", {{"percorso", b}, {"nome", "Mezzi"}, {"tipo", "text"}});
  ok("task_imposta_nome", {{"percorso", b}, {"id", Rete::task(b, "Getto")}, {"nome", "Getto pile"}});
  salva_versione(b);
  ASSERT_EQ(Rete::push(b)["nuovaRevisione"], 2);
  const std::string campo_b = valore(b, "SELECT global_uid FROM daily_report_field_def WHERE name = 'Mezzi'");
  Json pc = pull_escludendo(c, "task", getto);
  ASSERT_FALSE(pc.contains("errore")) << pc.dump();
  ASSERT_EQ(valore(c, "SELECT global_uid FROM daily_report_field_def WHERE name = 'Mezzi'"), campo_b);

  ok("daily_report_crea_campo", {{"percorso", a}, {"nome", "Mezzi"}, {"tipo", "number"}});
  salva_versione(a);
  Json pa = Rete::pull(a);
  ASSERT_FALSE(pa.contains("errore")) << pa.dump();
  ASSERT_EQ(Rete::push(a)["nuovaRevisione"], 3);
  const std::string campo_a = valore(a, "SELECT global_uid FROM daily_report_field_def WHERE name = 'Mezzi'");
  ASSERT_NE(campo_a, campo_b);

  pc = pull_escludendo(c, Json::array({{{"entity", "task"}, {"entityGlobalUid", getto}},
                                       {{"entity", "daily_report_field_def"}, {"entityGlobalUid", campo_b}}}));
  ASSERT_FALSE(pc.contains("errore")) << pc.dump();
  ASSERT_EQ(valore(c, "SELECT global_uid FROM daily_report_field_def WHERE name = 'Mezzi'"), campo_b);
  pc = Rete::pull(c);
  ASSERT_FALSE(pc.contains("errore")) << pc.dump();
  EXPECT_EQ(valore(c, "SELECT global_uid || ' ' || field_type FROM daily_report_field_def WHERE name = 'Mezzi'"),
            campo_a + " number");
  r.sincronizza();
  r.convergono();
  EXPECT_EQ(valore(r.file_hub(), "SELECT COUNT(*) FROM task WHERE name = 'Getto pile'"), "1");
}

// Copy C deletes a Kanban card; copies A and B both keep it ("mio") and so send it again whole. B pushes and changes
// it once more; A, which has not pushed, deletes the card itself and keeps its deletion against B's change. A's
// first pending commit of the card makes it, yet the hub holds it: A's deletion must still go out, and the card
// must end deleted everywhere.
TEST(Convergenza, SchedaRimandataInteraEPoiEliminataQuiLasciaLHub) {
  Rete r(3);
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  const auto& c = r.copie[2];
  const std::string gid = scheda_eliminata_da(c);
  for (const auto& f : {a, b}) {
    ok("kanban_modifica_sottotask", {{"percorso", f}, {"id", Rete::id(f, kScheda)}, {"nome", "Picchetti"},
                                     {"puntiEffort", f == a ? 3 : 4}});
    salva_versione(f);
    Json p = Rete::pull(f);
    ASSERT_FALSE(p.contains("errore")) << p.dump();
  }
  ASSERT_EQ(Rete::push(b)["nuovaRevisione"], 3);
  ok("kanban_imposta_colore_sottotask", {{"percorso", b}, {"id", Rete::id(b, kScheda)}, {"colore", "rosso"}});
  salva_versione(b);
  ASSERT_EQ(Rete::push(b)["nuovaRevisione"], 4);

  ok("kanban_elimina_sottotask", {{"percorso", a}, {"id", Rete::id(a, kScheda)}});
  salva_versione(a);
  Json anteprima = ok("sync_anteprima_pull", {{"percorso", a}});
  const Json k = conflitto_su(anteprima, "kanban_subtask");
  ASSERT_FALSE(k.is_null()) << anteprima.dump();
  EXPECT_EQ(k["tipo"]["latoElimina"], "mio");
  Json pa = Rete::pull(a);
  ASSERT_FALSE(pa.contains("errore")) << pa.dump();
  EXPECT_EQ(valore(a, "SELECT COUNT(*) FROM kanban_subtask"), "0");
  EXPECT_EQ(valore(a, "SELECT COUNT(*) FROM audit_log WHERE pushed_in_package IS NULL AND entity = 'kanban_subtask' "
                      "AND action = 'elimina' AND json_extract(before_json, '$.global_uid') = '" + gid + "'"),
            "1");
  r.sincronizza();
  r.convergono();
  EXPECT_EQ(valore(r.file_hub(), "SELECT COUNT(*) FROM kanban_subtask"), "0");
}

// The same road for a card with a note under it and for a column whose place on the board the deleting copy gives
// to a new column: copy C deletes the row, A and B keep it ("mio") and send it again whole, B pushes and changes it
// once more (a note on the card); A deletes it and keeps its deletion against B's change. A's deletion must reach
// the hub, taking the note with the card, and a new column of A in the place the old one freed must not meet it there.
TEST(Convergenza, RigaRimandataInteraEPoiEliminataQuiLiberaLaSuaChiaveSulHub) {
  struct Caso {
    std::string nome;
    std::string tabella;
    std::string riga;  // the name of the row, in the fixture
    std::function<void(const std::string& f, int64_t id)> elimina;
    std::function<void(const std::string& f, int64_t id, int volta)> modifica;
    std::function<void(const std::string& f, int64_t id)> altro_sull_altra;  // B, with its second change
    std::function<void(const std::string& f)> dopo_l_eliminazione;         // A, before its pull
  };
  const std::vector<Caso> casi{
      {"SchedaConNota", "kanban_subtask", "Picchetti",
       [](const std::string& f, int64_t id) { ok("kanban_elimina_sottotask", {{"percorso", f}, {"id", id}}); },
       [](const std::string& f, int64_t id, int volta) {
         ok("kanban_modifica_sottotask", {{"percorso", f}, {"id", id}, {"nome", "Picchetti"}, {"puntiEffort", volta}});
       },
       [](const std::string& f, int64_t id) {
         ok("kanban_crea_nota_sottotask", {{"percorso", f}, {"subtaskId", id}, {"contenuto", "Picchetti storti"}});
       },
       [](const std::string&) {}},
      {"ColonnaConIlPostoPresoQui", "kanban_column", "Fatto",
       [](const std::string& f, int64_t id) { ok("kanban_elimina_colonna", {{"percorso", f}, {"id", id}}); },
       [](const std::string& f, int64_t id, int volta) {
         ok("kanban_rinomina_colonna",
            {{"percorso", f}, {"id", id}, {"nome", "Fatto " + std::to_string(volta)}, {"isDone", true}});
       },
       [](const std::string&, int64_t) {},
       [](const std::string& f) {
         ok("kanban_crea_colonna", {{"percorso", f}, {"boardId", Rete::id(f, "SELECT id FROM kanban_board")},
                                    {"nome", "Chiuso"}, {"isDone", true}});
       }},
  };
  for (const auto& caso : casi) {
    SCOPED_TRACE(caso.nome);
    Rete r(3);
    const auto& a = r.copie[0];
    const auto& b = r.copie[1];
    const auto& c = r.copie[2];
    const std::string gid = valore(a, "SELECT global_uid FROM " + caso.tabella + " WHERE name = '" + caso.riga + "'");
    ASSERT_FALSE(gid.empty());
    const std::string per_gid = "SELECT id FROM " + caso.tabella + " WHERE global_uid = '" + gid + "'";
    caso.elimina(c, Rete::id(c, per_gid));
    salva_versione(c);
    ASSERT_EQ(Rete::push(c)["nuovaRevisione"], 2);
    for (const auto& f : {a, b}) {
      caso.modifica(f, Rete::id(f, per_gid), f == a ? 3 : 4);
      salva_versione(f);
      Json p = Rete::pull(f);
      ASSERT_FALSE(p.contains("errore")) << p.dump();
    }
    ASSERT_EQ(Rete::push(b)["nuovaRevisione"], 3);
    caso.modifica(b, Rete::id(b, per_gid), 5);
    caso.altro_sull_altra(b, Rete::id(b, per_gid));
    salva_versione(b);
    ASSERT_EQ(Rete::push(b)["nuovaRevisione"], 4);

    caso.elimina(a, Rete::id(a, per_gid));
    caso.dopo_l_eliminazione(a);
    salva_versione(a);
    Json anteprima = ok("sync_anteprima_pull", {{"percorso", a}});
    const Json k = conflitto_su(anteprima, caso.tabella);
    ASSERT_FALSE(k.is_null()) << anteprima.dump();
    EXPECT_EQ(k["tipo"]["latoElimina"], "mio");
    Json pa = Rete::pull(a);
    ASSERT_FALSE(pa.contains("errore")) << pa.dump();
    EXPECT_EQ(valore(a, "SELECT COUNT(*) FROM audit_log WHERE pushed_in_package IS NULL AND entity = '" + caso.tabella +
                            "' AND action = 'elimina' AND json_extract(before_json, '$.global_uid') = '" + gid + "'"),
              "1");
    Json s = Rete::push(a);
    EXPECT_EQ(s["nuovaRevisione"], 5) << s.dump();
    r.sincronizza();
    r.convergono();
    EXPECT_EQ(valore(r.file_hub(), "SELECT COUNT(*) FROM " + caso.tabella + " WHERE global_uid = '" + gid + "'"), "0");
    EXPECT_EQ(valore(r.file_hub(), "SELECT COUNT(*) FROM kanban_subtask_note"), "0");
  }
}

// Copy C makes a card with a note in the column "Fatto" and pushes; copy A renames the card and pushes; copy B leaves
// the card out of its pull, deletes the column (empty there) and pushes: on the hub that deletion takes the card and
// its note. C had meanwhile moved the card to "Da fare". A's rename, which reaches C with the deletion, neither takes
// C's card with the column nor means the hub still holds it: C's move brings it back there whole, with its note, and
// every copy ends with both. Whether C lets the column go, or keeps it ("mio") for another card it put there.
TEST(Convergenza, SchedaRinominataAltroveESpostataQuiTornaConLaNotaDopoLaColonnaEliminata) {
  for (const bool altra_scheda : {false, true}) {
    SCOPED_TRACE(altra_scheda ? "C tiene la colonna per un'altra scheda" : "C lascia andare la colonna");
    Rete r(3);
    const auto& a = r.copie[0];
    const auto& b = r.copie[1];
    const auto& c = r.copie[2];
    auto nuova_scheda = [&](const std::string& nome) {
      ok("kanban_crea_sottotask", {{"percorso", c},
                                   {"taskUid", "1"},
                                   {"colonnaId", Rete::colonna(c, "Fatto")},
                                   {"nome", nome},
                                   {"puntiEffort", 3}});
    };
    nuova_scheda("Casseri");
    const std::string gid = valore(c, "SELECT global_uid FROM kanban_subtask WHERE name = 'Casseri'");
    ASSERT_FALSE(gid.empty());
    const std::string scheda = "SELECT id FROM kanban_subtask WHERE global_uid = '" + gid + "'";
    ok("kanban_crea_nota_sottotask",
       {{"percorso", c}, {"subtaskId", Rete::id(c, scheda)}, {"contenuto", "Casseri da pulire"}});
    salva_versione(c);
    ASSERT_EQ(Rete::push(c)["nuovaRevisione"], 2);

    ASSERT_FALSE(Rete::pull(a).contains("errore"));
    ok("kanban_modifica_sottotask",
       {{"percorso", a}, {"id", Rete::id(a, scheda)}, {"nome", "Casseri rinforzati"}, {"puntiEffort", 3}});
    salva_versione(a);
    ASSERT_EQ(Rete::push(a)["nuovaRevisione"], 3);

    Json pb = pull_escludendo(b, "kanban_subtask", gid);
    ASSERT_FALSE(pb.contains("errore")) << pb.dump();
    ok("kanban_elimina_colonna", {{"percorso", b}, {"id", Rete::colonna(b, "Fatto")}});
    salva_versione(b);
    ASSERT_EQ(Rete::push(b)["nuovaRevisione"], 4);

    ok("kanban_sposta_sottotask",
       {{"percorso", c}, {"id", Rete::id(c, scheda)}, {"colonnaId", Rete::colonna(c, "Da fare")}, {"indice", 0}});
    if (altra_scheda) nuova_scheda("Distanziatori");
    salva_versione(c);
    Json anteprima = ok("sync_anteprima_pull", {{"percorso", c}});
    EXPECT_EQ(conflitto_su(anteprima, "kanban_column").is_null(), !altra_scheda) << anteprima.dump();
    Json pc = Rete::pull(c);
    ASSERT_FALSE(pc.contains("errore")) << pc.dump();
    EXPECT_EQ(pc["rimosse"], Json::array()) << pc.dump();
    ASSERT_EQ(Rete::push(c)["nuovaRevisione"], 5);
    // Nothing waits on C now: the hub holds what C holds.
    EXPECT_EQ(impronta_sync(r.file_hub()), impronta_sync(c))
        << differenze(impronta_sync(r.file_hub()), impronta_sync(c));
    r.sincronizza();
    r.convergono();
    EXPECT_EQ(valore(r.file_hub(),
                     "SELECT n.content || ' / ' || k.name || ' / ' || c.name FROM kanban_subtask_note n "
                     "JOIN kanban_subtask k ON k.id = n.subtask_id JOIN kanban_column c ON c.id = k.column_id"),
              "Casseri da pulire / Casseri rinforzati / Da fare");
    EXPECT_EQ(valore(r.file_hub(), "SELECT group_concat(name, ', ') FROM (SELECT name FROM kanban_column ORDER BY position)"),
              altra_scheda ? "Da fare, Fatto" : "Da fare");
  }
}

// Copy B writes a note on a card and pushes; copy A deletes the card's task, which takes the card and the note on the
// hub; copy C, which had renamed the task, keeps it ("mio") in the pull that brings both, leaves the note out, and sends
// the task back with the card, without the note. B's pull brings the task deleted and written again and the card
// written again, not the note: B lets the note go, as the hub did, and holds what the hub holds. The note comes back
// with C, which gets it at its next pull, and every copy ends with it.
TEST(Convergenza, NotaDiUnaSchedaSottoUnTaskEliminatoERimandatoSegueLHub) {
  Rete r(3);
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  const auto& c = r.copie[2];
  ok("kanban_crea_nota_sottotask", {{"percorso", b}, {"subtaskId", Rete::id(b, kScheda)}, {"contenuto", "Picchetti storti"}});
  salva_versione(b);
  ASSERT_EQ(Rete::push(b)["nuovaRevisione"], 2);
  const std::string nota = valore(b, "SELECT global_uid FROM kanban_subtask_note");

  ok("task_imposta_nome", {{"percorso", c}, {"id", Rete::task(c, "Scavo")}, {"nome", "Scavo a mano"}});
  salva_versione(c);

  ASSERT_FALSE(Rete::pull(a).contains("errore"));
  ok("task_elimina", {{"percorso", a}, {"id", Rete::task(a, "Scavo")}});
  salva_versione(a);
  ASSERT_EQ(Rete::push(a)["nuovaRevisione"], 3);

  Json anteprima = ok("sync_anteprima_pull", {{"percorso", c}});
  EXPECT_EQ(conflitto_su(anteprima, "task")["tipo"]["tipo"], "eliminaVsModifica") << anteprima.dump();
  Json pc = pull_escludendo(c, "kanban_subtask_note", nota);
  ASSERT_FALSE(pc.contains("errore")) << pc.dump();
  EXPECT_EQ(valore(c, "SELECT COUNT(*) FROM kanban_subtask_note"), "0");
  ASSERT_EQ(Rete::push(c)["nuovaRevisione"], 4);

  Json pb = Rete::pull(b);
  ASSERT_FALSE(pb.contains("errore")) << pb.dump();
  EXPECT_EQ(impronta_sync(r.file_hub()), impronta_sync(b)) << differenze(impronta_sync(r.file_hub()), impronta_sync(b));
  r.sincronizza();
  r.convergono();
  EXPECT_EQ(valore(r.file_hub(), "SELECT n.content || ' / ' || k.name || ' / ' || t.name FROM kanban_subtask_note n "
                                 "JOIN kanban_subtask k ON k.id = n.subtask_id JOIN task t ON t.id = k.task_id"),
            "Picchetti storti / Picchetti / Scavo a mano");
}

// Copy A leaves copy B's rename of a task out of a pull, colours the task's card and pushes; the push is killed right
// after filing its package, so the hub file stays one revision behind until the next push. A then deletes the task
// and pulls: B's rename comes again, A takes their side and the task comes back with its card, read from the hub
// file. The card comes back as the hub's last revision has it, coloured by A's own accepted push, not as the file
// still held it: A holds what the hub holds, and every copy ends with the colour.
TEST(Convergenza, RigheRiportateDalFileHubIndietroDiUnaRevisioneSonoQuelleDellUltima) {
  Rete r(2);
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  ok("task_imposta_nome", {{"percorso", b}, {"id", Rete::task(b, "Scavo")}, {"nome", "Scavo a mano"}});
  salva_versione(b);
  ASSERT_EQ(Rete::push(b)["nuovaRevisione"], 2);
  const std::string task = valore(a, "SELECT global_uid FROM task WHERE name = 'Scavo'");
  Json pa = pull_escludendo(a, "task", task);
  ASSERT_FALSE(pa.contains("errore")) << pa.dump();

  ok("kanban_imposta_colore_sottotask", {{"percorso", a}, {"id", Rete::id(a, kScheda)}, {"colore", "rosso"}});
  salva_versione(a);
  Uscita u = invoca("sync_push", {{"percorso", a}}, "push.archiviato");
  ASSERT_EQ(u.codice, 86) << u.risposta.dump();
  // The lock the killed push left behind, as it is some minutes later.
  std::error_code ec;
  fs::last_write_time(fs::path(r.hub) / "hub.lock", fs::file_time_type::clock::now() - std::chrono::seconds(121), ec);
  ASSERT_FALSE(ec) << ec.message();
  ASSERT_EQ(valore(r.file_hub(), "SELECT color IS NULL FROM kanban_subtask WHERE name = 'Picchetti'"), "1");

  ok("task_elimina", {{"percorso", a}, {"id", Rete::task(a, "Scavo")}});
  salva_versione(a);
  Json anteprima = ok("sync_anteprima_pull", {{"percorso", a}});
  EXPECT_EQ(conflitto_su(anteprima, "task")["tipo"]["latoElimina"], "mio") << anteprima.dump();
  pa = Rete::pull(a, [](const Json&) { return std::string("loro"); });
  ASSERT_FALSE(pa.contains("errore")) << pa.dump();
  EXPECT_EQ(valore(a, "SELECT t.name || ' / ' || k.name || ' / ' || k.color FROM kanban_subtask k "
                      "JOIN task t ON t.id = k.task_id WHERE k.name = 'Picchetti'"),
            "Scavo a mano / Picchetti / rosso");
  // The next push brings the hub file up to the revision its folder holds.
  ok("task_imposta_durata", {{"percorso", b}, {"id", Rete::task(b, "Getto")}, {"durata", 4}});
  r.sincronizza();
  r.convergono();
  EXPECT_EQ(valore(r.file_hub(), "SELECT color FROM kanban_subtask WHERE name = 'Picchetti'"), "rosso");
}

// Copy A makes a card with a note and pushes; copy B leaves the card out of its pull, and the note, which hangs from
// it, cannot come in either. When B takes the card in a later pull, the note comes with it.
TEST(Convergenza, SchedaEsclusaEPoiPresaArrivaConLeNote) {
  Rete r(2);
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  ok("kanban_crea_sottotask", {{"percorso", a},
                               {"taskUid", "1"},
                               {"colonnaId", Rete::colonna(a, "Fatto")},
                               {"nome", "Casseri"},
                               {"puntiEffort", 3}});
  const std::string gid = valore(a, "SELECT global_uid FROM kanban_subtask WHERE name = 'Casseri'");
  const std::string scheda = "SELECT id FROM kanban_subtask WHERE global_uid = '" + gid + "'";
  ok("kanban_crea_nota_sottotask", {{"percorso", a}, {"subtaskId", Rete::id(a, scheda)}, {"contenuto", "Casseri da pulire"}});
  salva_versione(a);
  ASSERT_EQ(Rete::push(a)["nuovaRevisione"], 2);

  Json pb = pull_escludendo(b, "kanban_subtask", gid);
  ASSERT_FALSE(pb.contains("errore")) << pb.dump();
  EXPECT_EQ(valore(b, "SELECT COUNT(*) FROM kanban_subtask_note"), "0");
  pb = Rete::pull(b);
  ASSERT_FALSE(pb.contains("errore")) << pb.dump();
  EXPECT_EQ(valore(b, "SELECT n.content || ' / ' || k.name FROM kanban_subtask_note n JOIN kanban_subtask k ON k.id = "
                      "n.subtask_id"),
            "Casseri da pulire / Casseri");
  r.sincronizza();
  r.convergono();
}

// Copy A changes a day's report, leaves copy B's deletion of it out of its pull, and pushes: the hub takes the day
// back, but the push is ended before A records that. A then deletes the day. The preview already reads A's push as
// accepted, as the pull does: it shows the conflict the pull will ask about, and the pull applied with the preview's
// answers goes through.
TEST(Convergenza, AnteprimaDopoUnPushAccettatoNonRegistratoMostraIConflittiDelPull) {
  Rete r(2);
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  ok("daily_report_crea_giorno", {{"percorso", a}, {"data", "2026-03-02"}, {"nota", "Getto pile"}});
  salva_versione(a);
  ASSERT_EQ(Rete::push(a)["nuovaRevisione"], 2);
  ASSERT_FALSE(Rete::pull(b).contains("errore"));
  const std::string giorno = valore(a, "SELECT global_uid FROM daily_report");
  const std::string per_gid = "SELECT id FROM daily_report WHERE global_uid = '" + giorno + "'";

  ok("daily_report_elimina_giorno", {{"percorso", b}, {"id", Rete::id(b, per_gid)}});
  salva_versione(b);
  ASSERT_EQ(Rete::push(b)["nuovaRevisione"], 3);
  ok("daily_report_modifica_nota", {{"percorso", a}, {"id", Rete::id(a, per_gid)}, {"nota", "Getto pile 1-4"}});
  salva_versione(a);
  Json pa = pull_escludendo(a, "daily_report", giorno);
  ASSERT_FALSE(pa.contains("errore")) << pa.dump();
  Uscita u = invoca("sync_push", {{"percorso", a}}, "push.lock_rilasciato");
  ASSERT_EQ(u.codice, 86) << u.risposta.dump();
  ASSERT_EQ(valore(r.file_hub(), "SELECT note FROM daily_report"), "Getto pile 1-4");

  ok("daily_report_elimina_giorno", {{"percorso", a}, {"id", Rete::id(a, per_gid)}});
  salva_versione(a);
  Json anteprima = ok("sync_anteprima_pull", {{"percorso", a}});
  const Json k = conflitto_su(anteprima, "daily_report");
  ASSERT_FALSE(k.is_null()) << anteprima.dump();
  EXPECT_EQ(k["tipo"]["latoElimina"], "mio");
  pa = Rete::pull(a);
  ASSERT_FALSE(pa.contains("errore")) << pa.dump();
  r.sincronizza();
  r.convergono();
  EXPECT_EQ(valore(r.file_hub(), "SELECT COUNT(*) FROM daily_report"), "0");
}

// Copy B adds WBS node 1.3 and pushes. Copy A cannot leave it out of its pull: with node 1.3 away, a node A then adds
// under 1 would take the same code and reach the hub, which would hold two nodes 1.3. When A pulls, its own node 1.3
// takes the next free code, and every copy ends with one node per code.
TEST(Convergenza, NodoWbsNuovoNonSiLasciaFuori) {
  Rete r(2);
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  ok("crea_wbs", {{"percorso", b}, {"codice", "1.3"}, {"nome", "Impalcato"}});
  salva_versione(b);
  ASSERT_EQ(Rete::push(b)["nuovaRevisione"], 2);
  const std::string nodo = valore(b, "SELECT global_uid FROM wbs WHERE name = 'Impalcato'");

  Json anteprima = ok("sync_anteprima_pull", {{"percorso", a}});
  bool trovata = false;
  for (const auto& riga : anteprima["righe"]) {
    if (riga["entityGlobalUid"] != nodo) continue;
    trovata = true;
    EXPECT_EQ(riga["escludibile"], false) << riga.dump();
  }
  EXPECT_TRUE(trovata) << anteprima.dump();
  Json esclusa = pull_escludendo(a, "wbs", nodo);
  EXPECT_NE(esclusa.value("errore", "").find("non può essere esclusa da questo pull"), std::string::npos)
      << esclusa.dump();
  // The refused pull left A as it was: A's own node 1.3, made now, cannot reach the hub before B's comes in.
  ok("crea_wbs", {{"percorso", a}, {"codice", "1.3"}, {"nome", "Spalle"}});
  salva_versione(a);
  (void)Rete::push(a);
  Json pa = Rete::pull(a);
  ASSERT_FALSE(pa.contains("errore")) << pa.dump();
  EXPECT_EQ(valore(a, "SELECT group_concat(code || ' ' || name, ', ') FROM (SELECT code, name FROM wbs WHERE code LIKE "
                      "'1._' ORDER BY code)"),
            "1.2 Strutture, 1.3 Impalcato, 1.4 Spalle");
  r.sincronizza();
  r.convergono();
  EXPECT_EQ(valore(r.file_hub(), "SELECT COUNT(*) - COUNT(DISTINCT code) FROM wbs"), "0");
}

// Copy B writes a note on a card, and copy A gets it; B then renames the card's task and changes the card. A, which
// had renamed the task in a version of its own, colours the card and deletes the task, which takes the card and its
// note here. In its pull A keeps B's side ("loro") of both the task and the card: the task comes back first, and the
// card with it, then with its note, as the hub holds them.
TEST(Convergenza, SchedaTenutaConIlSuoTaskEliminatoQuiTornaConLaNota) {
  Rete r(2);
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  ok("kanban_crea_nota_sottotask", {{"percorso", b}, {"subtaskId", Rete::id(b, kScheda)}, {"contenuto", "Quote"}});
  salva_versione(b);
  ASSERT_EQ(Rete::push(b)["nuovaRevisione"], 2);
  ASSERT_FALSE(Rete::pull(a).contains("errore"));
  ASSERT_EQ(valore(a, "SELECT COUNT(*) FROM kanban_subtask_note"), "1");

  ok("task_imposta_nome", {{"percorso", b}, {"id", Rete::task(b, "Scavo")}, {"nome", "Scavo a mano"}});
  ok("kanban_modifica_sottotask",
     {{"percorso", b}, {"id", Rete::id(b, kScheda)}, {"nome", "Picchetti"}, {"puntiEffort", 5}});
  salva_versione(b);
  ASSERT_EQ(Rete::push(b)["nuovaRevisione"], 3);

  ok("task_imposta_durata", {{"percorso", a}, {"id", Rete::task(a, "Scavo")}, {"durata", 6}});
  salva_versione(a);
  ok("kanban_imposta_colore_sottotask", {{"percorso", a}, {"id", Rete::id(a, kScheda)}, {"colore", "rosso"}});
  ok("task_elimina", {{"percorso", a}, {"id", Rete::task(a, "Scavo")}});
  salva_versione(a);
  Json anteprima = ok("sync_anteprima_pull", {{"percorso", a}});
  ASSERT_EQ(anteprima["conflitti"].size(), 2u) << anteprima.dump();
  EXPECT_EQ(anteprima["conflitti"][0]["entity"], "task") << anteprima.dump();
  for (const auto& c : anteprima["conflitti"]) EXPECT_EQ(c["tipo"]["latoElimina"], "mio") << c.dump();
  Json pa = Rete::pull(a, [](const Json&) { return std::string("loro"); });
  ASSERT_FALSE(pa.contains("errore")) << pa.dump();
  EXPECT_EQ(valore(a, "SELECT t.name || ' / ' || k.name || ' ' || k.effort_points || ' / ' || n.content "
                      "FROM kanban_subtask_note n JOIN kanban_subtask k ON k.id = n.subtask_id "
                      "JOIN task t ON t.id = k.task_id"),
            "Scavo a mano / Picchetti 5.0 / Quote");
  r.sincronizza();
  r.convergono();
  EXPECT_EQ(valore(r.file_hub(), "SELECT COUNT(*) FROM kanban_subtask_note"), "1");
}

// Copy B deletes the empty column "Fatto" and copy C changes a card, neither pushing yet; copy A moves the card
// into "Fatto", writes a note on it and pushes. B keeps its deletion, which on the hub takes the card and the note
// with the column. C starts again from the hub file: its change of a card the hub deleted is asked, as a pull asks
// it, and C keeps it: the card stands on the hub again, in its old column, without the note C never had. A takes both
// revisions in one pull and must end as the hub: the card back in "Da fare", and the note gone with the column as it
// went on the hub (never a note the hub and the other copies no longer have).
TEST(Convergenza, NotaDiUnaSchedaCadutaConLaColonnaERiscrittaAltroveVaComeSullHub) {
  Rete r(3);
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  const auto& c = r.copie[2];
  ok("kanban_elimina_colonna", {{"percorso", b}, {"id", Rete::colonna(b, "Fatto")}});
  salva_versione(b);
  ok("kanban_modifica_sottotask", {{"percorso", c}, {"id", Rete::id(c, kScheda)}, {"nome", "Picchetti"}, {"puntiEffort", 5}});
  salva_versione(c);
  ok("kanban_sposta_sottotask",
     {{"percorso", a}, {"id", Rete::id(a, kScheda)}, {"colonnaId", Rete::colonna(a, "Fatto")}, {"indice", 0}});
  ok("kanban_crea_nota_sottotask", {{"percorso", a}, {"subtaskId", Rete::id(a, kScheda)}, {"contenuto", "Quote"}});
  salva_versione(a);
  ASSERT_EQ(Rete::push(a)["nuovaRevisione"], 2);
  Json pb = Rete::pull(b);
  ASSERT_FALSE(pb.contains("errore")) << pb.dump();
  ASSERT_EQ(Rete::push(b)["nuovaRevisione"], 3);
  ASSERT_EQ(valore(r.file_hub(), "SELECT COUNT(*) FROM kanban_subtask"), "0");
  Json rip = ok("sync_riparti_da_hub", {{"percorso", c}});
  ASSERT_EQ(rip["domande"].size(), 1u) << rip.dump();
  EXPECT_EQ(rip["domande"][0]["tipo"]["latoElimina"], "loro") << rip.dump();
  Json pc = pull_con_scelta(c, [](const Json&) { return std::string("mio"); });
  ASSERT_FALSE(pc.contains("errore")) << pc.dump();
  ASSERT_EQ(Rete::push(c)["nuovaRevisione"], 4);
  const std::string stato = "SELECT group_concat(x, '; ') FROM (SELECT k.name || ' ' || CAST(k.effort_points AS INTEGER) "
                            "|| ' / ' || c.name AS x FROM kanban_subtask k JOIN kanban_column c ON c.id = k.column_id "
                            "UNION ALL SELECT 'nota ' || content FROM kanban_subtask_note)";
  ASSERT_EQ(valore(r.file_hub(), stato), "Picchetti 5 / Da fare");

  Json pa = Rete::pull(a);
  ASSERT_FALSE(pa.contains("errore")) << pa.dump();
  EXPECT_EQ(valore(a, stato), "Picchetti 5 / Da fare");
  r.sincronizza();
  r.convergono();
}

// a changes a task's duration and renames its card, and pushes; c takes that, deletes the task and pushes. b, who
// renamed the task meanwhile, takes both in one pull and keeps the task with «Keep mine»: b keeps its name, and
// what a changed before the deletion, accepted on the hub, stays: b's whole row goes out with a's duration and a's
// card name, not with the values b held before a's change.
TEST(Convergenza, TenutoQuiControEliminazioneAltroveTieneICambiAccettatiPrima) {
  Rete r(3);
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  const auto& c = r.copie[2];
  ok("task_imposta_durata", {{"percorso", a}, {"id", Rete::task(a, "Scavo")}, {"durata", 9}});
  ok("kanban_modifica_sottotask", {{"percorso", a},
                                  {"id", Rete::id(a, "SELECT id FROM kanban_subtask")},
                                  {"nome", "Picchetti A"},
                                  {"puntiEffort", 2}});
  salva_versione(a);
  ASSERT_EQ(Rete::push(a)["nuovaRevisione"], 2);
  ASSERT_FALSE(Rete::pull(c).contains("errore"));
  ok("task_elimina", {{"percorso", c}, {"id", Rete::task(c, "Scavo")}});
  salva_versione(c);
  ASSERT_EQ(Rete::push(c)["nuovaRevisione"], 3);

  ok("task_imposta_nome", {{"percorso", b}, {"id", Rete::task(b, "Scavo")}, {"nome", "Scavo B"}});
  salva_versione(b);
  Json anteprima = ok("sync_anteprima_pull", {{"percorso", b}});
  const Json k = conflitto_su(anteprima, "task");
  ASSERT_FALSE(k.is_null()) << anteprima.dump();
  EXPECT_EQ(k["tipo"]["latoElimina"], "loro");
  ASSERT_FALSE(Rete::pull(b).contains("errore"));
  ASSERT_EQ(Rete::push(b)["inviato"], true);
  r.sincronizza();
  r.convergono();
  for (const auto& f : {a, b, c}) {
    EXPECT_EQ(valore(f, "SELECT name || ' ' || duration_planned_days FROM task WHERE uid_source = '1'"), "Scavo B 9.0")
        << f;
    EXPECT_EQ(valore(f, "SELECT name FROM kanban_subtask"), "Picchetti A") << f;
  }
}

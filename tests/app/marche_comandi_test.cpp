// Which rows each write command marks for the next saved version: exactly the rows it writes on purpose, never the
// ones that change as a consequence (rescheduling, roll-up, recoded sub-nodes, cascades), and none for the tables
// that stay local to one copy (calendars, workstreams, snapshots, issues, attachments, passwords).
//
// One row per command. Every case runs on its own copy of one prepared project, so the ids below are those the
// preparation leaves; a new subsystem adds its commands as further rows (preparing what they need in Prepara).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/comandi/dispatcher.h"
#include "evm-db/apertura.h"
#include "tests/db/aiuto_db.h"

namespace {

// What the prepared project holds (ids as the commands give them in a new file):
//   users     1 the default administrator, 2 "mrossi" (coordinatore_piano, password kPassword)
//   WBS       1 "1", 2 "1.1" (child of 1), 3 "2"
//   tasks     1 UID "1" A (WBS 1.1, 2025-03-03, 5 days), 2 UID "2" B (successor of A, child of 3),
//             3 UID "3" S (summary of B)
//   resources 1 "Gru"; assignment 1 (task 1, resource 1)
//   progress  entries 1 (task 1) and 2 (task 2), both waiting; snapshot 1; attachment 1 on entry 1
//   others    workstreams 1 and 2, calendar 2 "Turni", data-quality issues 1 (open) and 2 (accepted)
// and no mark.
constexpr const char* kPassword = "Cantiere-2025!";

struct Caso {
  const char* nome;
  const char* comando;
  const char* args;    // JSON; `percorso` is added, "@ALLEGATO" becomes the path of a file to attach
  const char* marche;  // the marks left, "entity:id" in the order they were made, space-separated
};

const Caso kCasi[] = {
    // users and scopes
    {"crea_utente", "crea_utente",
     R"({"attoreId":1,"uid":"lbianchi","nome":"Luca Bianchi","password":"Cantiere-2025!","ruoli":["supervisore"]})",
     "user_profile:3"},
    {"cambia_password", "cambia_password", R"({"userId":2,"attuale":"Cantiere-2025!","nuova":"Altra-parola-9"})", ""},
    {"reimposta_password", "reimposta_password", R"({"attoreId":1,"userId":2,"nuova":"Altra-parola-9"})", ""},
    {"accedi", "accedi", R"({"userUid":"mrossi","password":"Cantiere-2025!"})", ""},
    {"crea_perimetro", "crea_perimetro", R"({"nome":"Fase 1","codiceWbs":"1"})", "scope:1"},
    {"apri_progetto", "apri_progetto", "{}", ""},
    // planning: tasks
    {"crea_task", "crea_task", R"({"input":{"nome":"Nuovo","inizio":"2025-03-03","durataGiorni":2}})", "task:4"},
    {"task_imposta_nome", "task_imposta_nome", R"({"id":1,"nome":"Scavi"})", "task:1"},
    {"task_imposta_wbs", "task_imposta_wbs", R"({"id":1,"codiceWbs":"2"})", "task:1"},
    {"task_imposta_metodo_ev", "task_imposta_metodo_ev", R"({"id":1,"metodoEv":"50_50"})", "task:1"},
    {"task_imposta_critico", "task_imposta_critico", R"({"id":1,"critico":true})", "task:1"},
    {"task_imposta_milestone", "task_imposta_milestone", R"({"id":1,"milestone":false})", "task:1"},
    // B leaves S: S stops being a summary, unmarked.
    {"task_imposta_padre", "task_imposta_padre", R"({"id":2,"padreUid":null})", "task:2"},
    // A moves: B (its successor) and S (B's summary) move too, unmarked.
    {"task_imposta_pianificazione", "task_imposta_pianificazione", R"({"id":1,"inizio":"2025-03-10","fine":"2025-03-14"})",
     "task:1"},
    {"task_imposta_durata", "task_imposta_durata", R"({"id":1,"durata":8})", "task:1"},
    // Recorded at once as a commit of its own, without a mark.
    {"task_imposta_predecessori", "task_imposta_predecessori", R"({"id":2,"predecessori":""})", ""},
    // Its assignment, progress entries and links go by cascade, unmarked.
    {"task_elimina", "task_elimina", R"({"id":1})", "task:1"},
    {"task_rinumera", "task_rinumera", R"({"ordine":[2,1,3]})", "task:2 task:1"},
    // planning: calendars (local to each copy)
    {"crea_calendario", "crea_calendario", R"({"nome":"Notte","maschera":31,"festivi":[]})", ""},
    {"imposta_calendario_predefinito", "imposta_calendario_predefinito", R"({"calendarioId":2})", ""},
    {"ricalcola_durate", "ricalcola_durate", "{}", ""},
    // planning: WBS
    {"crea_wbs", "crea_wbs", R"({"codice":"3","nome":"Finiture"})", "wbs:4"},
    // 1.1 is recoded to 9.1, unmarked.
    {"modifica_wbs", "modifica_wbs", R"({"codice":"1","nuovoCodice":"9","nome":"Opere"})", "wbs:1"},
    // 1.1 goes with it and task A is detached, both unmarked.
    {"elimina_wbs", "elimina_wbs", R"({"codice":"1"})", "wbs:1"},
    // planning: resources and assignments
    {"crea_risorsa", "crea_risorsa", R"({"nome":"Escavatore","tariffa":40})", "resource:2"},
    {"imposta_tariffa", "imposta_tariffa", R"({"id":1,"tariffa":55.5})", "resource:1"},
    {"imposta_costo_reale", "imposta_costo_reale", R"({"id":1,"costo":48})", "resource:1"},
    {"crea_assegnazione", "crea_assegnazione", R"({"taskUid":"2","risorsaId":1,"unita":1})", "assignment:2"},
    {"imposta_unita_assegnazione", "imposta_unita_assegnazione", R"({"id":1,"unita":0.5})", "assignment:1"},
    {"elimina_assegnazione", "elimina_assegnazione", R"({"id":1})", "assignment:1"},
    // progress (snapshots and attachments are local)
    {"registra_avanzamento", "registra_avanzamento", R"({"uid":"1","pct":40})", "progress_entry:3"},
    {"approva_voce", "approva_voce", R"({"voceId":1})", "progress_entry:1"},
    {"respingi_voce", "respingi_voce", R"({"voceId":2,"nota":"Valori da rivedere"})", "progress_entry:2"},
    {"allegato_aggiungi", "allegato_aggiungi", R"({"voceId":1,"percorsoFile":"@ALLEGATO"})", ""},
    {"allegato_rimuovi", "allegato_rimuovi", R"({"allegatoId":1})", ""},
    // data quality and the final snapshot (local)
    {"ricalcola_problemi", "ricalcola_problemi",
     R"({"source":"motore","problemi":[{"code":"NO_BASELINE","severity":"avviso","category":"baseline","message":"x"}]})",
     ""},
    {"accetta_problema", "accetta_problema", R"({"attoreId":2,"id":1,"motivo":"Noto"})", ""},
    {"riapri_problema", "riapri_problema", R"({"id":2})", ""},
    {"marca_snapshot_finale", "marca_snapshot_finale", R"({"snapshotId":1})", ""},
    // workstreams (local: a task's workstream does not travel)
    {"crea_filone", "crea_filone",
     R"({"nome":"Impianti","tipo":"automazione","metodoMisura":"unita_fisiche","scopeVariabile":false})", ""},
    {"assegna_task_a_filone", "assegna_task_a_filone", R"({"taskUid":"1","filoneId":1})", ""},
    {"crea_gate", "crea_gate", R"({"daFiloneId":1,"aFiloneId":2,"bufferGiorni":3})", ""},
    // versions themselves
    {"salva_versione", "salva_versione", "{}", ""},
};

class MarcheDeiComandi : public testing::TestWithParam<Caso> {
 protected:
  static void SetUpTestSuite() {
    cartella_ = new CartellaTemporanea();
    Prepara(cartella_->file("modello.evmproj"));
  }
  static void TearDownTestSuite() {
    delete cartella_;
    cartella_ = nullptr;
  }

  static Json Esegui(const std::string& percorso, const std::string& comando, Json args) {
    args["percorso"] = percorso;
    auto r = smista_comando_json(comando, args);
    EXPECT_TRUE(r.has_value()) << comando << " is not in the table";
    if (!r) return Json();
    EXPECT_TRUE(r->has_value()) << comando << ": " << (*r ? "" : r->error());
    return *r ? Json::parse(**r) : Json();
  }

  static void Prepara(const std::string& p) {
    Esegui(p, "nuovo_progetto", {{"nome", "Cantiere"}});
    Esegui(p, "crea_utente", {{"attoreId", 1}, {"uid", "mrossi"}, {"nome", "Mario Rossi"}, {"password", kPassword},
                              {"ruoli", {"coordinatore_piano"}}});
    for (const char* codice : {"1", "1.1", "2"}) Esegui(p, "crea_wbs", {{"codice", codice}, {"nome", codice}});
    Esegui(p, "crea_task", {{"input", {{"nome", "A"}, {"codiceWbs", "1.1"}, {"inizio", "2025-03-03"}, {"durataGiorni", 5}}}});
    Esegui(p, "crea_task", {{"input", {{"nome", "B"}, {"inizio", "2025-03-03"}, {"durataGiorni", 3}}}});
    Esegui(p, "crea_task", {{"input", {{"nome", "S"}}}});
    Esegui(p, "task_imposta_predecessori", {{"id", 2}, {"predecessori", "1"}});
    Esegui(p, "task_imposta_padre", {{"id", 2}, {"padreUid", "3"}});
    Esegui(p, "crea_risorsa", {{"nome", "Gru"}});
    Esegui(p, "crea_assegnazione", {{"taskUid", "1"}, {"risorsaId", 1}, {"unita", 1}});
    Esegui(p, "registra_avanzamento", {{"uid", "1"}, {"pct", 20}});
    Esegui(p, "registra_avanzamento", {{"uid", "2"}, {"pct", 10}});
    std::ofstream(cartella_->file("verbale.txt")) << "verbale";
    Esegui(p, "allegato_aggiungi", {{"voceId", 1}, {"percorsoFile", cartella_->file("verbale.txt")}});
    for (const char* nome : {"Civile", "Software"}) {
      Esegui(p, "crea_filone", {{"nome", nome}, {"tipo", "costruzione"}, {"metodoMisura", "unita_fisiche"},
                                {"scopeVariabile", false}});
    }
    Esegui(p, "crea_calendario", {{"nome", "Turni"}, {"maschera", 63}, {"festivi", Json::array()}});
    Esegui(p, "ricalcola_problemi", {{"source", "motore"},
                                     {"problemi", {{{"code", "NO_BASELINE"}, {"severity", "critico"},
                                                    {"category", "baseline"}, {"message", "manca"}},
                                                   {{"code", "NO_AC"}, {"severity", "avviso"},
                                                    {"category", "costi"}, {"message", "manca"}}}}});
    Esegui(p, "accetta_problema", {{"attoreId", 2}, {"id", 2}, {"motivo", "Noto"}});
    auto db = apri_database(p, ModoApertura::esistente);
    ASSERT_TRUE(db.has_value()) << db.error();
    esegui(*db, "DELETE FROM dirty_entity");
  }

  static CartellaTemporanea* cartella_;
};

CartellaTemporanea* MarcheDeiComandi::cartella_ = nullptr;

TEST_P(MarcheDeiComandi, Caso) {
  const Caso& c = GetParam();
  const std::string p = cartella_->file(std::string(c.nome) + ".evmproj");
  std::filesystem::copy_file(cartella_->file("modello.evmproj"), p);

  std::string testo = c.args;
  if (auto i = testo.find("@ALLEGATO"); i != std::string::npos) testo.replace(i, 9, cartella_->file("verbale.txt"));
  Esegui(p, c.comando, Json::parse(testo));

  auto db = apri_database(p, ModoApertura::esistente);
  ASSERT_TRUE(db.has_value()) << db.error();
  EXPECT_EQ(valore(*db, "SELECT COALESCE(group_concat(entity || ':' || entity_id, ' '), '') FROM "
                        "(SELECT entity, entity_id FROM dirty_entity ORDER BY rowid)"),
            c.marche);
}

INSTANTIATE_TEST_SUITE_P(Tabella, MarcheDeiComandi, testing::ValuesIn(kCasi),
                         [](const testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

// The table names every writing command of the table of commands: a new one cannot be added without its row.
TEST(MarcheDeiComandiCopertura, OgniComandoCheScriveHaLaSuaRiga) {
  // Commands that only read the project or write files outside it, and nuovo_progetto, which makes a new file
  // (its default account is local to the file and unmarked, as the database tests check).
  const std::vector<std::string_view> senza_riga{
      "allegati_elenco", "allegato_salva", "approvazioni_elenco", "assegnazioni_elenco", "avanzamento_elenco",
      "calendari_elenco", "conteggio_problemi", "cronologia_locale", "dashboard", "dati_monitoraggio",
      "elenca_task", "elenco_filoni", "elenco_gate", "elenco_problemi", "gantt_elenco", "leggi_testo",
      "modifiche_non_salvate", "nuovo_progetto", "perimetri_elenco", "risorse_elenco", "salva_binario",
      "salva_testo", "snapshot_elenco", "storico_avanzamento", "storico_avanzamento_progetto",
      "storico_avanzamento_senza_giorno", "task_evm_elenco", "utenti_elenco", "versione_app", "wbs_elenco",
      // Synchronisation writes received rows and its own commits, never marks (the sync tests check both).
      "sync_anteprima_pull", "sync_applica_pull", "sync_configura_hub", "sync_pull", "sync_push", "sync_stato"};
  for (std::string_view nome : nomi_comandi()) {
    bool trovato = std::find(senza_riga.begin(), senza_riga.end(), nome) != senza_riga.end();
    for (const Caso& c : kCasi) trovato = trovato || nome == c.comando;
    EXPECT_TRUE(trovato) << nome << " has no row in the table of marks";
  }
}

}  // namespace

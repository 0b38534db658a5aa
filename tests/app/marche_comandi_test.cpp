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
#include "tests/workbook/libro_prova.h"

namespace {

// What the prepared project holds (ids as the commands give them in a new file):
//   users     1 the default administrator, 2 "mrossi" (coordinatore_piano, password kPassword)
//   WBS       1 "1", 2 "1.1" (child of 1), 3 "2" (budget 1000)
//   tasks     1 UID "1" A (WBS 1.1, 2025-03-03, 5 days), 2 UID "2" B (successor of A, child of 3),
//             3 UID "3" S (summary of B)
//   resources 1 "Gru"; assignment 1 (task 1, resource 1)
//   progress  entries 1 (task 1) and 2 (task 2), both waiting; snapshot 1; attachment 1 on entry 1
//   others    workstreams 1 and 2, calendar 2 "Turni", data-quality issues 1 (open) and 2 (accepted)
//   budgets   baseline 1 "B0" (locked startup); change requests 1 and 2 (pending); reserve usage 1 (pending)
//   Kanban    board 2 "Vuota"; board 1 "Cantiere" (task 1's board) with columns 1 "Da fare" and 2 "Fatto" (done); card 1 (task 1, column 1) with
//             note 1; flow period 1
//   registers daily report 1 of today (progress entries 1 and 2, entered today, not linked); field 1 "Meteo";
//             punch items and open points 1 (open) and 2 (closed)
//   documents document 1 "Piano di qualità"
//   files     "piano.csv" (a plan of task A alone), "libro.xlsx" (a workbook of one activity)
// and no mark.
constexpr const char* kPassword = "Cantiere-2025!";

struct Caso {
  const char* nome;
  const char* comando;
  // JSON; `percorso` is added; "@ALLEGATO", "@PIANO", "@LIBRO" become the paths of the prepared files, "@PROGETTO"
  // the case's project, "@USCITA" a file beside it, and "@NUOVO" the case's project removed first: a command that
  // makes a new file is checked on that file.
  const char* args;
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
    // budget baselines, scope and change requests (these are not synchronised, the baselines they make are)
    {"blocca_baseline_budget", "blocca_baseline_budget",
     R"({"attoreId":2,"nome":"B1","tipo":"stima","bacIndiretto":0,"bacContingency":0})", "baseline:2"},
    {"archivia_baseline", "archivia_baseline", R"({"attoreId":2,"id":1})", "baseline:1"},
    {"imposta_baseline_scope", "imposta_baseline_scope",
     R"({"attoreId":2,"baselineId":1,"wbsId":1,"incluso":false,"nota":"Fuori"})", "baseline_scope:1"},
    {"crea_change_request", "crea_change_request", R"({"richiedente":"Mario","motivo":"Varianti","deltaCosto":100})",
     ""},
    {"approva_change_request", "approva_change_request", R"({"attoreId":2,"id":1})", "baseline:2"},
    {"rifiuta_change_request", "rifiuta_change_request", R"({"attoreId":2,"id":2})", ""},
    // reserves (local) and WBS budgets (on the synchronised node)
    {"aggiorna_parametri", "aggiorna_parametri", R"({"contingencyPct":5,"mgmtReservePct":3,"timeBufferDays":10})", ""},
    {"crea_rischio", "crea_rischio", R"({"descrizione":"Falda","probabilitaPct":30,"impatto":1000})", ""},
    {"registra_consumo", "registra_consumo", R"({"tipo":"contingency","importo":100,"data":"2025-03-10"})", ""},
    {"approva_consumo_riserva", "approva_consumo_riserva", R"({"attoreId":2,"id":1})", ""},
    {"imposta_budget_wbs", "imposta_budget_wbs", R"({"codice":"1.1","budget":5000})", "wbs:2"},
    // plan import: a new file starts with no pending change
    {"commit_plan_import", "commit_plan_import",
     R"({"origine":"@PIANO","destinazione":"@NUOVO","nome":"Importato","opzioni":{}})", ""},
    // The task whose dates the file gives is marked, so that they reach the other copies.
    {"resync_plan", "resync_plan", R"({"origine":"@PIANO"})", "task:1"},
    // the workbook (its tables are not synchronised)
    {"esporta_workbook", "esporta_workbook", R"({"destinazione":"@USCITA","cache":{},"opzioni":{}})", ""},
    {"importa_workbook", "importa_workbook", R"({"origine":"@LIBRO","destinazione":"@NUOVO","nome":"Da libro"})", ""},
    {"aggiorna_workbook", "aggiorna_workbook", R"({"origine":"@LIBRO","progetto":"@PROGETTO"})", ""},
    // Kanban: colours, reorders and the neighbours a move renumbers are marked like any edit; flow periods are local
    {"kanban_crea_lavagna", "kanban_crea_lavagna", R"({"nome":"Impianti"})", "kanban_board:3"},
    {"kanban_rinomina_lavagna", "kanban_rinomina_lavagna", R"({"id":1,"nome":"Opere civili"})", "kanban_board:1"},
    {"kanban_elimina_lavagna", "kanban_elimina_lavagna", R"({"id":2})", "kanban_board:2"},
    {"kanban_assegna_lavagna", "kanban_assegna_lavagna", R"({"uid":"2","boardId":1})", "task:2"},
    {"kanban_crea_colonna", "kanban_crea_colonna", R"({"boardId":1,"nome":"In corso","isDone":false})",
     "kanban_column:3"},
    {"kanban_rinomina_colonna", "kanban_rinomina_colonna", R"({"id":1,"nome":"Backlog","isDone":false,"wipLimit":4})",
     "kanban_column:1"},
    {"kanban_elimina_colonna", "kanban_elimina_colonna", R"({"id":2})", "kanban_column:2"},
    {"kanban_riordina_colonne", "kanban_riordina_colonne", R"({"boardId":1,"ordine":[2,1]})",
     "kanban_column:2 kanban_column:1"},
    {"kanban_imposta_colore_colonna", "kanban_imposta_colore_colonna", R"({"id":1,"colore":"rosso"})",
     "kanban_column:1"},
    {"kanban_crea_sottotask", "kanban_crea_sottotask", R"({"taskUid":"1","colonnaId":1,"nome":"Getto","puntiEffort":2})",
     "kanban_subtask:2"},
    {"kanban_modifica_sottotask", "kanban_modifica_sottotask", R"({"id":1,"nome":"Scavo a mano","puntiEffort":5})",
     "kanban_subtask:1"},
    {"kanban_elimina_sottotask", "kanban_elimina_sottotask", R"({"id":1})", "kanban_subtask:1"},
    {"kanban_sposta_sottotask", "kanban_sposta_sottotask", R"({"id":1,"colonnaId":2,"indice":0})", "kanban_subtask:1"},
    {"kanban_imposta_colore_sottotask", "kanban_imposta_colore_sottotask", R"({"id":1,"colore":"rosso"})",
     "kanban_subtask:1"},
    {"kanban_crea_nota_sottotask", "kanban_crea_nota_sottotask", R"({"attoreId":1,"subtaskId":1,"contenuto":"Fatto"})",
     "kanban_subtask_note:2"},
    {"kanban_modifica_nota_sottotask", "kanban_modifica_nota_sottotask", R"({"id":1,"contenuto":"Rifatto"})",
     "kanban_subtask_note:1"},
    {"kanban_elimina_nota_sottotask", "kanban_elimina_nota_sottotask", R"({"id":1})", "kanban_subtask_note:1"},
    {"crea_periodo_flusso", "crea_periodo_flusso",
     R"({"inizioPeriodo":"2025-03-03","finePeriodo":"2025-03-09","throughput":4})", ""},
    {"elimina_periodo_flusso", "elimina_periodo_flusso", R"({"id":1})", ""},
    // daily reports: a deleted day's values go by cascade, unmarked; its unlinked entries are marked
    {"daily_report_crea_giorno", "daily_report_crea_giorno", R"({"attoreId":1,"data":"2025-03-04","nota":"Sole"})",
     "daily_report:2"},
    {"daily_report_modifica_nota", "daily_report_modifica_nota", R"({"id":1,"nota":"Pioggia"})", "daily_report:1"},
    {"daily_report_elimina_giorno", "daily_report_elimina_giorno", R"({"id":1})", "daily_report:1"},
    {"daily_report_aggancia_avanzamenti", "daily_report_aggancia_avanzamenti", R"({"id":1})",
     "progress_entry:1 progress_entry:2"},
    {"daily_report_crea_campo", "daily_report_crea_campo", R"({"nome":"Operai","tipo":"number"})",
     "daily_report_field_def:2"},
    {"daily_report_imposta_attivo_campo", "daily_report_imposta_attivo_campo", R"({"id":1,"attivo":false})",
     "daily_report_field_def:1"},
    {"daily_report_imposta_valore_campo", "daily_report_imposta_valore_campo",
     R"({"giornoId":1,"campoId":1,"valore":"Sereno"})", "daily_report_field_value:1"},
    // punch list and open points
    {"punch_list_crea", "punch_list_crea", R"({"attoreId":1,"descrizione":"Crepa","taskUid":"1","gravita":"major"})",
     "punch_item:3"},
    {"punch_list_modifica", "punch_list_modifica", R"({"id":1,"descrizione":"Crepa larga","gravita":"critical"})",
     "punch_item:1"},
    {"punch_list_avvia", "punch_list_avvia", R"({"id":1})", "punch_item:1"},
    {"punch_list_chiudi", "punch_list_chiudi", R"({"id":1})", "punch_item:1"},
    {"punch_list_verifica", "punch_list_verifica", R"({"attoreId":2,"id":2})", "punch_item:2"},
    {"punch_list_riapri", "punch_list_riapri", R"({"id":2})", "punch_item:2"},
    {"punch_list_elimina", "punch_list_elimina", R"({"id":1})", "punch_item:1"},
    {"open_point_crea", "open_point_crea", R"({"attoreId":1,"descrizione":"Varco","priorita":"high"})", "open_point:3"},
    {"open_point_modifica", "open_point_modifica", R"({"id":1,"descrizione":"Varco nord","priorita":"low"})",
     "open_point:1"},
    {"open_point_avvia", "open_point_avvia", R"({"id":1})", "open_point:1"},
    {"open_point_chiudi", "open_point_chiudi", R"({"id":1})", "open_point:1"},
    {"open_point_verifica", "open_point_verifica", R"({"attoreId":2,"id":2})", "open_point:2"},
    {"open_point_riapri", "open_point_riapri", R"({"id":2})", "open_point:2"},
    {"open_point_elimina", "open_point_elimina", R"({"id":1})", "open_point:1"},
    // the document register
    {"documento_crea", "documento_crea", R"({"attoreId":1,"dati":{"title":"Verbale di consegna","category":"verbale"}})",
     "documento:2"},
    {"documento_salva", "documento_salva", R"({"id":1,"dati":{"title":"Piano di qualità","revision":"B"}})",
     "documento:1"},
    {"documento_duplica", "documento_duplica", R"({"attoreId":1,"id":1})", "documento:2"},
    {"documento_elimina", "documento_elimina", R"({"id":1})", "documento:1"},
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
    Esegui(p, "imposta_budget_wbs", {{"codice", "2"}, {"budget", 1000}});
    Esegui(p, "blocca_baseline_budget",
           {{"attoreId", 2}, {"nome", "B0"}, {"tipo", "startup"}, {"bacIndiretto", 0}, {"bacContingency", 0}});
    for (const char* motivo : {"Varianti", "Extra"}) {
      Esegui(p, "crea_change_request", {{"richiedente", "Mario"}, {"motivo", motivo}, {"deltaCosto", 100}});
    }
    Esegui(p, "registra_consumo", {{"tipo", "contingency"}, {"importo", 100}, {"data", "2025-03-10"}});
    for (const char* nome : {"Cantiere", "Vuota"}) Esegui(p, "kanban_crea_lavagna", {{"nome", nome}});
    Esegui(p, "kanban_crea_colonna", {{"boardId", 1}, {"nome", "Da fare"}, {"isDone", false}});
    Esegui(p, "kanban_crea_colonna", {{"boardId", 1}, {"nome", "Fatto"}, {"isDone", true}});
    Esegui(p, "kanban_assegna_lavagna", {{"uid", "1"}, {"boardId", 1}});
    Esegui(p, "kanban_crea_sottotask", {{"taskUid", "1"}, {"colonnaId", 1}, {"nome", "Scavo"}, {"puntiEffort", 3}});
    Esegui(p, "kanban_crea_nota_sottotask", {{"subtaskId", 1}, {"contenuto", "Iniziato"}});
    Esegui(p, "crea_periodo_flusso", {{"inizioPeriodo", "2025-03-03"}, {"finePeriodo", "2025-03-09"}});
    // The day the core dated the progress entries recorded above with (its clock, which a midnight may have moved
    // on since), so that they are the report's day's.
    const Json voci = Esegui(p, "storico_avanzamento_progetto", Json::object());
    const std::string oggi = voci.empty() ? std::string() : voci[0].value("registratoIl", "").substr(0, 10);
    Esegui(p, "daily_report_crea_giorno", {{"data", oggi}});
    Esegui(p, "daily_report_crea_campo", {{"nome", "Meteo"}, {"tipo", "text"}});
    for (const char* descrizione : {"Intonaco", "Soglia"}) {
      Esegui(p, "punch_list_crea", {{"descrizione", descrizione}, {"gravita", "minor"}});
      Esegui(p, "open_point_crea", {{"descrizione", descrizione}, {"priorita", "medium"}});
    }
    Esegui(p, "documento_crea", {{"dati", {{"title", "Piano di qualità"}, {"category", "piano"}}}});
    Esegui(p, "punch_list_chiudi", {{"id", 2}});
    Esegui(p, "open_point_chiudi", {{"id", 2}});
    std::ofstream(cartella_->file("piano.csv"))
        << "UID;Nome;Inizio;Fine\n1;A;2025-03-03;2025-03-07\n";
    {
      LibroProva libro(cartella_->file("libro.xlsx"));
      libro.foglio("WBS e Stima Costi")
          .riga_testi("A1", {"ID", "Attivita", "CostoOrario", "O", "M", "P", "OreGiorno"})
          .testo("A2", "Z1")
          .testo("B2", "Unica")
          .numero("C2", 30)
          .numero("D2", 1)
          .numero("E2", 2)
          .numero("F2", 3)
          .numero("G2", 8);
    }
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
  auto sostituisci = [&](std::string_view segnaposto, const std::string& percorso) {
    if (auto i = testo.find(segnaposto); i != std::string::npos) testo.replace(i, segnaposto.size(), percorso);
  };
  if (testo.find("@NUOVO") != std::string::npos) std::filesystem::remove(p);
  sostituisci("@NUOVO", p);
  sostituisci("@PROGETTO", p);
  sostituisci("@USCITA", p + ".xlsx");
  sostituisci("@ALLEGATO", cartella_->file("verbale.txt"));
  sostituisci("@PIANO", cartella_->file("piano.csv"));
  sostituisci("@LIBRO", cartella_->file("libro.xlsx"));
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
      "anteprima_workbook", "baseline_elenco", "baseline_scope_elenco", "confronta_baseline",
      "daily_report_dati_giorno", "daily_report_elenco_campi", "daily_report_elenco_giorni", "flusso_elenco",
      "governance", "input_workbook", "inspect_plan_file", "kanban_colonne", "kanban_lavagne", "kanban_note_sottotask",
      "kanban_riepilogo_effort", "kanban_sottotask_elenco", "open_point_elenco", "preview_plan_import",
      "punch_list_elenco", "riserve_dati", "documento_elenco", "documento_dettaglio",
      // Synchronisation writes received rows and its own commits, never marks (the sync tests check both).
      "sync_anteprima_pull", "sync_applica_pull", "sync_configura_hub", "sync_pull", "sync_push", "sync_riparti_da_hub",
      "sync_stato"};
  for (std::string_view nome : nomi_comandi()) {
    bool trovato = std::find(senza_riga.begin(), senza_riga.end(), nome) != senza_riga.end();
    for (const Caso& c : kCasi) trovato = trovato || nome == c.comando;
    EXPECT_TRUE(trovato) << nome << " has no row in the table of marks";
  }
}

}  // namespace

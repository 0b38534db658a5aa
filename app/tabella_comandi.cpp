// The command table: one line per command, sorted by name. The static_assert refuses a duplicate or an entry out
// of order at compile time, so a lookup by binary search is always right.
#include "app/tabella_comandi.h"

#include "app/gestori/allegati.h"
#include "app/gestori/avanzamento.h"
#include "app/gestori/calendari.h"
#include "app/gestori/documenti.h"
#include "app/gestori/file.h"
#include "app/gestori/filoni.h"
#include "app/gestori/monitoraggio.h"
#include "app/gestori/perimetri.h"
#include "app/gestori/pianificazione.h"
#include "app/gestori/problemi.h"
#include "app/gestori/progetto.h"
#include "app/gestori/registri_daily.h"
#include "app/gestori/registri_voci.h"
#include "app/gestori/risorse.h"
#include "app/gestori/task.h"
#include "app/gestori/utenti.h"
#include "app/gestori/wbs.h"

namespace {

// Each entry pairs the name a lookup matches with an instance of `gestore`, built from the
// command's argument type and the function that does the work. The string and the function name
// are separate: renaming the function leaves the command's name as it was. The size of the array
// is deduced, so a new command takes one line here, plus the include that declares its function
// and argument type. Its place goes by byte value, where an underscore comes before any lowercase
// letter: `approva_voce` precedes `approvazioni_elenco`, and `storico_avanzamento` precedes the
// longer names that begin with it.
constexpr std::array kComandi{
    Comando{"accedi", gestore<ArgsAccedi, accedi>},
    Comando{"accetta_problema", gestore<ArgsAccettaProblema, accetta_problema>},
    Comando{"allegati_elenco", gestore<ArgsAllegatiElenco, allegati_elenco>},
    Comando{"allegato_aggiungi", gestore<ArgsAllegatoAggiungi, allegato_aggiungi>},
    Comando{"allegato_rimuovi", gestore<ArgsAllegatoRimuovi, allegato_rimuovi>},
    Comando{"allegato_salva", gestore<ArgsAllegatoSalva, allegato_salva>},
    Comando{"approva_voce", gestore<ArgsApprovaVoce, approva_voce>},
    Comando{"approvazioni_elenco", gestore<ArgsApprovazioniElenco, approvazioni_elenco>},
    Comando{"apri_progetto", gestore<ArgsApriProgetto, apri_progetto>},
    Comando{"assegna_task_a_filone", gestore<ArgsAssegnaTaskAFilone, assegna_task_a_filone>},
    Comando{"assegnazioni_elenco", gestore<ArgsAssegnazioniElenco, assegnazioni_elenco>},
    Comando{"avanzamento_elenco", gestore<ArgsAvanzamentoElenco, avanzamento_elenco>},
    Comando{"calendari_elenco", gestore<ArgsCalendariElenco, calendari_elenco>},
    Comando{"cambia_password", gestore<ArgsCambiaPassword, cambia_password>},
    Comando{"conteggio_problemi", gestore<ArgsConteggioProblemi, conteggio_problemi>},
    Comando{"crea_assegnazione", gestore<ArgsCreaAssegnazione, crea_assegnazione>},
    Comando{"crea_calendario", gestore<ArgsCreaCalendario, crea_calendario>},
    Comando{"crea_filone", gestore<ArgsCreaFilone, crea_filone>},
    Comando{"crea_gate", gestore<ArgsCreaGate, crea_gate>},
    Comando{"crea_perimetro", gestore<ArgsCreaPerimetro, crea_perimetro>},
    Comando{"crea_risorsa", gestore<ArgsCreaRisorsa, crea_risorsa>},
    Comando{"crea_task", gestore<ArgsCreaTask, crea_task>},
    Comando{"crea_utente", gestore<ArgsCreaUtente, crea_utente>},
    Comando{"crea_wbs", gestore<ArgsCreaWbs, crea_wbs>},
    Comando{"daily_report_aggancia_avanzamenti", gestore<ArgsDailyReportAgganciaAvanzamenti, daily_report_aggancia_avanzamenti>},
    Comando{"daily_report_crea_campo", gestore<ArgsDailyReportCreaCampo, daily_report_crea_campo>},
    Comando{"daily_report_crea_giorno", gestore<ArgsDailyReportCreaGiorno, daily_report_crea_giorno>},
    Comando{"daily_report_dati_giorno", gestore<ArgsDailyReportDatiGiorno, daily_report_dati_giorno>},
    Comando{"daily_report_elenco_campi", gestore<ArgsDailyReportElencoCampi, daily_report_elenco_campi>},
    Comando{"daily_report_elenco_giorni", gestore<ArgsDailyReportElencoGiorni, daily_report_elenco_giorni>},
    Comando{"daily_report_elimina_giorno", gestore<ArgsDailyReportEliminaGiorno, daily_report_elimina_giorno>},
    Comando{"daily_report_imposta_attivo_campo", gestore<ArgsDailyReportImpostaAttivoCampo, daily_report_imposta_attivo_campo>},
    Comando{"daily_report_imposta_valore_campo", gestore<ArgsDailyReportImpostaValoreCampo, daily_report_imposta_valore_campo>},
    Comando{"daily_report_modifica_nota", gestore<ArgsDailyReportModificaNota, daily_report_modifica_nota>},
    Comando{"dashboard", gestore<ArgsDashboard, dashboard>},
    Comando{"dati_monitoraggio", gestore<ArgsDatiMonitoraggio, dati_monitoraggio>},
    Comando{"documento_crea", gestore<ArgsDocumentoCrea, documento_crea>},
    Comando{"documento_dettaglio", gestore<ArgsDocumentoDettaglio, documento_dettaglio>},
    Comando{"documento_duplica", gestore<ArgsDocumentoDuplica, documento_duplica>},
    Comando{"documento_elenco", gestore<ArgsDocumentoElenco, documento_elenco>},
    Comando{"documento_elimina", gestore<ArgsDocumentoElimina, documento_elimina>},
    Comando{"documento_salva", gestore<ArgsDocumentoSalva, documento_salva>},
    Comando{"elenca_task", gestore<ArgsElencaTask, elenca_task>},
    Comando{"elenco_filoni", gestore<ArgsElencoFiloni, elenco_filoni>},
    Comando{"elenco_gate", gestore<ArgsElencoGate, elenco_gate>},
    Comando{"elenco_problemi", gestore<ArgsElencoProblemi, elenco_problemi>},
    Comando{"elimina_assegnazione", gestore<ArgsEliminaAssegnazione, elimina_assegnazione>},
    Comando{"elimina_wbs", gestore<ArgsEliminaWbs, elimina_wbs>},
    Comando{"gantt_elenco", gestore<ArgsGanttElenco, gantt_elenco>},
    Comando{"imposta_calendario_predefinito", gestore<ArgsImpostaCalendarioPredefinito, imposta_calendario_predefinito>},
    Comando{"imposta_costo_reale", gestore<ArgsImpostaCostoReale, imposta_costo_reale>},
    Comando{"imposta_tariffa", gestore<ArgsImpostaTariffa, imposta_tariffa>},
    Comando{"imposta_unita_assegnazione", gestore<ArgsImpostaUnitaAssegnazione, imposta_unita_assegnazione>},
    Comando{"leggi_testo", gestore<ArgsLeggiTesto, leggi_testo>},
    Comando{"marca_snapshot_finale", gestore<ArgsMarcaSnapshotFinale, marca_snapshot_finale>},
    Comando{"modifica_wbs", gestore<ArgsModificaWbs, modifica_wbs>},
    Comando{"nuovo_progetto", gestore<ArgsNuovoProgetto, nuovo_progetto>},
    Comando{"open_point_avvia", gestore<ArgsVoceRegistro, open_point_avvia>},
    Comando{"open_point_chiudi", gestore<ArgsVoceRegistro, open_point_chiudi>},
    Comando{"open_point_crea", gestore<ArgsOpenPointCrea, open_point_crea>},
    Comando{"open_point_elenco", gestore<ArgsOpenPointElenco, open_point_elenco>},
    Comando{"open_point_elimina", gestore<ArgsVoceRegistro, open_point_elimina>},
    Comando{"open_point_modifica", gestore<ArgsOpenPointModifica, open_point_modifica>},
    Comando{"open_point_riapri", gestore<ArgsVoceRegistro, open_point_riapri>},
    Comando{"open_point_verifica", gestore<ArgsVerificaVoceRegistro, open_point_verifica>},
    Comando{"perimetri_elenco", gestore<ArgsPerimetriElenco, perimetri_elenco>},
    Comando{"punch_list_avvia", gestore<ArgsVoceRegistro, punch_list_avvia>},
    Comando{"punch_list_chiudi", gestore<ArgsVoceRegistro, punch_list_chiudi>},
    Comando{"punch_list_crea", gestore<ArgsPunchListCrea, punch_list_crea>},
    Comando{"punch_list_elenco", gestore<ArgsPunchListElenco, punch_list_elenco>},
    Comando{"punch_list_elimina", gestore<ArgsVoceRegistro, punch_list_elimina>},
    Comando{"punch_list_modifica", gestore<ArgsPunchListModifica, punch_list_modifica>},
    Comando{"punch_list_riapri", gestore<ArgsVoceRegistro, punch_list_riapri>},
    Comando{"punch_list_verifica", gestore<ArgsVerificaVoceRegistro, punch_list_verifica>},
    Comando{"registra_avanzamento", gestore<ArgsRegistraAvanzamento, registra_avanzamento>},
    Comando{"reimposta_password", gestore<ArgsReimpostaPassword, reimposta_password>},
    Comando{"respingi_voce", gestore<ArgsRespingiVoce, respingi_voce>},
    Comando{"riapri_problema", gestore<ArgsRiapriProblema, riapri_problema>},
    Comando{"ricalcola_durate", gestore<ArgsRicalcolaDurate, ricalcola_durate>},
    Comando{"ricalcola_problemi", gestore<ArgsRicalcolaProblemi, ricalcola_problemi>},
    Comando{"risorse_elenco", gestore<ArgsRisorseElenco, risorse_elenco>},
    Comando{"salva_binario", gestore<ArgsSalvaBinario, salva_binario>},
    Comando{"salva_testo", gestore<ArgsSalvaTesto, salva_testo>},
    Comando{"snapshot_elenco", gestore<ArgsSnapshotElenco, snapshot_elenco>},
    Comando{"storico_avanzamento", gestore<ArgsStoricoAvanzamento, storico_avanzamento>},
    Comando{"storico_avanzamento_progetto", gestore<ArgsStoricoAvanzamentoProgetto, storico_avanzamento_progetto>},
    Comando{"storico_avanzamento_senza_giorno", gestore<ArgsStoricoAvanzamentoSenzaGiorno, storico_avanzamento_senza_giorno>},
    Comando{"task_elimina", gestore<ArgsTaskElimina, task_elimina>},
    Comando{"task_evm_elenco", gestore<ArgsTaskEvmElenco, task_evm_elenco>},
    Comando{"task_imposta_critico", gestore<ArgsTaskImpostaCritico, task_imposta_critico>},
    Comando{"task_imposta_durata", gestore<ArgsTaskImpostaDurata, task_imposta_durata>},
    Comando{"task_imposta_metodo_ev", gestore<ArgsTaskImpostaMetodoEv, task_imposta_metodo_ev>},
    Comando{"task_imposta_milestone", gestore<ArgsTaskImpostaMilestone, task_imposta_milestone>},
    Comando{"task_imposta_nome", gestore<ArgsTaskImpostaNome, task_imposta_nome>},
    Comando{"task_imposta_padre", gestore<ArgsTaskImpostaPadre, task_imposta_padre>},
    Comando{"task_imposta_pianificazione", gestore<ArgsTaskImpostaPianificazione, task_imposta_pianificazione>},
    Comando{"task_imposta_predecessori", gestore<ArgsTaskImpostaPredecessori, task_imposta_predecessori>},
    Comando{"task_imposta_wbs", gestore<ArgsTaskImpostaWbs, task_imposta_wbs>},
    Comando{"task_rinumera", gestore<ArgsTaskRinumera, task_rinumera>},
    Comando{"utenti_elenco", gestore<ArgsUtentiElenco, utenti_elenco>},
    Comando{"versione_app", gestore<NessunArgomento, versione_app>},
    Comando{"wbs_elenco", gestore<ArgsWbsElenco, wbs_elenco>},
};
// This can run at compile time because `kComandi` is constexpr, so a handler that is not a
// constant expression would stop the build as well. A line put in the wrong place and a name given
// twice fail with the same message; the entry to look at is the one just added or renamed. For
// instance, `task_elimina` placed after `task_evm_elenco` breaks the order, since the two first
// differ at `l` against `v`. Keep the assertion next to the table: a binary search over unsorted
// names would miss commands that are present, with no other sign of trouble.
static_assert(ordinati_e_unici(kComandi), "the command table must be sorted by name, without duplicates");

}  // namespace

// The array has internal linkage, so this span is how other source files reach it. It copies
// nothing: it points at an array with static storage, which stays valid for the whole run, so a
// caller may keep the span or pointers into it. The elements are const and initialised at compile
// time, so the table can be read even while other globals are still being constructed, and from
// several threads without a lock.
std::span<const Comando> tabella_comandi() { return kComandi; }

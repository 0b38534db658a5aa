// The command table: one line per command, sorted by name. The static_assert refuses a duplicate or an entry out
// of order at compile time, so a lookup by binary search is always right.
#include "app/tabella_comandi.h"

#include "app/gestori/allegati.h"
#include "app/gestori/avanzamento.h"
#include "app/gestori/calendari.h"
#include "app/gestori/file.h"
#include "app/gestori/filoni.h"
#include "app/gestori/monitoraggio.h"
#include "app/gestori/perimetri.h"
#include "app/gestori/pianificazione.h"
#include "app/gestori/problemi.h"
#include "app/gestori/progetto.h"
#include "app/gestori/risorse.h"
#include "app/gestori/sync.h"
#include "app/gestori/task.h"
#include "app/gestori/utenti.h"
#include "app/gestori/versioni.h"
#include "app/gestori/wbs.h"

namespace {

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
    Comando{"cronologia_locale", gestore<ArgsCronologiaLocale, cronologia_locale>},
    Comando{"dashboard", gestore<ArgsDashboard, dashboard>},
    Comando{"dati_monitoraggio", gestore<ArgsDatiMonitoraggio, dati_monitoraggio>},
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
    Comando{"modifiche_non_salvate", gestore<ArgsModificheNonSalvate, modifiche_non_salvate>},
    Comando{"nuovo_progetto", gestore<ArgsNuovoProgetto, nuovo_progetto>},
    Comando{"perimetri_elenco", gestore<ArgsPerimetriElenco, perimetri_elenco>},
    Comando{"registra_avanzamento", gestore<ArgsRegistraAvanzamento, registra_avanzamento>},
    Comando{"reimposta_password", gestore<ArgsReimpostaPassword, reimposta_password>},
    Comando{"respingi_voce", gestore<ArgsRespingiVoce, respingi_voce>},
    Comando{"riapri_problema", gestore<ArgsRiapriProblema, riapri_problema>},
    Comando{"ricalcola_durate", gestore<ArgsRicalcolaDurate, ricalcola_durate>},
    Comando{"ricalcola_problemi", gestore<ArgsRicalcolaProblemi, ricalcola_problemi>},
    Comando{"risorse_elenco", gestore<ArgsRisorseElenco, risorse_elenco>},
    Comando{"salva_binario", gestore<ArgsSalvaBinario, salva_binario>},
    Comando{"salva_testo", gestore<ArgsSalvaTesto, salva_testo>},
    Comando{"salva_versione", gestore<ArgsSalvaVersione, salva_versione>},
    Comando{"snapshot_elenco", gestore<ArgsSnapshotElenco, snapshot_elenco>},
    Comando{"storico_avanzamento", gestore<ArgsStoricoAvanzamento, storico_avanzamento>},
    Comando{"storico_avanzamento_progetto", gestore<ArgsStoricoAvanzamentoProgetto, storico_avanzamento_progetto>},
    Comando{"storico_avanzamento_senza_giorno", gestore<ArgsStoricoAvanzamentoSenzaGiorno, storico_avanzamento_senza_giorno>},
    Comando{"sync_anteprima_pull", gestore<ArgsSyncAnteprimaPull, sync_anteprima_pull>},
    Comando{"sync_applica_pull", gestore<ArgsSyncApplicaPull, sync_applica_pull>},
    Comando{"sync_configura_hub", gestore<ArgsSyncConfiguraHub, sync_configura_hub>},
    Comando{"sync_pull", gestore<ArgsSyncPull, sync_pull>},
    Comando{"sync_push", gestore<ArgsSyncPush, sync_push>},
    Comando{"sync_stato", gestore<ArgsSyncStato, sync_stato>},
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
static_assert(ordinati_e_unici(kComandi), "the command table must be sorted by name, without duplicates");

}  // namespace

std::span<const Comando> tabella_comandi() { return kComandi; }

// The command table: one line per command, sorted by name. The static_assert refuses a duplicate or an entry out
// of order at compile time, so a lookup by binary search is always right.
#include "app/tabella_comandi.h"

#include "app/gestori/file.h"
#include "app/gestori/perimetri.h"
#include "app/gestori/progetto.h"
#include "app/gestori/utenti.h"

namespace {

constexpr std::array kComandi{
    Comando{"accedi", gestore<ArgsAccedi, accedi>},
    Comando{"apri_progetto", gestore<ArgsApriProgetto, apri_progetto>},
    Comando{"cambia_password", gestore<ArgsCambiaPassword, cambia_password>},
    Comando{"crea_perimetro", gestore<ArgsCreaPerimetro, crea_perimetro>},
    Comando{"crea_utente", gestore<ArgsCreaUtente, crea_utente>},
    Comando{"leggi_testo", gestore<ArgsLeggiTesto, leggi_testo>},
    Comando{"nuovo_progetto", gestore<ArgsNuovoProgetto, nuovo_progetto>},
    Comando{"perimetri_elenco", gestore<ArgsPerimetriElenco, perimetri_elenco>},
    Comando{"reimposta_password", gestore<ArgsReimpostaPassword, reimposta_password>},
    Comando{"salva_binario", gestore<ArgsSalvaBinario, salva_binario>},
    Comando{"salva_testo", gestore<ArgsSalvaTesto, salva_testo>},
    Comando{"utenti_elenco", gestore<ArgsUtentiElenco, utenti_elenco>},
    Comando{"versione_app", gestore<NessunArgomento, versione_app>},
};
static_assert(ordinati_e_unici(kComandi), "the command table must be sorted by name, without duplicates");

}  // namespace

std::span<const Comando> tabella_comandi() { return kComandi; }

// The command table: one line per command, sorted by name. The static_assert refuses a duplicate or an entry out
// of order at compile time, so a lookup by binary search is always right.
#include "app/tabella_comandi.h"

#include "app/gestori/file.h"
#include "app/gestori/progetto.h"

namespace {

constexpr std::array kComandi{
    Comando{"apri_progetto", gestore<ArgsApriProgetto, apri_progetto>},
    Comando{"leggi_testo", gestore<ArgsLeggiTesto, leggi_testo>},
    Comando{"nuovo_progetto", gestore<ArgsNuovoProgetto, nuovo_progetto>},
    Comando{"salva_binario", gestore<ArgsSalvaBinario, salva_binario>},
    Comando{"salva_testo", gestore<ArgsSalvaTesto, salva_testo>},
    Comando{"versione_app", gestore<NessunArgomento, versione_app>},
};
static_assert(ordinati_e_unici(kComandi), "the command table must be sorted by name, without duplicates");

}  // namespace

std::span<const Comando> tabella_comandi() { return kComandi; }

#pragma once
// Progress entries (grid, proposal, approval queue, decisions) and the progress history.
#include "app/comandi/dispatcher.h"
#include "evm-db/evm/avanzamento.h"
#include "evm-db/evm/storico.h"

using ArgsAvanzamentoElenco = SoloPercorso;
struct ArgsRegistraAvanzamento {
  std::string percorso;
  NuovaVoceAvanzamento voce;
};
using ArgsApprovazioniElenco = SoloPercorso;
struct ArgsApprovaVoce {
  std::string percorso;
  int64_t voce_id = 0;
};
struct ArgsRespingiVoce {
  std::string percorso;
  int64_t voce_id = 0;
  std::string nota;
};
struct ArgsStoricoAvanzamento {
  std::string percorso;
  std::string uid;
};
using ArgsStoricoAvanzamentoProgetto = SoloPercorso;
struct ArgsStoricoAvanzamentoSenzaGiorno {
  std::string percorso;
  std::string da;
  std::string a;
};

[[nodiscard]] Result<ArgsRegistraAvanzamento> decodifica(const LettoreArgomenti&,
                                                         std::type_identity<ArgsRegistraAvanzamento>);
[[nodiscard]] Result<ArgsApprovaVoce> decodifica(const LettoreArgomenti&, std::type_identity<ArgsApprovaVoce>);
[[nodiscard]] Result<ArgsRespingiVoce> decodifica(const LettoreArgomenti&, std::type_identity<ArgsRespingiVoce>);
[[nodiscard]] Result<ArgsStoricoAvanzamento> decodifica(const LettoreArgomenti&, std::type_identity<ArgsStoricoAvanzamento>);
[[nodiscard]] Result<ArgsStoricoAvanzamentoSenzaGiorno> decodifica(const LettoreArgomenti&,
                                                                   std::type_identity<ArgsStoricoAvanzamentoSenzaGiorno>);

[[nodiscard]] Result<TestoJson> avanzamento_elenco(const ArgsAvanzamentoElenco&);
[[nodiscard]] Result<Json> registra_avanzamento(const ArgsRegistraAvanzamento&);
[[nodiscard]] Result<TestoJson> approvazioni_elenco(const ArgsApprovazioniElenco&);
[[nodiscard]] Result<Json> approva_voce(const ArgsApprovaVoce&);
[[nodiscard]] Result<Json> respingi_voce(const ArgsRespingiVoce&);
[[nodiscard]] Result<Json> storico_avanzamento(const ArgsStoricoAvanzamento&);
[[nodiscard]] Result<Json> storico_avanzamento_progetto(const ArgsStoricoAvanzamentoProgetto&);
[[nodiscard]] Result<Json> storico_avanzamento_senza_giorno(const ArgsStoricoAvanzamentoSenzaGiorno&);

// Reply shapes, one writer per record so every command answers a record the same way.
[[nodiscard]] Json riga_avanzamento_json(const RigaAvanzamento& r);
[[nodiscard]] Json voce_in_attesa_json(const VoceInAttesa& v);
[[nodiscard]] Json voce_storico_task_json(const VoceStoricoTask& v);
[[nodiscard]] Json voce_avanzamento_json(const VoceAvanzamento& v);

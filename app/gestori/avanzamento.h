/*
 * Declares the arguments, field tables and handlers of the progress commands. Every argument
 * record has a `dichiarazione` that ties each JSON key to a member and a kind of value; commands
 * that need only the project path reuse SoloPercorso. A member and its line in the table have to
 * change together. Handlers take the filled record and answer with Json, with finished text or
 * through a writer.
 */
#pragma once
// Progress entries (grid, proposal, approval queue, decisions) and the progress history.
#include "app/comandi/dispatcher.h"
#include "evm-db/evm/avanzamento.h"
#include "evm-db/evm/storico.h"

// `limite`: only the first rows, as a page {righe, totale}; without it, the whole list.
struct ArgsAvanzamentoElenco {
  std::string percorso;
  std::optional<int64_t> limite;
};
// The tag carries only a type, so the overload for a record is chosen without building one.
inline auto dichiarazione(std::type_identity<ArgsAvanzamentoElenco>) {
  using A = ArgsAvanzamentoElenco;
  return dichiara("ArgsAvanzamentoElenco", campo("percorso", &A::percorso, tipo::testo),
                  campo("limite", &A::limite, tipo::intero_opz));
}
struct ArgsRegistraAvanzamento {
  std::string percorso;
  // The same type that the insert takes, so registra_avanzamento passes it on whole.
  NuovaVoceAvanzamento voce;
};
inline auto dichiarazione(std::type_identity<ArgsRegistraAvanzamento>) {
  using A = ArgsRegistraAvanzamento;
  // The fields of `voce` are reached through two member pointers, which keeps the request flat:
  // `uid` and `pct` sit beside `percorso`, not inside a nested `voce` object.
  return dichiara("ArgsRegistraAvanzamento", campo("percorso", &A::percorso, tipo::testo),
                  campo("uid", &A::voce, &NuovaVoceAvanzamento::uid, tipo::testo),
                  campo("pct", &A::voce, &NuovaVoceAvanzamento::pct, tipo::numero),
                  campo("inizio", &A::voce, &NuovaVoceAvanzamento::inizio, tipo::testo_opz),
                  campo("fine", &A::voce, &NuovaVoceAvanzamento::fine, tipo::testo_opz),
                  campo("ac", &A::voce, &NuovaVoceAvanzamento::ac, tipo::numero_opz),
                  campo("ore", &A::voce, &NuovaVoceAvanzamento::ore, tipo::numero_opz),
                  campo("nota", &A::voce, &NuovaVoceAvanzamento::nota, tipo::testo_opz),
                  campo("dataDiStato", &A::voce, &NuovaVoceAvanzamento::data_di_stato, tipo::testo_opz));
}
using ArgsApprovazioniElenco = SoloPercorso;
struct ArgsApprovaVoce {
  std::string percorso;
  int64_t voce_id = 0;
};
inline auto dichiarazione(std::type_identity<ArgsApprovaVoce>) {
  using A = ArgsApprovaVoce;
  return dichiara("ArgsApprovaVoce", campo("percorso", &A::percorso, tipo::testo),
                  campo("voceId", &A::voce_id, tipo::intero));
}
struct ArgsRespingiVoce {
  std::string percorso;
  int64_t voce_id = 0;
  // Plain text here, unlike the note of a new entry, which is declared optional.
  std::string nota;
};
inline auto dichiarazione(std::type_identity<ArgsRespingiVoce>) {
  using A = ArgsRespingiVoce;
  return dichiara("ArgsRespingiVoce", campo("percorso", &A::percorso, tipo::testo),
                  campo("voceId", &A::voce_id, tipo::intero),
                  campo("nota", &A::nota, tipo::testo));
}
// Selects by the task's uid, a text, and not by the numeric id of an entry.
struct ArgsStoricoAvanzamento {
  std::string percorso;
  std::string uid;
};
inline auto dichiarazione(std::type_identity<ArgsStoricoAvanzamento>) {
  using A = ArgsStoricoAvanzamento;
  return dichiara("ArgsStoricoAvanzamento", campo("percorso", &A::percorso, tipo::testo),
                  campo("uid", &A::uid, tipo::testo));
}
using ArgsStoricoAvanzamentoProgetto = SoloPercorso;
// Both `da` and `a` are declared as plain texts, so neither is optional.
struct ArgsStoricoAvanzamentoSenzaGiorno {
  std::string percorso;
  std::string da;
  std::string a;
};
inline auto dichiarazione(std::type_identity<ArgsStoricoAvanzamentoSenzaGiorno>) {
  using A = ArgsStoricoAvanzamentoSenzaGiorno;
  return dichiara("ArgsStoricoAvanzamentoSenzaGiorno", campo("percorso", &A::percorso, tipo::testo),
                  campo("da", &A::da, tipo::testo),
                  campo("a", &A::a, tipo::testo));
}


// The reply goes out through `w`, so the result carries only success or an error. Errors from the
// limit, the opening or the count come back before `w` is touched.
[[nodiscard]] Result<void> avanzamento_elenco(const ArgsAvanzamentoElenco&, ScrittoreJson& w);
// Answers the new entry's id.
[[nodiscard]] Result<Json> registra_avanzamento(const ArgsRegistraAvanzamento&);
[[nodiscard]] Result<TestoJson> approvazioni_elenco(const ArgsApprovazioniElenco&);
// Answers null on success, as respingi_voce does.
[[nodiscard]] Result<Json> approva_voce(const ArgsApprovaVoce&);
[[nodiscard]] Result<Json> respingi_voce(const ArgsRespingiVoce&);
[[nodiscard]] Result<Json> storico_avanzamento(const ArgsStoricoAvanzamento&);
[[nodiscard]] Result<Json> storico_avanzamento_progetto(const ArgsStoricoAvanzamentoProgetto&);
[[nodiscard]] Result<Json> storico_avanzamento_senza_giorno(const ArgsStoricoAvanzamentoSenzaGiorno&);

// Reply shapes, one writer per record so every command answers a record the same way.
[[nodiscard]] Json riga_avanzamento_json(const RigaAvanzamento& r);
// Uses the same field list as approvazioni_elenco, so a single entry and a listed one look alike.
[[nodiscard]] Json voce_in_attesa_json(const VoceInAttesa& v);
[[nodiscard]] Json voce_storico_task_json(const VoceStoricoTask& v);
// Differs from the single-task form by `taskUid` and `taskNome`.
[[nodiscard]] Json voce_avanzamento_json(const VoceAvanzamento& v);

#pragma once
// Workstreams and the gates between them.
#include "app/comandi/dispatcher.h"
#include "evm-db/evm/filoni.h"

using ArgsElencoFiloni = SoloPercorso;
struct ArgsCreaFilone {
  std::string percorso;
  NuovoFilone filone;
};
struct ArgsAssegnaTaskAFilone {
  std::string percorso;
  std::string task_uid;
  std::optional<int64_t> filone_id;
};
using ArgsElencoGate = SoloPercorso;
struct ArgsCreaGate {
  std::string percorso;
  NuovoGate gate;
};

[[nodiscard]] Result<ArgsCreaFilone> decodifica(const LettoreArgomenti&, std::type_identity<ArgsCreaFilone>);
[[nodiscard]] Result<ArgsAssegnaTaskAFilone> decodifica(const LettoreArgomenti&, std::type_identity<ArgsAssegnaTaskAFilone>);
[[nodiscard]] Result<ArgsCreaGate> decodifica(const LettoreArgomenti&, std::type_identity<ArgsCreaGate>);

[[nodiscard]] Result<TestoJson> elenco_filoni(const ArgsElencoFiloni&);
[[nodiscard]] Result<Json> crea_filone(const ArgsCreaFilone&);
[[nodiscard]] Result<Json> assegna_task_a_filone(const ArgsAssegnaTaskAFilone&);
[[nodiscard]] Result<TestoJson> elenco_gate(const ArgsElencoGate&);
[[nodiscard]] Result<Json> crea_gate(const ArgsCreaGate&);

[[nodiscard]] Json filone_json(const Filone& f);
[[nodiscard]] Json gate_json(const Gate& g);

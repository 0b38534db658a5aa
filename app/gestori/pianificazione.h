#pragma once
// Renumbering, predecessor links and the Gantt rows.
#include <optional>
#include <string>
#include <vector>

#include "app/comandi/dispatcher.h"

struct ArgsTaskRinumera {
  std::string percorso;
  std::vector<int64_t> ordine;
};
struct ArgsTaskImpostaPredecessori {
  std::string percorso;
  int64_t id = 0;
  std::string predecessori;
};
struct ArgsGanttElenco {
  std::string percorso;
  std::optional<int64_t> baseline_id;
};

[[nodiscard]] Result<ArgsTaskRinumera> decodifica(const LettoreArgomenti&, std::type_identity<ArgsTaskRinumera>);
[[nodiscard]] Result<ArgsTaskImpostaPredecessori> decodifica(const LettoreArgomenti&,
                                                             std::type_identity<ArgsTaskImpostaPredecessori>);
[[nodiscard]] Result<ArgsGanttElenco> decodifica(const LettoreArgomenti&, std::type_identity<ArgsGanttElenco>);

[[nodiscard]] Result<Json> task_rinumera(const ArgsTaskRinumera&);
[[nodiscard]] Result<Json> task_imposta_predecessori(const ArgsTaskImpostaPredecessori&);
[[nodiscard]] Result<TestoJson> gantt_elenco(const ArgsGanttElenco&);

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
inline auto dichiarazione(std::type_identity<ArgsTaskRinumera>) {
  using A = ArgsTaskRinumera;
  return dichiara("ArgsTaskRinumera", campo("percorso", &A::percorso, tipo::testo),
                  campo("ordine", &A::ordine, tipo::lista_interi));
}
struct ArgsTaskImpostaPredecessori {
  std::string percorso;
  int64_t id = 0;
  std::string predecessori;
};
inline auto dichiarazione(std::type_identity<ArgsTaskImpostaPredecessori>) {
  using A = ArgsTaskImpostaPredecessori;
  return dichiara("ArgsTaskImpostaPredecessori", campo("percorso", &A::percorso, tipo::testo),
                  campo("id", &A::id, tipo::intero),
                  campo("predecessori", &A::predecessori, tipo::testo));
}
// `limite`: only the first tasks of the list, for a chart that draws them while the whole list is read; the reply
// is then {"righe": [...], "totale": n}.
struct ArgsGanttElenco {
  std::string percorso;
  std::optional<int64_t> baseline_id;
  std::optional<int64_t> limite;
};
inline auto dichiarazione(std::type_identity<ArgsGanttElenco>) {
  using A = ArgsGanttElenco;
  return dichiara("ArgsGanttElenco", campo("percorso", &A::percorso, tipo::testo),
                  campo("baselineId", &A::baseline_id, tipo::intero_opz),
                  campo("limite", &A::limite, tipo::intero_opz));
}


[[nodiscard]] Result<Json> task_rinumera(const ArgsTaskRinumera&);
[[nodiscard]] Result<Json> task_imposta_predecessori(const ArgsTaskImpostaPredecessori&);
[[nodiscard]] Result<void> gantt_elenco(const ArgsGanttElenco&, ScrittoreJson& w);

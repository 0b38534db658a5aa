#pragma once
// The read-only EVM views: status snapshots, the task EVM list, the dashboard figures and the monitoring data.
#include "app/comandi/dispatcher.h"
#include "evm-db/evm/dashboard.h"
#include "evm-db/evm/monitoraggio.h"
#include "evm-db/evm/snapshot.h"

using ArgsSnapshotElenco = SoloPercorso;
using ArgsDashboard = SoloPercorso;
using ArgsDatiMonitoraggio = SoloPercorso;
// `limite`: only the first tasks of the list, for a screen that shows them while the whole list is read; the reply
// is then {"righe": [...], "totale": n}.
struct ArgsTaskEvmElenco {
  std::string percorso;
  std::optional<int64_t> limite;
};
inline auto dichiarazione(std::type_identity<ArgsTaskEvmElenco>) {
  using A = ArgsTaskEvmElenco;
  return dichiara("ArgsTaskEvmElenco", campo("percorso", &A::percorso, tipo::testo),
                  campo("limite", &A::limite, tipo::intero_opz));
}

[[nodiscard]] Result<TestoJson> snapshot_elenco(const ArgsSnapshotElenco&);
[[nodiscard]] Result<TestoJson> task_evm_elenco(const ArgsTaskEvmElenco&);
[[nodiscard]] Result<Json> dashboard(const ArgsDashboard&);
[[nodiscard]] Result<TestoJson> dati_monitoraggio(const ArgsDatiMonitoraggio&);

[[nodiscard]] Json snapshot_info_json(const SnapshotInfo& s);
void scrivi_riga_task_evm(ScrittoreJson& w, const RigaTaskEvm& r);
[[nodiscard]] Json dati_dashboard_json(const DatiDashboard& d);

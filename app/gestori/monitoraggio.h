#pragma once
// The read-only EVM views: status snapshots, the task EVM list, the dashboard figures and the monitoring data.
#include "app/comandi/dispatcher.h"
#include "evm-db/evm/dashboard.h"
#include "evm-db/evm/monitoraggio.h"
#include "evm-db/evm/snapshot.h"

using ArgsSnapshotElenco = SoloPercorso;
using ArgsDashboard = SoloPercorso;
// `soloData`: only the snapshots that the figures of one status date need (the chosen `snapshotId`, or the newest
// when none is given or it names no snapshot, and the newest): a screen that shows one status date's figures reads a
// fraction of what the whole series needs.
// `colonne`: each snapshot's `righe` as one object of three lists side by side, {"uid": [...], "pct": [...],
// "ac": [...]}, row k being the k-th of each: the same values, read by the page several times faster than a
// hundred thousand small objects.
// `variazioni`: each snapshot's `righe` as what changed since the snapshot before it (variazioni_snapshot.h), tasks
// named by their position in `task`: the series' worker reads a reply a fraction of the size.
struct ArgsDatiMonitoraggio {
  std::string percorso;
  bool solo_data = false;
  std::optional<int64_t> snapshot_id;
  bool colonne = false;
  bool variazioni = false;
};
inline auto dichiarazione(std::type_identity<ArgsDatiMonitoraggio>) {
  using A = ArgsDatiMonitoraggio;
  return dichiara("ArgsDatiMonitoraggio", campo("percorso", &A::percorso, tipo::testo),
                  campo("soloData", &A::solo_data, tipo::flag_o(false)),
                  campo("snapshotId", &A::snapshot_id, tipo::intero_opz),
                  campo("colonne", &A::colonne, tipo::flag_o(false)),
                  campo("variazioni", &A::variazioni, tipo::flag_o(false)));
}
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
[[nodiscard]] Result<void> task_evm_elenco(const ArgsTaskEvmElenco&, ScrittoreJson& w);
[[nodiscard]] Result<Json> dashboard(const ArgsDashboard&);
[[nodiscard]] Result<void> dati_monitoraggio(const ArgsDatiMonitoraggio&, ScrittoreJson& w);

[[nodiscard]] Json snapshot_info_json(const SnapshotInfo& s);
void scrivi_riga_task_evm(ScrittoreJson& w, const RigaTaskEvm& r);
[[nodiscard]] Json dati_dashboard_json(const DatiDashboard& d);

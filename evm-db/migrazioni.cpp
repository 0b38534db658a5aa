#include "evm-db/migrazioni.h"

#include <array>
#include <string>

#include "evm-db/identita.h"
#include "evm-db/migrazioni/passo_0001.h"
#include "evm-db/migrazioni/passi_0002_0012.h"
#include "evm-db/migrazioni/passi_0013_0024.h"
#include "evm-db/migrazioni/passi_0025_0036.h"
#include "evm-db/sqlite.h"

namespace migrations {

namespace {

using namespace migrazioni_sql;

constexpr std::array kMigrazioni{
    Migrazione{1, "0001_schema_iniziale", k0001_schema_iniziale},
    Migrazione{2, "0002_workbook", k0002_workbook},
    Migrazione{3, "0003_controllo_costi", k0003_controllo_costi},
    Migrazione{4, "0004_percentuali_intere", k0004_percentuali_intere},
    Migrazione{5, "0005_archivio_baseline", k0005_archivio_baseline},
    Migrazione{6, "0006_resync", k0006_resync},
    Migrazione{7, "0007_baseline_change_request", k0007_baseline_change_request},
    Migrazione{8, "0008_backlog_agile", k0008_backlog_agile},
    Migrazione{9, "0009_filoni_riserve", k0009_filoni_riserve},
    Migrazione{10, "0010_qualita_dati", k0010_qualita_dati},
    Migrazione{11, "0011_avanzamento_allegati", k0011_avanzamento_allegati},
    Migrazione{12, "0012_autenticazione", k0012_autenticazione},
    Migrazione{13, "0013_agile_kanban", k0013_agile_kanban},
    Migrazione{14, "0014_kanban_colori", k0014_kanban_colori},
    Migrazione{15, "0015_rimozione_monte_carlo", k0015_rimozione_monte_carlo},
    Migrazione{16, "0016_task_padre", k0016_task_padre},
    Migrazione{17, "0017_indici_prestazioni", k0017_indici_prestazioni},
    Migrazione{18, "0018_lavagne_kanban_rimozione_agile", k0018_lavagne_kanban_rimozione_agile},
    Migrazione{19, "0019_kanban_wip_colonna", k0019_kanban_wip_colonna},
    Migrazione{20, "0020_identita_globale_sync", k0020_identita_globale_sync},
    Migrazione{21, "0021_commit_log_sync", k0021_commit_log_sync},
    Migrazione{22, "0022_segreto_sync", k0022_segreto_sync},
    Migrazione{23, "0023_hub_sync_state", k0023_hub_sync_state},
    Migrazione{24, "0024_package_generico", k0024_package_generico},
    Migrazione{25, "0025_hub_folder", k0025_hub_folder},
    Migrazione{26, "0026_versioni_manuali", k0026_versioni_manuali},
    Migrazione{27, "0027_agile", k0027_agile},
    Migrazione{28, "0028_daily_report", k0028_daily_report},
    Migrazione{29, "0029_rimozione_agile_v2", k0029_rimozione_agile_v2},
    Migrazione{30, "0030_campi_ricchi_daily_report", k0030_campi_ricchi_daily_report},
    Migrazione{31, "0031_punch_list", k0031_punch_list},
    Migrazione{32, "0032_open_point", k0032_open_point},
    Migrazione{33, "0033_kanban_subtask_note", k0033_kanban_subtask_note},
    Migrazione{34, "0034_rimozione_richtext", k0034_rimozione_richtext},
    Migrazione{35, "0035_documentazione", k0035_documentazione},
    Migrazione{36, "0036_task_uid_import", k0036_task_uid_import},
};

constexpr bool versioni_in_ordine() {
  for (std::size_t i = 0; i < kMigrazioni.size(); ++i) {
    if (kMigrazioni[i].versione != i + 1) return false;
  }
  return kMigrazioni.size() == static_cast<std::size_t>(kVersioneSchema);
}
static_assert(versioni_in_ordine(), "each migration's version must equal its place in the list, 1 to 36");

// One migration: its SQL and the new user_version commit together or not at all. DDL is transactional in
// SQLite, so a failing statement leaves nothing of the step behind.
Result<void> applica(Db& db, const Migrazione& m) {
  auto tx = Transaction::begin(db);
  if (!tx) return errore(tx.error());
  // Another process may have applied the step while this one waited for the write lock: the version read under
  // the lock decides, so no step runs twice.
  auto attuale = versione_schema(db);
  if (!attuale) return errore(attuale.error());
  if (*attuale >= static_cast<int64_t>(m.versione)) return tx->commit();
  auto r = db.exec(m.sql);
  if (!r) return errore(r.error());
  // The version is the program's own constant, never outside input: writing it into the text is safe, and
  // PRAGMA takes no bound parameters.
  auto v = db.exec("PRAGMA user_version = " + std::to_string(m.versione));
  if (!v) return errore(v.error());
  return tx->commit();
}

}  // namespace

std::span<const Migrazione> elenco() { return kMigrazioni; }

Result<int64_t> versione_schema(Db& db) {
  auto st = db.prepare("PRAGMA user_version");
  if (!st) return errore(st.error());
  auto riga = st->step();
  if (!riga) return errore(riga.error());
  if (!*riga) return errore("PRAGMA user_version non ha risposto");
  return st->col_int64(0);
}

Result<void> migra_fino_a(Db& db, int64_t fino_a) {
  auto reg = identita::registra_uuid_v7(db);
  if (!reg) return errore(reg.error());
  auto v = versione_schema(db);
  if (!v) return errore(v.error());

  bool primo = true;
  Result<void> esito;
  for (const Migrazione& m : kMigrazioni) {
    const auto versione = static_cast<int64_t>(m.versione);
    if (versione <= *v || versione > fino_a) continue;
    if (primo) {
      // Off outside any transaction (inside one the pragma does nothing), so that rebuilding a table never
      // deletes or breaks the rows that point at it.
      auto off = db.exec("PRAGMA foreign_keys = 0");
      if (!off) return errore(off.error());
      primo = false;
    }
    esito = applica(db, m);
    if (!esito) break;
  }
  if (!primo) {
    auto on = db.exec("PRAGMA foreign_keys = 1");
    if (esito && !on) return errore(on.error());
  }
  return esito;
}

Result<void> migrate(Db& db) { return migra_fino_a(db, kVersioneSchema); }

}  // namespace migrations

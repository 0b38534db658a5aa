/*
 * Creates the rows of a project from a workbook and finds the file's first project. The project
 * row comes first because the others carry its id. Every failure returns at once, leaving the rows
 * already written to the caller's rollback.
 */
#include "evm-db/workbook/importazione.h"

#include "base/data_ora.h"
#include "evm-db/migrazioni.h"
#include "evm-db/sqlite.h"
#include "evm-db/workbook/archivio.h"

Result<int64_t> scrivi_progetto_da_workbook(Db& db, Transaction&, std::string_view nome, std::string_view file_sorgente,
                                            const DatiWorkbook& dati) {
  auto p = db.prepare(
      "INSERT INTO project (name, source_type, source_file, imported_at, schema_version) "
      "VALUES (?1, 'excel', ?2, ?3, ?4)");
  if (!p) return errore(p.error());
  p->bind_text(1, nome);
  p->bind_text(2, file_sorgente);
  p->bind_text(3, adesso_iso());
  p->bind_int64(4, migrations::kVersioneSchema);
  if (auto r = p->execute(); !r) return errore(r.error());
  // Read before the next INSERT, which would replace the connection's last rowid with its own.
  const int64_t id = db.last_insert_rowid();

  // This row must exist before salva_dati_workbook, which only updates it. Without it the UPDATE
  // would match nothing and the workbook's parameters would be lost. The thresholds 95 and 85
  // equal the save's own defaults.
  auto pp =
      db.prepare("INSERT INTO project_params (project_id, green_threshold, yellow_threshold) VALUES (?1, 95, 85)");
  if (!pp) return errore(pp.error());
  pp->bind_int64(1, id);
  if (auto r = pp->execute(); !r) return errore(r.error());

  auto cal = db.prepare("INSERT INTO calendar (project_id, name, is_default) VALUES (?1, 'Standard', 1)");
  if (!cal) return errore(cal.error());
  cal->bind_int64(1, id);
  if (auto r = cal->execute(); !r) return errore(r.error());

  if (auto r = salva_dati_workbook(db, id, dati); !r) return errore(r.error());

  auto ss = db.prepare(
      "INSERT INTO source_sync (project_id, source_file, file_hash, file_mtime, imported_at, task_count) "
      "VALUES (?1, ?2, '', NULL, ?3, ?4)");
  if (!ss) return errore(ss.error());
  ss->bind_int64(1, id);
  ss->bind_text(2, file_sorgente);
  ss->bind_text(3, adesso_iso());
  // The count recorded is that of the workbook's activities.
  ss->bind_int64(4, static_cast<int64_t>(dati.attivita.size()));
  if (auto r = ss->execute(); !r) return errore(r.error());
  return id;
}

Result<std::optional<int64_t>> primo_progetto(Db& db) {
  auto st = db.prepare("SELECT id FROM project ORDER BY id LIMIT 1");
  if (!st) return errore(st.error());
  auto r = st->step();
  if (!r) return errore(r.error());
  // An empty table is an ordinary answer, none, not an error.
  if (!*r) return std::optional<int64_t>{};
  return std::optional<int64_t>(st->col_int64(0));
}

/*
 * Supplies the SQL text of eleven consecutive schema steps as constants that hold no logic of
 * their own. The list in migrazioni.cpp pairs each text with its version, and applica() runs the
 * whole text and the new user_version in one transaction, so a failing statement undoes its step.
 * Each step takes the tables as the one before left them, so the order matters: the columns added
 * to status_snapshot in step 10, for instance, must come after its rebuild in step 6.
 */
#pragma once
// Migrations 2 to 12. A shipped step is never edited: a change to the schema is a new step at the end of the list.
// Included only by evm-db/migrazioni.cpp.

namespace migrazioni_sql {

// Both tables go with their project through the cascade. An activity code is unique only inside
// its project, so two projects may both have an activity 1.1, and a project has at most one
// checkpoint per date.
inline constexpr const char* k0002_workbook = R"sql(
-- The workbook's own input data, kept so that the workbook can be written out again; percentages are fractions.
CREATE TABLE wbs_attivita (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  project_id INTEGER NOT NULL REFERENCES project(id) ON DELETE CASCADE,
  ordine INTEGER NOT NULL,
  id_attivita TEXT NOT NULL,
  attivita TEXT,
  fase TEXT,
  risorsa TEXT,
  costo_orario REAL,
  o REAL,
  m REAL,
  p REAL,
  ore_giorno REAL,
  materiali REAL,
  servizi_esterni REAL,
  data_inizio TEXT,
  filone TEXT,
  UNIQUE (project_id, id_attivita)
);

CREATE TABLE project_checkpoint (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  project_id INTEGER NOT NULL REFERENCES project(id) ON DELETE CASCADE,
  ordine INTEGER NOT NULL,
  date TEXT NOT NULL,
  note TEXT,
  pct_planned REAL,
  pct_actual REAL,
  ac REAL,
  UNIQUE (project_id, date)
);
)sql";

// Nullable and without a default, so WBS rows that already exist read NULL, not 0, until something
// sets the amount.
inline constexpr const char* k0003_controllo_costi = R"sql(
ALTER TABLE wbs ADD COLUMN bac REAL;
)sql";

// The step must run once only, since its own output can look like a fraction: 0.01 becomes 1, and
// a second run would make that 100. The stored version prevents this. The limit itself counts as a
// fraction, so 1 becomes 100, while 12.4 becomes 12. A NULL fails the comparison, reaches ELSE and
// stays NULL. Risk probabilities are rounded but never multiplied.
inline constexpr const char* k0004_percentuali_intere = R"sql(
-- Values up to 1 were fractions (0.15 = 15 %); larger ones were already whole percentages.
UPDATE project_params SET
  overhead_pct = CASE WHEN overhead_pct <= 1 THEN ROUND(overhead_pct * 100) ELSE ROUND(overhead_pct) END,
  contingency_pct = CASE WHEN contingency_pct <= 1 THEN ROUND(contingency_pct * 100) ELSE ROUND(contingency_pct) END,
  mgmt_reserve_pct = CASE WHEN mgmt_reserve_pct <= 1 THEN ROUND(mgmt_reserve_pct * 100) ELSE ROUND(mgmt_reserve_pct) END,
  green_threshold = CASE WHEN green_threshold <= 1 THEN ROUND(green_threshold * 100) ELSE ROUND(green_threshold) END,
  yellow_threshold = CASE WHEN yellow_threshold <= 1 THEN ROUND(yellow_threshold * 100) ELSE ROUND(yellow_threshold) END;
UPDATE risk SET probability_pct = ROUND(probability_pct) WHERE probability_pct IS NOT NULL;
)sql";

// The guard acts only if the row is locked both before and after the update. An update that sets
// locked to 0 therefore passes, which step 20 relies on to fill its new column. Setting archiviata
// back from 1 to 0 on a baseline that stays locked is aborted.
inline constexpr const char* k0005_archivio_baseline = R"sql(
ALTER TABLE baseline ADD COLUMN archiviata INTEGER NOT NULL DEFAULT 0 CHECK (archiviata IN (0, 1));

-- Archiving is the one change a locked baseline admits: archiviata from 0 to 1 with the name, kind, creation time
-- and amounts untouched. IS makes NULL equal to NULL.
DROP TRIGGER trg_baseline_no_update_if_locked;
CREATE TRIGGER trg_baseline_no_update_if_locked
BEFORE UPDATE ON baseline
FOR EACH ROW WHEN OLD.locked = 1 AND NEW.locked = 1 AND NOT (
  OLD.archiviata = 0 AND NEW.archiviata = 1
  AND NEW.name IS OLD.name
  AND NEW.kind IS OLD.kind
  AND NEW.created_at IS OLD.created_at
  AND NEW.bac_direct IS OLD.bac_direct
  AND NEW.bac_indirect IS OLD.bac_indirect
  AND NEW.bac_contingency IS OLD.bac_contingency
  AND NEW.bac_total IS OLD.bac_total)
BEGIN
  SELECT RAISE(ABORT, 'baseline bloccata: creare una change_request per modificarla');
END;
)sql";

// Copying the rows sets the new counter to the highest id copied, hence the replacement: if ids 1
// to 5 were given and 5 was deleted, the copy leaves 4, the old counter restores 5, and the next
// snapshot gets 6. The old table must be dropped before the rename frees its name for the new one,
// and the counter's row follows the rename.
inline constexpr const char* k0006_resync = R"sql(
-- SQLite cannot alter a CHECK: the table is rebuilt with its ids, so the rows that point at snapshots stay valid.
CREATE TABLE status_snapshot_new (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  project_id INTEGER NOT NULL REFERENCES project(id) ON DELETE CASCADE,
  status_date TEXT NOT NULL,
  label TEXT,
  source TEXT NOT NULL CHECK (source IN ('import_piano', 'feeder', 'manuale', 'resync'))
);
INSERT INTO status_snapshot_new (id, project_id, status_date, label, source)
  SELECT id, project_id, status_date, label, source FROM status_snapshot;
-- The id counter moves with the rows: an id once given, even to a deleted snapshot, is never given again.
DELETE FROM sqlite_sequence WHERE name = 'status_snapshot_new';
INSERT INTO sqlite_sequence (name, seq) SELECT 'status_snapshot_new', seq FROM sqlite_sequence WHERE name = 'status_snapshot';
DROP TABLE status_snapshot;
ALTER TABLE status_snapshot_new RENAME TO status_snapshot;
)sql";

// The default first makes every existing request pending, and the UPDATE then corrects those with
// a decision time; the rest stay pending.
inline constexpr const char* k0007_baseline_change_request = R"sql(
ALTER TABLE baseline ADD COLUMN created_by TEXT;
ALTER TABLE change_request ADD COLUMN requested_by TEXT;
ALTER TABLE change_request ADD COLUMN status TEXT NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'approved', 'rejected'));
-- Before this step a decision was recorded only by its time: every decided request counts as approved.
UPDATE change_request SET status = 'approved' WHERE approved_at IS NOT NULL;
)sql";

// This column lasts only until step 18, which drops it again.
inline constexpr const char* k0008_backlog_agile = R"sql(
ALTER TABLE project_params ADD COLUMN backlog_sp REAL;
)sql";

// SQLite adds a NOT NULL column only with a non-NULL default. Existing workstreams thus start with
// variable_scope 0, and reserve uses recorded earlier start as not approved.
inline constexpr const char* k0009_filoni_riserve = R"sql(
ALTER TABLE workstream ADD COLUMN variable_scope INTEGER NOT NULL DEFAULT 0 CHECK (variable_scope IN (0, 1));
ALTER TABLE workstream_gate ADD COLUMN due_date TEXT;
ALTER TABLE reserve_usage ADD COLUMN approved INTEGER NOT NULL DEFAULT 0 CHECK (approved IN (0, 1));
)sql";

// In SQLite a UNIQUE key treats NULLs as different from each other, so this one rejects a repeated
// issue only when its snapshot, task and WBS are all filled in. Existing snapshots become
// 'provvisorio'.
inline constexpr const char* k0010_qualita_dati = R"sql(
CREATE TABLE data_quality_issue (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  project_id INTEGER NOT NULL REFERENCES project(id) ON DELETE CASCADE,
  snapshot_id INTEGER REFERENCES status_snapshot(id) ON DELETE CASCADE,
  code TEXT NOT NULL,
  severity TEXT NOT NULL CHECK (severity IN ('info', 'avviso', 'critico')),
  category TEXT NOT NULL CHECK (category IN ('baseline', 'metodo_ev', 'costi', 'date', 'perimetro', 'import', 'avanzamento', 'riserve', 'agile', 'flusso')),
  task_id INTEGER REFERENCES task(id) ON DELETE CASCADE,
  wbs_id INTEGER REFERENCES wbs(id) ON DELETE CASCADE,
  scope_id INTEGER REFERENCES scope(id) ON DELETE CASCADE,
  message TEXT NOT NULL,
  suggestion TEXT,
  state TEXT NOT NULL DEFAULT 'aperta' CHECK (state IN ('aperta', 'accettata', 'risolta')),
  accepted_by TEXT,
  accepted_reason TEXT,
  accepted_at TEXT,
  resolved_at TEXT,
  source TEXT NOT NULL CHECK (source IN ('motore', 'import_workbook', 'import_piano', 'avanzamento', 'resync')),
  created_at TEXT NOT NULL,
  UNIQUE (project_id, snapshot_id, code, task_id, wbs_id)
);
CREATE INDEX idx_data_quality_issue_project ON data_quality_issue(project_id, state);

ALTER TABLE status_snapshot ADD COLUMN state TEXT NOT NULL DEFAULT 'provvisorio' CHECK (state IN ('bozza', 'provvisorio', 'finale'));
ALTER TABLE status_snapshot ADD COLUMN final_override_by TEXT;
ALTER TABLE status_snapshot ADD COLUMN final_override_reason TEXT;
)sql";

// Deleting a progress entry deletes its attachments too, and the index lets that cascade find them
// without reading through the stored contents.
inline constexpr const char* k0011_avanzamento_allegati = R"sql(
ALTER TABLE progress_entry ADD COLUMN author_note TEXT;

-- Attachments live inside the project file, so the project stays one file that can be copied whole.
CREATE TABLE progress_entry_attachment (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  progress_entry_id INTEGER NOT NULL REFERENCES progress_entry(id) ON DELETE CASCADE,
  file_name TEXT NOT NULL,
  mime_type TEXT,
  size_bytes INTEGER NOT NULL,
  content BLOB NOT NULL,
  uploaded_at TEXT NOT NULL
);
CREATE INDEX idx_progress_entry_attachment_entry ON progress_entry_attachment(progress_entry_id);
)sql";

// Profiles that already exist keep a NULL hash after this step.
inline constexpr const char* k0012_autenticazione = R"sql(
-- The default administrator is not created here but at every opening of a file without users.
ALTER TABLE user_profile ADD COLUMN password_hash TEXT;
)sql";

}  // namespace migrazioni_sql

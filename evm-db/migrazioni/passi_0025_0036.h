/*
 * Supplies the SQL text of the last twelve schema steps, which add daily reports, punch items,
 * open points, sub-task notes and documents, and bring in sprints only to remove them two steps
 * later. As with the earlier steps, applica() runs each text whole in its own transaction with
 * foreign keys off. Tables created here can declare global_uid NOT NULL from the start, unlike
 * those of step 20, because they have no rows yet to fill. The two daily report field tables are
 * created in step 28 and rebuilt in steps 30 and 34 to change the list of field types.
 */
#pragma once
// Migrations 25 to 36. A shipped step is never edited: a change to the schema is a new step at the end of the list.
// Included only by evm-db/migrazioni.cpp.

namespace migrazioni_sql {

// Nullable, so existing projects have no folder until one is set.
inline constexpr const char* k0025_hub_folder = R"sql(
ALTER TABLE project ADD COLUMN hub_folder TEXT;
)sql";

// The pair is the key, so an entity is marked at most once however often it changes, and inserting
// the same pair again is a conflict the writer has to handle. The id has no foreign key because
// the table it belongs to varies with the entity text; deleting that row therefore leaves its mark
// behind.
inline constexpr const char* k0026_versioni_manuali = R"sql(
CREATE TABLE dirty_entity (
  entity TEXT NOT NULL,
  entity_id INTEGER NOT NULL,
  PRIMARY KEY (entity, entity_id)
);
)sql";

// The name agile_sprint is free again because step 18 dropped the earlier table. Deleting a sprint
// keeps its tasks and clears their sprint_id. Step 29 undoes all of this, yet the step has to stay
// in the list: that step drops objects created here and would fail without them.
inline constexpr const char* k0027_agile = R"sql(
CREATE TABLE agile_sprint (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  project_id INTEGER NOT NULL REFERENCES project(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  start_date TEXT NOT NULL,
  end_date TEXT NOT NULL,
  capacity_sp REAL,
  global_uid TEXT NOT NULL,
  UNIQUE (project_id, name)
);
CREATE UNIQUE INDEX idx_agile_sprint_global_uid ON agile_sprint(global_uid);
CREATE INDEX idx_agile_sprint_project ON agile_sprint(project_id);

ALTER TABLE task ADD COLUMN sprint_id INTEGER REFERENCES agile_sprint(id) ON DELETE SET NULL;
ALTER TABLE task ADD COLUMN story_points REAL;
CREATE INDEX idx_task_sprint ON task(sprint_id);
)sql";

// A project has one report per date, and a report has one value per field. Values of all types
// share one TEXT column, and field_type tells how to read them. Deleting a field definition
// deletes its values in every report, while setting active to 0 keeps them. Progress entries
// outlive their report and only lose the link. The created_by reference names no delete action, so
// with foreign keys on, a user who created a report cannot be deleted while it exists.
inline constexpr const char* k0028_daily_report = R"sql(
CREATE TABLE daily_report (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  project_id INTEGER NOT NULL REFERENCES project(id) ON DELETE CASCADE,
  report_date TEXT NOT NULL,
  note TEXT,
  created_by INTEGER REFERENCES user_profile(id),
  created_at TEXT NOT NULL,
  global_uid TEXT NOT NULL,
  UNIQUE (project_id, report_date)
);
CREATE INDEX idx_daily_report_project ON daily_report(project_id);
CREATE UNIQUE INDEX idx_daily_report_global_uid ON daily_report(global_uid);

CREATE TABLE daily_report_field_def (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  project_id INTEGER NOT NULL REFERENCES project(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  field_type TEXT NOT NULL CHECK (field_type IN ('number', 'text', 'boolean')),
  active INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
  global_uid TEXT NOT NULL,
  UNIQUE (project_id, name)
);
CREATE INDEX idx_daily_report_field_def_project ON daily_report_field_def(project_id);
CREATE UNIQUE INDEX idx_daily_report_field_def_global_uid ON daily_report_field_def(global_uid);

CREATE TABLE daily_report_field_value (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  project_id INTEGER NOT NULL REFERENCES project(id) ON DELETE CASCADE,
  daily_report_id INTEGER NOT NULL REFERENCES daily_report(id) ON DELETE CASCADE,
  field_id INTEGER NOT NULL REFERENCES daily_report_field_def(id) ON DELETE CASCADE,
  value TEXT,
  global_uid TEXT NOT NULL,
  UNIQUE (daily_report_id, field_id)
);
CREATE INDEX idx_daily_report_field_value_project ON daily_report_field_value(project_id);
CREATE UNIQUE INDEX idx_daily_report_field_value_global_uid ON daily_report_field_value(global_uid);

ALTER TABLE progress_entry ADD COLUMN daily_report_id INTEGER REFERENCES daily_report(id) ON DELETE SET NULL;
CREATE INDEX idx_progress_entry_daily_report ON progress_entry(daily_report_id);
)sql";

// The index goes first because SQLite refuses to drop a column that is still indexed. The columns
// go before the table, so task never refers to a table that no longer exists. Sprints and story
// points recorded since step 27 are deleted, not moved.
inline constexpr const char* k0029_rimozione_agile_v2 = R"sql(
DROP INDEX idx_task_sprint;
ALTER TABLE task DROP COLUMN sprint_id;
ALTER TABLE task DROP COLUMN story_points;
DROP TABLE agile_sprint;
)sql";

// The two field tables are rebuilt together, keeping ids, for the same reason as the Kanban tables in 0018:
// renaming the definitions aside repoints the values at the old table, so both are renamed, copied and dropped
// (values first), and the indexes made again on the new tables.
inline constexpr const char* k0030_campi_ricchi_daily_report = R"sql(
ALTER TABLE daily_report_field_value RENAME TO daily_report_field_value_0030;
ALTER TABLE daily_report_field_def RENAME TO daily_report_field_def_0030;

CREATE TABLE daily_report_field_def (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  project_id INTEGER NOT NULL REFERENCES project(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  field_type TEXT NOT NULL CHECK (field_type IN ('number', 'text', 'boolean', 'richtext', 'markdown')),
  active INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
  global_uid TEXT NOT NULL,
  UNIQUE (project_id, name)
);
INSERT INTO daily_report_field_def (id, project_id, name, field_type, active, global_uid)
  SELECT id, project_id, name, field_type, active, global_uid FROM daily_report_field_def_0030;
DELETE FROM sqlite_sequence WHERE name = 'daily_report_field_def';
INSERT INTO sqlite_sequence (name, seq)
  SELECT 'daily_report_field_def', seq FROM sqlite_sequence WHERE name = 'daily_report_field_def_0030';

CREATE TABLE daily_report_field_value (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  project_id INTEGER NOT NULL REFERENCES project(id) ON DELETE CASCADE,
  daily_report_id INTEGER NOT NULL REFERENCES daily_report(id) ON DELETE CASCADE,
  field_id INTEGER NOT NULL REFERENCES daily_report_field_def(id) ON DELETE CASCADE,
  value TEXT,
  global_uid TEXT NOT NULL,
  UNIQUE (daily_report_id, field_id)
);
INSERT INTO daily_report_field_value (id, project_id, daily_report_id, field_id, value, global_uid)
  SELECT id, project_id, daily_report_id, field_id, value, global_uid FROM daily_report_field_value_0030;
DELETE FROM sqlite_sequence WHERE name = 'daily_report_field_value';
INSERT INTO sqlite_sequence (name, seq)
  SELECT 'daily_report_field_value', seq FROM sqlite_sequence WHERE name = 'daily_report_field_value_0030';

DROP TABLE daily_report_field_value_0030;
DROP TABLE daily_report_field_def_0030;
CREATE INDEX idx_daily_report_field_def_project ON daily_report_field_def(project_id);
CREATE UNIQUE INDEX idx_daily_report_field_def_global_uid ON daily_report_field_def(global_uid);
CREATE INDEX idx_daily_report_field_value_project ON daily_report_field_value(project_id);
CREATE UNIQUE INDEX idx_daily_report_field_value_global_uid ON daily_report_field_value(global_uid);
)sql";

// An item outlives its task: deleting the task sets task_id to NULL. The three user references
// have no delete action, so a user named as owner, creator or verifier cannot be deleted while
// foreign keys are on. The table limits which states exist but not the order in which they follow
// each other, nor does it tie closed_at and verified_at to them; that is left to the code that
// writes the rows.
inline constexpr const char* k0031_punch_list = R"sql(
CREATE TABLE punch_item (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  project_id INTEGER NOT NULL REFERENCES project(id) ON DELETE CASCADE,
  task_id INTEGER REFERENCES task(id) ON DELETE SET NULL,
  description TEXT NOT NULL,
  category TEXT,
  severity TEXT NOT NULL CHECK (severity IN ('minor', 'major', 'critical')) DEFAULT 'minor',
  owner_user_id INTEGER REFERENCES user_profile(id),
  due_date TEXT,
  state TEXT NOT NULL CHECK (state IN ('open', 'in_progress', 'closed', 'verified')) DEFAULT 'open',
  created_by INTEGER REFERENCES user_profile(id),
  created_at TEXT NOT NULL,
  closed_at TEXT,
  verified_by INTEGER REFERENCES user_profile(id),
  verified_at TEXT,
  global_uid TEXT NOT NULL
);
CREATE INDEX idx_punch_item_project ON punch_item(project_id);
CREATE UNIQUE INDEX idx_punch_item_global_uid ON punch_item(global_uid);
)sql";

// The columns are those of punch_item without category and with priority in place of severity, and
// deletions of tasks and users act the same way. The two tables share nothing in the schema, so a
// new state meant for both needs a rebuild of each, since a CHECK cannot be altered in place.
inline constexpr const char* k0032_open_point = R"sql(
CREATE TABLE open_point (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  project_id INTEGER NOT NULL REFERENCES project(id) ON DELETE CASCADE,
  task_id INTEGER REFERENCES task(id) ON DELETE SET NULL,
  description TEXT NOT NULL,
  priority TEXT NOT NULL CHECK (priority IN ('low', 'medium', 'high')) DEFAULT 'medium',
  owner_user_id INTEGER REFERENCES user_profile(id),
  due_date TEXT,
  state TEXT NOT NULL CHECK (state IN ('open', 'in_progress', 'closed', 'verified')) DEFAULT 'open',
  created_by INTEGER REFERENCES user_profile(id),
  created_at TEXT NOT NULL,
  closed_at TEXT,
  verified_by INTEGER REFERENCES user_profile(id),
  verified_at TEXT,
  global_uid TEXT NOT NULL
);
CREATE INDEX idx_open_point_project ON open_point(project_id);
CREATE UNIQUE INDEX idx_open_point_global_uid ON open_point(global_uid);
)sql";

// Notes are at the end of a chain of cascades: deleting a board deletes its columns, then their
// sub-tasks, then these notes. Because of this reference, a later step that renames kanban_subtask
// aside to rebuild it would also have to rebuild this table, as the rename makes subtask_id follow
// the old table.
inline constexpr const char* k0033_kanban_subtask_note = R"sql(
CREATE TABLE kanban_subtask_note (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  project_id INTEGER NOT NULL REFERENCES project(id) ON DELETE CASCADE,
  subtask_id INTEGER NOT NULL REFERENCES kanban_subtask(id) ON DELETE CASCADE,
  content TEXT NOT NULL,
  created_by INTEGER REFERENCES user_profile(id),
  created_at TEXT NOT NULL,
  updated_at TEXT,
  global_uid TEXT NOT NULL
);
CREATE INDEX idx_kanban_subtask_note_project ON kanban_subtask_note(project_id);
CREATE INDEX idx_kanban_subtask_note_subtask ON kanban_subtask_note(subtask_id);
CREATE UNIQUE INDEX idx_kanban_subtask_note_global_uid ON kanban_subtask_note(global_uid);
)sql";

// The UPDATE must come before the copy: the new CHECK no longer admits 'richtext', so a single
// such row would make the INSERT fail and roll back the step. The old table can take the change
// because step 30 already allowed 'markdown'. A field 4 of type 'richtext' thus arrives as field 4
// of type 'markdown', with its values still pointing at 4. The values table changes no column; it
// is rebuilt because its field_id follows the renamed definitions. If the counter stood at 9 and
// the highest id left is 7, the next field still gets 10.
inline constexpr const char* k0034_rimozione_richtext = R"sql(
-- Rich-text fields become markdown fields; their values stay byte for byte (any HTML in them now shows as text).
UPDATE daily_report_field_def SET field_type = 'markdown' WHERE field_type = 'richtext';

ALTER TABLE daily_report_field_value RENAME TO daily_report_field_value_0034;
ALTER TABLE daily_report_field_def RENAME TO daily_report_field_def_0034;

CREATE TABLE daily_report_field_def (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  project_id INTEGER NOT NULL REFERENCES project(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  field_type TEXT NOT NULL CHECK (field_type IN ('number', 'text', 'boolean', 'markdown')),
  active INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
  global_uid TEXT NOT NULL,
  UNIQUE (project_id, name)
);
INSERT INTO daily_report_field_def (id, project_id, name, field_type, active, global_uid)
  SELECT id, project_id, name, field_type, active, global_uid FROM daily_report_field_def_0034;
DELETE FROM sqlite_sequence WHERE name = 'daily_report_field_def';
INSERT INTO sqlite_sequence (name, seq)
  SELECT 'daily_report_field_def', seq FROM sqlite_sequence WHERE name = 'daily_report_field_def_0034';

CREATE TABLE daily_report_field_value (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  project_id INTEGER NOT NULL REFERENCES project(id) ON DELETE CASCADE,
  daily_report_id INTEGER NOT NULL REFERENCES daily_report(id) ON DELETE CASCADE,
  field_id INTEGER NOT NULL REFERENCES daily_report_field_def(id) ON DELETE CASCADE,
  value TEXT,
  global_uid TEXT NOT NULL,
  UNIQUE (daily_report_id, field_id)
);
INSERT INTO daily_report_field_value (id, project_id, daily_report_id, field_id, value, global_uid)
  SELECT id, project_id, daily_report_id, field_id, value, global_uid FROM daily_report_field_value_0034;
DELETE FROM sqlite_sequence WHERE name = 'daily_report_field_value';
INSERT INTO sqlite_sequence (name, seq)
  SELECT 'daily_report_field_value', seq FROM sqlite_sequence WHERE name = 'daily_report_field_value_0034';

DROP TABLE daily_report_field_value_0034;
DROP TABLE daily_report_field_def_0034;
CREATE INDEX idx_daily_report_field_def_project ON daily_report_field_def(project_id);
CREATE UNIQUE INDEX idx_daily_report_field_def_global_uid ON daily_report_field_def(global_uid);
CREATE INDEX idx_daily_report_field_value_project ON daily_report_field_value(project_id);
CREATE UNIQUE INDEX idx_daily_report_field_value_global_uid ON daily_report_field_value(global_uid);
)sql";

// The defaults let a document be inserted with only its project, title, times and global_uid: it
// starts as a draft at revision '0', with an empty body and an empty JSON list of signatures. The
// revision is text, so it can hold letters as well as numbers. The category has no CHECK, so a new
// one needs no migration, whereas a new state or signature position means rebuilding the table.
inline constexpr const char* k0035_documentazione = R"sql(
-- A document carries its own page layout, so another workstation exports it identically.
CREATE TABLE documento (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  project_id INTEGER NOT NULL REFERENCES project(id) ON DELETE CASCADE,
  title TEXT NOT NULL,
  doc_code TEXT,
  revision TEXT NOT NULL DEFAULT '0',
  category TEXT NOT NULL DEFAULT 'other',
  state TEXT NOT NULL CHECK (state IN ('draft', 'in_review', 'approved', 'obsolete')) DEFAULT 'draft',
  body_md TEXT NOT NULL DEFAULT '',
  header_text TEXT NOT NULL DEFAULT '',
  footer_text TEXT NOT NULL DEFAULT '',
  signatures_json TEXT NOT NULL DEFAULT '[]',
  signatures_position TEXT NOT NULL CHECK (signatures_position IN ('start', 'end')) DEFAULT 'end',
  logo_data_url TEXT,
  show_logo INTEGER NOT NULL DEFAULT 1,
  template_key TEXT,
  created_by INTEGER REFERENCES user_profile(id),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  global_uid TEXT NOT NULL
);
CREATE INDEX idx_documento_project ON documento(project_id);
CREATE UNIQUE INDEX idx_documento_global_uid ON documento(global_uid);
)sql";

// NULL until a first renumbering stores the key, so every existing task starts without one. As
// this is the last step, a step 37 needs its text here, its entry at the end of kMigrazioni and
// kVersioneSchema raised to 37; if the list and the constant disagree, the static_assert in
// migrazioni.cpp stops the build.
inline constexpr const char* k0036_task_uid_import = R"sql(
-- The plan's own key, kept once renumbering first changes a task's UID.
ALTER TABLE task ADD COLUMN uid_import TEXT;
)sql";

}  // namespace migrazioni_sql

/*
 * Supplies the SQL text of twelve further schema steps, which build the Kanban tables, reshape
 * them and give rows identifiers meant to hold across files. Each text is run whole by applica(),
 * inside one transaction and with foreign keys off, and the table rebuilds count on that: dropping
 * a table then deletes no rows that refer to it. Later steps depend on earlier ones: step 18
 * copies the colours added in step 14, step 20 fills the boards made in step 18, and step 24
 * replaces a table that step 21 refers to by name.
 */
#pragma once
// Migrations 13 to 24. A shipped step is never edited: a change to the schema is a new step at the end of the list.
// Included only by evm-db/migrazioni.cpp.

namespace migrazioni_sql {

// Existing tasks start with no sprint and off the board. Deleting a sprint only clears the link in
// its tasks, whereas deleting a column or a task deletes the sub-tasks under it. Step 18 removes
// both task columns again and rebuilds the two tables.
inline constexpr const char* k0013_agile_kanban = R"sql(
ALTER TABLE task ADD COLUMN sprint_id INTEGER REFERENCES agile_sprint(id) ON DELETE SET NULL;
ALTER TABLE task ADD COLUMN kanban INTEGER NOT NULL DEFAULT 0 CHECK (kanban IN (0, 1));

-- One board per project in this form: positions are unique per project.
CREATE TABLE kanban_column (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  project_id INTEGER NOT NULL REFERENCES project(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  position INTEGER NOT NULL,
  is_done INTEGER NOT NULL DEFAULT 0 CHECK (is_done IN (0, 1)),
  UNIQUE (project_id, position)
);

CREATE TABLE kanban_subtask (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  project_id INTEGER NOT NULL REFERENCES project(id) ON DELETE CASCADE,
  task_id INTEGER NOT NULL REFERENCES task(id) ON DELETE CASCADE,
  column_id INTEGER NOT NULL REFERENCES kanban_column(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  effort_points REAL NOT NULL DEFAULT 0 CHECK (effort_points >= 0),
  position INTEGER NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX idx_kanban_subtask_task ON kanban_subtask(task_id);
CREATE INDEX idx_kanban_subtask_column ON kanban_subtask(column_id);
)sql";

// Both columns are nullable, so existing rows have no colour set. The rebuild in step 18 has to
// name them in its column lists, or the colours would be lost.
inline constexpr const char* k0014_kanban_colori = R"sql(
ALTER TABLE kanban_column ADD COLUMN color TEXT;
ALTER TABLE kanban_subtask ADD COLUMN color TEXT;
)sql";

// The stored runs go with the table, along with any index on it; nothing is copied elsewhere
// first.
inline constexpr const char* k0015_rimozione_monte_carlo = R"sql(
DROP TABLE monte_carlo_run;
)sql";

// Deleting a parent keeps its children and sets their parent_task_id to NULL. The index serves
// that action as well as listing children: without it, each deleted task would mean a scan of the
// whole task table.
inline constexpr const char* k0016_task_padre = R"sql(
ALTER TABLE task ADD COLUMN parent_task_id INTEGER REFERENCES task(id) ON DELETE SET NULL;
CREATE INDEX idx_task_parent ON task(parent_task_id);
)sql";

// SQLite does not index a referencing column by itself. Without an index that begins with the
// column, finding the rows of one task or the links into one successor reads the whole table, and
// so does the foreign-key check when a task is deleted.
inline constexpr const char* k0017_indici_prestazioni = R"sql(
CREATE INDEX idx_baseline_task_task ON baseline_task(task_id);
CREATE INDEX idx_snapshot_task_task ON snapshot_task(task_id);
CREATE INDEX idx_dependency_succ ON dependency(succ_id);
CREATE INDEX idx_assignment_task ON assignment(task_id);
)sql";

// Choosing the board by project alone works because the table is new and holds at most one board
// per project. If project 7 receives board 2, its columns and flagged tasks all get board 2, and
// positions unique in the project stay unique on the board. The kanban flag is read twice, to
// create boards and to assign tasks, so it is dropped only after that. The index names stay taken
// by the renamed tables until those are dropped, which is why the indexes are created last.
// Likewise task.sprint_id goes before the agile_sprint table it refers to.
inline constexpr const char* k0018_lavagne_kanban_rimozione_agile = R"sql(
CREATE TABLE kanban_board (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  project_id INTEGER NOT NULL REFERENCES project(id) ON DELETE CASCADE,
  name TEXT NOT NULL
);
-- The single board of the old form becomes a real board, only where something was on it.
INSERT INTO kanban_board (project_id, name)
  SELECT p.id, 'Board' FROM project p
  WHERE EXISTS (SELECT 1 FROM kanban_column c WHERE c.project_id = p.id)
     OR EXISTS (SELECT 1 FROM task t WHERE t.project_id = p.id AND t.kanban = 1)
  ORDER BY p.id;

-- Both tables are renamed aside and rebuilt with their ids. Renaming the column table also repoints the old
-- sub-tasks at the renamed columns; the old sub-tasks are dropped first, so no cascade from the old columns
-- reaches rows that still matter.
ALTER TABLE kanban_subtask RENAME TO kanban_subtask_0018;
ALTER TABLE kanban_column RENAME TO kanban_column_0018;

CREATE TABLE kanban_column (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  project_id INTEGER NOT NULL REFERENCES project(id) ON DELETE CASCADE,
  board_id INTEGER NOT NULL REFERENCES kanban_board(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  position INTEGER NOT NULL,
  is_done INTEGER NOT NULL DEFAULT 0 CHECK (is_done IN (0, 1)),
  color TEXT,
  UNIQUE (board_id, position)
);
INSERT INTO kanban_column (id, project_id, board_id, name, position, is_done, color)
  SELECT c.id, c.project_id, (SELECT b.id FROM kanban_board b WHERE b.project_id = c.project_id),
         c.name, c.position, c.is_done, c.color
  FROM kanban_column_0018 c;
DELETE FROM sqlite_sequence WHERE name = 'kanban_column';
INSERT INTO sqlite_sequence (name, seq) SELECT 'kanban_column', seq FROM sqlite_sequence WHERE name = 'kanban_column_0018';

CREATE TABLE kanban_subtask (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  project_id INTEGER NOT NULL REFERENCES project(id) ON DELETE CASCADE,
  task_id INTEGER NOT NULL REFERENCES task(id) ON DELETE CASCADE,
  column_id INTEGER NOT NULL REFERENCES kanban_column(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  effort_points REAL NOT NULL DEFAULT 0 CHECK (effort_points >= 0),
  position INTEGER NOT NULL,
  created_at TEXT NOT NULL,
  color TEXT
);
INSERT INTO kanban_subtask (id, project_id, task_id, column_id, name, effort_points, position, created_at, color)
  SELECT id, project_id, task_id, column_id, name, effort_points, position, created_at, color FROM kanban_subtask_0018;
DELETE FROM sqlite_sequence WHERE name = 'kanban_subtask';
INSERT INTO sqlite_sequence (name, seq) SELECT 'kanban_subtask', seq FROM sqlite_sequence WHERE name = 'kanban_subtask_0018';

DROP TABLE kanban_subtask_0018;
DROP TABLE kanban_column_0018;
CREATE INDEX idx_kanban_subtask_task ON kanban_subtask(task_id);
CREATE INDEX idx_kanban_subtask_column ON kanban_subtask(column_id);

ALTER TABLE task ADD COLUMN kanban_board_id INTEGER REFERENCES kanban_board(id) ON DELETE SET NULL;
UPDATE task SET kanban_board_id = (SELECT b.id FROM kanban_board b WHERE b.project_id = task.project_id)
  WHERE kanban = 1;
ALTER TABLE task DROP COLUMN kanban;
ALTER TABLE task DROP COLUMN sprint_id;
DROP TABLE agile_sprint;

ALTER TABLE project_params DROP COLUMN sprint_days;
ALTER TABLE project_params DROP COLUMN team_cost_per_sprint;
ALTER TABLE project_params DROP COLUMN velocity_window;
ALTER TABLE project_params DROP COLUMN planned_sp_per_sprint;
ALTER TABLE project_params DROP COLUMN baseline_cost_per_sp;
ALTER TABLE project_params DROP COLUMN backlog_sp;
)sql";

// Existing columns start with NULL. A limit of 0 or less is refused, so a column without a limit
// is stored as NULL, never as 0.
inline constexpr const char* k0019_kanban_wip_colonna = R"sql(
ALTER TABLE kanban_column ADD COLUMN wip_limit INTEGER CHECK (wip_limit IS NULL OR wip_limit > 0);
)sql";

// uuid_v7() is not part of SQLite: migra_fino_a() registers it on the connection before any step
// runs, and this text fails without it. Unlocking passes the trigger of step 5 because the new
// locked value is 0, and locking again passes because the old one is. With baselines 2 and 5
// locked out of five, the temporary table holds 2 and 5, and only those are locked at the end. A
// repeated identifier would make the unique index fail and roll back the whole step, unlocking
// included. Rows added later get no identifier by default: whatever inserts them must supply it.
inline constexpr const char* k0020_identita_globale_sync = R"sql(
-- Each table gets its column, every existing row a value, and only then the unique index. The column stays nullable:
-- SQLite cannot add a NOT NULL column to a filled table without rebuilding it.

-- The guards of locked baselines would abort the fill: those baselines are unlocked for it and locked again after.
CREATE TEMP TABLE _baseline_bloccate_0020 (id INTEGER PRIMARY KEY);
INSERT INTO _baseline_bloccate_0020 (id) SELECT id FROM baseline WHERE locked = 1;
UPDATE baseline SET locked = 0 WHERE id IN (SELECT id FROM _baseline_bloccate_0020);

ALTER TABLE task ADD COLUMN global_uid TEXT;
UPDATE task SET global_uid = uuid_v7() WHERE global_uid IS NULL;
CREATE UNIQUE INDEX idx_task_global_uid ON task(global_uid);

ALTER TABLE wbs ADD COLUMN global_uid TEXT;
UPDATE wbs SET global_uid = uuid_v7() WHERE global_uid IS NULL;
CREATE UNIQUE INDEX idx_wbs_global_uid ON wbs(global_uid);

ALTER TABLE control_account ADD COLUMN global_uid TEXT;
UPDATE control_account SET global_uid = uuid_v7() WHERE global_uid IS NULL;
CREATE UNIQUE INDEX idx_control_account_global_uid ON control_account(global_uid);

ALTER TABLE resource ADD COLUMN global_uid TEXT;
UPDATE resource SET global_uid = uuid_v7() WHERE global_uid IS NULL;
CREATE UNIQUE INDEX idx_resource_global_uid ON resource(global_uid);

ALTER TABLE assignment ADD COLUMN global_uid TEXT;
UPDATE assignment SET global_uid = uuid_v7() WHERE global_uid IS NULL;
CREATE UNIQUE INDEX idx_assignment_global_uid ON assignment(global_uid);

ALTER TABLE scope ADD COLUMN global_uid TEXT;
UPDATE scope SET global_uid = uuid_v7() WHERE global_uid IS NULL;
CREATE UNIQUE INDEX idx_scope_global_uid ON scope(global_uid);

ALTER TABLE baseline ADD COLUMN global_uid TEXT;
UPDATE baseline SET global_uid = uuid_v7() WHERE global_uid IS NULL;
CREATE UNIQUE INDEX idx_baseline_global_uid ON baseline(global_uid);

ALTER TABLE baseline_scope ADD COLUMN global_uid TEXT;
UPDATE baseline_scope SET global_uid = uuid_v7() WHERE global_uid IS NULL;
CREATE UNIQUE INDEX idx_baseline_scope_global_uid ON baseline_scope(global_uid);

ALTER TABLE baseline_task ADD COLUMN global_uid TEXT;
UPDATE baseline_task SET global_uid = uuid_v7() WHERE global_uid IS NULL;
CREATE UNIQUE INDEX idx_baseline_task_global_uid ON baseline_task(global_uid);

ALTER TABLE baseline_timephased ADD COLUMN global_uid TEXT;
UPDATE baseline_timephased SET global_uid = uuid_v7() WHERE global_uid IS NULL;
CREATE UNIQUE INDEX idx_baseline_timephased_global_uid ON baseline_timephased(global_uid);

ALTER TABLE progress_entry ADD COLUMN global_uid TEXT;
UPDATE progress_entry SET global_uid = uuid_v7() WHERE global_uid IS NULL;
CREATE UNIQUE INDEX idx_progress_entry_global_uid ON progress_entry(global_uid);

ALTER TABLE kanban_board ADD COLUMN global_uid TEXT;
UPDATE kanban_board SET global_uid = uuid_v7() WHERE global_uid IS NULL;
CREATE UNIQUE INDEX idx_kanban_board_global_uid ON kanban_board(global_uid);

ALTER TABLE kanban_column ADD COLUMN global_uid TEXT;
UPDATE kanban_column SET global_uid = uuid_v7() WHERE global_uid IS NULL;
CREATE UNIQUE INDEX idx_kanban_column_global_uid ON kanban_column(global_uid);

ALTER TABLE kanban_subtask ADD COLUMN global_uid TEXT;
UPDATE kanban_subtask SET global_uid = uuid_v7() WHERE global_uid IS NULL;
CREATE UNIQUE INDEX idx_kanban_subtask_global_uid ON kanban_subtask(global_uid);

ALTER TABLE user_profile ADD COLUMN global_uid TEXT;
UPDATE user_profile SET global_uid = uuid_v7() WHERE global_uid IS NULL;
CREATE UNIQUE INDEX idx_user_profile_global_uid ON user_profile(global_uid);

UPDATE baseline SET locked = 1 WHERE id IN (SELECT id FROM _baseline_bloccate_0020);
DROP TABLE _baseline_bloccate_0020;
)sql";

// Copying the id gives distinct numbers, so the unique index can be built at once; gaps stay, and
// ids 1, 2 and 5 give 1, 2 and 5. Existing commits keep NULL in pushed_in_package, which marks
// them as not yet placed in a package.
inline constexpr const char* k0021_commit_log_sync = R"sql(
ALTER TABLE audit_log ADD COLUMN local_seq INTEGER;
ALTER TABLE audit_log ADD COLUMN pushed_in_package TEXT REFERENCES progress_package(package_uid);
ALTER TABLE audit_log ADD COLUMN entity_global_uid TEXT;
-- The commits made so far are this workstation's own, in the order of their ids.
UPDATE audit_log SET local_seq = id;
CREATE UNIQUE INDEX idx_audit_log_local_seq ON audit_log(local_seq);
CREATE INDEX idx_audit_log_pushed_in_package ON audit_log(pushed_in_package);
)sql";

// SQL text fixed in the program could only give every file the same secret, so existing projects
// leave this step with both columns NULL, and their readers must allow for that.
inline constexpr const char* k0022_segreto_sync = R"sql(
-- Filled at the first opening that finds them NULL, never by this step: the file carries no built-in value.
ALTER TABLE project ADD COLUMN sync_secret TEXT;
ALTER TABLE project ADD COLUMN sync_fingerprint TEXT;
)sql";

// One row per fingerprint, with revision 0 until another is recorded. The key is plain text with
// no reference to project, so deleting a project does not remove its row here.
inline constexpr const char* k0023_hub_sync_state = R"sql(
CREATE TABLE hub_sync_state (
  project_fingerprint TEXT PRIMARY KEY,
  last_known_hub_revision INTEGER NOT NULL DEFAULT 0,
  last_push_at TEXT,
  last_pull_at TEXT
);
)sql";

// The table keeps its name because audit_log.pushed_in_package refers to it by that name. UNIQUE
// on package_uid is needed for the same reference, since SQLite accepts as the target of a foreign
// key only a primary key or a uniquely indexed column. Dropping the table also discards its id
// counter, so ids start again from 1.
inline constexpr const char* k0024_package_generico = R"sql(
-- Packages of the first form were never exchanged by any release: they are not carried over.
DROP TABLE progress_package;
CREATE TABLE progress_package (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  package_uid TEXT NOT NULL UNIQUE,
  project_id INTEGER NOT NULL REFERENCES project(id) ON DELETE CASCADE,
  base_revision INTEGER,
  project_fingerprint TEXT NOT NULL,
  from_user_global_uid TEXT,
  created_at TEXT NOT NULL,
  content_hash TEXT NOT NULL,
  signature TEXT NOT NULL,
  applied_at TEXT,
  hub_revision INTEGER
);
)sql";

}  // namespace migrazioni_sql

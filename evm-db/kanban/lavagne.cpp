/*
 * Runs the SQL for a project's boards, their columns and the link from a task to a board. Changes
 * to an existing row also match on the project id, so a row of another project is not touched.
 * Renames and deletes share one path: check the input or the contents, change the row, turn zero
 * changed rows into a "non trovata" error, then leave the dirty mark. Column order and colours
 * skip that mark. Cards hang on columns and columns on boards, so removal has to go from the
 * inside out.
 */
#include "evm-db/kanban/lavagne.h"

#include <algorithm>

#include "base/testo.h"
#include "evm-db/colonne.h"
#include "evm-db/identita.h"
#include "evm-db/kanban/comune.h"
#include "evm-db/righe.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"

using kanban_interno::esegui_interi;
using kanban_interno::imposta_colore;
using kanban_interno::intero_da;
using kanban_interno::rinumera_posizioni;

namespace {

Result<LavagnaKanban> leggi_lavagna(const Statement& st) {
  LavagnaKanban r;
  auto letta = leggi_colonne(st, 0, r.id, r.nome);
  if (!letta) return errore(letta.error());
  return r;
}

// The fields are filled by place, starting at result column 0, so their order here has to match
// the SELECT list in elenca_colonne. Colour and limit are optional because a column may have
// neither.
Result<ColonnaKanban> leggi_colonna(const Statement& st) {
  ColonnaKanban r;
  auto letta = leggi_colonne(st, 0, r.id, r.nome, r.posizione, r.is_done, r.colore, r.wip_limit);
  if (!letta) return errore(letta.error());
  return r;
}

// One statement with a text in ?3 and integer keys in ?1 and ?2; answers the rows changed.
Result<int64_t> aggiorna_testo(Db& db, std::string_view sql, int64_t id, int64_t progetto_id, std::string_view testo) {
  auto st = db.prepare(sql);
  if (!st) return errore(st.error());
  st->bind_int64(1, id);
  st->bind_int64(2, progetto_id);
  st->bind_text(3, testo);
  auto r = st->execute();
  if (!r) return errore(r.error());
  // Read straight after the statement, before another write can replace the count. SQLite counts
  // matched rows, so setting a name to the value it already has still answers 1.
  return db.changes();
}

}  // namespace

// An exact search in kColoriKanban: "rosso" passes, "Rosso" or " rosso" does not. No value at all
// is valid and means no colour.
Result<void> valida_colore_kanban(const std::optional<std::string>& colore) {
  if (!colore) return {};
  if (std::find(kColoriKanban.begin(), kColoriKanban.end(), *colore) == kColoriKanban.end()) {
    return errore("colore non valido: " + *colore);
  }
  return {};
}

// Counts on the board and project ids together, so a missing board and a board of another project
// give the same message.
Result<void> verifica_lavagna(Db& db, int64_t progetto_id, int64_t lavagna_id) {
  auto n = intero_da(db, "SELECT COUNT(*) FROM kanban_board WHERE id = ?1 AND project_id = ?2",
                     {lavagna_id, progetto_id});
  if (!n) return errore(n.error());
  if (*n == 0) return errore("lavagna non trovata");
  return {};
}

Result<std::vector<LavagnaKanban>> elenca_lavagne(Db& db, int64_t progetto_id) {
  auto st = db.prepare("SELECT id, name FROM kanban_board WHERE project_id = ?1 ORDER BY id");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  return raccogli_righe(*st, leggi_lavagna);
}

Result<int64_t> inserisci_lavagna(Db& db, int64_t progetto_id, std::string_view nome) {
  const std::string_view pulito = taglia_spazi(nome);
  if (pulito.empty()) return errore("il nome della lavagna è obbligatorio");
  auto st = db.prepare("INSERT INTO kanban_board (project_id, name, global_uid) VALUES (?1, ?2, ?3)");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  st->bind_text(2, pulito);
  st->bind_text(3, identita::nuovo_global_uid());
  auto r = st->execute();
  if (!r) return errore(r.error());
  // Taken before the marking call, so that no insert made on the way can replace the id of the new
  // board.
  const int64_t id = db.last_insert_rowid();
  auto m = marca_entita_per_comando(db, "kanban_board", id);
  if (!m) return errore(m.error());
  return id;
}

Result<void> rinomina_lavagna(Db& db, int64_t progetto_id, int64_t id, std::string_view nome) {
  const std::string_view pulito = taglia_spazi(nome);
  if (pulito.empty()) return errore("il nome della lavagna è obbligatorio");
  auto n = aggiorna_testo(db, "UPDATE kanban_board SET name = ?3 WHERE id = ?1 AND project_id = ?2", id, progetto_id,
                          pulito);
  if (!n) return errore(n.error());
  // Zero rows means that the id is unknown or belongs to another project. Returning here also
  // keeps a mark from being left for a board that was not renamed.
  if (*n == 0) return errore("lavagna non trovata");
  return marca_entita_per_comando(db, "kanban_board", id);
}

// Counts the columns before deleting, so a board with 3 columns is refused with that number in the
// message and nothing changes. The mark comes after the DELETE and needs only the id, since the
// row is gone by then.
Result<void> elimina_lavagna(Db& db, int64_t progetto_id, int64_t id) {
  auto colonne = intero_da(db, "SELECT COUNT(*) FROM kanban_column WHERE board_id = ?1", {id});
  if (!colonne) return errore(colonne.error());
  if (*colonne > 0) {
    return errore("la lavagna ha ancora " + std::to_string(*colonne) +
                  " colonne: eliminale prima di eliminare la lavagna");
  }
  auto n = esegui_interi(db, "DELETE FROM kanban_board WHERE id = ?1 AND project_id = ?2", {id, progetto_id});
  if (!n) return errore(n.error());
  if (*n == 0) return errore("lavagna non trovata");
  return marca_entita_per_comando(db, "kanban_board", id);
}

// Finds the task by its source UID, checks the board if one is given, then writes the link. Cards
// are not touched: sottotask_elenco finds them through their column, so they still show on the old
// board, while inserisci_sottotask accepts new cards for the task only on the board it is now
// linked to.
Result<void> assegna_lavagna(Db& db, int64_t progetto_id, std::string_view uid, std::optional<int64_t> lavagna_id) {
  const std::string non_trovato = "task UID " + std::string(uid) + " non trovato o di riepilogo";
  auto st = db.prepare("SELECT id FROM task WHERE project_id = ?1 AND uid_source = ?2 AND is_summary = 0");
  if (!st) return errore(non_trovato);
  st->bind_int64(1, progetto_id);
  st->bind_text(2, uid);
  auto riga = st->step();
  // A failed step and an empty result end in the same message, which also covers summary tasks, as
  // the query leaves them out.
  if (!riga || !*riga) return errore(non_trovato);
  auto task_id = col_intero(*st, 0);
  if (!task_id) return errore(non_trovato);

  if (lavagna_id) {
    auto v = verifica_lavagna(db, progetto_id, *lavagna_id);
    if (!v) return errore("lavagna non trovata");
  }
  // The id alone is enough here, because it was just read by a query limited to the project.
  auto up = db.prepare("UPDATE task SET kanban_board_id = ?2 WHERE id = ?1");
  if (!up) return errore(up.error());
  up->bind_int64(1, *task_id);
  // With no board this binds NULL, which takes the task off its board.
  up->bind_opt_int64(2, lavagna_id);
  auto r = up->execute();
  if (!r) return errore(r.error());
  return marca_entita_per_comando(db, "task", *task_id);
}

Result<std::vector<ColonnaKanban>> elenca_colonne(Db& db, int64_t progetto_id, int64_t lavagna_id) {
  auto st = db.prepare(
      "SELECT id, name, position, is_done, color, wip_limit FROM kanban_column "
      "WHERE project_id = ?1 AND board_id = ?2 ORDER BY position");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  st->bind_int64(2, lavagna_id);
  return raccogli_righe(*st, leggi_colonna);
}

Result<int64_t> inserisci_colonna(Db& db, int64_t progetto_id, int64_t lavagna_id, std::string_view nome,
                                  bool is_done) {
  auto v = verifica_lavagna(db, progetto_id, lavagna_id);
  if (!v) return errore(v.error());
  const std::string_view pulito = taglia_spazi(nome);
  if (pulito.empty()) return errore("il nome della colonna è obbligatorio");
  // The new column goes one past the highest position, not at the count of columns, since
  // deletions leave gaps: positions 0, 1 and 4 give 5. On an empty board MAX is NULL, COALESCE
  // makes it -1 and the first column gets 0.
  auto posizione =
      intero_da(db, "SELECT COALESCE(MAX(position), -1) + 1 FROM kanban_column WHERE board_id = ?1", {lavagna_id});
  if (!posizione) return errore(posizione.error());
  auto st = db.prepare(
      "INSERT INTO kanban_column (project_id, board_id, name, position, is_done, global_uid) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  st->bind_int64(2, lavagna_id);
  st->bind_text(3, pulito);
  st->bind_int64(4, *posizione);
  st->bind_int64(5, is_done ? 1 : 0);
  st->bind_text(6, identita::nuovo_global_uid());
  auto r = st->execute();
  if (!r) return errore(r.error());
  const int64_t id = db.last_insert_rowid();
  auto m = marca_entita_per_comando(db, "kanban_column", id);
  if (!m) return errore(m.error());
  return id;
}

// Overwrites all three values on each call, so a caller that changes only the name must pass the
// current flag and limit again. The done flag is read live by riepilogo_effort: flipping it
// changes the completed points of all cards in the column without touching a card.
Result<void> aggiorna_colonna(Db& db, int64_t progetto_id, int64_t id, std::string_view nome, bool is_done,
                              std::optional<int64_t> wip_limit) {
  // Zero is refused, not read as "no limit"; only an absent value removes the limit.
  if (wip_limit && *wip_limit <= 0) {
    return errore("il limite WIP deve essere maggiore di zero (o vuoto per nessun limite)");
  }
  const std::string_view pulito = taglia_spazi(nome);
  if (pulito.empty()) return errore("il nome della colonna è obbligatorio");
  auto st = db.prepare(
      "UPDATE kanban_column SET name = ?3, is_done = ?4, wip_limit = ?5 WHERE id = ?1 AND project_id = ?2");
  if (!st) return errore(st.error());
  st->bind_int64(1, id);
  st->bind_int64(2, progetto_id);
  st->bind_text(3, pulito);
  st->bind_int64(4, is_done ? 1 : 0);
  st->bind_opt_int64(5, wip_limit);
  auto r = st->execute();
  if (!r) return errore(r.error());
  if (db.changes() == 0) return errore("colonna non trovata");
  return marca_entita_per_comando(db, "kanban_column", id);
}

// The fixed keys fill ?1 and ?2, then each listed column supplies its id as ?3 and its position as
// ?4. With ordine {7, 3, 9}, column 7 gets 0, column 3 gets 1 and column 9 gets 2. Matching on the
// board as well keeps an id from another board from being moved; the lambda words the error for
// such an id.
Result<void> riordina_colonne(Db& db, int64_t progetto_id, int64_t lavagna_id, const std::vector<int64_t>& ordine) {
  return rinumera_posizioni(
      db, "kanban_column", "UPDATE kanban_column SET position = ?4 WHERE id = ?3 AND project_id = ?1 AND board_id = ?2",
      {progetto_id, lavagna_id}, ordine,
      [](int64_t id) { return "colonna " + std::to_string(id) + " non trovata in questa lavagna"; });
}

// A column with cards is refused, so deleting one never has to decide where its cards go. The gap
// left in the positions is harmless to the order, and inserisci_colonna still appends after the
// highest one.
Result<void> elimina_colonna(Db& db, int64_t progetto_id, int64_t id) {
  auto carte = intero_da(db, "SELECT COUNT(*) FROM kanban_subtask WHERE column_id = ?1", {id});
  if (!carte) return errore(carte.error());
  if (*carte > 0) {
    return errore("la colonna ha ancora " + std::to_string(*carte) + " sotto-task: spostale prima di eliminarla");
  }
  auto n = esegui_interi(db, "DELETE FROM kanban_column WHERE id = ?1 AND project_id = ?2", {id, progetto_id});
  if (!n) return errore(n.error());
  if (*n == 0) return errore("colonna non trovata");
  return marca_entita_per_comando(db, "kanban_column", id);
}

// The statement's numbering is id, project, colour; an absent colour clears the stored one.
Result<void> imposta_colore_colonna(Db& db, int64_t progetto_id, int64_t id, const std::optional<std::string>& colore) {
  return imposta_colore(db, "kanban_column", "UPDATE kanban_column SET color = ?3 WHERE id = ?1 AND project_id = ?2", progetto_id, id, colore,
                        "colonna non trovata");
}

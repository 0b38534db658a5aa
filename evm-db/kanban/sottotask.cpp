/*
 * Adds, edits, colours, moves, deletes and lists the cards of a board and sums their effort points
 * per task. A card stores its column, and its board follows from that column. A move takes two
 * calls: prepara_spostamento checks it and returns the source column, then sposta_sottotask writes
 * it inside the caller's transaction. Positions order the cards within a column: inserting
 * appends, deleting leaves a gap and moving renumbers the columns involved from 0. Completion is
 * not stored on the card but read from its column's done flag.
 */
#include "evm-db/kanban/sottotask.h"

#include <algorithm>
#include <cmath>

#include "base/data_ora.h"
#include "base/testo.h"
#include "evm-db/colonne.h"
#include "evm-db/identita.h"
#include "evm-db/kanban/comune.h"
#include "evm-db/kanban/lavagne.h"
#include "evm-db/righe.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"

using kanban_interno::esegui_interi;
using kanban_interno::imposta_colore;
using kanban_interno::intero_da;
using kanban_interno::rinumera_posizioni;

namespace {

constexpr const char* kPunteggioNonValido = "il punteggio deve essere un numero positivo o zero";

// The finite test refuses infinity, which would pass v >= 0 and spoil every sum it entered; NaN
// fails both tests. Negative zero passes, because -0.0 >= 0 is true.
bool positivo_o_zero(double v) { return std::isfinite(v) && v >= 0; }

// Filled by place from the SELECT in sottotask_elenco. The task's name and the card's name are
// both texts, so swapping them in one list only would go unnoticed by the types.
Result<SottotaskKanban> leggi_sottotask(const Statement& st) {
  SottotaskKanban s;
  auto letta = leggi_colonne(st, 0, s.id, s.task_uid, s.task_nome, s.colonna_id, s.nome, s.punti_effort, s.posizione,
                             s.colore, s.numero_note);
  if (!letta) return errore(letta.error());
  return s;
}

Result<RiepilogoEffortTask> leggi_riepilogo(const Statement& st) {
  RiepilogoEffortTask r;
  auto letta = leggi_colonne(st, 0, r.task_uid, r.task_nome, r.punti_totali, r.punti_completati);
  if (!letta) return errore(letta.error());
  return r;
}

// The ids of one column's cards in board order; `escluso` leaves the moving card out (0 leaves none out).
Result<std::vector<int64_t>> carte_della_colonna(Db& db, int64_t colonna_id, int64_t escluso) {
  auto st = db.prepare("SELECT id FROM kanban_subtask WHERE column_id = ?1 AND id <> ?2 ORDER BY position, id");
  if (!st) return errore(st.error());
  st->bind_int64(1, colonna_id);
  st->bind_int64(2, escluso);
  return raccogli_righe(*st, [](const Statement& s) { return col_intero(s, 0); });
}

// Gives the listed cards the positions 0, 1, 2, … in the order listed.
Result<void> rinumera(Db& db, const std::vector<int64_t>& carte) {
  return rinumera_posizioni(db, "kanban_subtask", "UPDATE kanban_subtask SET position = ?2 WHERE id = ?1", {}, carte);
}

}  // namespace

// Used both to place a new card and to check the target of a move. A column of another project is
// answered like a missing one.
Result<int64_t> lavagna_della_colonna(Db& db, int64_t progetto_id, int64_t colonna_id) {
  auto st = db.prepare("SELECT board_id FROM kanban_column WHERE id = ?1 AND project_id = ?2");
  if (!st) return errore("colonna non trovata");
  st->bind_int64(1, colonna_id);
  st->bind_int64(2, progetto_id);
  auto riga = st->step();
  if (!riga || !*riga) return errore("colonna non trovata");
  auto lavagna = col_intero(*st, 0);
  if (!lavagna) return errore("colonna non trovata");
  return *lavagna;
}

// The note count is a subquery, so a card with three notes stays one row and a card without notes
// shows 0. The cards are grouped by column id, not by the columns' left-to-right order, which
// comes from elenca_colonne.
Result<std::vector<SottotaskKanban>> sottotask_elenco(Db& db, int64_t progetto_id, int64_t lavagna_id) {
  auto st = db.prepare(
      "SELECT k.id, t.uid_source, t.name, k.column_id, k.name, k.effort_points, k.position, k.color, "
      "(SELECT COUNT(*) FROM kanban_subtask_note n WHERE n.subtask_id = k.id) "
      "FROM kanban_subtask k JOIN kanban_column c ON c.id = k.column_id JOIN task t ON t.id = k.task_id "
      "WHERE k.project_id = ?1 AND c.board_id = ?2 ORDER BY k.column_id, k.position, k.id");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  st->bind_int64(2, lavagna_id);
  return raccogli_righe(*st, leggi_sottotask);
}

// Goes from the column to its board and then looks for the task on that same board, so a card
// cannot start in a column of a board its task is not linked to. All checks precede the INSERT,
// and a refused card leaves nothing behind.
Result<int64_t> inserisci_sottotask(Db& db, int64_t progetto_id, const NuovoSottotask& nuovo) {
  auto lavagna = lavagna_della_colonna(db, progetto_id, nuovo.colonna_id);
  if (!lavagna) return errore(lavagna.error());

  const std::string non_trovato =
      "task UID " + nuovo.task_uid + " non trovato o non assegnato a questa lavagna";
  auto trova = db.prepare(
      "SELECT id FROM task WHERE project_id = ?1 AND uid_source = ?2 AND is_summary = 0 AND kanban_board_id = ?3");
  if (!trova) return errore(non_trovato);
  trova->bind_int64(1, progetto_id);
  trova->bind_text(2, nuovo.task_uid);
  trova->bind_int64(3, *lavagna);
  auto riga = trova->step();
  if (!riga || !*riga) return errore(non_trovato);
  auto task_id = col_intero(*trova, 0);
  if (!task_id) return errore(non_trovato);

  const std::string_view nome = taglia_spazi(nuovo.nome);
  if (nome.empty()) return errore("il nome della sotto-task è obbligatorio");
  if (!positivo_o_zero(nuovo.punti_effort)) return errore(kPunteggioNonValido);

  // One past the highest position in the column, or 0 if it is empty. Counting the cards instead
  // could hit a taken place after a deletion: with 0 and 2 left, the count gives 2 but this gives
  // 3.
  auto posizione = intero_da(db, "SELECT COALESCE(MAX(position), -1) + 1 FROM kanban_subtask WHERE column_id = ?1",
                             {nuovo.colonna_id});
  if (!posizione) return errore(posizione.error());
  auto st = db.prepare(
      "INSERT INTO kanban_subtask (project_id, task_id, column_id, name, effort_points, position, created_at, "
      "global_uid) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  st->bind_int64(2, *task_id);
  st->bind_int64(3, nuovo.colonna_id);
  st->bind_text(4, nome);
  // Negative zero is stored as zero: it passed the check and must not read back as "-0".
  st->bind_double(5, nuovo.punti_effort == 0 ? 0.0 : nuovo.punti_effort);
  st->bind_int64(6, *posizione);
  st->bind_text(7, adesso_iso());
  st->bind_text(8, identita::nuovo_global_uid());
  auto r = st->execute();
  if (!r) return errore(r.error());
  const int64_t id = db.last_insert_rowid();
  auto m = marca_entita_per_comando(db, "kanban_subtask", id);
  if (!m) return errore(m.error());
  return id;
}

Result<void> aggiorna_sottotask(Db& db, int64_t progetto_id, int64_t id, std::string_view nome, double punti_effort) {
  const std::string_view pulito = taglia_spazi(nome);
  if (pulito.empty()) return errore("il nome della sotto-task è obbligatorio");
  if (!positivo_o_zero(punti_effort)) return errore(kPunteggioNonValido);
  auto st = db.prepare("UPDATE kanban_subtask SET name = ?3, effort_points = ?4 WHERE id = ?1 AND project_id = ?2");
  if (!st) return errore(st.error());
  st->bind_int64(1, id);
  st->bind_int64(2, progetto_id);
  st->bind_text(3, pulito);
  // As on insertion, -0.0 compares equal to 0 and is stored as plain zero.
  st->bind_double(4, punti_effort == 0 ? 0.0 : punti_effort);
  auto r = st->execute();
  if (!r) return errore(r.error());
  if (db.changes() == 0) return errore("sotto-task non trovata");
  return marca_entita_per_comando(db, "kanban_subtask", id);
}

// The remaining cards are not renumbered. Their order holds despite the gap, which closes at the
// next move into, out of or within the column.
Result<void> elimina_sottotask(Db& db, int64_t progetto_id, int64_t id) {
  auto n = esegui_interi(db, "DELETE FROM kanban_subtask WHERE id = ?1 AND project_id = ?2", {id, progetto_id});
  if (!n) return errore(n.error());
  if (*n == 0) return errore("sotto-task non trovata");
  return marca_entita_per_comando(db, "kanban_subtask", id);
}

Result<void> imposta_colore_sottotask(Db& db, int64_t progetto_id, int64_t id, const std::optional<std::string>& colore) {
  return imposta_colore(db, "kanban_subtask", "UPDATE kanban_subtask SET color = ?3 WHERE id = ?1 AND project_id = ?2", progetto_id, id, colore,
                        "sotto-task non trovata");
}

// Only reads. The source column has to be fetched now, because once sposta_sottotask has rewritten
// the card's row it can no longer be found there; the result carries it over.
Result<MossaSottotask> prepara_spostamento(Db& db, int64_t progetto_id, int64_t id, int64_t colonna_id) {
  auto st = db.prepare(
      "SELECT k.column_id, c.board_id FROM kanban_subtask k JOIN kanban_column c ON c.id = k.column_id "
      "WHERE k.id = ?1 AND k.project_id = ?2");
  if (!st) return errore("sotto-task non trovata");
  st->bind_int64(1, id);
  st->bind_int64(2, progetto_id);
  auto riga = st->step();
  if (!riga || !*riga) return errore("sotto-task non trovata");
  auto origine = col_intero(*st, 0);
  auto lavagna_origine = col_intero(*st, 1);
  if (!origine || !lavagna_origine) return errore("sotto-task non trovata");

  auto lavagna = lavagna_della_colonna(db, progetto_id, colonna_id);
  if (!lavagna) return errore(lavagna.error());
  // Keeps a card on the board it was created on; a move within the same column passes too.
  if (*lavagna != *lavagna_origine) return errore("la colonna di destinazione appartiene a un'altra lavagna");
  return MossaSottotask{*origine};
}

// Relies on prepara_spostamento for its checks: the statements here match on ids alone, with no
// project or board. It builds the final order of the destination in memory, moves the card, then
// renumbers.
Result<void> sposta_sottotask(Db& db, Transaction&, int64_t id, const MossaSottotask& mossa, int64_t colonna_id,
                              std::optional<uint64_t> indice) {
  // The moving card is left out so that `indice` means the same for a move within a column as for
  // one between columns. With A, B, C in the column, moving A to index 1 works on B, C and gives
  // B, A, C.
  auto destinazione = carte_della_colonna(db, colonna_id, id);
  if (!destinazione) return errore(destinazione.error());
  const std::size_t fine = destinazione->size();
  // The minimum is taken in 64 bits before the cast, so a huge index becomes "last" and cannot be
  // cut down to a small one.
  const std::size_t dove = indice ? static_cast<std::size_t>(std::min<uint64_t>(*indice, fine)) : fine;
  destinazione->insert(destinazione->begin() + static_cast<std::ptrdiff_t>(dove), id);

  // The card enters the destination on a parked position no card there holds, below the -1, -2, … of the
  // renumbering's first pass, so that even its arrival cannot meet a neighbour's place.
  auto sposta = db.prepare("UPDATE kanban_subtask SET column_id = ?2, position = ?3 WHERE id = ?1");
  if (!sposta) return errore(sposta.error());
  sposta->bind_int64(1, id);
  sposta->bind_int64(2, colonna_id);
  // The size already includes the moving card: with 3 others it is 4, so the card is parked on -5,
  // below the -1 to -4 of the first pass.
  sposta->bind_int64(3, -static_cast<int64_t>(destinazione->size()) - 1);
  auto r = sposta->execute();
  if (!r) return errore(r.error());
  auto m = marca_entita_per_comando(db, "kanban_subtask", id);
  if (!m) return errore(m.error());

  auto d = rinumera(db, *destinazione);
  if (!d) return errore(d.error());
  // Closes the gap the card left. Within one column this is skipped, as the destination list
  // already held every card. The 0 leaves no card out, the moved one having already changed
  // column.
  if (mossa.colonna_origine != colonna_id) {
    auto origine = carte_della_colonna(db, mossa.colonna_origine, 0);
    if (!origine) return errore(origine.error());
    auto o = rinumera(db, *origine);
    if (!o) return errore(o.error());
  }
  return {};
}

// TOTAL gives 0.0 where SUM could give NULL, so the points always read as numbers. A task with
// cards of 3 and 5 points, the 5 in a done column, gets 8 in total and 5 completed. The joins
// leave out tasks without cards on this board. Sorting by the UID as a number puts "2" before
// "10"; the text breaks ties.
Result<std::vector<RiepilogoEffortTask>> riepilogo_effort(Db& db, int64_t progetto_id, int64_t lavagna_id) {
  auto st = db.prepare(
      "SELECT t.uid_source, t.name, TOTAL(k.effort_points), "
      "TOTAL(CASE WHEN c.is_done = 1 THEN k.effort_points ELSE 0 END) "
      "FROM kanban_subtask k JOIN kanban_column c ON c.id = k.column_id JOIN task t ON t.id = k.task_id "
      "WHERE k.project_id = ?1 AND c.board_id = ?2 GROUP BY t.id "
      "ORDER BY CAST(t.uid_source AS INTEGER), t.uid_source");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  st->bind_int64(2, lavagna_id);
  return raccogli_righe(*st, leggi_riepilogo);
}

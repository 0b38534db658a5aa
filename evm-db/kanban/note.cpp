/*
 * Stores and lists the text notes of a Kanban card. Listing and adding first check through
 * verifica_sottotask that the card belongs to the project; editing and deleting go by the note's
 * own id and project and treat zero changed rows as "not found". Each successful write ends with a
 * dirty mark on the note.
 */
#include "evm-db/kanban/note.h"

#include "base/data_ora.h"
#include "base/testo.h"
#include "evm-db/colonne.h"
#include "evm-db/identita.h"
#include "evm-db/kanban/comune.h"
#include "evm-db/righe.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"

namespace {

constexpr const char* kTestoObbligatorio = "il testo della nota è obbligatorio";

// Filled by place from the SELECT in note_sottotask, so both lists must change together. The
// author's name and the edit time are optional because either can be NULL.
Result<NotaSottotask> leggi_nota(const Statement& st) {
  NotaSottotask r;
  auto letta = leggi_colonne(st, 0, r.id, r.contenuto, r.creato_da_nome, r.creato_il, r.modificato_il);
  if (!letta) return errore(letta.error());
  return r;
}

}  // namespace

Result<void> verifica_sottotask(Db& db, int64_t progetto_id, int64_t sottotask_id) {
  auto n = kanban_interno::intero_da(db, "SELECT COUNT(*) FROM kanban_subtask WHERE id = ?1 AND project_id = ?2",
                                     {sottotask_id, progetto_id});
  if (!n) return errore(n.error());
  if (*n == 0) return errore("sotto-task non trovata nel progetto");
  return {};
}

// The check comes first so that an unknown card is an error, while an existing card without notes
// gives an empty list. The LEFT JOIN keeps notes whose author is absent or has no profile row;
// they come back without a name.
Result<std::vector<NotaSottotask>> note_sottotask(Db& db, int64_t progetto_id, int64_t sottotask_id) {
  auto v = verifica_sottotask(db, progetto_id, sottotask_id);
  if (!v) return errore(v.error());
  auto st = db.prepare(
      "SELECT n.id, n.content, u.display_name, n.created_at, n.updated_at "
      "FROM kanban_subtask_note n LEFT JOIN user_profile u ON u.id = n.created_by "
      "WHERE n.project_id = ?1 AND n.subtask_id = ?2 ORDER BY n.created_at, n.id");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  st->bind_int64(2, sottotask_id);
  return raccogli_righe(*st, leggi_nota);
}

Result<int64_t> inserisci_nota_sottotask(Db& db, int64_t progetto_id, std::optional<int64_t> autore_id,
                                         int64_t sottotask_id, std::string_view contenuto) {
  // Trimming comes before the emptiness test, so a text of blanks alone is refused, and before any
  // database work.
  const std::string_view testo = taglia_spazi(contenuto);
  if (testo.empty()) return errore(kTestoObbligatorio);
  auto v = verifica_sottotask(db, progetto_id, sottotask_id);
  if (!v) return errore(v.error());
  // The edit time is not among the inserted columns; only modifica_nota_sottotask writes it.
  auto st = db.prepare(
      "INSERT INTO kanban_subtask_note (project_id, subtask_id, content, created_by, created_at, global_uid) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  st->bind_int64(2, sottotask_id);
  st->bind_text(3, testo);
  // Without an author this stores NULL, and the listing then shows no name.
  st->bind_opt_int64(4, autore_id);
  st->bind_text(5, adesso_iso());
  st->bind_text(6, identita::nuovo_global_uid());
  auto r = st->execute();
  if (!r) return errore(r.error());
  const int64_t id = db.last_insert_rowid();
  auto m = marca_entita_per_comando(db, "kanban_subtask_note", id);
  if (!m) return errore(m.error());
  return id;
}

// Replaces the text and sets the edit time. Author and creation time stay as they were, so an
// edited note keeps its place in the list, which is sorted by creation.
Result<void> modifica_nota_sottotask(Db& db, int64_t progetto_id, int64_t id, std::string_view contenuto) {
  const std::string_view testo = taglia_spazi(contenuto);
  if (testo.empty()) return errore(kTestoObbligatorio);
  auto st = db.prepare("UPDATE kanban_subtask_note SET content = ?3, updated_at = ?4 WHERE id = ?1 AND project_id = ?2");
  if (!st) return errore(st.error());
  st->bind_int64(1, id);
  st->bind_int64(2, progetto_id);
  st->bind_text(3, testo);
  st->bind_text(4, adesso_iso());
  auto r = st->execute();
  if (!r) return errore(r.error());
  // Checked before marking, so an unknown id or a note of another project leaves no mark.
  if (db.changes() == 0) return errore("nota non trovata nel progetto");
  return marca_entita_per_comando(db, "kanban_subtask_note", id);
}

// Matches on note and project only; the author is not asked for. The id stays usable for the mark
// after the row has gone.
Result<void> elimina_nota_sottotask(Db& db, int64_t progetto_id, int64_t id) {
  auto n = kanban_interno::esegui_interi(db, "DELETE FROM kanban_subtask_note WHERE id = ?1 AND project_id = ?2",
                                         {id, progetto_id});
  if (!n) return errore(n.error());
  if (*n == 0) return errore("nota non trovata nel progetto");
  return marca_entita_per_comando(db, "kanban_subtask_note", id);
}

/*
 * Lists, creates, edits and moves the items of two registers, each in its own table, through one
 * set of functions. The register's kind selects a constant Registro, whose table name, columns and
 * vocabulary shape the statements and the error sentences. Create and edit first go through
 * controlla, which turns the caller's texts and UIDs into column values. State changes skip it and
 * rely on a condition inside the statement itself. Each writer ends by passing the row's table and
 * id to marca_entita_per_comando, inside the transaction the caller must hold.
 */
#include "evm-db/registri/voci_registro.h"

#include <array>

#include "base/data_ora.h"
#include "base/testo.h"
#include "evm-db/auth/ruoli.h"
#include "evm-db/colonne.h"
#include "evm-db/identita.h"
#include "evm-db/righe.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"

namespace {

// What tells the two registers apart. Table and column names written into statements come only from here, never
// from a caller.
struct Registro {
  // Goes both into the statements and to marca_entita_per_comando, so it must be the exact table
  // name.
  std::string_view tabella;
  std::string_view soggetto;  // the subject of the "non trovato" sentences
  // The same flag picks the statement text and decides whether the category is bound, which keeps
  // the two in step.
  bool con_categoria;
  // The values controlla accepts. The ammesse text repeats them for the error sentence, so both
  // must change together.
  std::array<std::string_view, 3> classi;
  std::string_view errore_classe;  // the vocabulary sentence up to the quoted value
  std::string_view ammesse;
  // Must give exactly two columns, category and then class, because leggi_riga_voce reads by
  // position.
  std::string_view colonne_classe;  // the list's classification columns
};

constexpr Registro kPunchList{"punch_item",
                              "punch item",
                              true,
                              {"minor", "major", "critical"},
                              "gravità non valida: «",
                              "minor, major, critical",
                              "i.category, i.severity"};
// The NULL in the last member holds the category's place, so the list query has the same fifteen
// columns for both registers.
constexpr Registro kOpenPoint{"open_point",
                              "open point",
                              false,
                              {"low", "medium", "high"},
                              "priorità non valida: «",
                              "low, medium, high",
                              "NULL, i.priority"};

// Any kind other than punch_list gets the open point description, so a third kind would need its
// own branch here. The reference stays valid because both objects are constants with static
// lifetime.
const Registro& registro(TipoRegistro tipo) { return tipo == TipoRegistro::punch_list ? kPunchList : kOpenPoint; }

// Copies the view into a std::string so that the statements can be joined with +.
std::string tabella(const Registro& r) { return std::string(r.tabella); }

std::string frase(const Registro& r, std::string_view coda) { return std::string(r.soggetto) + " " + std::string(coda); }

// A text argument that counts as none when absent, null or exactly empty (not trimmed: a UID is compared as sent).
bool assente(const std::optional<std::string>& t) { return !t || t->empty(); }

// The order of these members is the column order of the SELECT in elenca_voci_registro; a change
// to one needs the same change in the other.
Result<RigaVoceRegistro> leggi_riga_voce(const Statement& st) {
  RigaVoceRegistro v;
  auto letta = leggi_colonne(st, 0, v.id, v.task_uid, v.task_nome, v.description, v.category, v.classe, v.owner_uid,
                             v.owner_nome, v.due_date, v.state, v.created_by_nome, v.created_at, v.closed_at,
                             v.verified_by_nome, v.verified_at);
  if (!letta) return errore(letta.error());
  return v;
}

// The checked values of a create or an edit, in the columns' terms.
struct ValoriVoce {
  std::string descrizione;
  // Stays none for an open point, whatever the caller sent, and for a blank text.
  std::optional<std::string> categoria;
  std::optional<int64_t> task_id;
  std::optional<int64_t> owner_id;
  // None both when no date was given and when the text could not be read as one.
  std::optional<std::string> scadenza;
};

// The checks shared by create and edit, in the order whose first failure is the answer.
Result<ValoriVoce> controlla(Db& db, const Registro& reg, int64_t progetto_id, const DatiVoceRegistro& dati) {
  ValoriVoce v;
  const std::string_view descrizione = taglia_spazi(dati.descrizione);
  if (descrizione.empty()) return errore("la descrizione è obbligatoria");
  v.descrizione = std::string(descrizione);

  // The class must equal one of the register's values exactly: "minor " with a trailing space is
  // refused.
  bool nota = false;
  for (std::string_view c : reg.classi) nota = nota || c == dati.classe;
  if (!nota) {
    // For "high" on the punch list this gives: gravità non valida: «high» (ammesse: minor, major,
    // critical).
    return errore(std::string(reg.errore_classe) + dati.classe + "» (ammesse: " + std::string(reg.ammesse) + ")");
  }

  // An absent or empty UID leaves the id none, which on an edit unlinks the item from its task. A
  // UID that is given but not found is an error instead.
  if (!assente(dati.task_uid)) {
    auto task = risolvi_task_per_uid(db, progetto_id, *dati.task_uid);
    if (!task) return errore(task.error());
    v.task_id = *task;
  }
  // The owner is looked up among all users, with no project involved.
  if (!assente(dati.owner_uid)) {
    auto owner = risolvi_utente_per_uid(db, *dati.owner_uid);
    if (!owner) return errore(owner.error());
    v.owner_id = *owner;
  }
  // A due date that cannot be read is dropped, not refused: the item matters more than its deadline's spelling.
  if (!assente(dati.scadenza)) v.scadenza = interpreta_data(*dati.scadenza);
  if (reg.con_categoria && dati.categoria) {
    const std::string_view categoria = taglia_spazi(*dati.categoria);
    if (!categoria.empty()) v.categoria = std::string(categoria);
  }
  return v;
}

}  // namespace

// One sentence answers every failure, from an unknown UID to a failed read. A summary task is
// filtered out by the query and so counts as not found.
Result<int64_t> risolvi_task_per_uid(Db& db, int64_t progetto_id, std::string_view uid) {
  const std::string frase_errore = "task UID " + std::string(uid) + " non trovato o di riepilogo";
  auto st = db.prepare("SELECT id FROM task WHERE project_id = ?1 AND uid_source = ?2 AND is_summary = 0");
  if (!st) return errore(frase_errore);
  st->bind_int64(1, progetto_id);
  st->bind_text(2, uid);
  auto r = st->step();
  if (!r || !*r) return errore(frase_errore);
  auto id = col_intero(*st, 0);
  if (!id) return errore(frase_errore);
  return *id;
}

// Unlike the task lookup, this passes database errors on and keeps the "non trovato" sentence for
// a missing row.
Result<int64_t> risolvi_utente_per_uid(Db& db, std::string_view uid) {
  auto st = db.prepare("SELECT id FROM user_profile WHERE user_uid = ?1");
  if (!st) return errore(st.error());
  st->bind_text(1, uid);
  auto r = st->step();
  if (!r) return errore(r.error());
  if (!*r) return errore("utente " + std::string(uid) + " non trovato");
  return col_intero(*st, 0);
}

// The left joins keep items that lack a task, an owner, a creator or a verifier; an inner join on
// the verifier, for one, would hide the items not yet verified. The user table is joined three
// times because owner, creator and verifier are separate people on a row.
Result<std::vector<RigaVoceRegistro>> elenca_voci_registro(Db& db, TipoRegistro tipo, int64_t progetto_id) {
  const Registro& reg = registro(tipo);
  // Items of the same second are listed newest id first, so a list never shuffles between two reads.
  auto st = db.prepare(
      "SELECT i.id, t.uid_source, t.name, i.description, " + std::string(reg.colonne_classe) +
      ", o.user_uid, o.display_name, i.due_date, i.state, c.display_name, i.created_at, i.closed_at, "
      "v.display_name, i.verified_at FROM " +
      tabella(reg) +
      " i LEFT JOIN task t ON t.id = i.task_id LEFT JOIN user_profile o ON o.id = i.owner_user_id "
      "LEFT JOIN user_profile c ON c.id = i.created_by LEFT JOIN user_profile v ON v.id = i.verified_by "
      "WHERE i.project_id = ?1 ORDER BY i.created_at DESC, i.id DESC");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  return raccogli_righe(*st, leggi_riga_voce);
}

// The state is not among the inserted columns, so a new item starts with the default that the
// table defines.
Result<int64_t> inserisci_voce_registro(Db& db, Transaction&, TipoRegistro tipo, int64_t progetto_id,
                                        std::optional<int64_t> attore_id, const DatiVoceRegistro& dati) {
  const Registro& reg = registro(tipo);
  auto v = controlla(db, reg, progetto_id, dati);
  if (!v) return errore(v.error());
  // Both texts share one numbering: the open point version skips ?4 and keeps the later numbers,
  // so the binds below serve both and only the category's is conditional.
  const std::string sql =
      reg.con_categoria
          ? "INSERT INTO punch_item (project_id, task_id, description, category, severity, owner_user_id, due_date, "
            "created_by, created_at, global_uid) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"
          : "INSERT INTO open_point (project_id, task_id, description, priority, owner_user_id, due_date, "
            "created_by, created_at, global_uid) VALUES (?1, ?2, ?3, ?5, ?6, ?7, ?8, ?9, ?10)";
  auto st = db.prepare(sql);
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  st->bind_opt_int64(2, v->task_id);
  st->bind_text(3, v->descrizione);
  if (reg.con_categoria) st->bind_opt_text(4, v->categoria);
  // Bound as sent, since controlla has already matched it exactly against the vocabulary;
  // ValoriVoce doesn't carry it.
  st->bind_text(5, dati.classe);
  st->bind_opt_int64(6, v->owner_id);
  st->bind_opt_text(7, v->scadenza);
  st->bind_opt_int64(8, attore_id);
  st->bind_text(9, adesso_iso());
  st->bind_text(10, identita::nuovo_global_uid());
  auto r = st->execute();
  if (!r) return errore(r.error());
  const int64_t id = db.last_insert_rowid();
  auto m = marca_entita_per_comando(db, reg.tabella, id);
  if (!m) return errore(m.error());
  return id;
}

// An optional field left out is written as NULL, not kept, so the caller must send again every
// value that should stay.
Result<void> aggiorna_voce_registro(Db& db, Transaction&, TipoRegistro tipo, int64_t progetto_id, int64_t id,
                                    const DatiVoceRegistro& dati) {
  const Registro& reg = registro(tipo);
  auto v = controlla(db, reg, progetto_id, dati);
  if (!v) return errore(v.error());
  // Shared numbering again, here with ?5 as the gap in the open point version.
  const std::string sql =
      reg.con_categoria
          ? "UPDATE punch_item SET task_id = ?3, description = ?4, category = ?5, severity = ?6, owner_user_id = ?7, "
            "due_date = ?8 WHERE id = ?1 AND project_id = ?2"
          : "UPDATE open_point SET task_id = ?3, description = ?4, priority = ?6, owner_user_id = ?7, "
            "due_date = ?8 WHERE id = ?1 AND project_id = ?2";
  auto st = db.prepare(sql);
  if (!st) return errore(st.error());
  st->bind_int64(1, id);
  st->bind_int64(2, progetto_id);
  st->bind_opt_int64(3, v->task_id);
  st->bind_text(4, v->descrizione);
  if (reg.con_categoria) st->bind_opt_text(5, v->categoria);
  st->bind_text(6, dati.classe);
  st->bind_opt_int64(7, v->owner_id);
  st->bind_opt_text(8, v->scadenza);
  auto r = st->execute();
  if (!r) return errore(r.error());
  // Reached only after the checks, so an invalid description is reported even when the item
  // doesn't exist.
  if (db.changes() == 0) return errore(frase(reg, "non trovato nel progetto"));
  return marca_entita_per_comando(db, reg.tabella, id);
}

// The switch picks a statement and its refusal sentence; binding, running and marking are then
// shared by the five changes.
Result<void> cambia_stato_voce(Db& db, Transaction&, TipoRegistro tipo, int64_t progetto_id, int64_t id,
                               CambioStatoVoce cambio, std::optional<int64_t> attore_id) {
  const Registro& reg = registro(tipo);
  // The role comes first: a user who may not verify learns that whatever the item, without learning whether it
  // exists.
  if (cambio == CambioStatoVoce::verifica) {
    // Only pass or fail matters here; the value returned on success is not needed.
    auto nome = auth::richiedi_ruoli(db, attore_id, {RuoloUtente::supervisore, RuoloUtente::coordinatore_piano});
    if (!nome) return errore(nome.error());
  }
  // The allowed source states sit in the WHERE clause of the one statement that changes the row: of two windows
  // (or a double click) moving the same item, only the first finds it in the source state.
  std::string sql;
  // Set beside each statement so that it names the source state that change requires. It leaves
  // open whether the item was missing or in the wrong state, because a count of zero rows can't
  // tell.
  std::string_view rifiuto;
  switch (cambio) {
    case CambioStatoVoce::avvia:
      sql = "UPDATE " + tabella(reg) + " SET state = 'in_progress' WHERE id = ?1 AND project_id = ?2 AND state = 'open'";
      rifiuto = "non trovato o non aperto";
      break;
    // Passing through in_progress is optional: an open item can be closed directly.
    case CambioStatoVoce::chiudi:
      sql = "UPDATE " + tabella(reg) +
            " SET state = 'closed', closed_at = ?3 WHERE id = ?1 AND project_id = ?2 AND state IN ('open', 'in_progress')";
      rifiuto = "non trovato o già chiuso";
      break;
    case CambioStatoVoce::verifica:
      sql = "UPDATE " + tabella(reg) +
            " SET state = 'verified', verified_at = ?3, verified_by = ?4 WHERE id = ?1 AND project_id = ?2 "
            "AND state = 'closed'";
      rifiuto = "non trovato o non chiuso";
      break;
    // Clears the closing and verification stamps together with the state, so a reopened item
    // carries no trace of its earlier round in these columns.
    case CambioStatoVoce::riapri:
      sql = "UPDATE " + tabella(reg) +
            " SET state = 'open', closed_at = NULL, verified_by = NULL, verified_at = NULL "
            "WHERE id = ?1 AND project_id = ?2 AND state != 'open'";
      rifiuto = "non trovato o già aperto";
      break;
    // Has no state condition, so an item can be deleted in any state and the refusal speaks only
    // of a missing one.
    case CambioStatoVoce::elimina:
      sql = "DELETE FROM " + tabella(reg) + " WHERE id = ?1 AND project_id = ?2";
      rifiuto = "non trovato nel progetto";
      break;
  }
  auto st = db.prepare(sql);
  if (!st) return errore(st.error());
  st->bind_int64(1, id);
  st->bind_int64(2, progetto_id);
  // Binds only what the chosen statement declares, because SQLite rejects an index above its
  // highest parameter: ?3 exists for chiudi and verifica, ?4 for verifica alone.
  if (cambio == CambioStatoVoce::chiudi || cambio == CambioStatoVoce::verifica) st->bind_text(3, adesso_iso());
  if (cambio == CambioStatoVoce::verifica) st->bind_opt_int64(4, attore_id);
  auto r = st->execute();
  if (!r) return errore(r.error());
  // For example, avvia on a closed punch item changes no row and answers "punch item non trovato o
  // non aperto".
  if (db.changes() == 0) return errore(frase(reg, rifiuto));
  return marca_entita_per_comando(db, reg.tabella, id);
}

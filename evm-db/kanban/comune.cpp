/*
 * Runs the small parametrised statements of the Kanban queries and turns each failure into an
 * error result. The integer helpers share one preparation step; renumbering and colouring also
 * mark the rows they touch as dirty. No function here opens a transaction, so a caller that needs
 * several writes to stand or fall together must hold one.
 */
#include "evm-db/kanban/comune.h"

#include "evm-db/colonne.h"
#include "evm-db/kanban/lavagne.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"

namespace kanban_interno {

namespace {

// Binds by place: the first integer of the list becomes ?1, the second ?2.
Result<Statement> prepara(Db& db, std::string_view sql, std::initializer_list<int64_t> parametri) {
  auto st = db.prepare(sql);
  if (!st) return errore(st.error());
  int i = 1;
  for (int64_t p : parametri) st->bind_int64(i++, p);
  return std::move(*st);
}

}  // namespace

Result<int64_t> intero_da(Db& db, std::string_view sql, std::initializer_list<int64_t> parametri) {
  auto st = prepara(db, sql, parametri);
  if (!st) return errore(st.error());
  auto riga = st->step();
  if (!riga) return errore(riga.error());
  // A query that yields no row counts as 0, not as an error.
  if (!*riga) return 0;
  return col_intero(*st, 0);
}

Result<int64_t> esegui_interi(Db& db, std::string_view sql, std::initializer_list<int64_t> parametri) {
  auto st = prepara(db, sql, parametri);
  if (!st) return errore(st.error());
  auto r = st->execute();
  if (!r) return errore(r.error());
  // The count belongs to the latest statement on the connection, so it is read before anything
  // else runs.
  return db.changes();
}

// For ids 7, 4, 9 the first pass writes -1, -2, -3 and the second 0, 1, 2. A failure between the
// two leaves parked negative positions unless the caller rolls back.
Result<void> rinumera_posizioni(Db& db, std::string_view entita, std::string_view sql,
                                std::initializer_list<int64_t> filtro, const std::vector<int64_t>& ids,
                                std::string (*mancante)(int64_t)) {
  // Where each listed row stood before: only a row whose place changes is marked.
  std::vector<std::optional<int64_t>> prima;
  {
    auto leggi = db.prepare("SELECT position FROM \"" + std::string(entita) + "\" WHERE id = ?1");
    if (!leggi) return errore(leggi.error());
    for (int64_t id : ids) {
      leggi->reset();
      leggi->bind_int64(1, id);
      auto r = leggi->step();
      if (!r) return errore(r.error());
      prima.push_back(*r ? leggi->col_opt_int64(0) : std::nullopt);
    }
  }
  auto st = prepara(db, sql, filtro);
  if (!st) return errore(st.error());
  // With two filter integers on ?1 and ?2, the id goes to ?3 and the position to ?4.
  const int parametro_id = static_cast<int>(filtro.size()) + 1;
  for (int passo = 0; passo < 2; ++passo) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const auto indice = static_cast<int64_t>(i);
      // The filter integers are bound once, before the loops: this relies on a reset keeping
      // bindings, as SQLite's does.
      st->reset();
      st->bind_int64(parametro_id, ids[i]);
      st->bind_int64(parametro_id + 1, passo == 0 ? -(indice + 1) : indice);
      auto r = st->execute();
      if (!r) return errore(r.error());
      if (mancante != nullptr && db.changes() == 0) return errore(mancante(ids[i]));
    }
  }
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // A null position from before equals no index, so that row is marked too.
    if (prima[i] == static_cast<int64_t>(i)) continue;
    auto m = marca_entita_per_comando(db, entita, ids[i]);
    if (!m) return errore(m.error());
  }
  return {};
}

Result<void> imposta_colore(Db& db, std::string_view entita, std::string_view sql, int64_t progetto_id, int64_t id,
                            const std::optional<std::string>& colore, std::string_view non_trovata) {
  auto v = valida_colore_kanban(colore);
  if (!v) return errore(v.error());
  auto st = db.prepare(sql);
  if (!st) return errore(st.error());
  st->bind_int64(1, id);
  st->bind_int64(2, progetto_id);
  // No colour binds null, which is how a colour is cleared.
  st->bind_opt_text(3, colore);
  auto r = st->execute();
  if (!r) return errore(r.error());
  if (db.changes() == 0) return errore(std::string(non_trovata));
  return marca_entita_per_comando(db, entita, id);
}

}  // namespace kanban_interno

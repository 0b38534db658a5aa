/*
 * Lists and writes which WBS nodes belong to a baseline's scope. Both paths first have the
 * baseline checked against the project, so a baseline the check refuses ends the call before its
 * scope rows are read or changed. The list starts from the WBS nodes and joins the stored rows to
 * them, while a write upserts one row, finds its rowid again and passes that to the sync marking.
 */
#include "evm-db/baseline/scope.h"

#include "base/testo.h"
#include "evm-db/baseline/baseline.h"
#include "evm-db/colonne.h"
#include "evm-db/identita.h"
#include "evm-db/righe.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"

Result<RigaScopeBaseline> leggi_riga_baseline_scope(const Statement& st) {
  RigaScopeBaseline r;
  auto letta = leggi_colonne(st, 0, r.wbs_id, r.codice, r.nome, r.incluso, r.nota);
  if (!letta) return errore(letta.error());
  return r;
}

Result<std::vector<RigaScopeBaseline>> elenco_scope_baseline(Db& db, int64_t progetto_id, int64_t baseline_id) {
  auto v = verifica_baseline_del_progetto(db, progetto_id, baseline_id);
  if (!v) return errore(v.error());
  // The baseline test must stay in the ON clause: in WHERE it would drop the nodes that have no
  // scope row, which COALESCE here reports as included.
  auto st = db.prepare(
      "SELECT w.id, w.code, w.name, COALESCE(bs.included, 1), bs.note FROM wbs w "
      "LEFT JOIN baseline_scope bs ON bs.wbs_id = w.id AND bs.baseline_id = ?2 "
      "WHERE w.project_id = ?1 ORDER BY w.code");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  st->bind_int64(2, baseline_id);
  return raccogli_righe(*st, leggi_riga_baseline_scope);
}

// Answers kNessunaRiga when the pair has no row.
Result<int64_t> rowid_baseline_scope(Db& db, int64_t baseline_id, int64_t wbs_id) {
  auto st = db.prepare("SELECT rowid FROM baseline_scope WHERE baseline_id = ?1 AND wbs_id = ?2");
  if (!st) return errore(st.error());
  st->bind_int64(1, baseline_id);
  st->bind_int64(2, wbs_id);
  auto r = st->step();
  if (!r) return errore(r.error());
  if (!*r) return errore(std::string(kNessunaRiga));
  return st->col_int64(0);
}

Result<void> scrivi_baseline_scope(Db& db, Transaction&, int64_t progetto_id, int64_t baseline_id, int64_t wbs_id,
                                   bool incluso, const std::optional<std::string>& nota) {
  auto v = verifica_baseline_del_progetto(db, progetto_id, baseline_id);
  if (!v) return errore(v.error());
  // The upsert knows nothing of projects, so without this count a node of another project could
  // enter the baseline's scope.
  auto w = db.prepare("SELECT COUNT(*) FROM wbs WHERE id = ?1 AND project_id = ?2");
  if (!w) return errore(w.error());
  w->bind_int64(1, wbs_id);
  w->bind_int64(2, progetto_id);
  auto rw = w->step();
  if (!rw) return errore(rw.error());
  if (!*rw || w->col_int64(0) == 0) return errore("nodo WBS non trovato nel progetto");

  std::optional<std::string> testo;
  if (nota && !vuoto_dopo_taglio(*nota)) testo = std::string(taglia_spazi(*nota));
  auto st = db.prepare(
      "INSERT INTO baseline_scope (baseline_id, wbs_id, included, note, global_uid) VALUES (?1, ?2, ?3, ?4, ?5) "
      "ON CONFLICT (baseline_id, wbs_id) DO UPDATE SET included = excluded.included, note = excluded.note");
  if (!st) return errore(st.error());
  st->bind_int64(1, baseline_id);
  st->bind_int64(2, wbs_id);
  st->bind_int64(3, incluso ? 1 : 0);
  st->bind_opt_text(4, testo);
  st->bind_text(5, identita::nuovo_global_uid());
  auto e = st->execute();
  if (!e) return errore(e.error());
  // Looked up by key because an upsert that takes the update path does not set SQLite's last
  // insert rowid.
  auto rowid = rowid_baseline_scope(db, baseline_id, wbs_id);
  if (!rowid) return errore(rowid.error());
  return marca_entita_per_comando(db, "baseline_scope", *rowid);
}

/*
 * Keeps a project's stored data-quality issues in step with the findings that a source reports,
 * and lists, counts and reopens those issues. The recalculation loads the active and the resolved
 * issues of one source and snapshot into queues by key, then lets each finding take an active
 * issue, else a resolved one, else insert a new row. Active issues that no finding took are
 * resolved at the end, so the list passed in must be the source's complete result for that
 * snapshot. Reads and writes share one transaction, and an issue moves between 'aperta',
 * 'accettata' and 'risolta' instead of being deleted.
 */
#include "evm-db/evm/problemi.h"

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <tuple>

#include "base/data_ora.h"
#include "evm-db/colonne.h"
#include "evm-db/righe.h"
#include "evm-db/sqlite.h"

namespace {

// The sources that a recalculation accepts. The text is also stored with the issue and selects
// which rows a later run may touch, so renaming one here would leave its old issues out of reach
// of the new name.
constexpr std::array<std::string_view, 5> kFonti{"motore", "resync", "avanzamento", "import_piano", "import_workbook"};
// The counting function below compares against these same texts, so a severity added here also
// needs a branch there.
constexpr std::array<std::string_view, 3> kGravita{"critico", "avviso", "info"};
// 'agile' is allowed by the column but written by no command.
constexpr std::array<std::string_view, 9> kCategorie{"date",     "costi",     "import",    "flusso",     "riserve",
                                                     "baseline", "metodo_ev", "perimetro", "avanzamento"};

// Exact, case-sensitive match: "Critico" is not accepted for "critico".
template <std::size_t N>
bool ammesso(const std::array<std::string_view, N>& vocabolario, std::string_view v) {
  return std::find(vocabolario.begin(), vocabolario.end(), v) != vocabolario.end();
}

// The reconcile's key within one source and snapshot; std::optional orders none before any id, so NULL links
// compare equal to each other, which the table's UNIQUE constraint does not do.
using ChiaveProblema = std::tuple<std::string, std::optional<int64_t>, std::optional<int64_t>>;

// An open or accepted issue as read before matching. It holds the texts a finding may change, so
// that an unchanged one can be recognised without a write; its key lives in the map of the set.
struct ProblemaAttivo {
  int64_t id = 0;
  std::string severity;
  std::string category;
  std::string message;
  std::optional<std::string> suggestion;
  // Set once a finding has taken this issue; those still false after the last finding are
  // resolved.
  bool riportato = false;
};

// Steps the statement once and takes the first row's id. No row is a normal answer (none), kept
// apart from a failed step or an unreadable id, which are errors.
Result<std::optional<int64_t>> id_opzionale(Statement& st) {
  auto riga = st.step();
  if (!riga) return errore(riga.error());
  if (!*riga) return std::optional<int64_t>{};
  auto id = col_intero(st, 0);
  if (!id) return errore(id.error());
  return std::optional<int64_t>(*id);
}

// The link of a finding: the row whose visible name equals the text exactly; none when no text or no row.
Result<std::optional<int64_t>> collegamento(Statement& st, int64_t progetto_id, const std::optional<std::string>& nome) {
  if (!nome) return std::optional<int64_t>{};
  // The same prepared statement serves every finding and may still stand on the row of the
  // previous one; SQLite refuses new bindings until it is reset.
  st.reset();
  st.bind_int64(1, progetto_id);
  st.bind_text(2, *nome);
  return id_opzionale(st);
}

// The rows own the issues and the map refers to them by position, which stays valid while the
// vector grows during reading, as a pointer would not.
struct InsiemeAttivo {
  std::vector<ProblemaAttivo> righe;
  std::map<ChiaveProblema, std::deque<std::size_t>> per_chiave;  // row positions, oldest issue first
};

Result<InsiemeAttivo> leggi_insieme_attivo(Db& db, int64_t progetto_id, std::optional<int64_t> snapshot_id,
                                           std::string_view source) {
  // Accepted issues count as active, so a finding that comes back matches them instead of opening
  // a second issue. The separate NULL test is needed because in SQL `NULL = NULL` is not true:
  // without it, issues that belong to no snapshot would never be found. The order by id is what
  // makes each queue oldest first.
  auto st = db.prepare(
      "SELECT id, code, task_id, wbs_id, severity, category, message, suggestion FROM data_quality_issue "
      "WHERE project_id = ?1 AND source = ?2 AND (snapshot_id = ?3 OR (snapshot_id IS NULL AND ?3 IS NULL)) "
      "AND state IN ('aperta', 'accettata') ORDER BY id");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  st->bind_text(2, source);
  st->bind_opt_int64(3, snapshot_id);
  InsiemeAttivo insieme;
  for (;;) {
    auto riga = st->step();
    if (!riga) return errore(riga.error());
    if (!*riga) return insieme;
    ProblemaAttivo p;
    ChiaveProblema chiave;
    auto letta = leggi_colonne(*st, 0, p.id, std::get<0>(chiave), std::get<1>(chiave), std::get<2>(chiave), p.severity,
                               p.category, p.message, p.suggestion);
    if (!letta) return errore(letta.error());
    // The position is taken before the row is appended, so the size is the index the row is about
    // to get: 0 for the first, 1 for the second.
    insieme.per_chiave[std::move(chiave)].push_back(insieme.righe.size());
    insieme.righe.push_back(std::move(p));
  }
}

// The resolved issues of one source and snapshot, by key, oldest first: a finding that matches no active issue
// reopens the oldest resolved one of its key. Read once, so that matching a list of findings costs O(n log n)
// whatever the repetitions, instead of one query per finding (which scanned every issue of an equal key).
using RisoltePerChiave = std::map<ChiaveProblema, std::deque<int64_t>>;

Result<RisoltePerChiave> leggi_risolte(Db& db, int64_t progetto_id, std::optional<int64_t> snapshot_id,
                                      std::string_view source) {
  // `IS` compares NULL with NULL as equal, so this picks the same snapshot scope as the query for
  // active issues.
  auto st = db.prepare(
      "SELECT id, code, task_id, wbs_id FROM data_quality_issue "
      "WHERE project_id = ?1 AND source = ?2 AND snapshot_id IS ?3 AND state = 'risolta' ORDER BY id");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  st->bind_text(2, source);
  st->bind_opt_int64(3, snapshot_id);
  RisoltePerChiave risolte;
  for (;;) {
    auto riga = st->step();
    if (!riga) return errore(riga.error());
    if (!*riga) return risolte;
    int64_t id = 0;
    ChiaveProblema chiave;
    auto letta = leggi_colonne(*st, 0, id, std::get<0>(chiave), std::get<1>(chiave), std::get<2>(chiave));
    if (!letta) return errore(letta.error());
    risolte[std::move(chiave)].push_back(id);
  }
}

// Compares exactly the four fields that `lega_testi` writes; a field added to one must be added to
// the other, or its changes would go unwritten. Code, task and WBS need no check, being equal by
// key.
bool stessi_testi(const ProblemaAttivo& p, const Riscontro& r) {
  return p.severity == r.severity && p.category == r.category && p.message == r.message && p.suggestion == r.suggestion;
}

// Binds parameters 2 to 5, numbered alike in the update and the reopen statements; the caller
// binds the id as parameter 1.
void lega_testi(Statement& st, const Riscontro& r) {
  st.bind_text(2, r.severity);
  st.bind_text(3, r.category);
  st.bind_text(4, r.message);
  st.bind_opt_text(5, r.suggestion);
}

}  // namespace

// Reads by position from column 0, so the order of the fields here must follow that of
// `kColonneProblema`.
Result<ProblemaQualita> leggi_problema(const Statement& st) {
  ProblemaQualita p;
  auto letta = leggi_colonne(st, 0, p.id, p.snapshot_id, p.code, p.severity, p.category, p.task_uid, p.wbs_codice,
                             p.scope_id, p.message, p.suggestion, p.state, p.accepted_by, p.accepted_reason,
                             p.accepted_at, p.resolved_at, p.source, p.created_at);
  if (!letta) return errore(letta.error());
  return p;
}

// Newest issue first. The left joins keep issues that have no task or no WBS link.
Result<std::vector<ProblemaQualita>> elenca_problemi(Db& db, int64_t progetto_id) {
  auto st = db.prepare(std::string("SELECT ") + kColonneProblema +
                       " FROM data_quality_issue i LEFT JOIN task t ON t.id = i.task_id "
                       "LEFT JOIN wbs w ON w.id = i.wbs_id WHERE i.project_id = ?1 ORDER BY i.id DESC");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  return raccogli_righe(*st, leggi_problema);
}

// Counts open issues only; accepted and resolved ones are left out. A severity without open issues
// yields no group, so its counter keeps its initial value.
Result<ConteggioProblemi> conta_problemi(Db& db, int64_t progetto_id) {
  auto st = db.prepare(
      "SELECT severity, COUNT(*) FROM data_quality_issue WHERE project_id = ?1 AND state = 'aperta' GROUP BY severity");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  ConteggioProblemi c;
  for (;;) {
    auto riga = st->step();
    if (!riga) return errore(riga.error());
    if (!*riga) return c;
    auto sev = col_testo_rigoroso(*st, 0);
    if (!sev) return errore(sev.error());
    auto n = col_intero(*st, 1);
    if (!n) return errore(n.error());
    if (*sev == "critico") c.critici = *n;
    else if (*sev == "avviso") c.avvisi = *n;
    else if (*sev == "info") c.info = *n;
  }
}

Result<EsitoRicalcolo> ricalcola_anomalie(Db& db, int64_t progetto_id, std::optional<int64_t> snapshot_id,
                                          std::string_view source, const std::vector<Riscontro>& riscontri) {
  // All the vocabulary checks come before the transaction, so one invalid finding rejects the
  // whole list with nothing written.
  if (!ammesso(kFonti, source)) return errore("fonte non valida: " + std::string(source));
  for (const Riscontro& r : riscontri) {
    if (!ammesso(kGravita, r.severity)) return errore("gravità non valida: " + r.severity);
    if (!ammesso(kCategorie, r.category)) return errore("categoria non valida: " + r.category);
  }

  // The queues are read inside the transaction that also writes, so they describe the same state
  // that the updates change. Every error below returns before the commit.
  auto tx = Transaction::begin(db);
  if (!tx) return errore(tx.error());
  auto attivo = leggi_insieme_attivo(db, progetto_id, snapshot_id, source);
  if (!attivo) return errore(attivo.error());
  auto risolte = leggi_risolte(db, progetto_id, snapshot_id, source);
  if (!risolte) return errore(risolte.error());

  auto cerca_task = db.prepare("SELECT id FROM task WHERE project_id = ?1 AND uid_source = ?2");
  if (!cerca_task) return errore(cerca_task.error());
  // WBS codes are unique by the commands' checks only; should a file hold two equal codes, the older node wins.
  auto cerca_wbs = db.prepare("SELECT id FROM wbs WHERE project_id = ?1 AND code = ?2 ORDER BY id LIMIT 1");
  if (!cerca_wbs) return errore(cerca_wbs.error());
  auto aggiorna = db.prepare(
      "UPDATE data_quality_issue SET severity = ?2, category = ?3, message = ?4, suggestion = ?5 WHERE id = ?1");
  if (!aggiorna) return errore(aggiorna.error());
  auto riapri = db.prepare(
      "UPDATE data_quality_issue SET state = 'aperta', resolved_at = NULL, severity = ?2, category = ?3, "
      "message = ?4, suggestion = ?5 WHERE id = ?1");
  if (!riapri) return errore(riapri.error());
  // A finding whose full key (snapshot, task and WBS all set) is already taken, by an issue of another source or
  // by an earlier finding of this same list, is the same problem already on record: it is not inserted twice, and
  // the run does not fail on the table's unique key.
  auto inserisci = db.prepare(
      "INSERT INTO data_quality_issue (project_id, snapshot_id, code, severity, category, task_id, wbs_id, scope_id, "
      "message, suggestion, state, source, created_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 'aperta', ?11, ?12) "
      "ON CONFLICT (project_id, snapshot_id, code, task_id, wbs_id) DO NOTHING");
  if (!inserisci) return errore(inserisci.error());

  EsitoRicalcolo esito;
  for (const Riscontro& r : riscontri) {
    auto task = collegamento(*cerca_task, progetto_id, r.task_uid);
    if (!task) return errore(task.error());
    auto wbs = collegamento(*cerca_wbs, progetto_id, r.wbs_codice);
    if (!wbs) return errore(wbs.error());

    // Each finding consumes one issue of its key. With active issues 4 and 9 of equal key, a
    // single finding keeps 4, and 9 is resolved below; with three findings the first two take 4
    // and 9, and the third goes on to the resolved queue or the insert. The state is not touched,
    // so an accepted issue stays accepted.
    auto coda = attivo->per_chiave.find(ChiaveProblema{r.code, *task, *wbs});
    // A queue that has been used up stays in the map, so finding the key is not enough.
    if (coda != attivo->per_chiave.end() && !coda->second.empty()) {
      ProblemaAttivo& p = attivo->righe[coda->second.front()];
      coda->second.pop_front();
      p.riportato = true;
      if (stessi_testi(p, r)) continue;  // nothing to write: a repeated list leaves the file as it was
      aggiorna->reset();
      aggiorna->bind_int64(1, p.id);
      lega_testi(*aggiorna, r);
      auto u = aggiorna->execute();
      if (!u) return errore(u.error());
      continue;
    }

    // Reached only when no active issue of the key is left. The reopened issue is not among the
    // active rows read earlier, so the closing loop does not resolve it again.
    auto risolta = risolte->find(ChiaveProblema{r.code, *task, *wbs});
    if (risolta != risolte->end() && !risolta->second.empty()) {
      riapri->reset();
      riapri->bind_int64(1, risolta->second.front());
      risolta->second.pop_front();
      lega_testi(*riapri, r);
      auto u = riapri->execute();
      if (!u) return errore(u.error());
      ++esito.riaperte;
      continue;
    }

    inserisci->reset();
    inserisci->bind_int64(1, progetto_id);
    inserisci->bind_opt_int64(2, snapshot_id);
    inserisci->bind_text(3, r.code);
    inserisci->bind_text(4, r.severity);
    inserisci->bind_text(5, r.category);
    inserisci->bind_opt_int64(6, *task);
    inserisci->bind_opt_int64(7, *wbs);
    inserisci->bind_opt_int64(8, r.scope_id);
    inserisci->bind_text(9, r.message);
    inserisci->bind_opt_text(10, r.suggestion);
    inserisci->bind_text(11, source);
    inserisci->bind_text(12, adesso_iso());
    auto i = inserisci->execute();
    if (!i) return errore(i.error());
    // A conflict makes the insert succeed with no row changed, so only rows really added are
    // counted as new.
    if (db.changes() > 0) ++esito.nuove;
  }

  // Must follow the whole loop, since any later finding could still take an issue. An empty list
  // of findings therefore resolves every active issue of this source and snapshot, accepted ones
  // included.
  auto risolvi = db.prepare("UPDATE data_quality_issue SET state = 'risolta', resolved_at = ?2 WHERE id = ?1");
  if (!risolvi) return errore(risolvi.error());
  for (const ProblemaAttivo& p : attivo->righe) {
    if (p.riportato) continue;
    risolvi->reset();
    risolvi->bind_int64(1, p.id);
    risolvi->bind_text(2, adesso_iso());
    auto u = risolvi->execute();
    if (!u) return errore(u.error());
    ++esito.risolte;
  }

  auto c = tx->commit();
  if (!c) return errore(c.error());
  return esito;
}

// Puts an accepted or resolved issue back to open and erases who accepted it, why and when. From
// then on it counts as active: the next recalculation of its source and snapshot resolves it again
// unless a finding matches it.
Result<void> riapri_anomalia(Db& db, int64_t progetto_id, int64_t problema_id) {
  auto st = db.prepare(
      "UPDATE data_quality_issue SET state = 'aperta', accepted_by = NULL, accepted_reason = NULL, "
      "accepted_at = NULL, resolved_at = NULL WHERE id = ?1 AND project_id = ?2 AND state != 'aperta'");
  if (!st) return errore(st.error());
  st->bind_int64(1, problema_id);
  st->bind_int64(2, progetto_id);
  auto r = st->execute();
  if (!r) return errore(r.error());
  // No row changed covers three cases that are not told apart: an unknown id, an issue of another
  // project, or one already open.
  if (db.changes() == 0) return errore("anomalia non trovata o già aperta");
  return {};
}

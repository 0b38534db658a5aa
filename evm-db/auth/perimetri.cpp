/*
 * Creates scopes over a WBS subtree and lists them. Creation checks the code and the owner, stores
 * the rule as JSON in the scope row, copies the tasks of each node in the subtree and marks the
 * row for other copies, all before a single commit at the end. Listing goes the other way and gets
 * the code back from the stored JSON. Writer and reader meet only on the "wbs" member, so that key
 * must change on both sides together.
 */
#include "evm-db/auth/perimetri.h"

#include "base/data_ora.h"
#include "base/testo.h"
#include "evm-db/identita.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"

namespace {

// A count gives one row even when nothing matches, so the answer rests on the number, not on
// whether a row came.
Result<bool> codice_esiste(Db& db, int64_t progetto_id, const std::string& codice) {
  auto st = db.prepare("SELECT count(*) FROM wbs WHERE project_id = ?1 AND code = ?2");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  st->bind_text(2, codice);
  auto r = st->step();
  if (!r) return errore(r.error());
  return *r && st->col_int64(0) > 0;
}

// The owner's row id: none for no owner, the sentence when the identifier names nobody.
Result<std::optional<int64_t>> id_proprietario(Db& db, const std::optional<std::string>& uid) {
  // Two levels of answer: a failed Result is a database error or an unknown identifier, while a
  // successful one holding an empty optional means the scope has no owner.
  if (!uid || uid->empty()) return std::optional<int64_t>{};
  auto st = db.prepare("SELECT id FROM user_profile WHERE user_uid = ?1");
  if (!st) return errore(st.error());
  st->bind_text(1, *uid);
  auto r = st->step();
  if (!r) return errore(r.error());
  if (!*r) return errore("utente " + *uid + " non trovato");
  return std::optional<int64_t>(st->col_int64(0));
}

// The ids of the project's WBS nodes in the subtree. The codes are compared here rather than in SQL: LIKE folds
// ASCII case and would need the user's text turned into a pattern.
Result<std::vector<int64_t>> nodi_del_sottoalbero(Db& db, int64_t progetto_id, const std::string& radice) {
  // Every node of the project is read and filtered here, so the cost follows the size of the whole
  // WBS, not of the subtree.
  auto st = db.prepare("SELECT id, code FROM wbs WHERE project_id = ?1 ORDER BY id");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  std::vector<int64_t> nodi;
  for (;;) {
    auto r = st->step();
    if (!r) return errore(r.error());
    if (!*r) break;
    if (nel_sottoalbero_wbs(st->col_text(1), radice)) nodi.push_back(st->col_int64(0));
  }
  return nodi;
}

}  // namespace

bool nel_sottoalbero_wbs(std::string_view codice_nodo, std::string_view radice) {
  if (!codice_nodo.starts_with(radice)) return false;
  // With the root "1.2", the node "1.2" passes by equal length, "1.2.3" passes because the
  // character at index 3 is a dot, and "1.20" fails because it is a zero. The prefix test above
  // guarantees that the index is inside the text whenever the lengths differ.
  return codice_nodo.size() == radice.size() || codice_nodo[radice.size()] == '.';
}

Result<int64_t> inserisci_perimetro(Db& db, int64_t progetto_id, std::string_view nome_dato,
                                    std::string_view codice_dato, const std::optional<std::string>& proprietario_uid) {
  // Trimmed before the emptiness test, so a name or code made only of blanks is refused too.
  const std::string nome(taglia_spazi(nome_dato)), codice(taglia_spazi(codice_dato));
  if (nome.empty() || codice.empty()) return errore("nome e codice WBS del perimetro sono obbligatori");

  // Opened before the two lookups, so the code and the owner they find still hold when the scope
  // row is written.
  auto tx = Transaction::begin(db);
  if (!tx) return errore(tx.error());
  auto esiste = codice_esiste(db, progetto_id, codice);
  if (!esiste) return errore(esiste.error());
  if (!*esiste) return errore("il codice WBS " + codice + " non esiste nel progetto");
  auto proprietario = id_proprietario(db, proprietario_uid);
  if (!proprietario) return errore(proprietario.error());

  // Built as a JSON value rather than by joining text, so a quote or backslash in the code is
  // escaped. The code A.1 is stored as {"wbs":"A.1"}.
  Json regola = Json::object();
  regola["wbs"] = codice;
  // Read once, so the scope's resolved_at and the added_at of its tasks are the same instant.
  const std::string adesso = adesso_iso();

  auto ins = db.prepare(
      "INSERT INTO scope (project_id, name, rule_kind, rule_json, owner_user_id, resolved_at, global_uid) "
      "VALUES (?1, ?2, 'wbs', ?3, ?4, ?5, ?6)");
  if (!ins) return errore(ins.error());
  ins->bind_int64(1, progetto_id);
  ins->bind_text(2, nome);
  // The replace handler matters: by default dump throws on text that is not valid UTF-8, while
  // here the bad bytes become the replacement character.
  ins->bind_text(3, regola.dump(-1, ' ', false, Json::error_handler_t::replace));
  ins->bind_opt_int64(4, *proprietario);
  ins->bind_text(5, adesso);
  ins->bind_text(6, identita::nuovo_global_uid());
  auto creato = ins->execute();
  if (!creato) return errore(creato.error());
  // Must be read before the scope_task inserts below, which would move the last row id on.
  const int64_t id = db.last_insert_rowid();

  auto nodi = nodi_del_sottoalbero(db, progetto_id, codice);
  if (!nodi) return errore(nodi.error());
  // The task list is a copy of this moment: the UID is copied too, and tasks added to the subtree later never
  // join the scope.
  auto copia = db.prepare(
      "INSERT INTO scope_task (scope_id, task_id, uid_source, added_at) "
      "SELECT ?1, id, uid_source, ?2 FROM task WHERE project_id = ?3 AND wbs_id = ?4 AND is_summary = 0");
  if (!copia) return errore(copia.error());
  // One statement serves all the nodes and is reset before each new binding. A subtree without
  // tasks is no error: the scope is created with none.
  for (int64_t nodo : *nodi) {
    copia->reset();
    copia->bind_int64(1, id);
    copia->bind_text(2, adesso);
    copia->bind_int64(3, progetto_id);
    copia->bind_int64(4, nodo);
    auto r = copia->execute();
    if (!r) return errore(r.error());
  }
  // Task rows stay local; only the scope row travels to other copies.
  auto marca = marca_entita_per_comando(db, "scope", id);
  if (!marca) return errore(marca.error());
  auto c = tx->commit();
  if (!c) return errore(c.error());
  return id;
}

std::optional<std::string> codice_wbs_della_regola(std::string_view rule_json) {
  // The last argument turns parse exceptions off, so malformed text gives a discarded value to
  // test.
  const Json j = Json::parse(rule_json, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  auto it = j.find("wbs");
  // The type is checked before get, which would throw on a number: {"wbs": 5} gives none.
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Reads by position, in the order of kColonneRigaPerimetro: a column added or moved there must be
// moved here too. The statement must already stand on a row.
RigaPerimetro riga_perimetro(const Statement& st) {
  RigaPerimetro r;
  r.id = st.col_int64(0);
  r.nome = st.col_text(1);
  r.codice_wbs = codice_wbs_della_regola(st.col_text(2));
  r.task = st.col_int64(3);
  r.proprietario = st.col_opt_text(4);
  return r;
}

Result<std::vector<RigaPerimetro>> elenca_perimetri(Db& db, int64_t progetto_id) {
  // The left join keeps scopes without an owner in the list.
  auto st = db.prepare(std::string("SELECT ") + kColonneRigaPerimetro +
                       " FROM scope s LEFT JOIN user_profile u ON u.id = s.owner_user_id"
                       " WHERE s.project_id = ?1 ORDER BY s.name, s.id");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  std::vector<RigaPerimetro> out;
  for (;;) {
    auto r = st->step();
    if (!r) return errore(r.error());
    if (!*r) break;
    out.push_back(riga_perimetro(*st));
  }
  return out;
}

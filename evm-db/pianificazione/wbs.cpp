/*
 * Reads and edits the tree of dotted codes, which the table holds twice: as text in `code` and as
 * a link in `parent_id`. Insertion and recoding derive the link from the code, while the alignment
 * at the end goes the other way and derives codes from the links. The editing functions first
 * resolve the code to an id, make their checks, write, and finish by marking one node for the
 * commit log. They open no transaction themselves, so rows written before a failure are undone
 * only by the caller's rollback.
 */
#include "evm-db/pianificazione/wbs.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "base/testo.h"
#include "evm-db/colonne.h"
#include "evm-db/identita.h"
#include "evm-db/pianificazione/due_passi.h"
#include "evm-db/righe.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"

namespace {

// The parent code of a dotted code: everything before the last ".", or none for a top-level code.
std::optional<std::string> codice_padre(std::string_view codice) {
  // "1.2.3" gives "1.2", and "1", having no dot, gives none.
  const auto p = codice.rfind('.');
  if (p == std::string_view::npos) return std::nullopt;
  return std::string(codice.substr(0, p));
}

// The id of the parent node named by `codice`'s prefix: none for a top-level code, "il nodo padre {} non esiste"
// when the prefix names no node.
Result<std::optional<int64_t>> padre_per_codice(Db& db, int64_t progetto_id, std::string_view codice) {
  // The two layers of the result differ: an inner none is a valid answer meaning top level, while
  // a prefix that names no node is an error and stops the caller before it writes.
  auto padre = codice_padre(codice);
  if (!padre) return std::optional<int64_t>{};
  auto id = id_wbs_per_codice(db, progetto_id, *padre);
  if (!id) return errore(id.error());
  if (!*id) return errore("il nodo padre " + *padre + " non esiste");
  return *id;
}

// Every node of the project holding exactly this code (the schema does not forbid two).
Result<std::vector<int64_t>> ids_per_codice(Db& db, int64_t progetto_id, std::string_view codice) {
  // All holders are needed, not just the first: when two nodes share a code, the one with the
  // lower id may belong to the subtree being moved while the other does not.
  auto st = db.prepare("SELECT id FROM wbs WHERE project_id = ?1 AND code = ?2 ORDER BY id");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  st->bind_text(2, codice);
  std::vector<int64_t> ids;
  for (;;) {
    auto r = st->step();
    if (!r) return errore(r.error());
    if (!*r) break;
    auto id = col_intero(*st, 0);
    if (!id) return errore(id.error());
    ids.push_back(*id);
  }
  return ids;
}

}  // namespace

// The fields are filled by position from column 0, so their order here must stay that of
// `kColonneRigaWbs`. `genitore` is optional because the left join yields NULL for a node without a
// parent.
Result<RigaWbs> leggi_riga_wbs(const Statement& st) {
  RigaWbs r;
  auto letta = leggi_colonne(st, 0, r.id, r.codice, r.nome, r.genitore, r.task, r.budget);
  if (!letta) return errore(letta.error());
  return r;
}

Result<std::vector<RigaWbs>> elenca_wbs(Db& db, int64_t progetto_id) {
  // The aliases w and g are fixed by `kColonneRigaWbs`. The order is that of text, not of numbers,
  // so "1.10" comes before "1.2".
  auto st = db.prepare(std::string("SELECT ") + kColonneRigaWbs +
                       " FROM wbs w LEFT JOIN wbs g ON g.id = w.parent_id WHERE w.project_id = ?1 ORDER BY w.code");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  return raccogli_righe(*st, leggi_riga_wbs);
}

Result<std::optional<int64_t>> id_wbs_per_codice(Db& db, int64_t progetto_id, std::string_view codice) {
  // If several nodes share the code, the lowest id answers, so repeated calls settle on the same
  // node.
  auto st = db.prepare("SELECT id FROM wbs WHERE project_id = ?1 AND code = ?2 ORDER BY id LIMIT 1");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  st->bind_text(2, codice);
  auto r = st->step();
  if (!r) return errore(r.error());
  if (!*r) return std::optional<int64_t>{};
  auto id = col_intero(*st, 0);
  if (!id) return errore(id.error());
  return std::optional<int64_t>(*id);
}

bool sotto_codice(std::string_view codice_nodo, std::string_view codice) {
  // The length test comes first because it makes the index in the last test valid. Under "1",
  // "1.2" passes, "10" fails on the character after the prefix, and "1" itself fails on length, so
  // a node is never its own descendant.
  return codice_nodo.size() > codice.size() && codice_nodo.starts_with(codice) && codice_nodo[codice.size()] == '.';
}

Result<std::vector<std::pair<int64_t, std::string>>> discendenti_wbs(Db& db, int64_t progetto_id,
                                                                    std::string_view codice) {
  // Matched here rather than with LIKE: LIKE folds ASCII case and would need the user's text turned into a
  // pattern. A project holds at most a few thousand nodes, read once.
  auto st = db.prepare("SELECT id, code FROM wbs WHERE project_id = ?1 ORDER BY id");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  std::vector<std::pair<int64_t, std::string>> out;
  for (;;) {
    auto r = st->step();
    if (!r) return errore(r.error());
    if (!*r) break;
    auto id = col_intero(*st, 0);
    if (!id) return errore(id.error());
    auto c = col_testo_rigoroso(*st, 1);
    if (!c) return errore(c.error());
    if (sotto_codice(*c, codice)) out.emplace_back(*id, std::move(*c));
  }
  return out;
}

Result<void> inserisci_wbs(Db& db, Transaction&, int64_t progetto_id, std::string_view codice_dato,
                           std::string_view nome_dato) {
  // Trimming comes before every check, so a code of blanks alone counts as missing and " 1.2 " is
  // compared and stored as "1.2".
  const std::string codice(taglia_spazi(codice_dato)), nome(taglia_spazi(nome_dato));
  if (codice.empty() || nome.empty()) return errore("codice e nome della WBS sono obbligatori");
  auto esiste = id_wbs_per_codice(db, progetto_id, codice);
  if (!esiste) return errore(esiste.error());
  // This lookup is what keeps codes distinct on insertion, as the table accepts duplicates.
  if (*esiste) return errore("il codice WBS " + codice + " esiste già");
  auto padre = padre_per_codice(db, progetto_id, codice);
  if (!padre) return errore(padre.error());

  auto ins = db.prepare("INSERT INTO wbs (project_id, parent_id, code, name, global_uid) VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!ins) return errore(ins.error());
  ins->bind_int64(1, progetto_id);
  ins->bind_opt_int64(2, *padre);
  ins->bind_text(3, codice);
  ins->bind_text(4, nome);
  ins->bind_text(5, identita::nuovo_global_uid());
  auto r = ins->execute();
  if (!r) return errore(r.error());
  // The row id is read straight after the insert, before any other insert on this connection could
  // replace it.
  return marca_entita_per_comando(db, "wbs", db.last_insert_rowid());
}

Result<void> ricodifica_wbs(Db& db, Transaction&, int64_t progetto_id, std::string_view codice,
                            std::string_view nuovo_dato, std::string_view nome_dato) {
  // Only the new values are trimmed; `codice` must match the stored code exactly.
  const std::string nuovo(taglia_spazi(nuovo_dato)), nome(taglia_spazi(nome_dato));
  if (nuovo.empty() || nome.empty()) return errore("codice e nome della WBS sono obbligatori");
  auto nodo = id_wbs_per_codice(db, progetto_id, codice);
  if (!nodo) return errore(nodo.error());
  if (!*nodo) return errore("nodo WBS " + std::string(codice) + " non trovato");
  const int64_t id = **nodo;

  std::vector<std::pair<int64_t, std::string>> piano;  // (id, new code): the node first, then its descendants
  if (nuovo != codice) {
    // Moving "1" to "1.3" would make the node its own ancestor. Moving "1.2" to "1.20" passes,
    // since that is a sibling code.
    if (sotto_codice(nuovo, codice)) return errore("un nodo non può essere spostato sotto un suo discendente");
    auto discendenti = discendenti_wbs(db, progetto_id, codice);
    if (!discendenti) return errore(discendenti.error());
    piano.emplace_back(id, nuovo);
    // The suffix keeps its leading dot: with "1.2" moving to "3", the descendant "1.2.4" becomes
    // "3" + ".4" = "3.4".
    for (auto& [d, c] : *discendenti) piano.emplace_back(d, nuovo + c.substr(codice.size()));

    // A target code held by a node of the plan is no conflict, because that node gives it up in
    // the same move. When "1.1" becomes "1", its child "1.1.1" takes "1.1", which the moved node
    // still holds at this point. Only holders outside the plan block the move.
    std::unordered_set<int64_t> nel_piano;
    for (const auto& [d, _] : piano) nel_piano.insert(d);
    for (const auto& [_, c] : piano) {
      auto titolari = ids_per_codice(db, progetto_id, c);
      if (!titolari) return errore(titolari.error());
      for (int64_t t : *titolari) {
        if (!nel_piano.contains(t)) return errore("il codice WBS " + c + " esiste già");
      }
    }
    // Looked up while the old codes are still in place, so a missing parent is reported before any
    // row changes.
    auto padre = padre_per_codice(db, progetto_id, nuovo);
    if (!padre) return errore(padre.error());

    // The first statement gives a row a provisional code built from its own id, such as "#tmp42",
    // distinct for each row; the second sets the final code. Old and new codes of the subtree can
    // overlap, as with "1.1.1" taking "1.1".
    auto scritti = riscrivi_in_due_passi(db, "UPDATE wbs SET code = '#tmp' || id WHERE id = ?1",
                                         "UPDATE wbs SET code = ?2 WHERE id = ?1", piano);
    if (!scritti) return errore(scritti.error());
    // Descendants keep their parent links: their parents moved with them.
    auto par = db.prepare("UPDATE wbs SET parent_id = ?2 WHERE id = ?1");
    if (!par) return errore(par.error());
    par->bind_int64(1, id);
    par->bind_opt_int64(2, *padre);
    auto r = par->execute();
    if (!r) return errore(r.error());
  }

  // Runs also when the code is unchanged, which makes this a plain rename. It goes by id, so it
  // still finds the row after a recode.
  auto nom = db.prepare("UPDATE wbs SET name = ?2 WHERE id = ?1");
  if (!nom) return errore(nom.error());
  nom->bind_int64(1, id);
  nom->bind_text(2, nome);
  auto r = nom->execute();
  if (!r) return errore(r.error());

  // Only the edited node is marked: its recoded descendants are a consequence of the edit, like the rows that
  // scheduling moves, and reach a version with their next own edit.
  return marca_entita_per_comando(db, "wbs", id);
}

Result<void> cancella_wbs(Db& db, Transaction&, int64_t progetto_id, std::string_view codice) {
  auto nodo = id_wbs_per_codice(db, progetto_id, codice);
  if (!nodo) return errore(nodo.error());
  if (!*nodo) return errore("nodo WBS " + std::string(codice) + " non trovato");
  auto discendenti = discendenti_wbs(db, progetto_id, codice);
  if (!discendenti) return errore(discendenti.error());
  std::vector<int64_t> ids{**nodo};
  for (const auto& [d, _] : *discendenti) ids.push_back(d);

  // Every node of the subtree is tested before the first deletion, so one locked descendant
  // refuses the whole request. The statement is reused, hence the reset before each new id.
  auto bloccati = db.prepare(
      "SELECT count(*) FROM baseline_scope bs JOIN baseline b ON b.id = bs.baseline_id "
      "WHERE b.locked = 1 AND bs.wbs_id = ?1");
  if (!bloccati) return errore(bloccati.error());
  for (int64_t d : ids) {
    bloccati->reset();
    bloccati->bind_int64(1, d);
    auto r = bloccati->step();
    if (!r) return errore(r.error());
    if (*r && bloccati->col_int64(0) > 0) {
      return errore("il nodo WBS " + std::string(codice) + " fa parte di una baseline bloccata: non può essere eliminato");
    }
  }

  // Each node by id: the cascade on parent_id may already have taken a descendant, which is then no row at all.
  auto del = db.prepare("DELETE FROM wbs WHERE id = ?1 AND project_id = ?2");
  if (!del) return errore(del.error());
  for (int64_t d : ids) {
    del->reset();
    del->bind_int64(1, d);
    del->bind_int64(2, progetto_id);
    auto r = del->execute();
    if (!r) return errore(r.error());
  }
  // The mark uses the id resolved at the start, since the row is gone by now. Only the root of the
  // deleted subtree is marked.
  return marca_entita_per_comando(db, "wbs", **nodo);
}

Result<std::vector<int64_t>> allinea_codici_wbs(Db& db, int64_t progetto_id, const std::vector<int64_t>& nodi) {
  std::vector<int64_t> cambiati;
  if (nodi.empty()) return cambiati;
  struct Nodo {
    std::optional<int64_t> padre;
    std::string codice;
  };
  // The whole project is held in memory, and the codes in `tutti` are updated as the rows are, so
  // it always shows the state reached so far.
  std::unordered_map<int64_t, Nodo> tutti;
  std::unordered_map<int64_t, std::vector<int64_t>> figli;
  {
    auto st = db.prepare("SELECT id, parent_id, code FROM wbs WHERE project_id = ?1 ORDER BY id");
    if (!st) return errore(st.error());
    st->bind_int64(1, progetto_id);
    for (;;) {
      auto r = st->step();
      if (!r) return errore(r.error());
      if (!*r) break;
      const int64_t id = st->col_int64(0);
      tutti[id] = Nodo{st->col_opt_int64(1), st->col_text(2)};
      if (auto p = st->col_opt_int64(1)) figli[*p].push_back(id);
    }
  }
  // The nodes and everything under them, each after its ancestors, so a parent's new code is there first.
  std::unordered_set<int64_t> insieme;
  std::vector<int64_t> coda(nodi.begin(), nodi.end());
  // The queue grows while it is read, hence the index instead of an iterator. Ids not in the
  // project are skipped, and a node already taken is not expanded again, which handles overlapping
  // subtrees and ends the walk even if parent links form a loop.
  for (std::size_t i = 0; i < coda.size(); ++i) {
    if (!tutti.count(coda[i]) || !insieme.insert(coda[i]).second) continue;
    for (int64_t f : figli[coda[i]]) coda.push_back(f);
  }
  // Counts the ancestors found in the project. The bound on `d` stops the climb if the links form
  // a loop.
  auto profondita = [&](int64_t id) {
    std::size_t d = 0;
    for (auto p = tutti.at(id).padre; p && tutti.count(*p) && d <= tutti.size(); p = tutti.at(*p).padre) ++d;
    return d;
  };
  std::vector<std::pair<std::size_t, int64_t>> ordine;
  for (int64_t id : insieme) ordine.emplace_back(profondita(id), id);
  // Queue order would not do: given a child and then its parent, the child comes first. Sorting by
  // depth puts the parent ahead, with ids breaking ties.
  std::sort(ordine.begin(), ordine.end());

  auto aggiorna = db.prepare("UPDATE wbs SET code = ?2 WHERE id = ?1");
  if (!aggiorna) return errore(aggiorna.error());
  for (const auto& [_, id] : ordine) {
    Nodo& n = tutti.at(id);
    // Without a parent in this project there is nothing to derive the code from, so it stays.
    if (!n.padre || !tutti.count(*n.padre)) continue;
    const auto punto = n.codice.rfind('.');
    // Under a parent now coded "3", "1.2.4" becomes "3.4", and a code without a dot, "7", becomes
    // "3.7".
    const std::string atteso =
        tutti.at(*n.padre).codice + "." + (punto == std::string::npos ? n.codice : n.codice.substr(punto + 1));
    // Codes already in line are neither written nor reported, so a second run over the same nodes
    // changes nothing.
    if (atteso == n.codice) continue;
    aggiorna->reset();
    aggiorna->bind_int64(1, id);
    aggiorna->bind_text(2, atteso);
    auto x = aggiorna->execute();
    if (!x) return errore(x.error());
    // The children, which come later in the order, build their codes from this value.
    n.codice = atteso;
    cambiati.push_back(id);
  }
  return cambiati;
}

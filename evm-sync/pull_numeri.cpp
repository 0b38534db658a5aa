#include "evm-sync/pull_numeri.h"

#include <algorithm>
#include <tuple>

#include "evm-db/apertura.h"
#include "evm-db/pianificazione/wbs.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/effetto_netto.h"
#include "evm-sync/applica.h"
#include "evm-sync/trasporto.h"

namespace sincro {

namespace {

Result<void> metti_da_parte(Db& db, CercaRighe& cerca, const Chiave& k, const std::string& col,
                           std::vector<NumeroVoluto>& numeri) {
  auto id = cerca.rowid(k.first, k.second);
  if (!id) return errore(id.error());
  if (!*id) return {};
  auto st = db.prepare("SELECT \"" + col + "\" FROM \"" + k.first + "\" WHERE rowid = ?1");
  if (!st) return errore(st.error());
  st->bind_int64(1, **id);
  auto r = st->step();
  if (!r) return errore(r.error());
  if (!*r) return {};
  Json voluto = st->col_type(0) == SQLITE_INTEGER ? Json(st->col_int64(0)) : Json(st->col_text(0));
  auto up = db.prepare("UPDATE \"" + k.first + "\" SET \"" + col + "\" = ?1 WHERE rowid = ?2");
  if (!up) return errore(up.error());
  if (k.first == "task") up->bind_text(1, "~mio~" + k.second);
  else up->bind_int64(1, -2000000000 - static_cast<int64_t>(numeri.size()));
  up->bind_int64(2, **id);
  auto x = up->execute();
  if (!x) return errore(x.error());
  numeri.push_back({k, col, std::move(voluto)});
  return {};
}

Result<bool> numero_occupato(Db& db, const Analisi& a, const std::set<Chiave>& esclusi_utente, const NumeroVoluto& n,
                             int64_t rowid, const Json& valore) {
  // A row left out of this pull holds its number on the hub all the same.
  for (const auto& k : esclusi_utente) {
    if (k.first != n.chiave.first) continue;
    auto f = a.finale.find(k);
    if (f == a.finale.end() || !f->second) continue;
    auto v = f->second->find(n.colonna);
    if (v == f->second->end() || !json_uguali(*v, valore)) continue;
    if (n.chiave.first == "kanban_column") {
      auto b = f->second->find("board_id");
      auto mia = db.prepare(
          "SELECT b.global_uid FROM kanban_column c JOIN kanban_board b ON b.id = c.board_id WHERE c.rowid = ?1");
      if (!mia) return errore(mia.error());
      mia->bind_int64(1, rowid);
      auto r = mia->step();
      if (!r) return errore(r.error());
      if (!*r || b == f->second->end() || !b->is_string() || mia->col_text(0) != b->get<std::string>()) continue;
    }
    return true;
  }
  std::string sql = "SELECT 1 FROM \"" + n.chiave.first + "\" WHERE rowid <> ?1 AND \"" + n.colonna + "\" = ?2";
  if (n.chiave.first == "kanban_column") sql += " AND board_id = (SELECT board_id FROM kanban_column WHERE rowid = ?1)";
  else sql += " AND project_id = (SELECT project_id FROM \"" + n.chiave.first + "\" WHERE rowid = ?1)";
  auto st = db.prepare(sql + " LIMIT 1");
  if (!st) return errore(st.error());
  st->bind_int64(1, rowid);
  auto v = valore_sql_da_json(valore);
  if (!v) return errore(v.error());
  lega_valore(*st, 2, *v);
  auto r = st->step();
  if (!r) return errore(r.error());
  return *r;
}

// The next number after the highest held here or by any incoming row (a row left out holds its number too).
Result<Json> numero_libero(Db& db, const Analisi& a, const NumeroVoluto& n, int64_t rowid, int64_t progetto_id) {
  const bool colonna = n.chiave.first == "kanban_column";
  std::optional<std::string> lavagna;  // the board's global id, for a column
  int64_t massimo = colonna ? -1 : 0;
  if (colonna) {
    auto st = db.prepare(
        "SELECT COALESCE(MAX(c.position), -1), b.global_uid FROM kanban_column c JOIN kanban_board b ON b.id = "
        "c.board_id WHERE c.board_id = (SELECT board_id FROM kanban_column WHERE rowid = ?1)");
    if (!st) return errore(st.error());
    st->bind_int64(1, rowid);
    auto r = st->step();
    if (!r) return errore(r.error());
    if (*r) {
      massimo = st->col_int64(0);
      lavagna = st->col_opt_text(1);
    }
  } else {
    // Task UIDs are text; the next free one follows the highest that is a whole number.
    auto st = db.prepare(
        "SELECT COALESCE(MAX(CAST(uid_source AS INTEGER)), 0) FROM task WHERE project_id = ?1 "
        "AND uid_source <> '' AND uid_source NOT GLOB '*[^0-9]*' AND length(uid_source) < 19");
    if (!st) return errore(st.error());
    st->bind_int64(1, progetto_id);
    auto r = st->step();
    if (!r) return errore(r.error());
    massimo = st->col_int64(0);
  }
  for (const auto& [k, finale] : a.finale) {
    if (k.first != n.chiave.first || !finale) continue;
    if (colonna) {
      auto b = finale->find("board_id");
      if (b == finale->end() || !b->is_string() || !lavagna || b->get<std::string>() != *lavagna) continue;
    }
    auto v = finale->find(n.colonna);
    if (v == finale->end()) continue;
    if (auto x = numero_intero(*v)) massimo = std::max(massimo, *x);
  }
  if (colonna) return Json(massimo + 1);
  return Json(std::to_string(massimo + 1));
}

}  // namespace

std::optional<int64_t> numero_intero(const Json& v) {
  if (v.is_number_integer()) return v.get<int64_t>();
  if (!v.is_string()) return std::nullopt;
  const std::string t = v.get<std::string>();
  if (t.empty() || t.size() > 18 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return std::stoll(t);
}

Result<void> rinumera_wbs(Db& db, const Chiave& k, int64_t progetto_id, std::set<Chiave>& toccate,
                          std::vector<Rinumerazione>& rinumerati) {
  auto st = db.prepare(
      "SELECT w.id, w.code, w.parent_id, (SELECT COUNT(*) FROM wbs x WHERE x.project_id = w.project_id AND "
      "x.code = w.code AND x.id <> w.id) FROM wbs w WHERE w.global_uid = ?1");
  if (!st) return errore(st.error());
  st->bind_text(1, k.second);
  auto r = st->step();
  if (!r) return errore(r.error());
  if (!*r || st->col_int64(3) == 0) return {};
  const int64_t id = st->col_int64(0);
  const std::string codice = st->col_text(1);
  const auto punto = codice.rfind('.');
  const std::string prefisso = punto == std::string::npos ? "" : codice.substr(0, punto + 1);
  // The next free last segment among the nodes whose code shares the prefix.
  auto fratelli = db.prepare("SELECT code FROM wbs WHERE project_id = ?1");
  if (!fratelli) return errore(fratelli.error());
  fratelli->bind_int64(1, progetto_id);
  int64_t massimo = 0;
  for (;;) {
    auto f = fratelli->step();
    if (!f) return errore(f.error());
    if (!*f) break;
    const std::string c = fratelli->col_text(0);
    if (!c.starts_with(prefisso) || c.find('.', prefisso.size()) != std::string::npos) continue;
    const std::string segmento = c.substr(prefisso.size());
    if (segmento.empty() || segmento.size() > 18 ||
        !std::all_of(segmento.begin(), segmento.end(), [](char x) { return x >= '0' && x <= '9'; })) {
      continue;
    }
    massimo = std::max<int64_t>(massimo, std::stoll(segmento));
  }
  const std::string nuovo = prefisso + std::to_string(massimo + 1);
  auto up = db.prepare("UPDATE wbs SET code = ?2 WHERE id = ?1");
  if (!up) return errore(up.error());
  up->bind_int64(1, id);
  up->bind_text(2, nuovo);
  auto x = up->execute();
  if (!x) return errore(x.error());
  auto sotto = allinea_codici_wbs(db, progetto_id, {id});
  if (!sotto) return errore(sotto.error());
  rinumerati.push_back({k.first, k.second, "code", codice, nuovo});
  toccate.insert(k);
  return {};
}

// Numbers this copy gave its own rows (a new task's UID, a new column's place) step aside while the other
// copies' rows arrive; they are given back afterwards, or the next free number when taken.
// Every pending row of this copy steps aside, and so does a row kept against a deletion elsewhere: its number may
// have gone to another row on the hub meanwhile.
Result<void> metti_da_parte_numeri_miei(Db& db, CercaRighe& cerca, const Analisi& a, Piano& p,
                                        std::vector<NumeroVoluto>& numeri) {
  std::vector<Chiave> righe(p.mantieni.begin(), p.mantieni.end());
  for (const auto& [k, mio] : a.miei) {
    if (mio.eliminata) continue;
    const Chiave c = chiave_di(k);
    auto col = colonna_numero(c.first);
    if (!col) continue;
    // A number changed there and not kept here is theirs, unless their change is left out of this pull.
    if (!p.esclusi.count(c) && a.loro.count(k) && !p.tenuti[c].count(*col) && a.loro.at(k).campi.count(*col)) {
      continue;
    }
    righe.push_back(c);
  }
  for (const auto& c : righe) {
    auto col = colonna_numero(c.first);
    if (!col || std::any_of(numeri.begin(), numeri.end(),
                            [&](const NumeroVoluto& n) { return n.chiave == c; })) {
      continue;
    }
    auto x = metti_da_parte(db, cerca, c, *col, numeri);
    if (!x) return x;
  }
  return {};
}

// The numbers set aside go back to their rows; one that another copy's row took meanwhile becomes the next free
// number, and the pull says so.
Result<void> rinumera_miei(Db& db, CercaRighe& cerca, const Analisi& a, const std::set<Chiave>& esclusi_utente,
                           const std::vector<NumeroVoluto>& numeri, std::set<Chiave>& toccate,
                           std::vector<Rinumerazione>& rinumerati) {
  auto h = leggi_intestazione_progetto(db);
  if (!h) return errore(h.error());
  // In the order of the numbers they want: this copy's rows keep their order among themselves (its new columns stay
  // in the order it made them), whatever order the pull met them in.
  std::vector<const NumeroVoluto*> in_ordine;
  for (const auto& n : numeri) in_ordine.push_back(&n);
  std::sort(in_ordine.begin(), in_ordine.end(), [](const NumeroVoluto* x, const NumeroVoluto* y) {
    return std::make_tuple(x->chiave.first, numero_intero(x->valore), x->valore.dump(), x->chiave.second) <
           std::make_tuple(y->chiave.first, numero_intero(y->valore), y->valore.dump(), y->chiave.second);
  });
  for (const NumeroVoluto* voluto : in_ordine) {
    const NumeroVoluto& n = *voluto;
    auto id = cerca.rowid(n.chiave.first, n.chiave.second);
    if (!id) return errore(id.error());
    if (!*id) continue;
    Json valore = n.valore;
    auto occupato = numero_occupato(db, a, esclusi_utente, n, **id, valore);
    if (!occupato) return errore(occupato.error());
    if (*occupato) {
      auto libero = numero_libero(db, a, n, **id, h->id);
      if (!libero) return errore(libero.error());
      rinumerati.push_back({n.chiave.first, n.chiave.second, n.colonna, n.valore, *libero});
      valore = *libero;
      toccate.insert(n.chiave);
    }
    auto st = db.prepare("UPDATE \"" + n.chiave.first + "\" SET \"" + n.colonna + "\" = ?1 WHERE rowid = ?2");
    if (!st) return errore(st.error());
    auto v = valore_sql_da_json(valore);
    if (!v) return errore(v.error());
    lega_valore(*st, 1, *v);
    st->bind_int64(2, **id);
    auto x = st->execute();
    if (!x) return errore(n.chiave.first + " (global_uid " + n.chiave.second + "): " + x.error());
  }
  return {};
}

// WBS codes follow their parents wherever a node was written; a node this copy added under a parent where the
// other copy added one with the same code takes the next free code there.
Result<void> allinea_wbs(Db& db, CercaRighe& cerca, const Analisi& a, const EsitoApplicazione& applicato,
                         std::set<Chiave>& toccate, std::vector<Rinumerazione>& rinumerati) {
  auto h = leggi_intestazione_progetto(db);
  if (!h) return errore(h.error());
  std::vector<int64_t> nodi;
  for (const auto& gid : applicato.wbs_scritte) {
    auto id = cerca.rowid("wbs", gid);
    if (!id) return errore(id.error());
    if (*id) nodi.push_back(**id);
  }
  auto r = allinea_codici_wbs(db, h->id, nodi);
  if (!r) return errore(r.error());
  for (const auto& [k, mio] : a.miei) {
    if (k.entity != "wbs" || mio.eliminata || !mio.campi.count("code")) continue;
    auto x = rinumera_wbs(db, chiave_di(k), h->id, toccate, rinumerati);
    if (!x) return x;
  }
  return {};
}

}  // namespace sincro

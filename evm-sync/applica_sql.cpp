// Values and lookups of this file's rows that the applier and the pull share: a JSON value as an SQL value, the
// columns of a table, a row by its global id and back, the rows that refer to a row.
#include "evm-sync/applica.h"

#include <string>
#include <string_view>
#include <variant>

#include "evm-db/sqlite.h"
#include "evm-sync/uscita.h"

namespace sincro {

namespace {

// Only adds the double quotes and changes nothing inside the name, so callers pass names that went
// through verifica_entita_syncabile or came from the schema's list of references.
std::string quota(std::string_view nome) { return "\"" + std::string(nome) + "\""; }

}  // namespace

// Picks the SQL type from the JSON type alone, so 4 is bound as an integer and 4.0 as a real; true
// and false become 1 and 0.
Result<ValoreSql> valore_sql_da_json(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return ValoreSql{};
    case Json::value_t::boolean: return ValoreSql{int64_t{v.get<bool>() ? 1 : 0}};
    case Json::value_t::number_integer: return ValoreSql{v.get<int64_t>()};
    case Json::value_t::number_unsigned: {
      const uint64_t u = v.get<uint64_t>();
      // SQLite integers are signed 64-bit: 9223372036854775807 still goes in as an integer, while
      // 9223372036854775808 becomes a real, which may lose its last digits.
      if (u <= static_cast<uint64_t>(INT64_MAX)) return ValoreSql{static_cast<int64_t>(u)};
      return ValoreSql{static_cast<double>(u)};
    }
    case Json::value_t::number_float: return ValoreSql{v.get<double>()};
    case Json::value_t::string: return ValoreSql{v.get<std::string>()};
    // Arrays and objects end here: a column holds one scalar, so they are an error and not stored
    // as text.
    default:
      return errore("valore JSON non previsto in una riga di tabella (" + json_compatto(v) + ")");
  }
}

// The index `i` counts from 1, as SQLite numbers its parameters. A value that is no integer, real
// or text is bound as NULL.
void lega_valore(Statement& st, int i, const ValoreSql& v) {
  if (std::holds_alternative<int64_t>(v)) st.bind_int64(i, std::get<int64_t>(v));
  else if (std::holds_alternative<double>(v)) st.bind_double(i, std::get<double>(v));
  else if (std::holds_alternative<std::string>(v)) st.bind_text(i, std::get<std::string>(v));
  else st.bind_null(i);
}

// The statement is prepared but never stepped: SQLite knows the column names once the SELECT is
// compiled, so this works on an empty table too.
Result<std::vector<std::string>> colonne_tabella(Db& db, std::string_view tabella) {
  auto e = verifica_entita_syncabile(tabella);
  if (!e) return errore(e.error());
  auto st = db.prepare("SELECT * FROM " + quota(tabella) + " LIMIT 0");
  if (!st) return errore(st.error());
  std::vector<std::string> out;
  for (int i = 0; i < st->col_count(); ++i) out.push_back(st->col_name(i));
  return out;
}

// Prepares a new statement at each call, which suits a single lookup; CercaRighe::rowid runs the
// same query with a statement it keeps.
Result<std::optional<int64_t>> rowid_da_global_uid(Db& db, std::string_view tabella, std::string_view gid) {
  auto e = verifica_entita_syncabile(tabella);
  if (!e) return errore(e.error());
  auto st = db.prepare("SELECT rowid FROM " + quota(tabella) + " WHERE global_uid = ?1");
  if (!st) return errore(st.error());
  st->bind_text(1, gid);
  auto r = st->step();
  if (!r) return errore(r.error());
  // No matching row is an ordinary answer, given as an empty optional; an error means the query
  // itself failed.
  if (!*r) return std::optional<int64_t>{};
  return std::optional<int64_t>(st->col_int64(0));
}

// Runs one query per reference to `tabella` and appends what each finds, without removing
// duplicates: a row that names `rowid` through two columns is listed twice. Rows with no global id
// are left out, since a Chiave needs one.
Result<std::vector<Chiave>> righe_che_riferiscono(Db& db, const SchemaSync& schema, std::string_view tabella,
                                                 int64_t rowid, bool solo_a_cascata) {
  std::vector<Chiave> out;
  for (const auto& rif : schema.riferimenti_verso(tabella)) {
    // With solo_a_cascata set, references with another deletion action are skipped before their
    // query is prepared.
    if (solo_a_cascata && rif.azione != AllaCancellazione::cascata) continue;
    // Names from the fixed reference list only.
    auto st = db.prepare("SELECT global_uid FROM " + quota(rif.tabella) + " WHERE " + quota(rif.colonna) +
                         " = ?1 AND global_uid IS NOT NULL");
    if (!st) return errore(st.error());
    st->bind_int64(1, rowid);
    for (;;) {
      auto r = st->step();
      if (!r) return errore(r.error());
      if (!*r) break;
      out.emplace_back(std::string(rif.tabella), st->col_text(0));
    }
  }
  return out;
}

// Keeps one prepared statement per table in per_gid_. The table name is checked only when its
// statement is first made, because a name found in the map has passed already. A failed check or
// prepare adds nothing, so the next call tries again.
Result<std::optional<int64_t>> CercaRighe::rowid(std::string_view tabella, std::string_view gid) {
  auto it = per_gid_.find(tabella);
  if (it == per_gid_.end()) {
    auto e = verifica_entita_syncabile(tabella);
    if (!e) return errore(e.error());
    auto st = db_.prepare("SELECT rowid FROM " + quota(tabella) + " WHERE global_uid = ?1");
    if (!st) return errore(st.error());
    // The key is an owned copy of the name, as the view passed in may not outlive this call.
    it = per_gid_.emplace(std::string(tabella), std::move(*st)).first;
  }
  Statement& st = it->second;
  // The last lookup may have left the statement on its row, and SQLite refuses new bindings until
  // it is reset, so the reset must come before the bind.
  st.reset();
  st.bind_text(1, gid);
  auto r = st.step();
  if (!r) return errore(r.error());
  if (!*r) return std::optional<int64_t>{};
  return std::optional<int64_t>(st.col_int64(0));
}

// The way back from rowid, built the same way but with its statements in per_id_, because the two
// queries on one table differ.
Result<std::optional<std::string>> CercaRighe::global_uid(std::string_view tabella, int64_t rowid) {
  auto it = per_id_.find(tabella);
  if (it == per_id_.end()) {
    auto e = verifica_entita_syncabile(tabella);
    if (!e) return errore(e.error());
    auto st = db_.prepare("SELECT global_uid FROM " + quota(tabella) + " WHERE rowid = ?1");
    if (!st) return errore(st.error());
    it = per_id_.emplace(std::string(tabella), std::move(*st)).first;
  }
  Statement& st = it->second;
  st.reset();
  st.bind_int64(1, rowid);
  auto r = st.step();
  if (!r) return errore(r.error());
  if (!*r) return std::optional<std::string>{};
  return st.col_opt_text(0);
}

}  // namespace sincro

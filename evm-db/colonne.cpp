/*
 * Reads a column only after checking the storage class SQLite reports for it. A `col_in` overload
 * picks the reader from the variable's type, and `assegna` then moves the value in or passes the
 * error on. The optional readers turn NULL into an empty value and leave any other class to the
 * strict reader of the same type.
 */
#include "evm-db/colonne.h"

#include "evm-db/sqlite.h"

namespace {

std::string nome_classe(int tipo) {
  switch (tipo) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    default: return "Null";
  }
}

// The index is zero-based: a text in third column `durata` gives "Invalid column type Text at
// index: 2, name: durata".
std::unexpected<std::string> tipo_non_valido(const Statement& st, int i) {
  return errore("Invalid column type " + nome_classe(st.col_type(i)) + " at index: " + std::to_string(i) +
                ", name: " + st.col_name(i));
}

}  // namespace

Result<int64_t> col_intero(const Statement& st, int i) {
  if (st.col_type(i) != SQLITE_INTEGER) return tipo_non_valido(st, i);
  return st.col_int64(i);
}

// NULL is tested first because `col_intero` would refuse it as class Null.
Result<std::optional<int64_t>> col_intero_opz(const Statement& st, int i) {
  if (st.col_is_null(i)) return std::optional<int64_t>{};
  auto v = col_intero(st, i);
  if (!v) return errore(v.error());
  return std::optional<int64_t>(*v);
}

// A whole number may be stored as INTEGER even where reals are expected, so 5 is accepted and read
// as 5.0.
Result<double> col_reale(const Statement& st, int i) {
  const int t = st.col_type(i);
  if (t != SQLITE_INTEGER && t != SQLITE_FLOAT) return tipo_non_valido(st, i);
  return st.col_double(i);
}

Result<std::optional<double>> col_reale_opz(const Statement& st, int i) {
  if (st.col_is_null(i)) return std::optional<double>{};
  auto v = col_reale(st, i);
  if (!v) return errore(v.error());
  return std::optional<double>(*v);
}

Result<std::string> col_testo_rigoroso(const Statement& st, int i) {
  if (st.col_type(i) != SQLITE_TEXT) return tipo_non_valido(st, i);
  return st.col_text(i);
}

Result<std::optional<std::string>> col_testo_opz(const Statement& st, int i) {
  if (st.col_is_null(i)) return std::optional<std::string>{};
  auto v = col_testo_rigoroso(st, i);
  if (!v) return errore(v.error());
  return std::optional<std::string>(std::move(*v));
}

// NULL is an error here, not false, since the read goes through `col_intero`.
Result<bool> col_flag(const Statement& st, int i) {
  auto v = col_intero(st, i);
  if (!v) return errore(v.error());
  return *v != 0;
}

namespace {

// Writes `v` only on success, so a failed read leaves the variable with the value it had.
template <class T, class R>
Result<void> assegna(T& v, R&& letto) {
  if (!letto) return errore(std::move(letto.error()));
  v = std::move(*letto);
  return {};
}

}  // namespace

Result<void> col_in(const Statement& st, int i, int64_t& v) { return assegna(v, col_intero(st, i)); }
Result<void> col_in(const Statement& st, int i, std::optional<int64_t>& v) {
  return assegna(v, col_intero_opz(st, i));
}
Result<void> col_in(const Statement& st, int i, double& v) { return assegna(v, col_reale(st, i)); }
Result<void> col_in(const Statement& st, int i, std::optional<double>& v) {
  return assegna(v, col_reale_opz(st, i));
}
Result<void> col_in(const Statement& st, int i, std::string& v) { return assegna(v, col_testo_rigoroso(st, i)); }
Result<void> col_in(const Statement& st, int i, std::optional<std::string>& v) {
  return assegna(v, col_testo_opz(st, i));
}
Result<void> col_in(const Statement& st, int i, bool& v) { return assegna(v, col_flag(st, i)); }

#pragma once
// Strict column reads for the planning tables. SQLite lets any column hold any storage class, and the plain
// `col_*` readers convert silently (a stray text in a duration would read as 0 and be written back as 0). These
// refuse a value of the wrong class with one sentence naming the column, so a damaged row stops a list or a
// rescheduling instead of being read wrongly.
#include <cstdint>
#include <optional>
#include <string>

#include "base/risultato.h"

class Statement;

[[nodiscard]] Result<int64_t> col_intero(const Statement& st, int i);
[[nodiscard]] Result<std::optional<int64_t>> col_intero_opz(const Statement& st, int i);
// INTEGER or REAL.
[[nodiscard]] Result<double> col_reale(const Statement& st, int i);
[[nodiscard]] Result<std::optional<double>> col_reale_opz(const Statement& st, int i);
[[nodiscard]] Result<std::string> col_testo_rigoroso(const Statement& st, int i);
[[nodiscard]] Result<std::optional<std::string>> col_testo_opz(const Statement& st, int i);
// An INTEGER flag: any value other than 0 is true.
[[nodiscard]] Result<bool> col_flag(const Statement& st, int i);

// One column into a variable of its own type, by the reader above that type has (a text by col_testo_rigoroso, a
// bool by col_flag).
[[nodiscard]] Result<void> col_in(const Statement& st, int i, int64_t& v);
[[nodiscard]] Result<void> col_in(const Statement& st, int i, std::optional<int64_t>& v);
[[nodiscard]] Result<void> col_in(const Statement& st, int i, double& v);
[[nodiscard]] Result<void> col_in(const Statement& st, int i, std::optional<double>& v);
[[nodiscard]] Result<void> col_in(const Statement& st, int i, std::string& v);
[[nodiscard]] Result<void> col_in(const Statement& st, int i, std::optional<std::string>& v);
[[nodiscard]] Result<void> col_in(const Statement& st, int i, bool& v);

// Columns `primo`, `primo` + 1, … into the given variables in order, so a record's reader is its list of members
// rather than one check per column. The first column that fails is the answer; the variables after it are left
// as they were.
template <class... T>
[[nodiscard]] Result<void> leggi_colonne(const Statement& st, int primo, T&... variabili) {
  Result<void> esito;
  int i = primo;
  (void)(((esito = col_in(st, i++, variabili)).has_value() && ...));
  return esito;
}

#pragma once
// Strict column reads for the planning tables. SQLite lets any column hold any storage class, and the plain
// `col_*` readers convert silently (a stray text in a duration would read as 0 and be written back as 0). These
// refuse a value of the wrong class with one sentence naming the column, so a damaged row stops a list or a
// rescheduling instead of being read wrongly.
#include <cstdint>
#include <optional>
#include <string>

#include "evm-db/risultato.h"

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

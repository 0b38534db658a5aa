#pragma once
// Dates and instants as the whole core writes them: `DataIso` "YYYY-MM-DD", `IstanteIso` "YYYY-MM-DDTHH:MM:SSZ"
// (UTC, whole seconds), and `NumeroGiorno`, days since 1970-01-01 in the proleptic Gregorian calendar. Pure
// functions: none fails with a message, a text that is no date gives none and the caller says why it matters.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using NumeroGiorno = int64_t;

struct DataCivile {
  int64_t anno;
  uint32_t mese;
  uint32_t giorno;
  bool operator==(const DataCivile&) const = default;
};

// Reads a date typed in any usual spelling (2024-01-05, 5/1/2024, 05.01.24, 20240105, a trailing time of day…) and
// answers it as `DataIso`.
[[nodiscard]] std::optional<std::string> interpreta_data(std::string_view testo);

// A text of ASCII digits only (no sign, no blank) read as a signed 64-bit value.
[[nodiscard]] std::optional<int64_t> leggi_intero_cifre(std::string_view testo);

// No range check: February 30 comes out as a day of March, which is how interpreta_data spots impossible dates.
[[nodiscard]] NumeroGiorno giorni_da_data_civile(int64_t anno, uint32_t mese, uint32_t giorno);
[[nodiscard]] DataCivile data_civile_da_giorni(NumeroGiorno n);

[[nodiscard]] std::optional<NumeroGiorno> giorno_da_testo(std::string_view testo);
[[nodiscard]] std::string testo_da_giorno(NumeroGiorno n);

// The current UTC instant, the fraction of a second dropped.
[[nodiscard]] std::string adesso_iso();
// Today's UTC day: the core's "today" is never the local one.
[[nodiscard]] std::string oggi_utc();

// A spreadsheet serial date of the 1900 system, with its phantom 29 February 1900 (serial 60) refused.
[[nodiscard]] std::optional<std::string> data_da_seriale_excel(double seriale);

// The two writers behind the functions above, for callers that already hold the values (an instant from seconds
// since the epoch, negative counting as 0).
[[nodiscard]] std::string testo_data_civile(const DataCivile& d);
[[nodiscard]] std::string istante_da_secondi(int64_t secondi);

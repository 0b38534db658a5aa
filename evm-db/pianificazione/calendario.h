#pragma once
// The working-day calendar: which days count as working days, and the five questions that scheduling asks of it.
// Every planned date is a working day of the project's default calendar and every planned duration a count of
// working days. Loaded once per command, never cached between commands.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/data_ora.h"
#include "base/risultato.h"

class Db;

struct CalendarioLavorativo {
  // Bit 0 = Monday … bit 6 = Sunday; the stored value is kept whole and only bits 0 to 6 are ever tested.
  uint64_t maschera = 31;
  // A day listed here works exactly when its value says so, whatever its weekday. Ordered, so that the day
  // arithmetic can find the next exception and jump the plain weeks in between.
  std::map<NumeroGiorno, bool> eccezioni;
};

// How far one search for a working day looks (the searched day included): a calendar without a working day in
// ten years is treated as having none.
inline constexpr int64_t kGiorniRicerca = 3660;

// 0 = Monday … 6 = Sunday; day 0 (1970-01-01) is a Thursday, and days before 1970 follow the same rule.
[[nodiscard]] int giorno_settimana(NumeroGiorno d);

[[nodiscard]] bool e_giorno_lavorativo(const CalendarioLavorativo& c, NumeroGiorno d);

// The first working day among d … d + 3659.
[[nodiscard]] std::optional<NumeroGiorno> prossimo_giorno_lavorativo(const CalendarioLavorativo& c, NumeroGiorno d);

// n ≤ 0: d itself, even on a holiday. n ≥ 1: the n-th working day counting from d (d counts when it works).
[[nodiscard]] std::optional<NumeroGiorno> aggiungi_giorni_lavorativi(const CalendarioLavorativo& c, NumeroGiorno d,
                                                                     int64_t n);

// n ≥ 0: snap forward to a working day, then n working days on. n < 0: |n| steps back, each to the nearest working
// day strictly before (the starting day itself is never tested, so there is no snap).
[[nodiscard]] std::optional<NumeroGiorno> sposta_giorni_lavorativi(const CalendarioLavorativo& c, NumeroGiorno d,
                                                                   int64_t n);

// The working days d with a ≤ d ≤ b; 0 when b < a.
[[nodiscard]] int64_t conta_giorni_lavorativi(const CalendarioLavorativo& c, NumeroGiorno a, NumeroGiorno b);

// The planned finish of a task that starts on `inizio` and lasts `durata` working days (rounded up), as
// "YYYY-MM-DD". A duration that rounds to 0 or less gives the start itself, unsnapped.
[[nodiscard]] Result<std::string> fine_da_durata(const CalendarioLavorativo& c, std::string_view inizio, double durata);

// Dates are stored and shown with four-digit years: a task's duration that would carry its finish past 9999 is
// refused with "la durata (`<chiave>`) porterebbe la fine del task oltre l'anno 9999", `chiave` naming the argument
// the duration came in. Beyond 10,000 years of days no start keeps the finish within 9999: such a duration is refused
// whether or not the task has a start.
[[nodiscard]] Result<void> durata_del_task_ammessa(double durata, std::string_view chiave);
// fine_da_durata for a finish that is stored, refused like durata_del_task_ammessa past 9999.
[[nodiscard]] Result<std::string> fine_del_task(const CalendarioLavorativo& c, std::string_view inizio, double durata,
                                                std::string_view chiave);

// A duration or count rounded up to a whole number; beyond the 64-bit range it saturates, and NaN gives 0.
[[nodiscard]] int64_t arrotonda_su(double x);

// The project's default calendar (the lowest id among those flagged default), or Monday to Friday without
// exceptions when it has none.
[[nodiscard]] Result<CalendarioLavorativo> carica_calendario_progetto(Db& db, int64_t progetto_id);

#include "evm-db/pianificazione/calendario.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "evm-db/colonne.h"
#include "evm-db/sqlite.h"

namespace {

// Day numbers stay within ±2^40 (some three billion years): a duration or lag large enough to leave that range
// finds no working day instead of overflowing. Every real date lies far inside it.
constexpr int64_t kLimiteGiorni = int64_t{1} << 40;

bool bit_settimana(uint64_t maschera, NumeroGiorno d) { return ((maschera >> giorno_settimana(d)) & 1u) != 0; }

uint64_t lavorativi_per_settimana(uint64_t maschera) { return static_cast<uint64_t>(std::popcount(maschera & 0x7Fu)); }

// A day that works by its weekday and is no exception: from such a day, whole weeks ahead or behind that hold no
// exception contain exactly k working days each, so a long count can jump them instead of testing day by day.
// The jumps give the same day as the plain steps; they only keep a duration of a million years from hanging.
bool ancora_per_salti(const CalendarioLavorativo& c, NumeroGiorno x) {
  return bit_settimana(c.maschera, x) && !c.eccezioni.contains(x);
}

// `passi` times: x = the first working day after x.
std::optional<NumeroGiorno> avanza(const CalendarioLavorativo& c, NumeroGiorno x, uint64_t passi) {
  const uint64_t k = lavorativi_per_settimana(c.maschera);
  while (passi > 0) {
    if (x >= kLimiteGiorni) return std::nullopt;
    if (k > 0 && passi > k && ancora_per_salti(c, x)) {
      uint64_t settimane = (passi - 1) / k;
      if (auto it = c.eccezioni.upper_bound(x); it != c.eccezioni.end()) {
        settimane = std::min(settimane, static_cast<uint64_t>(it->first - x - 1) / 7);
      }
      if (settimane > 0) {
        if (settimane > static_cast<uint64_t>(kLimiteGiorni - x) / 7) return std::nullopt;
        x += static_cast<int64_t>(7 * settimane);
        passi -= k * settimane;
        continue;
      }
    }
    auto p = prossimo_giorno_lavorativo(c, x + 1);
    if (!p) return std::nullopt;
    x = *p;
    --passi;
  }
  return x;
}

// `passi` times: x = the nearest working day strictly before x, looking at most kGiorniRicerca days back.
std::optional<NumeroGiorno> arretra(const CalendarioLavorativo& c, NumeroGiorno x, uint64_t passi) {
  const uint64_t k = lavorativi_per_settimana(c.maschera);
  while (passi > 0) {
    if (x <= -kLimiteGiorni) return std::nullopt;
    if (k > 0 && passi > k && ancora_per_salti(c, x)) {
      uint64_t settimane = (passi - 1) / k;
      if (auto it = c.eccezioni.lower_bound(x); it != c.eccezioni.begin()) {
        --it;
        settimane = std::min(settimane, static_cast<uint64_t>(x - it->first - 1) / 7);
      }
      if (settimane > 0) {
        if (settimane > static_cast<uint64_t>(x + kLimiteGiorni) / 7) return std::nullopt;
        x -= static_cast<int64_t>(7 * settimane);
        passi -= k * settimane;
        continue;
      }
    }
    bool trovato = false;
    for (int64_t i = 1; i <= kGiorniRicerca; ++i) {
      if (e_giorno_lavorativo(c, x - i)) {
        x -= i;
        trovato = true;
        break;
      }
    }
    if (!trovato) return std::nullopt;
    --passi;
  }
  return x;
}

}  // namespace

int giorno_settimana(NumeroGiorno d) {
  // Written so that neither d + 3 nor a negative remainder can go wrong at the ends of the range.
  return static_cast<int>(((d % 7) + 7 + 3) % 7);
}

bool e_giorno_lavorativo(const CalendarioLavorativo& c, NumeroGiorno d) {
  if (auto it = c.eccezioni.find(d); it != c.eccezioni.end()) return it->second;
  return bit_settimana(c.maschera, d);
}

std::optional<NumeroGiorno> prossimo_giorno_lavorativo(const CalendarioLavorativo& c, NumeroGiorno d) {
  if (d >= kLimiteGiorni || d <= -kLimiteGiorni) return std::nullopt;
  for (int64_t i = 0; i < kGiorniRicerca; ++i) {
    if (e_giorno_lavorativo(c, d + i)) return d + i;
  }
  return std::nullopt;
}

std::optional<NumeroGiorno> aggiungi_giorni_lavorativi(const CalendarioLavorativo& c, NumeroGiorno d, int64_t n) {
  if (n <= 0) return d;
  auto x = prossimo_giorno_lavorativo(c, d);
  if (!x) return std::nullopt;
  return avanza(c, *x, static_cast<uint64_t>(n) - 1);
}

std::optional<NumeroGiorno> sposta_giorni_lavorativi(const CalendarioLavorativo& c, NumeroGiorno d, int64_t n) {
  if (n >= 0) {
    auto x = prossimo_giorno_lavorativo(c, d);
    if (!x) return std::nullopt;
    return avanza(c, *x, static_cast<uint64_t>(n));
  }
  // |n| without overflowing for the most negative value.
  const uint64_t passi = static_cast<uint64_t>(-(n + 1)) + 1;
  return arretra(c, d, passi);
}

int64_t conta_giorni_lavorativi(const CalendarioLavorativo& c, NumeroGiorno a, NumeroGiorno b) {
  if (b < a) return 0;
  // Whole weeks hold k working days by the mask; the few days left over are tested by weekday; then each
  // exception inside the interval corrects the count by the difference it makes. Exact, and independent of the
  // interval's length, which has no bound.
  const uint64_t giorni = static_cast<uint64_t>(b) - static_cast<uint64_t>(a) + 1;
  const uint64_t k = lavorativi_per_settimana(c.maschera);
  int64_t n = static_cast<int64_t>((giorni / 7) * k);
  const int primo = giorno_settimana(a);
  for (uint64_t i = 0; i < giorni % 7; ++i) {
    if (((c.maschera >> ((primo + static_cast<int>(i)) % 7)) & 1u) != 0) ++n;
  }
  for (auto it = c.eccezioni.lower_bound(a); it != c.eccezioni.end() && it->first <= b; ++it) {
    n += (it->second ? 1 : 0) - (bit_settimana(c.maschera, it->first) ? 1 : 0);
  }
  return n;
}

int64_t arrotonda_su(double x) {
  if (std::isnan(x)) return 0;
  const double su = std::ceil(x);
  // 2^63 is exactly representable; anything at or above it does not fit.
  if (su >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (su < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(su);
}

Result<std::string> fine_da_durata(const CalendarioLavorativo& c, std::string_view inizio, double durata) {
  auto g = giorno_da_testo(inizio);
  if (!g) return errore("data non valida: " + std::string(inizio));
  const int64_t n = arrotonda_su(durata);
  if (n <= 0) return testo_da_giorno(*g);
  auto fine = aggiungi_giorni_lavorativi(c, *g, n);
  if (!fine) return errore("lo schema di calendario non ha giorni lavorativi");
  return testo_da_giorno(*fine);
}

namespace {

std::string oltre_9999(std::string_view chiave) {
  return "la durata (`" + std::string(chiave) + "`) porterebbe la fine del task oltre l'anno 9999";
}

}  // namespace

Result<void> durata_del_task_ammessa(double durata, std::string_view chiave) {
  // The bound also keeps the count of days far from what the day arithmetic can hold.
  constexpr double kDurataMassima = 3'652'425;
  if (durata > kDurataMassima) return errore(oltre_9999(chiave));
  return {};
}

Result<std::string> fine_del_task(const CalendarioLavorativo& c, std::string_view inizio, double durata,
                                  std::string_view chiave) {
  auto ammessa = durata_del_task_ammessa(durata, chiave);
  if (!ammessa) return errore(ammessa.error());
  auto f = fine_da_durata(c, inizio, durata);
  if (!f) return errore(f.error());
  if (f->size() != 10) return errore(oltre_9999(chiave));
  return f;
}

Result<CalendarioLavorativo> carica_calendario_progetto(Db& db, int64_t progetto_id) {
  CalendarioLavorativo c;
  auto sel = db.prepare("SELECT id FROM calendar WHERE project_id = ?1 AND is_default = 1 ORDER BY id LIMIT 1");
  if (!sel) return errore(sel.error());
  sel->bind_int64(1, progetto_id);
  auto riga = sel->step();
  if (!riga) return errore(riga.error());
  if (!*riga) return c;
  auto id = col_intero(*sel, 0);
  if (!id) return errore(id.error());

  auto m = db.prepare("SELECT working_days_mask FROM calendar WHERE id = ?1");
  if (!m) return errore(m.error());
  m->bind_int64(1, *id);
  auto rm = m->step();
  if (!rm) return errore(rm.error());
  if (*rm) {
    auto maschera = col_intero(*m, 0);
    if (!maschera) return errore(maschera.error());
    c.maschera = static_cast<uint64_t>(*maschera);
  }

  auto ecc = db.prepare("SELECT date, is_working FROM calendar_exception WHERE calendar_id = ?1");
  if (!ecc) return errore(ecc.error());
  ecc->bind_int64(1, *id);
  for (;;) {
    auto r = ecc->step();
    if (!r) return errore(r.error());
    if (!*r) break;
    auto data = col_testo_rigoroso(*ecc, 0);
    if (!data) return errore(data.error());
    auto lavora = col_flag(*ecc, 1);
    if (!lavora) return errore(lavora.error());
    // A date that is not a date is passed over; of two rows for one day, the one read last counts.
    if (auto g = giorno_da_testo(*data)) c.eccezioni[*g] = *lavora;
  }
  return c;
}

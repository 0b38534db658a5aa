#include "base/data_ora.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Division rounding towards minus infinity, which the calendar algorithms assume for negative days and years.
constexpr int64_t div_floor(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Length in bytes of the Unicode white-space character starting at `i`, or 0 when there is none there. Typed and
// pasted dates bring non-breaking and ideographic spaces along, so ASCII blanks alone would not do.
std::size_t spazio_unicode(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c == 0xC2 && i + 1 < s.size() && (b(i + 1) == 0x85 || b(i + 1) == 0xA0)) return 2;
  if (i + 2 >= s.size()) return 0;
  unsigned char c1 = b(i + 1), c2 = b(i + 2);
  if (c == 0xE1 && c1 == 0x9A && c2 == 0x80) return 3;                // U+1680
  if (c == 0xE2 && c1 == 0x80 && (c2 <= 0x8A || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF)) return 3;  // U+2000-200A, 2028, 2029, 202F
  if (c == 0xE2 && c1 == 0x81 && c2 == 0x9F) return 3;                // U+205F
  if (c == 0xE3 && c1 == 0x80 && c2 == 0x80) return 3;                // U+3000
  return 0;
}

// The pieces of `s` between runs of Unicode white space.
std::vector<std::string_view> pezzi_tra_spazi(std::string_view s) {
  std::vector<std::string_view> pezzi;
  std::size_t i = 0, inizio = 0;
  bool dentro = false;
  while (i < s.size()) {
    std::size_t n = spazio_unicode(s, i);
    if (n > 0) {
      if (dentro) pezzi.push_back(s.substr(inizio, i - inizio));
      dentro = false;
      i += n;
    } else {
      if (!dentro) inizio = i;
      dentro = true;
      ++i;
    }
  }
  if (dentro) pezzi.push_back(s.substr(inizio));
  return pezzi;
}

bool solo_cifre(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return !s.empty();
}

std::optional<std::string> data_valida(int64_t anno, int64_t mese, int64_t giorno) {
  if (mese < 1 || mese > 12 || giorno < 1 || giorno > 31) return std::nullopt;
  DataCivile d{anno, static_cast<uint32_t>(mese), static_cast<uint32_t>(giorno)};
  if (data_civile_da_giorni(giorni_da_data_civile(d.anno, d.mese, d.giorno)) != d) return std::nullopt;
  return testo_data_civile(d);
}

int64_t secondi_adesso() {
  using namespace std::chrono;
  int64_t s = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
  return s < 0 ? 0 : s;
}

}  // namespace

std::optional<int64_t> leggi_intero_cifre(std::string_view testo) {
  if (!solo_cifre(testo)) return std::nullopt;
  constexpr int64_t kMassimo = INT64_MAX;
  int64_t v = 0;
  for (char c : testo) {
    int64_t cifra = c - '0';
    if (v > (kMassimo - cifra) / 10) return std::nullopt;
    v = v * 10 + cifra;
  }
  return v;
}

NumeroGiorno giorni_da_data_civile(int64_t anno, uint32_t mese, uint32_t giorno) {
  const int64_t m = mese, d = giorno;
  const int64_t y = m <= 2 ? anno - 1 : anno;
  const int64_t era = div_floor(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t mp = m <= 2 ? m + 9 : m - 3;
  const int64_t doy = div_floor(153 * mp + 2, 5) + d - 1;
  const int64_t doe = yoe * 365 + div_floor(yoe, 4) - div_floor(yoe, 100) + doy;
  return era * 146097 + doe - 719468;
}

DataCivile data_civile_da_giorni(NumeroGiorno n) {
  const int64_t z = n + 719468;
  const int64_t era = div_floor(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return DataCivile{y, static_cast<uint32_t>(m), static_cast<uint32_t>(d)};
}

std::string testo_data_civile(const DataCivile& d) {
  // %04lld pads to four places with the sign among them, as the format asks ("-005" for the year -5).
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", static_cast<long long>(d.anno), d.mese, d.giorno);
  return buf;
}

std::optional<std::string> interpreta_data(std::string_view testo) {
  // 1. Trim white space at both ends.
  std::size_t inizio = 0;
  while (inizio < testo.size()) {
    std::size_t n = spazio_unicode(testo, inizio);
    if (n == 0) break;
    inizio += n;
  }
  std::string_view s = testo.substr(inizio);
  // Trailing white space is left to the split of step 3, which ignores it the same way.
  // 2. Only what comes before the first capital T (a time of day in ISO form).
  if (auto t = s.find('T'); t != std::string_view::npos) s = s.substr(0, t);
  // 3. Drop every blank-separated piece that holds a time of day.
  std::string unito;
  for (std::string_view p : pezzi_tra_spazi(s)) {
    if (p.find(':') != std::string_view::npos) continue;
    if (!unito.empty()) unito += ' ';
    unito += p;
  }
  // 4. Eight digits: YYYYMMDD.
  if (unito.size() == 8 && solo_cifre(unito)) {
    std::string_view u = unito;
    return data_valida(*leggi_intero_cifre(u.substr(0, 4)), *leggi_intero_cifre(u.substr(4, 2)),
                       *leggi_intero_cifre(u.substr(6, 2)));
  }
  // 5. Exactly three numeric pieces between separators; runs of separators count as one.
  std::vector<std::string_view> pezzi;
  std::string_view u = unito;
  std::size_t da = 0;
  for (std::size_t i = 0; i <= u.size(); ++i) {
    if (i == u.size() || u[i] == '-' || u[i] == '/' || u[i] == '.' || u[i] == ' ') {
      if (i > da) pezzi.push_back(u.substr(da, i - da));
      da = i + 1;
    }
  }
  if (pezzi.size() != 3) return std::nullopt;
  int64_t v[3];
  for (int i = 0; i < 3; ++i) {
    auto n = leggi_intero_cifre(pezzi[static_cast<std::size_t>(i)]);
    if (!n) return std::nullopt;
    v[i] = *n;
  }
  // 6. Which piece is which, by their lengths (digits only by now, so bytes are characters).
  if (pezzi[0].size() == 4) return data_valida(v[0], v[1], v[2]);
  if (pezzi[0].size() > 2 || pezzi[1].size() > 2) return std::nullopt;
  if (pezzi[2].size() == 4) return data_valida(v[2], v[1], v[0]);
  // A two-digit year is always of this century: "05/01/99" is 2099.
  if (pezzi[2].size() == 2) return data_valida(v[2] + 2000, v[1], v[0]);
  return std::nullopt;
}

std::optional<NumeroGiorno> giorno_da_testo(std::string_view testo) {
  // The stored form, YYYY-MM-DD, read straight off its digits: scheduling reads every date of the plan this way.
  // What interpreta_data would make of it is the same date, checked the same way.
  auto cifra = [&](std::size_t i) { return testo[i] >= '0' && testo[i] <= '9'; };
  if (testo.size() == 10 && testo[4] == '-' && testo[7] == '-' && cifra(0) && cifra(1) && cifra(2) && cifra(3) &&
      cifra(5) && cifra(6) && cifra(8) && cifra(9)) {
    auto valore = [&](std::size_t i, std::size_t n) {
      int64_t v = 0;
      for (std::size_t k = i; k < i + n; ++k) v = v * 10 + (testo[k] - '0');
      return v;
    };
    const int64_t anno = valore(0, 4), mese = valore(5, 2), giorno = valore(8, 2);
    if (mese < 1 || mese > 12 || giorno < 1 || giorno > 31) return std::nullopt;
    const DataCivile d{anno, static_cast<uint32_t>(mese), static_cast<uint32_t>(giorno)};
    const NumeroGiorno n = giorni_da_data_civile(d.anno, d.mese, d.giorno);
    if (data_civile_da_giorni(n) != d) return std::nullopt;
    return n;
  }
  auto d = interpreta_data(testo);
  if (!d) return std::nullopt;
  // The canonical text ends in -MM-DD; the year is everything before.
  std::string_view s = *d;
  std::string_view anno = s.substr(0, s.size() - 6);
  bool negativo = anno.starts_with('-');
  auto a = leggi_intero_cifre(negativo ? anno.substr(1) : anno);
  auto m = leggi_intero_cifre(s.substr(s.size() - 5, 2));
  auto g = leggi_intero_cifre(s.substr(s.size() - 2, 2));
  if (!a || !m || !g) return std::nullopt;
  return giorni_da_data_civile(negativo ? -*a : *a, static_cast<uint32_t>(*m), static_cast<uint32_t>(*g));
}

std::string testo_da_giorno(NumeroGiorno n) {
  const DataCivile d = data_civile_da_giorni(n);
  if (d.anno < 0 || d.anno > 9999) return testo_data_civile(d);
  // Four-digit years, the only ones a plan holds, written digit by digit: the same text as the format's.
  std::string s(10, '-');
  auto scrivi = [&](std::size_t i, std::size_t n, int64_t v) {
    for (std::size_t k = i + n; k > i; --k) {
      s[k - 1] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
  };
  scrivi(0, 4, d.anno);
  scrivi(5, 2, d.mese);
  scrivi(8, 2, d.giorno);
  return s;
}

std::string istante_da_secondi(int64_t secondi) {
  if (secondi < 0) secondi = 0;
  const int64_t giorno = secondi / 86400;
  const int64_t r = secondi - giorno * 86400;
  const int64_t ora = r / 3600;
  const int64_t minuto = (r - ora * 3600) / 60;
  const int64_t secondo = r % 60;
  char buf[80];
  std::snprintf(buf, sizeof buf, "T%02lld:%02lld:%02lldZ", static_cast<long long>(ora),
                static_cast<long long>(minuto), static_cast<long long>(secondo));
  return testo_da_giorno(giorno) + buf;
}

std::string adesso_iso() { return istante_da_secondi(secondi_adesso()); }

std::string oggi_utc() { return testo_da_giorno(secondi_adesso() / 86400); }

std::optional<std::string> data_da_seriale_excel(double seriale) {
  if (!std::isfinite(seriale) || seriale < 1.0) return std::nullopt;
  // Past 2^63 the day count no longer fits: such a value is no date.
  if (seriale >= 9.2e18) return std::nullopt;
  const auto n = static_cast<int64_t>(std::floor(seriale));
  // Serial 60 is 29 February 1900, which the spreadsheet's calendar invents and no real calendar has.
  if (n == 60) return std::nullopt;
  return testo_da_giorno(n < 60 ? n - 25568 : n - 25569);
}

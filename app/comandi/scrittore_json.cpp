#include "app/comandi/scrittore_json.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include <nlohmann/detail/conversions/to_chars.hpp>

#include "base/json_semplice.h"

namespace {

// True when `s` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool utf8_valido(std::string_view s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    unsigned char min2 = 0x80, max2 = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c == 0xE0) { len = 3; min2 = 0xA0; }
    else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) len = 3;
    else if (c == 0xED) { len = 3; max2 = 0x9F; }
    else if (c == 0xF0) { len = 4; min2 = 0x90; }
    else if (c >= 0xF1 && c <= 0xF3) len = 4;
    else if (c == 0xF4) { len = 4; max2 = 0x8F; }
    else return false;
    if (i + len > n) return false;
    const auto c2 = static_cast<unsigned char>(s[i + 1]);
    if (c2 < min2 || c2 > max2) return false;
    for (std::size_t k = 2; k < len; ++k) {
      const auto ck = static_cast<unsigned char>(s[i + k]);
      if (ck < 0x80 || ck > 0xBF) return false;
    }
    i += len;
  }
  return true;
}

// ---- numbers ------------------------------------------------------------------------------------------------------
//
// The library writes the digits its Grisu2 routine finds and lays them out as "%g" would, with ".0" after an
// integral value. Grisu2 is not always shortest: for some values of 16 or 17 digits it writes a longer form than the
// shortest one, so no other shortest-digits routine (std::to_chars) can stand in for it. Below 16 digits it can be
// matched exactly. Take a value v with a decimal D of at most 15 significant digits that lies clearly inside v's
// rounding interval (here: closer to v than 31/64 of the gap to the neighbour double on D's side). Decimals of 15
// digits around v lie further apart than that interval is wide, so D is the only one of at most 15 digits in it, and
// the interval Grisu2 works in differs from the exact one by far less than the margin left. Grisu2 stops at the first
// length whose digits fall in its interval and then picks among the candidates of that length: it writes D, with no
// trailing zeros. The layout is then the library's own (format_buffer). Every other value goes to the library.

constexpr std::array<uint64_t, 20> kPotenze10 = [] {
  std::array<uint64_t, 20> p{};
  p[0] = 1;
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();

// 10^-5 … 10^15, to find the decimal exponent of a value in the fast range.
constexpr std::array<double, 21> kSoglie10 = {1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,  1e1,  1e2,  1e3,  1e4, 1e5,
                                              1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

constexpr char kCoppieCifre[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The decimal digits of v (1e-5 <= v < 1e15) when at most 15 of them stand for it exactly as above: the digits
// without trailing zeros, their count and the power of ten of the last one. False for any other value.
bool cifre_brevi(double v, uint64_t& cifre, int& esponente) {
  __extension__ typedef unsigned __int128 u128;
  constexpr uint64_t kImplicito = uint64_t{1} << 52;
  const auto bit = std::bit_cast<uint64_t>(v);
  const uint64_t mantissa = (bit & (kImplicito - 1)) | kImplicito;
  const int e2 = static_cast<int>(bit >> 52) - 1023;  // v = mantissa / 2^s, with 3 <= s <= 69 in this range
  const int s = 52 - e2;
  // The decimal exponent of v: e2 × log10(2), rounded down, is it or one less.
  int t = (e2 * 1233) >> 12;
  if (v >= kSoglie10[static_cast<std::size_t>(t + 6)]) ++t;
  const int d = 14 - t;  // decimals that give v 15 significant digits
  if (d < 0 || d >= static_cast<int>(kPotenze10.size())) return false;
  // v × 10^d = n / 2^s exactly; q is the nearest integer, D = q / 10^d.
  const u128 n = static_cast<u128>(mantissa) * kPotenze10[static_cast<std::size_t>(d)];
  const u128 q = (n + (u128{1} << (s - 1))) >> s;
  if (q == 0 || q >= kPotenze10[15]) return false;
  const u128 qs = q << s;
  const bool sotto = n >= qs;  // D at or below v
  const u128 scarto = sotto ? n - qs : qs - n;  // |v - D| × 10^d × 2^s
  // The gap to the neighbour on D's side, × 10^d × 2^s: 10^d, or half of it below a power of two.
  const u128 gap = kPotenze10[static_cast<std::size_t>(d)];
  const bool meta = sotto && mantissa == kImplicito;
  if ((meta ? scarto * 128 : scarto * 64) >= gap * 31) return false;
  auto c = static_cast<uint64_t>(q);
  esponente = -d;
  if (c % 100000000 == 0) {
    c /= 100000000;
    esponente += 8;
  }
  if (c % 10000 == 0) {
    c /= 10000;
    esponente += 4;
  }
  if (c % 100 == 0) {
    c /= 100;
    esponente += 2;
  }
  if (c % 10 == 0) {
    c /= 10;
    esponente += 1;
  }
  cifre = c;
  return true;
}

}  // namespace

char* scrivi_numero_json(char* p, double x) {
  char* const inizio = p;
  double v = x;
  if (std::signbit(v)) {
    *p++ = '-';
    v = -v;
  }
  uint64_t cifre = 0;
  int esponente = 0;
  if (v >= 1e-5 && v < 1e15 && cifre_brevi(v, cifre, esponente)) {
    int k = 1;
    while (k < 16 && cifre >= kPotenze10[static_cast<std::size_t>(k)]) ++k;
    char* c = p + k;
    while (cifre >= 100) {
      c -= 2;
      std::memcpy(c, kCoppieCifre + 2 * (cifre % 100), 2);
      cifre /= 100;
    }
    if (cifre >= 10) {
      c -= 2;
      std::memcpy(c, kCoppieCifre + 2 * cifre, 2);
    } else {
      *--c = static_cast<char>('0' + cifre);
    }
    return nlohmann::detail::dtoa_impl::format_buffer(p, k, esponente, -4, std::numeric_limits<double>::digits10);
  }
  return nlohmann::detail::to_chars(inizio, inizio + kNumeroJsonMax, x);
}

void ScrittoreJson::prima_di_valore() {
  if (dopo_chiave_) {
    dopo_chiave_ = false;
    return;
  }
  if (!pila_.empty()) {
    if (pila_.back()) out_.push_back(',');
    pila_.back() = true;
  }
}

void ScrittoreJson::apri(char c) {
  prima_di_valore();
  out_.push_back(c);
  pila_.push_back(false);
}

void ScrittoreJson::chiudi(char c) {
  out_.push_back(c);
  pila_.pop_back();
}

void ScrittoreJson::chiave(std::string_view k) {
  if (pila_.back()) out_.push_back(',');
  pila_.back() = true;
  // Keys are nearly always short names in plain ASCII: written as they are, with no escape or UTF-8 check to run.
  bool semplice = true;
  for (const char c : k) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x80 || c == '"' || c == '\\') {
      semplice = false;
      break;
    }
  }
  if (semplice) {
    out_.push_back('"');
    out_.append(k);
    out_.append("\":", 2);
  } else {
    stringa(k);
    out_.push_back(':');
  }
  dopo_chiave_ = true;
}

void ScrittoreJson::stringa_in(std::string& out, std::string_view s) {
  // Texts from the project file are nearly always valid UTF-8; a stray invalid byte goes through the JSON library so
  // its replacement is exactly the one every other reply makes.
  if (!utf8_valido(s)) {
    out += Json(std::string(s)).dump(-1, ' ', false, Json::error_handler_t::replace);
    return;
  }
  scrivi_stringa_json(out, s);
}

void ScrittoreJson::stringa(std::string_view s) { stringa_in(out_, s); }

std::string ScrittoreJson::testo_json(std::string_view s) {
  std::string out;
  stringa_in(out, s);
  return out;
}

namespace {
constexpr std::size_t kCampione = 64;
}  // namespace

void ScrittoreJson::invia() {
  if (!uscita_ || out_.empty()) return;
  uscita_->scrivi(out_);
  out_.clear();
}

void ScrittoreJson::prevedi_elementi(std::size_t elementi) {
  if (uscita_) return;
  attesi_ = elementi;
  scritti_ = 0;
  inizio_righe_ = out_.size();
}

void ScrittoreJson::elemento_scritto() {
  if (uscita_) {
    if (out_.size() >= kPezzo) invia();
    return;
  }
  if (++scritti_ != kCampione || attesi_ <= scritti_) return;
  const std::size_t media = (out_.size() - inizio_righe_ + scritti_ - 1) / scritti_;
  // Half as much again as the sample says: rows further on may carry longer texts.
  const std::size_t resto = (attesi_ - scritti_) * media;
  out_.reserve(out_.size() + resto + resto / 2 + 4096);
}

void ScrittoreJson::valore(std::string_view s) {
  prima_di_valore();
  stringa(s);
}

void ScrittoreJson::valore(int64_t n) {
  prima_di_valore();
  std::array<char, 24> buf{};
  auto [fine, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), n);
  (void)ec;
  out_.append(buf.data(), fine);
}

void ScrittoreJson::valore(double x) {
  prima_di_valore();
  if (!std::isfinite(x)) {
    out_ += "null";
    return;
  }
  // The JSON library's own form, so a list written here reads the same as one built as a tree.
  std::array<char, kNumeroJsonMax> buf{};
  char* fine = scrivi_numero_json(buf.data(), x);
  out_.append(buf.data(), fine);
}

void ScrittoreJson::valore_json(std::string_view json) {
  prima_di_valore();
  out_.append(json);
}

namespace {

// Writes x as `valore(double)` does, at p.
char* numero_o_null(char* p, double x) {
  if (std::isfinite(x)) return scrivi_numero_json(p, x);
  std::memcpy(p, "null", 4);
  return p + 4;
}

}  // namespace

// Every key starts with a NaN, whose text is "null" like that of any NaN: a hit is always right.
MemoriaNumeri::MemoriaNumeri(std::size_t chiavi)
    : voci_(chiavi, Voce{std::bit_cast<uint64_t>(std::numeric_limits<double>::quiet_NaN()), 4, {'n', 'u', 'l', 'l'}}) {}

template <class Scrivi>
void ScrittoreJson::lista_scritta_qui(std::size_t n, const Scrivi& scrivi) {
  inizio_lista();
  if (n > 0) {
    const std::size_t da = out_.size();
    // Written straight into the text's own room, sized for the longest form of each number and its comma.
    out_.resize_and_overwrite(da + n * (kNumeroJsonMax + 1), [&](char* testo, std::size_t) {
      char* p = testo + da;
      for (std::size_t i = 0; i < n; ++i) {
        if (i) *p++ = ',';
        p = scrivi(p, i);
      }
      return static_cast<std::size_t>(p - testo);
    });
    pila_.back() = true;
  }
  fine_lista();
}

void ScrittoreJson::lista_numeri(std::span<const double> numeri) {
  lista_scritta_qui(numeri.size(), [&](char* p, std::size_t i) { return numero_o_null(p, numeri[i]); });
}

void ScrittoreJson::lista_numeri(std::span<const double> numeri, std::span<const uint32_t> chiavi,
                                 MemoriaNumeri& memoria) {
  lista_scritta_qui(numeri.size(), [&](char* p, std::size_t i) {
    MemoriaNumeri::Voce& v = memoria.voci_[chiavi[i]];
    const auto bit = std::bit_cast<uint64_t>(numeri[i]);
    if (v.bit != bit) {
      char* fine = numero_o_null(v.testo.data(), numeri[i]);
      v.bit = bit;
      v.lunghezza = static_cast<uint8_t>(fine - v.testo.data());
    }
    // All of the entry at once, a fixed size the compiler copies in two moves: the room left is always larger.
    std::memcpy(p, v.testo.data(), kNumeroJsonMax);
    return p + v.lunghezza;
  });
}

void ScrittoreJson::valore(bool b) {
  prima_di_valore();
  out_ += b ? "true" : "false";
}

void ScrittoreJson::nullo() {
  prima_di_valore();
  out_ += "null";
}

void ScrittoreJson::valore(const Json& j) {
  prima_di_valore();
  out_ += j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

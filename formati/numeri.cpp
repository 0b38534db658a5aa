#include "formati/numeri.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <span>
#include <vector>

#include "base/testo.h"

namespace {

bool cifra(char c) { return c >= '0' && c <= '9'; }
bool lettera_ascii(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A blank between groups of digits, as a byte count at `i`: space, tab, no-break space (U+00A0), narrow no-break
// space (U+202F), thin space (U+2009); 0 for anything else.
std::size_t spazio(std::string_view s, std::size_t i) {
  if (s[i] == ' ' || s[i] == '\t') return 1;
  if (s.substr(i).starts_with("\xC2\xA0")) return 2;
  if (s.substr(i).starts_with("\xE2\x80\xAF") || s.substr(i).starts_with("\xE2\x80\x89")) return 3;
  return 0;
}

// A letter begins at `i`: an ASCII one, or a character beyond ASCII outside the punctuation block U+2000..U+2BFF
// (dashes, the euro sign, the minus sign, arrows), which are signs. Always at least one byte when true.
bool lettera(std::string_view s, std::size_t i) {
  const auto u = static_cast<unsigned char>(s[i]);
  if (lettera_ascii(s[i])) return true;
  return u >= 0xC3 && u != 0xE2;
}

// Exactly three digits at `i`, and no fourth.
bool tre_cifre(std::string_view s, std::size_t i) {
  return i + 3 <= s.size() && cifra(s[i]) && cifra(s[i + 1]) && cifra(s[i + 2]) && (i + 3 == s.size() || !cifra(s[i + 3]));
}

struct Pezzo {
  enum class Tipo { numero, parola, segno } tipo;
  std::string_view testo;
};

constexpr std::array<std::string_view, 10> kGiorni{"g", "gg", "d", "dd", "giorno", "giorni", "gio", "day", "days", "gl"};
constexpr std::array<std::string_view, 8> kOre{"h", "hh", "hr", "hrs", "ora", "ore", "hour", "hours"};
constexpr std::array<std::string_view, 2> kValute{"eur", "euro"};

// The text cut into numbers (digits with their separators and blanks between groups of three), words (letters,
// accented ones included) and single signs; blanks between them dropped.
std::vector<Pezzo> pezzi(std::string_view s) {
  std::vector<Pezzo> out;
  std::size_t i = 0;
  while (i < s.size()) {
    if (std::size_t b = spazio(s, i)) {
      i += b;
      continue;
    }
    const char c = s[i];
    const bool separatore_iniziale = (c == '.' || c == ',') && i + 1 < s.size() && cifra(s[i + 1]);
    if (cifra(c) || separatore_iniziale) {
      const std::size_t da = i;
      while (i < s.size()) {
        if (cifra(s[i])) {
          ++i;
        } else if ((s[i] == '.' || s[i] == ',') && i + 1 < s.size() && cifra(s[i + 1])) {
          ++i;
        } else if (s[i] == '\'' && tre_cifre(s, i + 1)) {
          ++i;
        } else if (std::size_t b = spazio(s, i); b && tre_cifre(s, i + b)) {
          i += b;
        } else {
          break;
        }
      }
      out.push_back({Pezzo::Tipo::numero, s.substr(da, i - da)});
      continue;
    }
    const auto u = static_cast<unsigned char>(c);
    if (lettera(s, i)) {
      const std::size_t da = i;
      while (i < s.size() && lettera(s, i)) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
      }
      out.push_back({Pezzo::Tipo::parola, s.substr(da, i - da)});
      continue;
    }
    // A sign: one character, whole.
    std::size_t n = 1;
    if (u >= 0xC0) {
      while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
    }
    out.push_back({Pezzo::Tipo::segno, s.substr(i, n)});
    i += n;
  }
  return out;
}

// The value of a number's text and, when its separators leave a doubt, the doubt.
std::optional<double> valore_numero(std::string_view t, std::string& dubbio) {
  std::string cifre;
  std::vector<std::pair<std::size_t, char>> sep;  // position in `t`, separator
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '.' || t[i] == ',') sep.emplace_back(i, t[i]);
  }
  const bool punto = std::any_of(sep.begin(), sep.end(), [](auto p) { return p.second == '.'; });
  const bool virgola = std::any_of(sep.begin(), sep.end(), [](auto p) { return p.second == ','; });
  char decimale = 0;
  if (punto && virgola) {
    decimale = sep.back().second;
    if (std::count_if(sep.begin(), sep.end(), [&](auto p) { return p.second == decimale; }) > 1) return std::nullopt;
  } else if (sep.size() == 1) {
    decimale = sep[0].second;
    // "12.500" and "1,234": a decimal point by the rule, though a writer of thousands means 12500 and 1234.
    const std::size_t p = sep[0].first;
    std::size_t intere = 0;
    for (std::size_t k = 0; k < p; ++k) intere += cifra(t[k]);
    if (tre_cifre(t, p + 1) && intere >= 1 && intere <= 3 && t.front() != '0' && t.front() != '.' && t.front() != ',')
      dubbio = "separatore seguito da tre cifre, forse delle migliaia";
  } else if (sep.size() > 1) {
    // The same separator repeated can only group thousands: 1.234.568, with groups of three after the first.
    for (std::size_t k = 0; k < sep.size(); ++k) {
      const std::size_t fine = k + 1 < sep.size() ? sep[k + 1].first : t.size();
      std::size_t n = 0;
      for (std::size_t j = sep[k].first + 1; j < fine; ++j) n += cifra(t[j]);
      if (n != 3) return std::nullopt;
    }
    std::size_t prima = 0;
    for (std::size_t j = 0; j < sep[0].first; ++j) prima += cifra(t[j]);
    if (prima < 1 || prima > 3) return std::nullopt;
  }
  for (char c : t) {
    if (cifra(c)) cifre += c;
    else if (c == decimale) cifre += '.';
  }
  double x = 0;
  auto [fine, ec] = std::from_chars(cifre.data(), cifre.data() + cifre.size(), x);
  if (ec != std::errc() || fine != cifre.data() + cifre.size() || !std::isfinite(x)) return std::nullopt;
  return x;
}

std::string minuscole_ascii(std::string_view s) {
  std::string r(s);
  for (auto& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

bool tra(std::string_view parola, std::span<const std::string_view> elenco) {
  return std::find(elenco.begin(), elenco.end(), minuscole_ascii(parola)) != elenco.end();
}

// A text that means "no value" by itself: blanks and dashes ("-", "–", "—").
bool solo_trattini(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (std::size_t b = spazio(s, i)) {
      i += b;
    } else if (s[i] == '-') {
      ++i;
    } else if (s.substr(i).starts_with("\xE2\x80\x93") || s.substr(i).starts_with("\xE2\x80\x94")) {
      i += 3;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

NumeroLetto leggi_numero(std::string_view testo, TipoNumero tipo) {
  NumeroLetto out;
  const std::vector<Pezzo> p = pezzi(testo);
  std::size_t numeri = 0, indice = 0;
  for (std::size_t k = 0; k < p.size(); ++k)
    if (p[k].tipo == Pezzo::Tipo::numero) {
      ++numeri;
      indice = k;
    }
  if (numeri == 0) {
    if (!solo_trattini(testo)) out.dubbio = "nessun numero";
    return out;
  }
  if (numeri > 1) {
    out.dubbio = "più di un numero";
    return out;
  }
  std::string dubbio;
  auto v = valore_numero(p[indice].testo, dubbio);
  if (!v) {
    out.dubbio = "numero non leggibile";
    return out;
  }
  // A sign right before the number, and brackets around the whole text.
  const auto segno = [&](std::size_t k) {
    return k + 1 == indice && p[k].tipo == Pezzo::Tipo::segno &&
           (p[k].testo == "-" || p[k].testo == "+" || p[k].testo == "\xE2\x88\x92");
  };
  bool negativo = indice > 0 && segno(indice - 1) && p[indice - 1].testo != "+";
  const bool parentesi = p.size() >= 3 && p.front().testo == "(" && p.back().testo == ")";
  if (parentesi) {
    negativo = !negativo;
    dubbio = "numero tra parentesi, letto come negativo";
  }
  for (std::size_t k = 0; k < p.size(); ++k) {
    if (k == indice || (parentesi && (k == 0 || k + 1 == p.size()))) continue;
    if (segno(k)) continue;
    const std::string_view t = p[k].testo;
    if (p[k].tipo == Pezzo::Tipo::parola) {
      if (tipo == TipoNumero::durata && tra(t, kOre)) {
        out.ore = true;
        continue;
      }
      if (tipo == TipoNumero::durata && tra(t, kGiorni)) {
        out.giorni = true;
        continue;
      }
      if (tipo == TipoNumero::importo && tra(t, kValute)) continue;
      if (dubbio.empty()) dubbio = "parola «" + std::string(t) + "» non riconosciuta";
      // The rule of the hours: an "h" in any word, or "ore" (3 month is read as hours, with its doubt).
      if (tipo == TipoNumero::durata) {
        const std::string m = minuscole_ascii(t);
        out.ore = out.ore || m.find('h') != std::string::npos || m.find("ore") != std::string::npos;
      }
      continue;
    }
    if (tipo == TipoNumero::percento && t == "%") continue;
    if (tipo == TipoNumero::importo && (t == "\xE2\x82\xAC" || t == "$" || t == "\xC2\xA3")) continue;
    if (dubbio.empty()) dubbio = "segno «" + std::string(t) + "» non riconosciuto";
  }
  out.valore = negativo ? -*v : *v;
  out.dubbio = std::move(dubbio);
  return out;
}

std::string numero_per_avviso(double x) {
  std::string t = numero_in_testo(x);
  std::replace(t.begin(), t.end(), '.', ',');
  return t;
}

std::string avviso_numero(std::string_view testo, const NumeroLetto& n, std::string_view unita) {
  std::string out = "«" + std::string(taglia_spazi(testo)) + "»: " + n.dubbio + ", ";
  if (!n.valore) return out + "nessun valore preso";
  out += "preso " + numero_per_avviso(*n.valore);
  if (!unita.empty()) out += " " + std::string(unita);
  return out;
}

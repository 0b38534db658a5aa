#include "base/json_semplice.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using Membri = std::vector<std::pair<std::string, Json>>;

class Lettore {
 public:
  // `membri` keeps its room from one text to the next (see oggetto).
  Lettore(std::string_view t, std::vector<Membri>& membri) : t_(t), membri_(membri) {}

  std::optional<Json> documento() {
    spazi();
    auto v = valore(0);
    if (!v || !fine()) return std::nullopt;
    return v;
  }

 private:
  bool fine() {
    spazi();
    return i_ == t_.size();
  }

  void spazi() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r')) ++i_;
  }

  bool prendi(char c) {
    if (i_ < t_.size() && t_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }

  bool parola(std::string_view p) {
    if (t_.substr(i_, p.size()) != p) return false;
    i_ += p.size();
    return true;
  }

  // Deeper than this, the general reader takes the text (it keeps its own stack, not the machine's).
  static constexpr int kProfonditaMassima = 64;
  // An object with more members than this whose keys are not in increasing order goes to the general reader: the
  // look for a repeated key along the members is quadratic.
  static constexpr std::size_t kMembriSenzaOrdine = 32;

  // An object's members are gathered in a vector kept for its depth and moved into the object once counted: the
  // object gets exactly the room it needs. Grown a member at a time it held up to twice that, and every growth
  // copied its keys (the object's keys are const); a pull holds tens of thousands of row objects at once.
  std::optional<Json> oggetto(int profondita) {
    ++i_;  // the opening brace
    spazi();
    if (prendi('}')) return Json::object();
    if (membri_.size() <= static_cast<std::size_t>(profondita)) membri_.resize(static_cast<std::size_t>(profondita) + 1);
    // Taken out while this object is read (the objects inside it use the next depth's), and put back after.
    auto membri = std::move(membri_[static_cast<std::size_t>(profondita)]);
    membri.clear();
    auto fatto = [&](std::optional<Json> esito) {
      membri.clear();
      membri_[static_cast<std::size_t>(profondita)] = std::move(membri);
      return esito;
    };
    bool in_ordine = true;
    for (;;) {
      spazi();
      std::string chiave;
      if (!stringa(chiave)) return fatto(std::nullopt);
      // A repeated key goes to the general reader, which decides what it means (and the caller may refuse it).
      if (!membri.empty() && in_ordine && !(membri.back().first < chiave)) in_ordine = false;
      if (!in_ordine) {
        if (membri.size() > kMembriSenzaOrdine) return fatto(std::nullopt);
        for (const auto& [k, v] : membri) {
          if (k == chiave) return fatto(std::nullopt);
        }
      }
      spazi();
      if (!prendi(':')) return fatto(std::nullopt);
      spazi();
      auto v = valore(profondita + 1);
      if (!v) return fatto(std::nullopt);
      membri.emplace_back(std::move(chiave), std::move(*v));
      spazi();
      if (prendi(',')) continue;
      if (prendi('}')) break;
      return fatto(std::nullopt);
    }
    Json out = Json::object();
    auto& oggetto = out.get_ref<Json::object_t&>();
    oggetto.reserve(membri.size());
    for (auto& [k, v] : membri) oggetto.emplace_back(std::move(k), std::move(v));
    return fatto(std::move(out));
  }

  std::optional<Json> lista(int profondita) {
    ++i_;  // the opening bracket
    Json out = Json::array();
    auto& elementi = out.get_ref<Json::array_t&>();
    spazi();
    if (prendi(']')) return out;
    for (;;) {
      spazi();
      auto v = valore(profondita + 1);
      if (!v) return std::nullopt;
      elementi.push_back(std::move(*v));
      spazi();
      if (prendi(',')) continue;
      if (prendi(']')) return out;
      return std::nullopt;
    }
  }

  std::optional<Json> valore(int profondita) {
    if (i_ >= t_.size()) return std::nullopt;
    switch (t_[i_]) {
      case '{': return profondita < kProfonditaMassima ? oggetto(profondita) : std::nullopt;
      case '[': return profondita < kProfonditaMassima ? lista(profondita) : std::nullopt;
      case '"': {
        std::string s;
        if (!stringa(s)) return std::nullopt;
        return Json(std::move(s));
      }
      case 'n': return parola("null") ? std::optional<Json>(Json(nullptr)) : std::nullopt;
      case 't': return parola("true") ? std::optional<Json>(Json(true)) : std::nullopt;
      case 'f': return parola("false") ? std::optional<Json>(Json(false)) : std::nullopt;
      default: return numero();
    }
  }

  static bool cifra(char c) { return c >= '0' && c <= '9'; }

  std::optional<Json> numero() {
    const std::size_t da = i_;
    const bool negativo = prendi('-');
    if (i_ >= t_.size() || !cifra(t_[i_])) return std::nullopt;
    if (t_[i_] == '0') {
      ++i_;
    } else {
      while (i_ < t_.size() && cifra(t_[i_])) ++i_;
    }
    bool reale = false;
    if (prendi('.')) {
      reale = true;
      if (i_ >= t_.size() || !cifra(t_[i_])) return std::nullopt;
      while (i_ < t_.size() && cifra(t_[i_])) ++i_;
    }
    if (i_ < t_.size() && (t_[i_] == 'e' || t_[i_] == 'E')) {
      reale = true;
      ++i_;
      if (!prendi('+')) prendi('-');
      if (i_ >= t_.size() || !cifra(t_[i_])) return std::nullopt;
      while (i_ < t_.size() && cifra(t_[i_])) ++i_;
    }
    const char* inizio = t_.data() + da;
    const char* fine = t_.data() + i_;
    if (!reale && negativo) {
      int64_t v = 0;
      auto [p, e] = std::from_chars(inizio, fine, v);
      if (e != std::errc() || p != fine) return std::nullopt;  // beyond 64 bits: the general reader makes it a real
      return Json(v);
    }
    if (!reale) {
      uint64_t v = 0;
      auto [p, e] = std::from_chars(inizio, fine, v);
      if (e != std::errc() || p != fine) return std::nullopt;
      return Json(v);
    }
    double v = 0;
    auto [p, e] = std::from_chars(inizio, fine, v);
    if (e != std::errc() || p != fine || !std::isfinite(v)) return std::nullopt;
    return Json(v);
  }

  // The bytes of one well-formed UTF-8 sequence beginning at i_ (its lead byte at or above 0x80), or 0.
  std::size_t sequenza_utf8() const {
    auto b = [&](std::size_t k) -> unsigned { return static_cast<unsigned char>(t_[i_ + k]); };
    const std::size_t resto = t_.size() - i_;
    const unsigned c = b(0);
    auto segue = [&](std::size_t k, unsigned lo, unsigned hi) { return k < resto && b(k) >= lo && b(k) <= hi; };
    if (c >= 0xC2 && c <= 0xDF) return segue(1, 0x80, 0xBF) ? 2 : 0;
    if (c == 0xE0) return segue(1, 0xA0, 0xBF) && segue(2, 0x80, 0xBF) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return segue(1, 0x80, 0xBF) && segue(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xED) return segue(1, 0x80, 0x9F) && segue(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xF0) return segue(1, 0x90, 0xBF) && segue(2, 0x80, 0xBF) && segue(3, 0x80, 0xBF) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3) {
      return segue(1, 0x80, 0xBF) && segue(2, 0x80, 0xBF) && segue(3, 0x80, 0xBF) ? 4 : 0;
    }
    if (c == 0xF4) return segue(1, 0x80, 0x8F) && segue(2, 0x80, 0xBF) && segue(3, 0x80, 0xBF) ? 4 : 0;
    return 0;
  }

  bool stringa(std::string& out) {
    if (!prendi('"')) return false;
    std::size_t da = i_;
    for (;;) {
      if (i_ >= t_.size()) return false;
      const auto c = static_cast<unsigned char>(t_[i_]);
      if (c == '"') {
        out.append(t_.data() + da, i_ - da);
        ++i_;
        return true;
      }
      if (c < 0x20) return false;
      if (c < 0x80 && c != '\\') {
        ++i_;
        continue;
      }
      if (c >= 0x80) {
        const std::size_t n = sequenza_utf8();
        if (n == 0) return false;
        i_ += n;
        continue;
      }
      out.append(t_.data() + da, i_ - da);
      if (i_ + 1 >= t_.size()) return false;
      switch (t_[i_ + 1]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: return false;  // \u and anything else: the general reader
      }
      i_ += 2;
      da = i_;
    }
  }

  std::string_view t_;
  std::size_t i_ = 0;
  std::vector<Membri>& membri_;  // by depth
};

}  // namespace

std::optional<Json> leggi_json_semplice(std::string_view testo) {
  thread_local std::vector<Membri> membri;
  return Lettore(testo, membri).documento();
}

void scrivi_stringa_json(std::string& out, std::string_view s) {
  static constexpr char kEsadecimali[] = "0123456789abcdef";
  out += '"';
  // Runs of characters that go out as they are are copied whole: row texts are long and escape little.
  std::size_t da = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + da, i - da);
    da = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case 0x08: out += "\\b"; break;
      case 0x09: out += "\\t"; break;
      case 0x0A: out += "\\n"; break;
      case 0x0C: out += "\\f"; break;
      case 0x0D: out += "\\r"; break;
      default:
        out += "\\u00";
        out += kEsadecimali[c >> 4];
        out += kEsadecimali[c & 0x0F];
    }
  }
  out.append(s.data() + da, s.size() - da);
  out += '"';
}


#include "app/comandi/scrittore_json.h"

#include <array>
#include <charconv>
#include <cmath>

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

}  // namespace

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

void ScrittoreJson::stringa(std::string_view s) {
  // Texts from the project file are nearly always valid UTF-8; a stray invalid byte goes through the JSON library so
  // its replacement is exactly the one every other reply makes.
  if (!utf8_valido(s)) {
    out_ += Json(std::string(s)).dump(-1, ' ', false, Json::error_handler_t::replace);
    return;
  }
  scrivi_stringa_json(out_, s);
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
  // The JSON library's own shortest form, so a list written here reads the same as one built as a tree.
  std::array<char, 64> buf{};
  char* fine = nlohmann::detail::to_chars(buf.data(), buf.data() + buf.size(), x);
  out_.append(buf.data(), fine);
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

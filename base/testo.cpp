#include "base/testo.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// Length in bytes of the white-space character (Unicode White_Space) that starts at `i`, or 0.
std::size_t spazio_a(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c == 0xC2 && i + 1 < s.size() && (b(i + 1) == 0x85 || b(i + 1) == 0xA0)) return 2;
  if (i + 2 >= s.size()) return 0;
  const unsigned char c1 = b(i + 1), c2 = b(i + 2);
  if (c == 0xE1 && c1 == 0x9A && c2 == 0x80) return 3;  // U+1680
  if (c == 0xE2 && c1 == 0x80 && (c2 <= 0x8A || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF)) return 3;
  if (c == 0xE2 && c1 == 0x81 && c2 == 0x9F) return 3;  // U+205F
  if (c == 0xE3 && c1 == 0x80 && c2 == 0x80) return 3;  // U+3000
  return 0;
}

}  // namespace

std::string_view taglia_spazi(std::string_view s) {
  // Most texts begin and end with a printable ASCII character, which no multi-byte character can hold: nothing to
  // trim, and no need to walk them (a plan file's fields pass here by the hundred thousand).
  auto stampabile = [](char c) { return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x80; };
  if (!s.empty() && stampabile(s.front()) && stampabile(s.back())) return s;
  // One pass forward: white space is only recognised at character starts, so a continuation byte that happens to
  // equal a space's lead byte is never mistaken for one.
  std::size_t inizio = s.size(), fine = 0, i = 0;
  while (i < s.size()) {
    if (std::size_t n = spazio_a(s, i)) {
      i += n;
      continue;
    }
    if (inizio == s.size()) inizio = i;
    // Step over the whole character.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t lung = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (c >= 0x80 && c < 0xC0) lung = 1;  // a stray continuation byte stands for itself
    i = std::min(s.size(), i + lung);
    fine = i;
  }
  if (inizio == s.size()) return {};
  return s.substr(inizio, fine - inizio);
}

std::string numero_in_testo(double x) {
  if (!std::isfinite(x)) return x != x ? "NaN" : (x > 0 ? "inf" : "-inf");
  if (x == std::trunc(x) && std::fabs(x) < 1e18) {
    char b[32];
    std::snprintf(b, sizeof b, "%lld", static_cast<long long>(x));
    return b;
  }
  // Shortest round-tripping digits, then written out without an exponent: room for the longest such text, the
  // 309 digits of the largest double and the 326 characters of the smallest.
  char b[400];
  auto [fine, ec] = std::to_chars(b, b + sizeof b, x, std::chars_format::fixed);
  return std::string(b, ec == std::errc() ? fine : b);
}

TestoRipulito ripulisci_testo_importato(std::string& testo, std::size_t massimo) {
  TestoRipulito esito;
  // Most texts hold no control character: nothing is copied for them.
  auto controllo = [&](std::size_t i) -> std::size_t {
    const auto c = static_cast<unsigned char>(testo[i]);
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) return 1;
    if (c == 0xC2 && i + 1 < testo.size()) {
      const auto d = static_cast<unsigned char>(testo[i + 1]);
      if (d >= 0x80 && d <= 0x9F) return 2;
    }
    return 0;
  };
  std::size_t scritto = 0;
  for (std::size_t i = 0; i < testo.size();) {
    if (const std::size_t n = controllo(i)) {
      esito.controlli = true;
      i += n;
      continue;
    }
    testo[scritto++] = testo[i++];
  }
  testo.resize(scritto);
  // Characters counted as the export counts them: every byte that does not continue a UTF-8 sequence.
  std::size_t caratteri = 0;
  for (std::size_t i = 0; i < testo.size(); ++i) {
    if ((static_cast<unsigned char>(testo[i]) & 0xC0) == 0x80) continue;
    if (caratteri++ == massimo) {
      testo.resize(i);
      esito.troncato = true;
      break;
    }
  }
  return esito;
}

#include "app/comandi/base64.h"

#include <array>
#include <cstdint>

namespace {

constexpr int8_t kNonValido = -1;

constexpr std::array<int8_t, 256> costruisci_alfabeto() {
  std::array<int8_t, 256> t{};
  for (auto& v : t) v = kNonValido;
  constexpr std::string_view simboli = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < simboli.size(); ++i) t[static_cast<unsigned char>(simboli[i])] = static_cast<int8_t>(i);
  return t;
}
constexpr auto kAlfabeto = costruisci_alfabeto();

std::string simbolo_non_valido(unsigned char c, std::size_t posizione) {
  return "Invalid symbol " + std::to_string(c) + ", offset " + std::to_string(posizione) + ".";
}

}  // namespace

Result<std::string> decodifica_base64(std::string_view s) {
  const std::size_t n = s.size();
  std::size_t primo_pad = n;

  // Symbols first: a character outside the alphabet, or data after a "=", stops at its first occurrence. Data
  // after padding is reported at the first "=", the place where the text stopped being well formed.
  for (std::size_t i = 0; i < n; ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c == '=') {
      if (primo_pad == n) primo_pad = i;
      continue;
    }
    if (primo_pad != n) return errore(simbolo_non_valido('=', primo_pad));
    if (kAlfabeto[c] == kNonValido) return errore(simbolo_non_valido(c, i));
  }

  const std::size_t dati = primo_pad;
  const std::size_t pad = n - primo_pad;
  const std::size_t resto = dati % 4;

  // Padding may only stand at the third or fourth place of the last group and never run into another group.
  if (pad > 0 && (resto < 2 || resto + pad > 4)) return errore(simbolo_non_valido('=', primo_pad));
  if (resto == 1) return errore("Invalid input length: " + std::to_string(n));
  if ((dati + pad) % 4 != 0) return errore(std::string("Invalid padding"));

  if (resto != 0) {
    // Two symbols carry one byte and leave 4 bits over, three carry two and leave 2: those must be zero.
    auto ultimo = static_cast<unsigned char>(s[dati - 1]);
    const int maschera = resto == 2 ? 0x0F : 0x03;
    if ((kAlfabeto[ultimo] & maschera) != 0) {
      return errore("Invalid last symbol " + std::to_string(ultimo) + ", offset " + std::to_string(dati - 1) + ".");
    }
  }

  std::string out;
  out.reserve(dati / 4 * 3 + 2);
  uint32_t accumulo = 0;
  int bit = 0;
  for (std::size_t i = 0; i < dati; ++i) {
    accumulo = (accumulo << 6) | static_cast<uint32_t>(kAlfabeto[static_cast<unsigned char>(s[i])]);
    bit += 6;
    if (bit >= 8) {
      bit -= 8;
      out.push_back(static_cast<char>((accumulo >> bit) & 0xFF));
    }
  }
  return out;
}

bool utf8_valido(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t lunghezza;
    unsigned char min2 = 0x80, max2 = 0xBF;  // the allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      lunghezza = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      lunghezza = 3;
      if (c == 0xE0) min2 = 0xA0;        // overlong
      if (c == 0xED) max2 = 0x9F;        // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      lunghezza = 4;
      if (c == 0xF0) min2 = 0x90;        // overlong
      if (c == 0xF4) max2 = 0x8F;        // above U+10FFFF
    } else {
      return false;
    }
    if (i + lunghezza > n) return false;
    if (p[i + 1] < min2 || p[i + 1] > max2) return false;
    for (std::size_t k = 2; k < lunghezza; ++k) {
      if (p[i + k] < 0x80 || p[i + k] > 0xBF) return false;
    }
    i += lunghezza;
  }
  return true;
}

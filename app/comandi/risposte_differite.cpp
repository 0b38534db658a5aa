/*
 * Prepares a reply as an ASCII body and parks it until it is collected once.
 * corpo_risposta_differita goes through json_in_ascii only when it finds a byte of 0x80 or more.
 * deposita stores whatever text it is given, unconverted, so the body has to be prepared before
 * that call. ritira_percorso strips the path prefix and hands the rest to ritira, which removes
 * the entry.
 */
#include "app/comandi/risposte_differite.h"

#include <algorithm>
#include <cstdint>
#include <random>

namespace {

std::string token_casuale() {
  static std::random_device sorgente;
  constexpr char kCifre[] = "0123456789abcdef";
  std::string t;
  t.reserve(32);
  for (int i = 0; i < 4; ++i) {
    // Each 32-bit word yields eight digits, lowest four bits first, so four words fill the 32
    // characters.
    auto parola = static_cast<std::uint32_t>(sorgente());
    for (int j = 0; j < 8; ++j) {
      t.push_back(kCifre[parola & 0xF]);
      parola >>= 4;
    }
  }
  return t;
}

}  // namespace

namespace {

void aggiungi_escape(std::string& out, std::uint32_t unita) {
  constexpr char kCifre[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kCifre[(unita >> shift) & 0xF]);
}

}  // namespace

std::string json_in_ascii(std::string_view testo) {
  std::string out;
  out.reserve(testo.size() + testo.size() / 16);
  std::size_t i = 0;
  while (i < testo.size()) {
    const auto c = static_cast<unsigned char>(testo[i]);
    if (c < 0x80) {
      // A run of ASCII goes over at once.
      std::size_t fine = i + 1;
      while (fine < testo.size() && static_cast<unsigned char>(testo[fine]) < 0x80) ++fine;
      out.append(testo.substr(i, fine - i));
      i = fine;
      continue;
    }
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
      n = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 4;
      cp = c & 0x07;
    }
    // The length test comes first so that a sequence cut off by the end of the text is never read
    // past it.
    bool valida = n > 0 && i + n <= testo.size();
    for (std::size_t k = 1; valida && k < n; ++k) {
      const auto d = static_cast<unsigned char>(testo[i + k]);
      if ((d & 0xC0) != 0x80) valida = false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are no characters: kept as bytes, like any invalid lead.
    if (valida && ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                   (cp >= 0xD800 && cp <= 0xDFFF))) {
      valida = false;
    }
    if (!valida) {
      out.push_back(static_cast<char>(c));
      // Only the lead byte is skipped: the bytes after it are examined afresh, so a valid
      // character right behind a broken one is still escaped.
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      aggiungi_escape(out, 0xD800 + (cp >> 10));
      aggiungi_escape(out, 0xDC00 + (cp & 0x3FF));
    } else {
      aggiungi_escape(out, cp);
    }
    i += n;
  }
  return out;
}

std::string corpo_risposta_differita(std::string risposta) {
  const bool ascii = std::all_of(risposta.begin(), risposta.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? std::move(risposta) : json_in_ascii(risposta);
}

// Room is made before the push, so the new entry is never the one dropped; a massimo_ of 0 turns
// the limit off.
std::string DepositoRisposte::deposita(std::string corpo) {
  while (massimo_ > 0 && voci_.size() >= massimo_) voci_.pop_front();
  std::string token = token_casuale();
  voci_.push_back(Voce{token, std::move(corpo)});
  return token;
}

std::optional<std::string> DepositoRisposte::ritira(std::string_view token) {
  auto it = std::find_if(voci_.begin(), voci_.end(), [&](const Voce& v) { return v.token == token; });
  if (it == voci_.end()) return std::nullopt;
  // The body is moved out first because erase destroys the entry and invalidates the iterator.
  std::string corpo = std::move(it->corpo);
  voci_.erase(it);
  return corpo;
}

std::optional<std::string> DepositoRisposte::ritira_percorso(std::string_view percorso) {
  if (!percorso.starts_with(kPercorsoRisposte)) return std::nullopt;
  return ritira(percorso.substr(kPercorsoRisposte.size()));
}

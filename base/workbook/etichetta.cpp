#include "base/workbook/etichetta.h"

#include <locale.h>

#include <clocale>
#include <cwctype>

namespace {

// Decodes one UTF-8 character at `i` and advances past it; a malformed byte stands for itself (as U+FFFD would,
// it is neither letter nor digit and so is dropped).
char32_t prossimo(std::string_view s, std::size_t& i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  auto cont = [&](std::size_t k) -> int {
    if (k >= s.size()) return -1;
    const unsigned char b = static_cast<unsigned char>(s[k]);
    return (b & 0xC0) == 0x80 ? (b & 0x3F) : -1;
  };
  if (c < 0x80) {
    ++i;
    return c;
  }
  int n = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
  char32_t cp = n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k <= n; ++k) {
    int b = cont(i + k);
    if (b < 0) {
      n = 0;
      break;
    }
    cp = (cp << 6) | static_cast<char32_t>(b);
  }
  if (n == 0) {
    ++i;
    return 0xFFFD;
  }
  i += static_cast<std::size_t>(n) + 1;
  return cp;
}

void aggiungi_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char32_t vocale_semplice(char32_t c) {
  switch (c) {
    case U'À':
    case U'Á':
    case U'Â':
    case U'Ä':
    case U'à':
    case U'á':
    case U'â':
    case U'ä':
      return U'a';
    case U'È':
    case U'É':
    case U'Ê':
    case U'Ë':
    case U'è':
    case U'é':
    case U'ê':
    case U'ë':
      return U'e';
    case U'Ì':
    case U'Í':
    case U'Î':
    case U'Ï':
    case U'ì':
    case U'í':
    case U'î':
    case U'ï':
      return U'i';
    case U'Ò':
    case U'Ó':
    case U'Ô':
    case U'Ö':
    case U'ò':
    case U'ó':
    case U'ô':
    case U'ö':
      return U'o';
    case U'Ù':
    case U'Ú':
    case U'Û':
    case U'Ü':
    case U'ù':
    case U'ú':
    case U'û':
    case U'ü':
      return U'u';
    default:
      return c;
  }
}

// Letters and digits in the Unicode sense, from the C library's own UTF-8 tables; the process's locale is never
// touched (a page may run with any LANG), the classification uses a locale object of its own.
bool lettera_o_cifra(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (utf8 != static_cast<locale_t>(nullptr)) return iswalnum_l(static_cast<wint_t>(c), utf8) != 0;
  // Without the tables: Latin-1's symbols and the punctuation and symbol blocks are not letters.
  if (c >= 0xA0 && c <= 0xBF) return false;
  if (c == 0xD7 || c == 0xF7) return false;
  if (c >= 0x2000 && c <= 0x2BFF) return false;
  if (c >= 0x3000 && c <= 0x303F) return false;
  return c != 0xFFFD;
}

}  // namespace

std::string normalizza_etichetta(std::string_view testo) {
  std::string out;
  out.reserve(testo.size());
  std::size_t i = 0;
  while (i < testo.size()) {
    char32_t c = vocale_semplice(prossimo(testo, i));
    if (!lettera_o_cifra(c)) continue;
    if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
    aggiungi_utf8(out, c);
  }
  return out;
}

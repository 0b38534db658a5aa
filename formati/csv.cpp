#include "formati/csv.h"

#include <cstdint>

#include "formati/piano.h"

namespace {

void aggiungi_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// 0x80..0x9F of Windows-1252; 0 where the code page leaves the byte undefined.
constexpr uint16_t kCp1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

std::string utf8_da_cp1252(std::string_view byte) {
  std::string out;
  out.reserve(byte.size() + byte.size() / 8);
  for (unsigned char b : byte) {
    uint32_t cp = b;
    if (b >= 0x80 && b <= 0x9F && kCp1252[b - 0x80] != 0) cp = kCp1252[b - 0x80];
    aggiungi_utf8(out, cp);
  }
  return out;
}

Result<RigheTabella> leggi_csv(std::string_view byte) {
  std::string decodificato;
  std::string_view t = byte;
  if (!testo_utf8_valido(byte)) {
    decodificato = utf8_da_cp1252(byte);
    t = decodificato;
  }
  if (t.starts_with("\xEF\xBB\xBF")) t.remove_prefix(3);

  std::string_view prima = t.substr(0, t.find('\n'));
  if (prima.ends_with('\r')) prima.remove_suffix(1);
  std::size_t pv = 0, v = 0;
  for (char c : prima) {
    pv += c == ';';
    v += c == ',';
  }
  const char sep = pv > v ? ';' : ',';

  RigheTabella righe;
  std::vector<std::string> record;
  std::string campo;
  bool campo_iniziato = false;  // the record has at least one field (a blank line has none)
  std::size_t numero_record = 1;
  auto chiudi_record = [&] {
    if (campo_iniziato) {
      record.push_back(std::move(campo));
      righe.push_back(std::move(record));
      ++numero_record;
    }
    record.clear();
    campo.clear();
    campo_iniziato = false;
  };
  std::size_t i = 0;
  while (i < t.size()) {
    char c = t[i];
    if (c == '"' && campo.empty()) {
      // A quoted field runs to the closing quote; a doubled quote inside stands for one. A quote inside an
      // unquoted field is an ordinary character.
      {
        ++i;
        bool chiuso = false;
        while (i < t.size()) {
          if (t[i] == '"') {
            if (i + 1 < t.size() && t[i + 1] == '"') {
              campo += '"';
              i += 2;
              continue;
            }
            ++i;
            chiuso = true;
            break;
          }
          campo += t[i++];
        }
        if (!chiuso)
          return errore("CSV non valido: virgolette non chiuse nel record " + std::to_string(numero_record));
        campo_iniziato = true;
        if (i < t.size() && t[i] != sep && t[i] != '\n' && t[i] != '\r')
          return errore("CSV non valido: testo dopo le virgolette di chiusura nel record " +
                        std::to_string(numero_record));
        continue;
      }
    }
    if (c == sep) {
      record.push_back(std::move(campo));
      campo.clear();
      campo_iniziato = true;
      ++i;
    } else if (c == '\n' || c == '\r') {
      chiudi_record();
      if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
      ++i;
    } else {
      campo += c;
      campo_iniziato = true;
      ++i;
    }
  }
  chiudi_record();
  return righe;
}

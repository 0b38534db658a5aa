#pragma once
// Builds small legacy .xls files in memory for the reader tests: the records of a workbook stream (Excel 5 or
// Excel 97), and the compound file that holds it as its "Workbook" (or "Book") stream.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace biff_prova {

inline void u16(std::string& b, uint32_t v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>(v >> 8 & 0xFF);
}
inline void u32(std::string& b, uint32_t v) {
  u16(b, v & 0xFFFF);
  u16(b, v >> 16);
}
inline void f64(std::string& b, double x) {
  uint64_t bit;
  static_assert(sizeof bit == sizeof x);
  __builtin_memcpy(&bit, &x, sizeof x);
  u32(b, static_cast<uint32_t>(bit));
  u32(b, static_cast<uint32_t>(bit >> 32));
}

inline std::string record(uint16_t tipo, std::string_view dati) {
  std::string r;
  u16(r, tipo);
  u16(r, static_cast<uint32_t>(dati.size()));
  r += dati;
  return r;
}

// A text: its length (one or two bytes), then for Excel 97 a flag byte and one byte per character (Latin-1 only),
// for Excel 5 the bytes in the file's code page.
inline std::string testo_con_lunghezza(std::string_view byte, int byte_lunghezza, bool biff8) {
  std::string b;
  if (byte_lunghezza == 1)
    b += static_cast<char>(byte.size());
  else
    u16(b, static_cast<uint32_t>(byte.size()));
  if (biff8) b += '\0';
  b += byte;
  return b;
}
inline std::string testo8(std::string_view latin1, int byte_lunghezza) {
  return testo_con_lunghezza(latin1, byte_lunghezza, true);
}
inline std::string testo5(std::string_view byte, int byte_lunghezza) {
  return testo_con_lunghezza(byte, byte_lunghezza, false);
}

struct Foglio {
  std::string nome;            // already in the file's code page for Excel 5
  std::string celle;           // the records between the sheet's BOF and its EOF
  uint8_t tipo = 0;            // 0 worksheet, 2 chart
  uint8_t stato = 0;           // 0 shown, 1 hidden, 2 very hidden
};

struct Cartella {
  bool biff8 = true;
  int codepage = -1;           // no CODEPAGE record when negative
  bool data_1904 = false;
  std::vector<std::pair<uint16_t, std::string>> formati;  // id, code (raw bytes for Excel 5, Latin-1 for Excel 97)
  std::vector<uint16_t> xf;    // the number format of each XF, by index
  std::vector<std::string> sst;  // Latin-1 texts of the shared-string table (Excel 97)
  std::string altri;             // records of the globals written as given, before the sheets' list
  std::vector<Foglio> fogli;
};

inline std::string bof(bool biff8, uint16_t tipo) {
  std::string d;
  u16(d, biff8 ? 0x0600 : 0x0500);
  u16(d, tipo);
  u16(d, 0x0DBB);
  u16(d, 0x07CC);
  if (biff8) {
    u32(d, 0);
    u32(d, 0x0006);
  }
  return record(0x0809, d);
}
inline std::string eof() { return record(0x000A, ""); }

// The workbook stream: globals, then each sheet's substream, the sheets' offsets filled in.
inline std::string flusso(const Cartella& c) {
  std::string g = bof(c.biff8, 0x0005);
  if (c.codepage >= 0) {
    std::string d;
    u16(d, static_cast<uint32_t>(c.codepage));
    g += record(0x0042, d);
  }
  {
    std::string d;
    u16(d, c.data_1904 ? 1 : 0);
    g += record(0x0022, d);
  }
  for (const auto& [id, codice] : c.formati) {
    std::string d;
    u16(d, id);
    d += c.biff8 ? testo8(codice, 2) : testo5(codice, 1);
    g += record(0x041E, d);
  }
  for (uint16_t f : c.xf) {
    std::string d;
    u16(d, 0);
    u16(d, f);
    d += std::string(c.biff8 ? 16 : 12, '\0');
    g += record(0x00E0, d);
  }
  if (c.biff8 && !c.sst.empty()) {
    std::string d;
    u32(d, static_cast<uint32_t>(c.sst.size()));
    u32(d, static_cast<uint32_t>(c.sst.size()));
    for (const auto& s : c.sst) d += testo8(s, 2);
    g += record(0x00FC, d);
  }
  g += c.altri;
  std::vector<std::size_t> posti;
  for (const auto& f : c.fogli) {
    std::string d;
    u32(d, 0);
    d += static_cast<char>(f.stato);
    d += static_cast<char>(f.tipo);
    d += c.biff8 ? testo8(f.nome, 1) : testo5(f.nome, 1);
    posti.push_back(g.size() + 4);
    g += record(0x0085, d);
  }
  g += eof();
  for (std::size_t i = 0; i < c.fogli.size(); ++i) {
    const auto inizio = static_cast<uint32_t>(g.size());
    for (int k = 0; k < 4; ++k) g[posti[i] + k] = static_cast<char>(inizio >> (8 * k) & 0xFF);
    g += bof(c.biff8, c.fogli[i].tipo == 2 ? 0x0020 : 0x0010);
    g += c.fogli[i].celle;
    g += eof();
  }
  return g;
}

inline std::string cella(uint16_t tipo, uint16_t riga, uint16_t colonna, uint16_t xf, std::string_view resto) {
  std::string d;
  u16(d, riga);
  u16(d, colonna);
  u16(d, xf);
  d += resto;
  return record(tipo, d);
}
inline std::string numero(uint16_t riga, uint16_t colonna, uint16_t xf, double x) {
  std::string v;
  f64(v, x);
  return cella(0x0203, riga, colonna, xf, v);
}
inline std::string testo_sst(uint16_t riga, uint16_t colonna, uint32_t indice) {
  std::string v;
  u32(v, indice);
  return cella(0x00FD, riga, colonna, 0, v);
}
// A LABEL: Latin-1 for Excel 97, the code page's bytes for Excel 5.
inline std::string etichetta(bool biff8, uint16_t riga, uint16_t colonna, std::string_view t) {
  return cella(0x0204, riga, colonna, 0, biff8 ? testo8(t, 2) : testo5(t, 2));
}
// A formula whose saved result is a text, followed by its STRING record.
inline std::string formula_testo(bool biff8, uint16_t riga, uint16_t colonna, std::string_view t) {
  std::string v(6, '\0');
  u16(v, 0xFFFF);
  u16(v, 0);
  u32(v, 0);
  u16(v, 0);
  return cella(0x0006, riga, colonna, 0, v) + record(0x0207, biff8 ? testo8(t, 2) : testo5(t, 2));
}

// A compound file (version 3, 512-byte sectors) holding the stream, padded to at least 4096 bytes so that it lives
// in ordinary sectors.
inline std::string file_composto(std::string stream, const char* nome_flusso = "Workbook") {
  if (stream.size() < 4096) stream.resize(4096, '\0');
  const std::size_t dim = stream.size();
  stream.resize((dim + 511) / 512 * 512, '\0');
  const uint32_t settori_flusso = static_cast<uint32_t>(stream.size() / 512);
  const uint32_t voci_fat = 2 + settori_flusso;
  const uint32_t settori_fat = (voci_fat + 127) / 128 + 1;  // room for the FAT's own sectors
  // Sectors: FAT sectors 0..settori_fat-1, directory, then the stream.
  const uint32_t dir = settori_fat, primo = settori_fat + 1;
  std::string h;
  h += std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  h += std::string(16, '\0');
  u16(h, 0x003E);
  u16(h, 0x0003);
  u16(h, 0xFFFE);
  u16(h, 9);
  u16(h, 6);
  h += std::string(6, '\0');
  u32(h, 0);
  u32(h, settori_fat);
  u32(h, dir);
  u32(h, 0);
  u32(h, 4096);
  u32(h, 0xFFFFFFFE);
  u32(h, 0);
  u32(h, 0xFFFFFFFE);
  u32(h, 0);
  for (uint32_t i = 0; i < 109; ++i) u32(h, i < settori_fat ? i : 0xFFFFFFFF);
  std::string fat;
  for (uint32_t i = 0; i < settori_fat; ++i) u32(fat, 0xFFFFFFFD);
  u32(fat, 0xFFFFFFFE);  // the directory
  for (uint32_t i = 0; i < settori_flusso; ++i) u32(fat, i + 1 < settori_flusso ? primo + i + 1 : 0xFFFFFFFE);
  fat.resize(settori_fat * 512, '\xFF');
  auto voce = [](std::string_view nome, uint8_t tipo, uint32_t figlio, uint32_t inizio, uint32_t lunghezza) {
    std::string e;
    for (char ch : nome) u16(e, static_cast<unsigned char>(ch));
    u16(e, 0);
    e.resize(64, '\0');
    u16(e, static_cast<uint32_t>(2 * (nome.size() + 1)));
    e += static_cast<char>(tipo);
    e += '\1';
    u32(e, 0xFFFFFFFF);
    u32(e, 0xFFFFFFFF);
    u32(e, figlio);
    e += std::string(16 + 4 + 16, '\0');
    u32(e, inizio);
    u32(e, lunghezza);
    u32(e, 0);
    return e;
  };
  std::string d = voce("Root Entry", 5, 1, 0xFFFFFFFE, 0) +
                   voce(nome_flusso, 2, 0xFFFFFFFF, primo, static_cast<uint32_t>(dim));
  d.resize(512, '\0');
  return h + fat + d + stream;
}

}  // namespace biff_prova

// The records of a legacy workbook read from damaged files: each damage ends in the reader's sentence, never in a
// crash, a loop or a value taken from outside the file.
#include "formati/biff.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

std::string formule_xls() {
  std::ifstream in(std::string(ORVANA_DIR_TEST) + "/fixtures/import/formule.xls", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t u32(const std::string& b, std::size_t o) {
  return static_cast<unsigned char>(b[o]) | static_cast<unsigned char>(b[o + 1]) << 8 |
         static_cast<unsigned char>(b[o + 2]) << 16 | static_cast<uint32_t>(static_cast<unsigned char>(b[o + 3])) << 24;
}

TEST(Biff, FileDanneggiati) {
  const std::string buono = formule_xls();
  ASSERT_GT(buono.size(), 2048u);
  auto letto = leggi_celle_biff_da_byte(buono, 0, 1000);
  ASSERT_TRUE(letto.has_value()) << letto.error();
  EXPECT_TRUE(letto->letto);
  EXPECT_GT(letto->valori.size(), 20u);

  auto con = [&](std::size_t o, std::string_view pezzo) {
    std::string b = buono;
    b.replace(o, pezzo.size(), pezzo);
    return b;
  };
  const std::size_t fat = (u32(buono, 0x4C) + 1) * 512;
  const std::size_t bof = buono.find(std::string("\x09\x08\x10\x00\x00\x06\x05\x00", 8));
  ASSERT_NE(bof, std::string::npos);
  struct Caso {
    const char* nome;
    std::string byte;
    std::size_t foglio;
    uint64_t celle;
    const char* errore;  // nullptr: not read here, no error
  } casi[] = {
      {"vuoto", "", 0, 1000, nullptr},
      {"non_composto", "PK\x03\x04 not a compound file", 0, 1000, nullptr},
      {"solo_firma", buono.substr(0, 8), 0, 1000, "non è un file composto"},
      {"solo_intestazione", buono.substr(0, 512), 0, 1000, "settore oltre la fine del file"},
      {"troncato", buono.substr(0, buono.size() - 700), 0, 1000, "settore oltre la fine del file"},
      {"tabella_azzerata", con(fat, std::string(512, '\0')), 0, 1000, "catena di settori circolare"},
      {"settori_giganti", con(0x1E, std::string("\x10\x00", 2)), 0, 1000, "dimensione dei settori non valida"},
      {"bof_rovinato", con(bof, "\x08"), 0, 1000, "il flusso della cartella non comincia con un record BOF"},
      {"foglio_mancante", buono, 4, 1000, "foglio 5 inesistente"},
      {"troppe_celle", buono, 0, 3, "troppe celle con un valore (oltre 3)"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    auto r = leggi_celle_biff_da_byte(c.byte, c.foglio, c.celle);
    if (!c.errore) {
      ASSERT_TRUE(r.has_value()) << r.error();
      EXPECT_FALSE(r->letto);
      continue;
    }
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.errore);
  }
}

}  // namespace

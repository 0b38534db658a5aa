// The records of a legacy workbook read from damaged files: each damage ends in the reader's sentence, never in a
// crash, a loop or a value taken from outside the file.
#include "formati/biff.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/formati/biff_prova.h"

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

// The shared-string table as Excel splits it: a text whose characters go on in a CONTINUE record, which starts
// with a flag byte of its own (here switching to two bytes per character), and a text whose characters all begin in
// the next record. A cell naming a text beyond the table is refused.
TEST(Biff, TestiCondivisiSpezzati) {
  namespace bp = biff_prova;
  std::string sst;
  bp::u32(sst, 3);
  bp::u32(sst, 3);
  sst += std::string("\x05\x00\x00Sc", 5);  // "Scavo": 5 characters, one byte each, 2 of them here
  std::string segue("\x01" "a\0v\0o\0", 7);   // the other 3, two bytes each
  segue += std::string("\x03\x00\x00", 3);   // "Già": its header ends the record
  std::string ultimo("\x01" "G\0i\0\xE0\0", 7);
  ultimo += std::string("\x02\x00\x00" "ok", 5);
  bp::Cartella c;
  c.xf = {0};
  c.altri = bp::record(0x00FC, sst) + bp::record(0x003C, segue) + bp::record(0x003C, ultimo);
  c.fogli = {bp::Foglio{"S", bp::testo_sst(0, 0, 0) + bp::testo_sst(1, 0, 1) + bp::testo_sst(2, 0, 2)}};
  auto r = leggi_celle_biff_da_byte(bp::file_composto(bp::flusso(c)), 0, 1000);
  ASSERT_TRUE(r.has_value()) << r.error();
  ASSERT_EQ(r->valori.size(), 3u);
  EXPECT_EQ(r->stringa(r->valori[0].condiviso), "Scavo");
  EXPECT_EQ(r->stringa(r->valori[1].condiviso), "Già");
  EXPECT_EQ(r->stringa(r->valori[2].condiviso), "ok");

  c.fogli[0].celle += bp::testo_sst(3, 0, 3);
  r = leggi_celle_biff_da_byte(bp::file_composto(bp::flusso(c)), 0, 1000);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "indice di testo condiviso non valido");
  r = leggi_celle_biff_da_byte(bp::file_composto(bp::flusso(c)), 0, 1000, 2);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "troppi testi condivisi (oltre 2)");
}

}  // namespace

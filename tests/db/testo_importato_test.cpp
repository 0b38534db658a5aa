// The cleaning every import road gives the texts it keeps: no control character but tab and line breaks, and no
// more characters than a spreadsheet cell holds, counted as the workbook export counts them.
#include <gtest/gtest.h>

#include "base/testo.h"

namespace {

TEST(TestoImportato, RipulituraETaglio) {
  using namespace std::string_literals;
  struct Caso {
    const char* nome;
    std::string testo;
    std::size_t massimo;
    std::string atteso;
    bool controlli, troncato;
  } casi[] = {
      {"pulito", "Scavo è fatto", 100, "Scavo è fatto", false, false},
      {"nul", "A\0B"s, 100, "AB", true, false},
      {"tab_e_a_capo_restano", "a\tb\nc\r\nd", 100, "a\tb\nc\r\nd", false, false},
      {"c0_e_del", "\x01x\x1f\x7fy", 100, "xy", true, false},
      {"c1", "a\xc2\x80" "b\xc2\x9f" "c\xc2\xa0" "d", 100, "abc\xc2\xa0" "d", true, false},
      {"esatto", "abc", 3, "abc", false, false},
      {"oltre", "abcd", 3, "abc", false, true},
      {"non_dentro_un_carattere", "aè€😀z", 3, "aè€", false, true},
      {"quattro_byte_contano_uno", "😀😀", 2, "😀😀", false, false},
      {"controlli_non_contano", "a\x01" "bc", 3, "abc", true, false},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    std::string t = c.testo;
    const TestoRipulito r = ripulisci_testo_importato(t, c.massimo);
    EXPECT_EQ(t, c.atteso);
    EXPECT_EQ(r.controlli, c.controlli);
    EXPECT_EQ(r.troncato, c.troncato);
  }
  // The default bound is a cell's 32,767 characters.
  std::string lungo(40000, 'x');
  EXPECT_TRUE(ripulisci_testo_importato(lungo).troncato);
  EXPECT_EQ(lungo.size(), kMassimoCaratteriCella);
}

}  // namespace

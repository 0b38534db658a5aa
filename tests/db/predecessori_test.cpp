// The predecessor text: reading it item by item with every message, and writing it back.
#include "evm-db/pianificazione/predecessori.h"

#include <gtest/gtest.h>

namespace {

// One text to read, with either the items or the message expected. A null errore means the text
// must be accepted; otherwise attese is ignored.
struct CasoLettura {
  const char* nome;
  const char* testo;
  std::vector<VocePredecessore> attese;
  const char* errore = nullptr;
};

class LetturaPredecessori : public testing::TestWithParam<CasoLettura> {};

// The message is compared whole, so its wording and the quoted piece of text are part of what the
// reader must keep.
TEST_P(LetturaPredecessori, VociOMessaggio) {
  const auto& c = GetParam();
  auto r = leggi_testo_predecessori(c.testo);
  if (c.errore) {
    ASSERT_FALSE(r) << "accepted: " << c.testo;
    EXPECT_EQ(r.error(), c.errore);
  } else {
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, c.attese);
  }
}

// The result shared by the spellings that all mean a plain link to 3: type FS and lag 0 are the
// defaults when the text leaves them out.
const std::vector<VocePredecessore> kTreFs{{"3", "FS", 0}};

// Lags become minutes: 1.5g is 720, -4h is -240, and 0.001g is 0.48, which rounds to 0. A number
// without a unit counts as days. The first sign decides, so --2g stays -960 and +-2g gives 960.
// Values too large stop at the int64 limits. A comma separates items, so 7FS+1,5g is read as 7FS+1
// and 5g, and the message names 5g. Uids are compared as text: 3 and 03 may stand together, but 3
// and 3SS repeat one. Of several errors the first in the text is reported.
INSTANTIATE_TEST_SUITE_P(
    Predecessori, LetturaPredecessori,
    testing::Values(
        CasoLettura{"vuoto", "", {}},
        CasoLettura{"solo_separatori_e_spazi", "  ;, ,\t", {}},
        CasoLettura{"uid_solo", "3", kTreFs},
        CasoLettura{"fs_esplicito", "3FS", kTreFs},
        CasoLettura{"fs_minuscolo", "3fs", kTreFs},
        CasoLettura{"fs_con_spazi", "  3 FS  ", kTreFs},
        CasoLettura{"ritardo_zero", "3FS+0g", kTreFs},
        CasoLettura{"ss_minuscolo", "5ss", {{"5", "SS", 0}}},
        CasoLettura{"sf_dopo_spazio", "3 sf", {{"3", "SF", 0}}},
        CasoLettura{"spazio_unicode", "3\u00A0SS", {{"3", "SS", 0}}},
        CasoLettura{"giorno_e_mezzo", "7FS+1.5g", {{"7", "FS", 720}}},
        CasoLettura{"ore_negative", "7SS-4h", {{"7", "SS", -240}}},
        CasoLettura{"un_ora", "7FS+1h", {{"7", "FS", 60}}},
        CasoLettura{"ore_maiuscole", "7FS+2H", {{"7", "FS", 120}}},
        CasoLettura{"millesimo_di_giorno_arrotonda_a_zero", "7FS+0.001g", {{"7", "FS", 0}}},
        CasoLettura{"spazi_ovunque", "7 fs + 2 g", {{"7", "FS", 960}}},
        CasoLettura{"unita_gg_d_e_nessuna", "7FS+2gg; 8FS+2d; 9FS+2", {{"7", "FS", 960}, {"8", "FS", 960}, {"9", "FS", 960}}},
        CasoLettura{"esponente", "7FF+1e1g", {{"7", "FF", 4800}}},
        CasoLettura{"due_meno_resta_negativo", "7FS--2g", {{"7", "FS", -960}}},
        CasoLettura{"piu_poi_meno_resta_positivo", "7FS+-2g", {{"7", "FS", 960}}},
        CasoLettura{"nan_vale_zero", "7FS+nang", {{"7", "FS", 0}}},
        CasoLettura{"infinito_satura", "7FS+infg", {{"7", "FS", INT64_MAX}}},
        CasoLettura{"enorme_satura", "7FS-1e400g", {{"7", "FS", INT64_MIN}}},
        CasoLettura{"zeri_iniziali_tenuti", "007", {{"007", "FS", 0}}},
        CasoLettura{"tre_voci_in_ordine_di_testo", "10SS+2g; 4FF-1h , 5", {{"10", "SS", 960}, {"4", "FF", -60}, {"5", "FS", 0}}},
        CasoLettura{"uid_uguali_come_testo_diversi", "3; 03", {{"3", "FS", 0}, {"03", "FS", 0}}},
        CasoLettura{"virgola_decimale_spezza_la_voce", "7FS+1,5g", {}, "ritardo di «5g» non riconosciuto"},
        CasoLettura{"tipo_sconosciuto", "5X", {}, "ritardo di «5X» non riconosciuto"},
        CasoLettura{"tipo_a_meta", "5F", {}, "ritardo di «5F» non riconosciuto"},
        CasoLettura{"ore_senza_numero", "7 h", {}, "ritardo di «7 h» non riconosciuto"},
        CasoLettura{"lettera_singola", "3 S", {}, "ritardo di «3 S» non riconosciuto"},
        CasoLettura{"doppio_punto", "3FS+1.2.3g", {}, "ritardo di «3FS+1.2.3g» non riconosciuto"},
        CasoLettura{"tipo_prima_del_uid", "SS5", {}, "predecessore «SS5» non riconosciuto (atteso es. 3, 5SS, 7FS+2g)"},
        CasoLettura{"solo_ritardo", " +2 ", {}, "predecessore «+2» non riconosciuto (atteso es. 3, 5SS, 7FS+2g)"},
        CasoLettura{"ripetuto", "3, 3SS", {}, "predecessore 3 indicato più volte"},
        CasoLettura{"il_primo_errore_decide", "3, 3SS, x", {}, "predecessore 3 indicato più volte"},
        CasoLettura{"errore_dopo_una_voce_buona", "3, x", {}, "predecessore «x» non riconosciuto (atteso es. 3, 5SS, 7FS+2g)"}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(ScritturaPredecessori, VociDellaGrigliaEDelGantt) {
  struct Caso {
    const char* uid;
    const char* tipo;
    int64_t lag;
    const char* griglia;
    const char* gantt;
  };
  // The grid form drops the type for FS without lag, while the Gantt form keeps it. Lags are
  // written in days: -240 minutes give -0.5g, and 100 minutes give enough digits to read the same
  // value back. Large lags are written out in full, 10000g for 4800000 minutes.
  const Caso casi[] = {
      {"3", "FS", 0, "3", "3FS"},
      {"5", "SS", 0, "5SS", "5SS"},
      {"4", "FF", 0, "4FF", "4FF"},
      {"7", "FS", 960, "7FS+2g", "7FS+2g"},
      {"7", "SS", -240, "7SS-0.5g", "7SS-0.5g"},
      {"4", "FS", 60, "4FS+0.125g", "4FS+0.125g"},
      {"4", "FS", 100, "4FS+0.20833333333333334g", "4FS+0.20833333333333334g"},
      {"4", "SF", 4800000, "4SF+10000g", "4SF+10000g"},
      {"4", "FS", 1, "4FS+0.0020833333333333333g", "4FS+0.0020833333333333333g"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.griglia);
    EXPECT_EQ(voce_predecessore(c.uid, c.tipo, c.lag), c.griglia);
    EXPECT_EQ(voce_gantt(c.uid, c.tipo, c.lag), c.gantt);
  }
}

// Guards the round trip: minutes are written as days and must come back as the same minutes,
// whichever of the two writers made the text.
TEST(ScritturaPredecessori, OgniRitardoScrittoSiRileggeUguale) {
  std::vector<int64_t> ritardi;
  // The step 37 shares no factor with 480, so the lags fall on all the fractions of a day instead
  // of repeating a few easy ones.
  for (int64_t m = -20000; m <= 20000; m += 37) ritardi.push_back(m);
  // These add the smallest lags, both neighbours of a whole day, and sizes where lost digits in
  // the day fraction would show.
  for (int64_t m : {int64_t{1}, int64_t{-1}, int64_t{479}, int64_t{481}, int64_t{1} << 40, -(int64_t{1} << 50)}) {
    ritardi.push_back(m);
  }
  for (int64_t m : ritardi) {
    for (const char* tipo : {"FS", "SS", "FF", "SF"}) {
      // The two items need different uids, because the reader rejects a predecessor given twice.
      const std::string testo = voce_predecessore("12", tipo, m) + ", " + voce_gantt("13", tipo, m);
      auto r = leggi_testo_predecessori(testo);
      ASSERT_TRUE(r) << testo << ": " << r.error();
      const std::vector<VocePredecessore> attese{{"12", tipo, m}, {"13", tipo, m}};
      EXPECT_EQ(*r, attese) << testo;
    }
  }
}

}  // namespace

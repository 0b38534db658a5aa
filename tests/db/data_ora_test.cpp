/*
 * Checks the conversions between written dates, day numbers counted from 1970-01-01, Excel serials
 * and UTC instants. The day number is the meeting point: text is read into it, civil dates are
 * computed from it and text is written back from it. Tables of cases pin single results, while
 * long loops compare one route with another, such as the direct reader against the general one.
 * The tests share no state, and only the check of the current instant depends on the clock.
 */
#include "base/data_ora.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>

namespace {

struct CasoData {
  const char* nome;
  const char* testo;
  const char* atteso;  // nullptr = no date
};

// The accepted rows show the rules. Three numeric pieces are needed; a four-digit first piece is
// the year, otherwise the day comes first. A two-digit year gets 2000 added, so 99 is 2099. A time
// may follow if written with colons: 10:30 passes and 10.30 does not. Leading zeros do not count
// against a month, so 000000001 is January while 0000000013 is refused as 13. The no-break space
// literal is split in two because its hex escape would otherwise swallow the digits of 2024.
const CasoData kDate[] = {
    {"Iso", "2024-01-05", "2024-01-05"},
    {"BarreSenzaZeri", "2024/1/5", "2024-01-05"},
    {"Punti", "2024.01.05", "2024-01-05"},
    {"Spazi", "2024 01 05", "2024-01-05"},
    {"GiornoMeseAnno", "5/1/2024", "2024-01-05"},
    {"AnnoADueCifre", "05-01-24", "2024-01-05"},
    {"PuntiGiornoMese", "5.1.2024", "2024-01-05"},
    {"IstanteConSpazi", " 2024-01-05T10:30:00Z ", "2024-01-05"},
    {"ConOra", "05/01/2024 10:30", "2024-01-05"},
    {"OttoCifre", "20240105", "2024-01-05"},
    {"SeparatoriRipetuti", "--2024--01--05--", "2024-01-05"},
    {"SpazioUnicodeIntorno", "\xC2\xA0" "2024-01-05\xE3\x80\x80", "2024-01-05"},
    {"AnnoDueCifreSempreDuemila", "05/01/99", "2099-01-05"},
    {"Bisestile", "2024-02-29", "2024-02-29"},
    {"NonBisestile", "2023-02-29", nullptr},
    {"TrentaFebbraio", "2024-02-30", nullptr},
    {"MeseTredici", "2024-13-01", nullptr},
    {"MeseZero", "2024-00-10", nullptr},
    {"GiornoZero", "00/01/2024", nullptr},
    {"PezziCorti", "1/2/3", nullptr},
    {"GiornoDiTreCifre", "123/1/2024", nullptr},
    {"MeseDiTreCifre", "1/123/2024", nullptr},
    {"AnnoDiTreCifre", "5/1/202", nullptr},
    {"DuePezzi", "2024-01", nullptr},
    {"QuattroPezzi", "2024-01-05-07", nullptr},
    {"OraConPunto", "2024-01-05 10.30", nullptr},
    {"ParolaInPiu", "2024-01-05 extra", nullptr},
    {"NomeDelMese", "Jan 5 2024", nullptr},
    {"CifraEsadecimale", "2024-0x-05", nullptr},
    {"AnnoZero", "0000-01-01", "0000-01-01"},
    {"OttoCifreMeseTredici", "20241305", nullptr},
    {"MeseLungoFuoriScala", "2024-0000000013-05", nullptr},
    {"MeseLungoNelRange", "2024-000000001-05", "2024-01-05"},
    {"TMinuscola", "2024-01-05t10:00", nullptr},
    {"Vuoto", "", nullptr},
    {"SoloSpazi", "  \t ", nullptr},
    {"Segno", "+2024-01-05", nullptr},
};

class InterpretaData : public ::testing::TestWithParam<CasoData> {};

TEST_P(InterpretaData, Caso) {
  const auto& c = GetParam();
  auto r = interpreta_data(c.testo);
  if (c.atteso) {
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, c.atteso);
    // The day read from the raw text must equal the day read from its normalised form, so
    // "5/1/2024" and "2024-01-05" give one number. When a text is refused, both readers must
    // refuse it.
    EXPECT_EQ(giorno_da_testo(c.testo), giorno_da_testo(c.atteso));
  } else {
    EXPECT_FALSE(r.has_value()) << *r;
    EXPECT_FALSE(giorno_da_testo(c.testo).has_value());
  }
}

// The case name becomes part of the test's name, so GoogleTest needs it to be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Date, InterpretaData, ::testing::ValuesIn(kDate),
                         [](const auto& info) { return std::string(info.param.nome); });

// Digits alone are accepted, without sign or blank. 9223372036854775807 is the largest int64_t,
// and one more must give nothing instead of wrapping round. The bytes D9 A3 are the Arabic-Indic
// digit three: a digit in Unicode, but not one of 0 to 9.
TEST(LeggiInteroCifre, Casi) {
  struct Caso {
    const char* nome;
    const char* testo;
    std::optional<int64_t> atteso;
  } casi[] = {
      {"Vuoto", "", std::nullopt},
      {"Segno", "+5", std::nullopt},
      {"Meno", "-5", std::nullopt},
      {"Spazio", " 5", std::nullopt},
      {"ZeriIniziali", "007", 7},
      {"Massimo", "9223372036854775807", INT64_MAX},
      {"OltreIlMassimo", "9223372036854775808", std::nullopt},
      {"CifraNonAscii", "\xD9\xA3", std::nullopt},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(leggi_intero_cifre(c.testo), c.atteso);
  }
}

// The numbers can be worked out by hand: from 1970 to 2000 there are 30 years of 365 days plus 7
// leap days, 10957; adding 31 and 29 days reaches 1 March 2000 at 11017. The row for year -5 takes
// its number from the function itself, so what it tests is the way back and the text, where the
// sign counts among the four places of the year.
TEST(NumeroGiorno, ConversioniNotevoli) {
  struct Caso {
    const char* nome;
    DataCivile data;
    NumeroGiorno giorno;
    const char* testo;
  } casi[] = {
      {"Epoca", {1970, 1, 1}, 0, "1970-01-01"},
      {"PrimoMarzo2000", {2000, 3, 1}, 11017, "2000-03-01"},
      {"Capodanno2000", {2000, 1, 1}, 10957, "2000-01-01"},
      {"VigiliaEpoca", {1969, 12, 31}, -1, "1969-12-31"},
      {"AnnoZero", {0, 1, 1}, -719528, "0000-01-01"},
      {"Capodanno2024", {2024, 1, 1}, 19723, "2024-01-01"},
      {"AnnoNegativo", {-5, 3, 1}, giorni_da_data_civile(-5, 3, 1), "-005-03-01"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(giorni_da_data_civile(c.data.anno, c.data.mese, c.data.giorno), c.giorno);
    EXPECT_EQ(data_civile_da_giorni(c.giorno), c.data);
    EXPECT_EQ(testo_da_giorno(c.giorno), c.testo);
  }
  // Out-of-range days roll over instead of failing: this is what refuses 30 February.
  EXPECT_EQ(data_civile_da_giorni(giorni_da_data_civile(2024, 2, 30)), (DataCivile{2024, 3, 1}));
  // Every day of four centuries goes there and back.
  for (NumeroGiorno n = -146097; n <= 146097; ++n) {
    // 146097 days make one 400-year Gregorian cycle, so the loop covers a full cycle on each side
    // of day 0, negative numbers included. ASSERT stops at the first mismatch instead of printing
    // thousands.
    auto d = data_civile_da_giorni(n);
    ASSERT_EQ(giorni_da_data_civile(d.anno, d.mese, d.giorno), n);
  }
}

// Excel counts a 29 February 1900 that never existed, as serial 60. From 61 on the day number is
// the serial minus 25569, so 45292 gives 19723, which is 2024-01-01; from 1 to 59 it is the serial
// minus 25568. The fraction is the time of day and is dropped, which leaves 59.99 on 28 February
// and makes 0.5 a refused zero.
TEST(SerialeExcel, Casi) {
  struct Caso {
    const char* nome;
    double seriale;
    const char* atteso;
  } casi[] = {
      {"MezzoGiorno", 0.5, nullptr},
      {"Zero", 0, nullptr},
      {"Negativo", -3, nullptr},
      {"Uno", 1, "1900-01-01"},
      {"UltimoFebbraioVero", 59.99, "1900-02-28"},
      {"VentinoveFebbraioInesistente", 60, nullptr},
      {"VentinoveFebbraioConOra", 60.5, nullptr},
      {"PrimoMarzo", 61, "1900-03-01"},
      {"Epoca", 25569, "1970-01-01"},
      {"Capodanno2024ConOra", 45292.75, "2024-01-01"},
      {"DopoIl9999", 2958466, "10000-01-01"},
      {"TreMilioni", 3000000, "10113-09-19"},
      {"NonUnNumero", std::nan(""), nullptr},
      {"Infinito", std::numeric_limits<double>::infinity(), nullptr},
      {"MenoInfinito", -std::numeric_limits<double>::infinity(), nullptr},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    auto r = data_da_seriale_excel(c.seriale);
    if (c.atteso) {
      ASSERT_TRUE(r.has_value());
      EXPECT_EQ(*r, c.atteso);
    } else {
      EXPECT_FALSE(r.has_value());
    }
  }
}

TEST(Istanti, FormaESecondiInteri) {
  EXPECT_EQ(istante_da_secondi(0), "1970-01-01T00:00:00Z");
  // An instant before 1970 is held at the epoch instead of being written as a 1969 date.
  EXPECT_EQ(istante_da_secondi(-10), "1970-01-01T00:00:00Z");
  // 2026-12-13 20:04:41: the fraction of a second is never written.
  EXPECT_EQ(istante_da_secondi(1797192281), "2026-12-13T20:04:41Z");
  const std::string prima = oggi_utc();
  const std::string adesso = adesso_iso();
  const std::string dopo = oggi_utc();
  EXPECT_TRUE(std::regex_match(adesso, std::regex(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z$)"))) << adesso;
  // "Today" is the UTC day of the instant (read twice in case a midnight falls between the readings).
  EXPECT_TRUE(adesso.starts_with(prima) || adesso.starts_with(dopo)) << adesso << " " << prima;
}

}  // namespace

// The stored form is read and written digit by digit; the same texts through the general reader (a leading blank
// sends them there) and the general writer must give the same days and the same texts.
TEST(DataOra, FormaMemorizzataComeLaLetturaGenerale) {
  // The range takes in 1900, 2100 and 2200, which are not leap years, and 2000, which is, so each
  // form of the century rule is met.
  const NumeroGiorno da = giorni_da_data_civile(1899, 12, 1);
  const NumeroGiorno a = giorni_da_data_civile(2201, 2, 1);
  for (NumeroGiorno n = da; n <= a; ++n) {
    const std::string t = testo_da_giorno(n);
    ASSERT_EQ(t, testo_data_civile(data_civile_da_giorni(n)));
    ASSERT_EQ(giorno_da_testo(t), std::optional<NumeroGiorno>(n)) << t;
  }
  for (const char* t : {"0000-01-01", "9999-12-31", "2025-02-29", "2024-02-29", "2025-02-30", "2025-13-01",
                        "2025-00-10", "2025-04-31", "2025-04-00", "2025-1-01", "2025/01/01", "2025-01-0x"}) {
    SCOPED_TRACE(t);
    // The two optionals are compared with each other and not with a fixed answer: 2025-02-30
    // passes because both routes refuse it, 2024-02-29 because both give the same day.
    EXPECT_EQ(giorno_da_testo(t), giorno_da_testo(std::string(" ") + t));
  }
  // Years 0 and 9999 are the ends of what four digits can write. Years 10000 and -1 lie just
  // outside, where the digit-by-digit form no longer fits.
  for (NumeroGiorno n : {giorni_da_data_civile(0, 1, 1), giorni_da_data_civile(9999, 12, 31),
                         giorni_da_data_civile(10000, 1, 1), giorni_da_data_civile(-1, 6, 15)}) {
    EXPECT_EQ(testo_da_giorno(n), testo_data_civile(data_civile_da_giorni(n)));
  }
}

// Numbers leave the workbook as they came in: an export followed by an import keeps every stored double to the
// last bit, for input cells and for the values written without formulas; the text in the cells is the shortest
// that reads back as the same double.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

#include "formati/workbook/celle_foglio.h"
#include "tests/workbook/aiuto_workbook.h"

namespace {

struct Difficile {
  const char* nome;
  double valore;
};

// Values that lose their last digit in 15 or 16 significant digits, and the ends of the double range.
const Difficile kDifficili[] = {
    {"zero_virgola_tre", 0.1 + 0.2},
    {"due_virgola_due", 2.1999999999999997},
    {"uno_e_un_ulp", 1.0000000000000002},
    {"diciassette_cifre", 123456.78901234567},
    {"un_terzo", 1.0 / 3.0},
    {"grande_non_tondo", 1.2345678901234568e20},
    {"enorme", 1.5e300},
    {"massimo", std::numeric_limits<double>::max()},
    {"minimo_normale", std::numeric_limits<double>::min()},
    {"subnormale", std::numeric_limits<double>::denorm_min()},
    {"piccolissimo", 1e-7},
    {"sotto_il_piccolissimo", 1.2345678901234567e-8},
    {"due_alla_53_piu_2", 9007199254740994.0},
    {"quasi_intero", 4503599627370495.5},
};

uint64_t bit(double x) { return std::bit_cast<uint64_t>(x); }

void bit_uguali(const std::optional<double>& a, const std::optional<double>& b, const char* campo) {
  SCOPED_TRACE(campo);
  ASSERT_TRUE(a.has_value());
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(bit(*a), bit(*b)) << *a << " came back as " << *b;
}

using NumeriEsatti = ProgettoEsportato;

// One activity, one checkpoint and one risk per value, every numeric input of theirs set to it.
DatiWorkbook con_valori_difficili() {
  DatiWorkbook d = workbook_di_prova();
  d.attivita.clear();
  d.checkpoint.clear();
  d.rischi.clear();
  int i = 0;
  for (const Difficile& v : kDifficili) {
    const std::string id = "A" + std::to_string(++i);
    const double x = v.valore;
    d.attivita.push_back({id, v.nome, "Fase", "Chi", x, x, x, x, x, x, x, "2025-01-06", std::nullopt});
    d.checkpoint.push_back({"2025-02-" + std::string(i < 10 ? "0" : "") + std::to_string(i), v.nome, x, x, x});
    d.rischi.push_back({v.nome, 30, x, x, std::nullopt, x});
  }
  return d;
}

TEST_F(NumeriEsatti, EsportaEImportaTieneOgniBit) {
  for (const bool con_formule : {true, false}) {
    SCOPED_TRACE(con_formule ? "con_formule" : "senza_formule");
    salva(con_valori_difficili());
    const DatiWorkbook prima = carica();
    const std::string f = esporta(Json::object(), {{"conFormule", con_formule}},
                                  con_formule ? "con.xlsx" : "senza.xlsx");
    const std::string nuovo = file(con_formule ? "con.evmproj" : "senza.evmproj");
    auto imp = chiama("importa_workbook", {{"origine", f}, {"destinazione", nuovo}, {"nome", "Copia"}});
    ASSERT_TRUE(imp.has_value()) << imp.error();
    const DatiWorkbook dopo = carica_da(nuovo);
    ASSERT_EQ(dopo.attivita.size(), std::size(kDifficili));
    ASSERT_EQ(dopo.checkpoint.size(), std::size(kDifficili));
    ASSERT_EQ(dopo.rischi.size(), std::size(kDifficili));
    for (std::size_t i = 0; i < std::size(kDifficili); ++i) {
      SCOPED_TRACE(kDifficili[i].nome);
      const AttivitaWorkbook &a = prima.attivita[i], &b = dopo.attivita[i];
      EXPECT_EQ(bit(*a.costo_orario), bit(kDifficili[i].valore)) << "the store keeps the value as given";
      bit_uguali(a.costo_orario, b.costo_orario, "CostoOrario");
      bit_uguali(a.o, b.o, "O");
      bit_uguali(a.m, b.m, "M");
      bit_uguali(a.p, b.p, "P");
      bit_uguali(a.ore_giorno, b.ore_giorno, "OreGiorno");
      bit_uguali(a.materiali, b.materiali, "Materiali");
      bit_uguali(a.servizi_esterni, b.servizi_esterni, "ServiziEsterni");
      bit_uguali(prima.checkpoint[i].pct_planned, dopo.checkpoint[i].pct_planned, "PctPianificato");
      bit_uguali(prima.checkpoint[i].pct_actual, dopo.checkpoint[i].pct_actual, "PctReale");
      bit_uguali(prima.checkpoint[i].ac, dopo.checkpoint[i].ac, "AC");
      bit_uguali(prima.rischi[i].impatto, dopo.rischi[i].impatto, "ImpattoStimato");
      bit_uguali(prima.rischi[i].contingenza, dopo.rischi[i].contingenza, "ContingenzaStanziata");
      bit_uguali(prima.rischi[i].importo_utilizzato, dopo.rischi[i].importo_utilizzato, "ImportoUtilizzato");
    }
  }
}

// Without formulas the engine's values are the cells' values: each reads back as the value sent.
TEST_F(NumeriEsatti, ValoriSenzaFormuleEsatti) {
  salva(workbook_di_prova());
  Json riga = Json::object();
  const char* chiavi[] = {"pert", "sigma", "effortOre", "costoPersone", "diretto", "indiretto", "attivita"};
  const char* celle[] = {"I4", "J4", "L4", "M4", "P4", "Q4", "R4"};
  for (std::size_t k = 0; k < std::size(kDifficili); k += std::size(chiavi)) {
    for (std::size_t j = 0; j < std::size(chiavi) && k + j < std::size(kDifficili); ++j) {
      riga[chiavi[j]] = kDifficili[k + j].valore;
    }
    for (const bool con_formule : {true, false}) {
      SCOPED_TRACE(con_formule ? "con_formule" : "senza_formule");
      const std::string f = esporta({{"righe", {riga}}}, {{"conFormule", con_formule}},
                                    "v" + std::to_string(k) + (con_formule ? "f" : "n") + ".xlsx");
      FoglioLetto wbs(f, "WBS e Stima Costi");
      for (std::size_t j = 0; j < std::size(chiavi) && k + j < std::size(kDifficili); ++j) {
        SCOPED_TRACE(kDifficili[k + j].nome);
        EXPECT_EQ(wbs.cella(celle[j]).tipo, TipoCella::numero);
        EXPECT_EQ(bit(wbs.numero(celle[j])), bit(kDifficili[k + j].valore)) << wbs.numero(celle[j]);
      }
    }
  }
}

// The text itself: the fewest digits that read back as the value, plain from 1e-7 up to 1e21, with an exponent
// beyond, never a digit more than the value needs.
TEST(NumeroPerCella, TestoPiuCorto) {
  struct Caso {
    const char* nome;
    double x;
    const char* testo;
  } casi[] = {
      {"zero", 0, "0"},
      {"zero_negativo", -0.0, "-0"},
      {"intero", 45, "45"},
      {"negativo", -1234.5, "-1234.5"},
      {"zero_virgola_tre", 0.1 + 0.2, "0.30000000000000004"},
      {"due_virgola_due", 2.1999999999999997, "2.1999999999999997"},
      {"uno_e_un_ulp", 1.0000000000000002, "1.0000000000000002"},
      {"piccolissimo", 1e-7, "0.0000001"},
      {"sotto_il_piccolissimo", 1e-8, "1E-8"},
      {"cento_trilioni", 1e20, "100000000000000000000"},
      {"grande_non_tondo", 1.2345678901234568e20, "123456789012345680000"},
      {"dieci_alla_21", 1e21, "1E+21"},
      {"enorme", 1.5e300, "1.5E+300"},
      {"massimo", std::numeric_limits<double>::max(), "1.7976931348623157E+308"},
      {"subnormale", std::numeric_limits<double>::denorm_min(), "5E-324"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(numero_per_cella(c.x), c.testo);
    double letto = 0;
    const std::string t = numero_per_cella(c.x);
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), letto);
    EXPECT_EQ(ec, std::errc());
    EXPECT_EQ(bit(letto), bit(c.x));
  }
}

}  // namespace

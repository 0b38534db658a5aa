// Workbooks made by hand with LibreOffice (tests/fixtures/workbook, rebuilt by rigenera.sh from their flat ODS
// sources): sheets in another order and another spelling, titles above the headers, a table that starts at C3,
// text dates, percent cells and general numbers as percentages, no "_meta".
#include <gtest/gtest.h>

#include "formati/workbook/lettura.h"

namespace {

// These tests read two prepared workbooks from the fixture folder, run the consistency checks on
// the result, and compare the values and the full list of warnings. The expected warnings are
// built once as constants or through a small helper, because both workbooks share many of them.
// The lists are compared in order, so a change in the order in which sheets are read or checks are
// run shows up here.
std::string fixture(const char* nome) { return std::string(ORVANA_DIR_TEST) + "/fixtures/workbook/" + nome; }

const AvvisoWorkbook kNoMeta{"info",
                             "_meta",
                             "",
                             "XL_NO_META",
                             "Foglio _meta assente: file trattato come template manuale",
                             "Esporta il progetto dall'app per avere il foglio _meta"};
// The warning for a text date differs only in sheet and cell; the date itself is still converted,
// as the tests check on the values.
AvvisoWorkbook data_testo(const char* foglio, const char* cella) {
  return {"info",
          foglio,
          cella,
          "XL_DATE_TEXT",
          "Data scritta come testo: convertita in ISO",
          "Usa una data vera di Excel (formato data)"};
}
// A plain 20 is taken as 20 % and reported, because it could also have been meant as a fraction. A
// percent cell showing 30 % gives 30 without a warning.
const AvvisoWorkbook kScalaRischio{"info",
                                   "Buffer e Contingency",
                                   "B5",
                                   "XL_PCT_SCALE",
                                   "Valore 20 letto come percento intero (20%)",
                                   "Inserisci la percentuale come 15% o 0,15"};

// Reads a fixture and then runs verifica_workbook, so the returned warnings cover both steps. If
// reading fails, the failure is recorded and an empty record is returned, which the size
// assertions of the tests then stop on. The explicit move avoids copying the record out of the
// result object.
DatiWorkbook letto(const char* nome) {
  auto d = leggi_workbook(fixture(nome));
  EXPECT_TRUE(d.has_value()) << (d ? "" : d.error());
  if (!d) return {};
  verifica_workbook(*d);
  return std::move(*d);
}

// The checkpoint dated "fine marzo" in both fixtures: no date, so left out, and named with what it held.
const AvvisoWorkbook kFineMarzo[] = {
    {"avviso", "Monitoraggio EVM", "A6", "XL_DATE_UNREADABLE", "Data non leggibile: «fine marzo», cella lasciata vuota",
     "Scrivi la data come 15/03/2026 o usa una data vera di Excel (formato data)"},
    {"avviso", "Monitoraggio EVM", "A6", "XL_CHECKPOINT_DROPPED",
     "Checkpoint della riga 6 scartato: data non leggibile (PctPianificato 0,5, PctReale 0,5, AC 15000)",
     "Scrivi la data del checkpoint come data vera di Excel"},
};

TEST(FixtureLibreOffice, TemplateCompilatoAMano) {
  DatiWorkbook d = letto("manuale.xlsx");
  EXPECT_FALSE(d.meta.has_value());
  EXPECT_EQ(d.parametri.overhead, 10);
  EXPECT_EQ(d.parametri.contingency, 5);
  EXPECT_EQ(d.parametri.riserva_gestione, 8);
  EXPECT_EQ(d.parametri.soglia_verde, 95);
  EXPECT_EQ(d.parametri.inizio, "2025-01-06");
  EXPECT_EQ(d.parametri.fine, "2025-06-30");
  EXPECT_EQ(d.parametri.buffer_giorni, 12);
  // The reader keeps the label as written; it becomes bac_senza_contingency only when the record
  // is saved.
  EXPECT_EQ(d.parametri.base_ev, "BAC senza contingency");
  ASSERT_EQ(d.attivita.size(), 3u);
  EXPECT_EQ(d.attivita[1].data_inizio, "2025-01-20");
  EXPECT_EQ(d.attivita[2].ore_giorno, 7.5);
  ASSERT_EQ(d.checkpoint.size(), 2u) << "the row dated \"fine marzo\" is left out";
  EXPECT_EQ(d.checkpoint[1].date, "2025-03-01");
  // The same file gives an overhead of 10 and a planned share of 0.2: parameters and risks are
  // read as percentages, checkpoints as fractions.
  EXPECT_DOUBLE_EQ(*d.checkpoint[0].pct_planned, 0.2) << "checkpoint percentages stay fractions";
  ASSERT_EQ(d.rischi.size(), 2u);
  EXPECT_EQ(d.rischi[0].probabilita, 30) << "30 % in a percent cell";
  EXPECT_EQ(d.rischi[1].probabilita, 20);
  EXPECT_EQ(d.rischi[1].data_utilizzo, "2025-03-01");
  // The warnings follow a fixed sheet order, from Parametri to Buffer e Contingency, whatever the
  // order in the file. Within the risk row, B5 comes before E5.
  EXPECT_EQ(d.avvisi,
            (std::vector<AvvisoWorkbook>{kNoMeta, data_testo("Parametri", "B10"), data_testo("WBS e Stima Costi", "L6"),
                                         data_testo("Monitoraggio EVM", "A5"), kFineMarzo[0], kFineMarzo[1],
                                         kScalaRischio, data_testo("Buffer e Contingency", "E5")}));
}

TEST(FixtureLibreOffice, AvvisiCritici) {
  DatiWorkbook d = letto("critico.xlsx");
  ASSERT_EQ(d.attivita.size(), 3u);
  // The column is missing from the sheet, so the field stays empty. The warning speaks of a
  // default value, but the reader does not fill one in.
  EXPECT_EQ(d.attivita[0].ore_giorno, std::nullopt);
  EXPECT_EQ(d.attivita[0].costo_orario, 45);
  // The reading warnings come first, sheet by sheet, and the two critical ones close the list. The
  // date mismatch arises because the project start, 2025-01-02, is four days before the first
  // activity on 2025-01-06. The checkpoint warning names only column E, with the date in its text
  // to identify the row.
  const std::vector<AvvisoWorkbook> attesi{
      kNoMeta,
      data_testo("Parametri", "B10"),
      {"avviso", "WBS e Stima Costi", "C3", "XL_MISSING_COLUMN", "Colonna «OreGiorno» non trovata: valore di default",
       "Verifica l'intestazione del foglio o usa il template Serdana"},
      data_testo("WBS e Stima Costi", "M5"),
      data_testo("Monitoraggio EVM", "A5"),
      kFineMarzo[0],
      kFineMarzo[1],
      kScalaRischio,
      data_testo("Buffer e Contingency", "E5"),
      {"critico", "Parametri", "B15", "XL_DATE_MISMATCH",
       "Inizio progetto 2025-01-02 diverso dalla prima data della WBS 2025-01-06: PctTempo negativo",
       "Allinea la data di inizio di Parametri alla WBS"},
      {"critico", "Monitoraggio EVM", "E", "XL_CHECKPOINT_PCT", "Checkpoint 2025-03-01: PctReale oltre 100%",
       "Correggi la percentuale reale"},
  };
  EXPECT_EQ(d.avvisi, attesi);
}

}  // namespace

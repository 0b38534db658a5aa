// The workbook reader and its checks: every finding with its severity, sheet, cell, message and suggestion, the
// two fatal errors, and the matching of sheets, labels and headers.
#include "formati/workbook/lettura.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/testo.h"
#include "tests/db/aiuto_db.h"
#include "tests/formati/zip_prova.h"
#include "tests/workbook/libro_prova.h"

namespace {

// Expected wherever a workbook has no _meta sheet. It comes first in the lists below because the
// reader reports it before anything found in the other sheets, and the tests compare whole
// vectors, so a change in the order of findings fails them as surely as a change in wording.
const AvvisoWorkbook kNoMeta{"info",
                             "_meta",
                             "",
                             "XL_NO_META",
                             "Foglio _meta assente: file trattato come template manuale",
                             "Esporta il progetto dall'app per avere il foglio _meta"};

// The value is passed as text because the message quotes the number as it stands in the cell, not
// the rounded result: a cell holding 1.5 is reported as "1.5" although the parameter becomes 2.
AvvisoWorkbook pct_scala(const char* foglio, const char* cella, const char* valore) {
  return {"info",
          foglio,
          cella,
          "XL_PCT_SCALE",
          std::string("Valore ") + valore + " letto come percento intero (" + valore + "%)",
          "Inserisci la percentuale come 15% o 0,15"};
}

// Severity info, since the date was understood and kept; a text that cannot be turned into a date
// gets a finding of its own, XL_DATE_UNREADABLE, with severity avviso.
AvvisoWorkbook data_testo(const char* foglio, const char* cella) {
  return {"info",
          foglio,
          cella,
          "XL_DATE_TEXT",
          "Data scritta come testo: convertita in ISO",
          "Usa una data vera di Excel (formato data)"};
}

// The cell given is the first one of the header row, as the missing column has no cell to point
// at: "B2" when the header starts in column B, "A3" for a WBS header in row 3.
AvvisoWorkbook colonna_mancante(const char* foglio, const char* cella, const char* nome) {
  return {"avviso",
          foglio,
          cella,
          "XL_MISSING_COLUMN",
          std::string("Colonna «") + nome + "» non trovata: valore di default",
          "Verifica l'intestazione del foglio o usa il template Serdana"};
}

// Used when the table was ended by something other than a blank key, such as a key formula saved
// without a result. The caller passes the rows already worded, for example "riga 5".
AvvisoWorkbook fuori_tabella(const char* foglio, const char* cella, const char* righe) {
  return {"avviso",
          foglio,
          cella,
          "XL_ROWS_IGNORED",
          std::string("Contenuto fuori dalla tabella non letto: ") + righe,
          "Sposta le righe dentro la tabella, sopra i totali, o cancellale"};
}

// The rows below a blank key, which ends the table at row `fine`.
AvvisoWorkbook sotto_la_fine(const char* foglio, const char* cella, const char* fine, const char* righe) {
  // The cell is the first unread one below the end, while `fine` is the row that ended the table:
  // with a blank key in row 7 and text in A8, the finding sits on A8 and its message names row 7.
  return {"avviso",
          foglio,
          cella,
          "XL_ROWS_IGNORED",
          std::string("La tabella finisce alla riga ") + fine + ", senza chiave: non lette le righe sotto (" + righe +
              ")",
          "Togli la riga vuota dalla tabella o dalle la sua chiave"};
}

// The WBS header of the template, in row `riga` from column A.
void intestazione_wbs(LibroProva& l, const char* cella = "A3") {
  // The order fixes the column letters the tests write to: E is CostoOrario, F, G and H are O, M
  // and P, K is OreGiorno, S is DataInizio and W is Filone. Inserting a name here shifts the
  // letters after it, and the cells written by hand would land under the wrong header.
  l.foglio("WBS e Stima Costi")
      .riga_testi(cella, {"ID",
                          "Attivita",
                          "Fase",
                          "Risorsa",
                          "CostoOrario",
                          "O",
                          "M",
                          "P",
                          "PERT",
                          "Sigma",
                          "OreGiorno",
                          "EffortOre",
                          "CostoPersone",
                          "Materiali",
                          "ServiziEsterni",
                          "CostoDiretto",
                          "CostoIndiretto",
                          "CostoAttivita",
                          "DataInizio",
                          "DurataGg",
                          "DataFine",
                          "PesoPct",
                          "Filone"});
}

// GoogleTest builds a new fixture object for each test, so each one works in its own
// CartellaTemporanea and files called "w.xlsx" in different tests do not meet.
class Lettura : public testing::Test {
 protected:
  std::string percorso(const char* nome = "w.xlsx") { return cartella_.file(nome); }
  Result<DatiWorkbook> leggi(const char* nome = "w.xlsx") { return leggi_workbook(percorso(nome)); }
  // For tests that expect the read to succeed. A failure is recorded with the reader's error text,
  // then an empty DatiWorkbook is returned so that the test can go on without touching a missing
  // value; the expectations that follow may then fail as well, and the first message is the one to
  // read.
  DatiWorkbook ok(const char* nome = "w.xlsx") {
    auto r = leggi(nome);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error());
    return r ? std::move(*r) : DatiWorkbook{};
  }
  CartellaTemporanea cartella_;
};

TEST_F(Lettura, ParametriPercentualiEDate) {
  {
    // The inner block ends the life of the builder before the file is read back; keep the read
    // outside the braces here and in the tests below.
    LibroProva l(percorso());
    l.foglio("Parametri")
        .testo("A6", "Tasso di overhead (costi indiretti)")
        .numero("B6", 15)
        .testo("A7", "Contingency (riserva rischi noti)")
        .numero("B7", 0.15)
        .testo("A8", "Management Reserve (riserva di gestione)")
        .numero("B8", 1)
        .testo("A11", "Soglia verde (in linea)")
        .numero("B11", 1.5)
        .testo("A12", "Soglia gialla (attenzione)")
        .testo("B12", "15%")
        .testo("A15", "Data inizio progetto")
        .testo("B15", "31/03/2024")
        .testo("A16", "Data fine pianificata progetto")
        .testo("B16", "fine marzo")
        .testo("A18", "Buffer di progetto iniziale (Critical Chain)")
        .numero("B18", 12.5)
        .testo("A24", "Base di misura EV (6-bis.1)")
        .testo("B24", "  BAC senza contingency ");
  }
  // A percentage in a cell without a percent format is judged by its size: 0.15 and 1 are
  // fractions and give 15 and 100, while 15 and 1.5 are above 1 and are taken as whole percents,
  // which adds an XL_PCT_SCALE finding. The buffer in days is no percentage, so 12.5 stays
  // unrounded.
  DatiWorkbook d = ok();
  EXPECT_EQ(d.parametri.overhead, 15);
  EXPECT_EQ(d.parametri.contingency, 15);
  EXPECT_EQ(d.parametri.riserva_gestione, 100) << "1 is a fraction: 100 %";
  EXPECT_EQ(d.parametri.soglia_verde, 2) << "1.5 rounded half away from zero";
  EXPECT_EQ(d.parametri.soglia_gialla, std::nullopt) << "a text holding 15% is no number";
  EXPECT_EQ(d.parametri.inizio, "2024-03-31");
  EXPECT_EQ(d.parametri.fine, std::nullopt);
  EXPECT_EQ(d.parametri.buffer_giorni, 12.5);
  EXPECT_EQ(d.parametri.base_ev, "BAC senza contingency");
  EXPECT_FALSE(d.meta.has_value());
  // A percentage typed as text is dropped with a finding, whereas a date typed as text is
  // converted when it can be: "31/03/2024" becomes 2024-03-31, but "fine marzo" leaves the end
  // date empty.
  const AvvisoWorkbook pct_testo{"avviso", "Parametri", "B12", "XL_NUMBER_TEXT",
                                 "Percentuale scritta come testo non letta: «15%»",
                                 "Inserisci la percentuale come 15% o 0,15 in una cella numerica"};
  const AvvisoWorkbook illeggibile{"avviso", "Parametri", "B16", "XL_DATE_UNREADABLE",
                                   "Data non leggibile: «fine marzo», cella lasciata vuota",
                                   "Scrivi la data come 15/03/2026 o usa una data vera di Excel (formato data)"};
  // The findings follow the order of reading: first the percentages B6, B11 and B12, then the
  // dates B15 and B16. The value 1 in B8 is accepted as 100% without a finding.
  EXPECT_EQ(d.avvisi, (std::vector<AvvisoWorkbook>{kNoMeta, pct_scala("Parametri", "B6", "15"),
                                                   pct_scala("Parametri", "B11", "1.5"), pct_testo,
                                                   data_testo("Parametri", "B15"), illeggibile}));
}

// With a percent format the scale is known, so the size of the number no longer matters: 1.5 is
// 150, where the same number in a plain cell gives 2. Rounding still applies, and 0.155, shown as
// 15.5%, becomes 16.
TEST_F(Lettura, PercentualeConFormatoLettaDalFormato) {
  {
    LibroProva l(percorso());
    l.foglio("Parametri")
        .testo("A1", "Tasso di overhead")
        .percento("B1", 0.5)
        .testo("A2", "Contingency (riserva rischi noti)")
        .percento("B2", 1.5)
        .testo("A3", "Management Reserve")
        .percento("B3", 0.155)
        .testo("A4", "Soglia verde")
        .numero("B4", -0.05)
        .testo("A5", "Soglia gialla")
        .percento("B5", -0.1);
  }
  DatiWorkbook d = ok();
  EXPECT_EQ(d.parametri.overhead, 50);
  EXPECT_EQ(d.parametri.contingency, 150) << "150 % shown is 150, not a whole-percent guess";
  EXPECT_EQ(d.parametri.riserva_gestione, 16);
  // A negative percentage is ignored whether or not the cell has a percent format: -0.05 in a
  // plain cell and -0.1 in a formatted one both leave the threshold empty.
  EXPECT_EQ(d.parametri.soglia_verde, std::nullopt);
  EXPECT_EQ(d.parametri.soglia_gialla, std::nullopt);
  const AvvisoWorkbook neg1{"avviso",
                            "Parametri",
                            "B4",
                            "XL_PCT_NEGATIVE",
                            "Percentuale negativa (-5%): valore ignorato",
                            "Inserisci una percentuale tra 0% e 100%"};
  const AvvisoWorkbook neg2{"avviso",
                            "Parametri",
                            "B5",
                            "XL_PCT_NEGATIVE",
                            "Percentuale negativa (-10%): valore ignorato",
                            "Inserisci una percentuale tra 0% e 100%"};
  // No XL_PCT_SCALE finding appears, not even for the 1.5 in B2, because that finding belongs to
  // cells whose scale had to be guessed.
  EXPECT_EQ(d.avvisi, (std::vector<AvvisoWorkbook>{kNoMeta, neg1, neg2}));
}

// One sheet holds the activities, a blank key, a stray row and the totals. Rows 4 to 6 are
// activities, the spaces in A7 count as a blank key and end the table, row 8 is reported as
// unread, and the labels from row 10 down are read as totals and so are not listed among the
// ignored rows.
TEST_F(Lettura, AttivitaTotaliEAvvisiDellaWbs) {
  {
    LibroProva l(percorso());
    // A _meta sheet with rows: its presence keeps kNoMeta out of the findings expected below. The
    // number 2.9 and the text "7" probe how strictly the fields are typed.
    l.foglio("_meta")
        .testo("A1", "schema_version")
        .numero("B1", 2.9)
        .testo("A2", "project_id")
        .testo("B2", "7")
        .testo("A3", "exported_at")
        .testo("B3", "2025-01-01T00:00:00Z");
    // The header goes in row 3, so the first activity is in row 4, and the title in A1 above it
    // must not be mistaken for data.
    intestazione_wbs(l);
    l.foglio("WBS e Stima Costi")
        .testo("A1", "WBS e Stima Costi — pianificazione")
        .testo("A4", "A1")
        .testo("B4", " Scavi ")
        .numero("E4", 45)
        .numero("F4", 5)
        .numero("G4", 4)
        .numero("H4", 6)
        .numero("K4", 8)
        .testo("S4", "31/03/2024")
        .testo("W4", "Opere")
        .numero("A5", 12)
        .numero("F5", 3)
        .numero("G5", 3)
        .numero("H5", 3)
        .data("S5", 45382)
        .booleano("A6", true)
        .testo("S6", "fine marzo")
        .testo("A7", "   ")
        .testo("A8", "dopo il vuoto")
        .testo("A10", "Effort totale (giorni-persona, somma PERT)")
        .numero("B10", 12.5)
        .testo("A11", "bac — budget at completion")
        .numero("B11", 1)
        .testo("A12", "BAC — Budget At Completion")
        .numero("B12", 2000)
        .testo("A13", "Budget totale approvato")
        .testo("B13", "molto")
        .testo("A14", "Contingency (riserva rischi noti)")
        .numero("B14", 100)
        .testo("A15", "Contingency")
        .numero("B15", 150);
  }
  DatiWorkbook d = ok();
  // ASSERT rather than EXPECT, because the lines below index the vector and would read past its
  // end if rows were missing.
  ASSERT_EQ(d.attivita.size(), 3u);
  EXPECT_EQ(d.attivita[0].id, "A1");
  EXPECT_EQ(d.attivita[0].attivita, "Scavi");
  EXPECT_EQ(d.attivita[0].data_inizio, "2024-03-31");
  EXPECT_EQ(d.attivita[0].filone, "Opere");
  // A numeric ID becomes text without decimals, 12 giving "12". The date serial 45382 in S5 and
  // the text "31/03/2024" in S4 lead to the same ISO date, and the true date raises no finding.
  EXPECT_EQ(d.attivita[1].id, "12");
  EXPECT_EQ(d.attivita[1].data_inizio, "2024-03-31");
  EXPECT_EQ(d.attivita[2].id, "") << "a boolean ID gives no text but does not end the rows";
  EXPECT_EQ(d.attivita[2].data_inizio, std::nullopt);
  ASSERT_TRUE(d.meta.has_value());
  // 2.9 gives 2, so the schema version is cut to a whole number and not rounded, unlike the
  // percentages.
  EXPECT_EQ(d.meta->schema_version, 2);
  EXPECT_EQ(d.meta->project_id, std::nullopt) << "a text \"7\" is no number";
  EXPECT_EQ(d.meta->exported_at, "2025-01-01T00:00:00Z");
  // When a total appears twice the later row wins: contingency is 100 in row 14 and 150 in row 15,
  // and 150 is kept. The approved budget has the text "molto" in place of a number and leaves no
  // entry in the map.
  EXPECT_EQ(d.cache.totali, (MappaValori{{"effort", 12.5}, {"bac", 2000}, {"contingency", 150}}));
  // In row 4 O is 5 and M is 4, which breaks O ≤ M ≤ P. Row 5 has 3, 3 and 3 and is not reported,
  // so equal estimates are in order.
  const AvvisoWorkbook ordine{"avviso",       "WBS e Stima Costi",          "F4",
                              "XL_WBS_ORDER", "Attività A1: O > M o M > P", "Verifica le stime a tre punti"};
  const AvvisoWorkbook illeggibile{"avviso",
                                   "WBS e Stima Costi",
                                   "S6",
                                   "XL_DATE_UNREADABLE",
                                   "Data non leggibile: «fine marzo», cella lasciata vuota",
                                   "Scrivi la data come 15/03/2026 o usa una data vera di Excel (formato data)"};
  // The finding about the end of the table precedes those of the rows, since the extent of the
  // table is settled first; within row 4 the date finding comes before the one on the estimates.
  EXPECT_EQ(d.avvisi, (std::vector<AvvisoWorkbook>{sotto_la_fine("WBS e Stima Costi", "A8", "7", "riga 8"),
                                                   data_testo("WBS e Stima Costi", "S4"), ordine, illeggibile}));
}

// Three tables with defective headers. Parametri is there so that the workbook is still
// recognised, and the faults show up as findings and not as the fatal error.
TEST_F(Lettura, IntestazioneMancanteColonneMancanti) {
  {
    LibroProva l(percorso());
    l.foglio("Parametri").testo("A1", "Tasso di overhead").numero("B1", 0.1);
    l.foglio("wbs_e_stima_costi").testo("A1", "nessuna intestazione");
    l.foglio("Monitoraggio EVM").riga_testi("B2", {"Data", "Nota", "PctReale"}).data("B3", 45382).testo("C3", "nota");
    l.foglio("Buffer e Contingency")
        .riga_testi("A4", {"Rischio", "Probabilita", "DataUtilizzo"})
        .testo("A5", "Pioggia")
        .numero("B5", 30)
        .testo("C5", "01/02/2025")
        .testo("A6", "Sciopero")
        .numero("B6", 0.3);
  }
  DatiWorkbook d = ok();
  // The sheet in the file is called "wbs_e_stima_costi", but the finding uses the template's name
  // for it. The cell is empty because no header was found to point at.
  const AvvisoWorkbook no_stima{"critico",
                                "WBS e Stima Costi",
                                "",
                                "XL_NO_STIMA",
                                "Intestazione «ID» non trovata: nessuna riga di stima",
                                "Verifica il foglio WBS e Stima Costi"};
  // A missing column yields one finding for the header, not one per row. In the risk sheet, 30 is
  // above 1 and gets the scale finding, while the 0.3 in row 6 also means 30 and gets none.
  EXPECT_EQ(d.avvisi, (std::vector<AvvisoWorkbook>{
                          kNoMeta, no_stima, colonna_mancante("Monitoraggio EVM", "B2", "PctPianificato"),
                          colonna_mancante("Monitoraggio EVM", "B2", "AC"),
                          colonna_mancante("Buffer e Contingency", "A4", "ContingenzaStanziata"),
                          pct_scala("Buffer e Contingency", "B5", "30"), data_testo("Buffer e Contingency", "C5")}));
  ASSERT_EQ(d.checkpoint.size(), 1u);
  EXPECT_EQ(d.checkpoint[0].date, "2024-03-31");
  EXPECT_EQ(d.checkpoint[0].note, "nota");
  ASSERT_EQ(d.rischi.size(), 2u);
  EXPECT_EQ(d.rischi[0].probabilita, 30);
  EXPECT_EQ(d.rischi[0].data_utilizzo, "2025-02-01");
  EXPECT_EQ(d.rischi[1].probabilita, 30);
  // True because a risk sheet is present, even with a column missing; the flag tells this apart
  // from a workbook that has no such sheet, which the next test covers.
  EXPECT_TRUE(d.ha_rischi);
}

// "Attività" with its accent, "Costo Orario" with a space and the lower-case "o" and "p" all match
// their columns, so OreGiorno is the one column reported. Other absent columns, such as Fase,
// Filone and DataInizio, are optional and raise nothing.
TEST_F(Lettura, ColonneMancantiDellaWbs) {
  {
    LibroProva l(percorso());
    l.foglio("WBS e Stima Costi").riga_testi("A3", {"ID", "Attività", "Costo Orario", "o", "M", "p"}).testo("A4", "X");
  }
  DatiWorkbook d = ok();
  EXPECT_EQ(d.avvisi, (std::vector<AvvisoWorkbook>{kNoMeta, colonna_mancante("WBS e Stima Costi", "A3", "OreGiorno")}));
  EXPECT_FALSE(d.ha_rischi) << "no risk sheet: the project's risks are kept on saving";
}

// Sheet names and headers match regardless of case and of spaces against underscores, but a name
// with a suffix such as "(2)" is another sheet. The last two cases pin the depth of the header
// search: row 30 is found, row 31 is not.
TEST_F(Lettura, NomiDiFoglioEIntestazioni) {
  struct Caso {
    const char* nome;
    const char* foglio;
    const char* colonna_costo;
    int riga_intestazione;
    bool trovata;
  };
  const Caso casi[] = {
      {"minuscole", "wbs e stima costi", "Costo Orario", 3, true},
      {"sottolineati", "WBS_e_Stima_Costi", "costo_orario", 3, true},
      {"copia_non_trovata", "WBS e Stima Costi (2)", "CostoOrario", 3, false},
      {"intestazione_alla_riga_30", "WBS e Stima Costi", "CostoOrario", 30, true},
      {"intestazione_oltre_la_riga_30", "WBS e Stima Costi", "CostoOrario", 31, false},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    // Each case writes a file named after itself, so a workbook left by one pass of the loop
    // cannot be read by the next.
    const std::string f = percorso(c.nome);
    {
      LibroProva l(f);
      // Without this sheet the cases that find no WBS table would end in the error "nessun foglio
      // riconosciuto", and the test could not check that they return zero activities.
      l.foglio("Parametri").testo("A1", "Tasso di overhead").numero("B1", 0.1);
      l.foglio(c.foglio).testo("A1", "titolo");
      // Header and values stay adjacent wherever the header goes: for row 30 the names start at
      // A30, the ID is in A31 and the hourly cost in B31.
      const std::string h = "A" + std::to_string(c.riga_intestazione),
                        v = "A" + std::to_string(c.riga_intestazione + 1),
                        e = "B" + std::to_string(c.riga_intestazione + 1);
      l.riga_testi(h.c_str(), {"ID", c.colonna_costo}).testo(v.c_str(), "A1").numero(e.c_str(), 40);
    }
    auto d = leggi_workbook(f);
    ASSERT_TRUE(d.has_value()) << d.error();
    EXPECT_EQ(d->attivita.size(), c.trovata ? 1u : 0u);
    // The size check above is an EXPECT and does not stop the test, so the vector is tested again
    // before its first element is used.
    if (c.trovata && !d->attivita.empty()) {
      EXPECT_EQ(d->attivita[0].costo_orario, 40);
    }
  }
}

// The two errors that give no DatiWorkbook: a file that cannot be opened as a workbook, and one
// that opens but holds nothing the reader recognises.
TEST_F(Lettura, ErroriFatali) {
  { std::ofstream(percorso("rotto.xlsx")) << "non è uno zip"; }
  auto r = leggi("rotto.xlsx");
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("file non leggibile come Excel (protetto da password, corrotto o non .xlsx): "))
      << r.error();
  // The fixed prefix must be followed by the cause from the layer below; a message made of the
  // prefix alone would pass the previous check but fail this one.
  EXPECT_GT(r.error().size(),
            std::string("file non leggibile come Excel (protetto da password, corrotto o non .xlsx): ").size());
  {
    // A WBS sheet with a header but no activity under it is not enough for the workbook to be
    // recognised, and neither is a sheet with an unknown name.
    LibroProva l(percorso());
    l.foglio("Altro").testo("A1", "niente");
    l.foglio("WBS e Stima Costi").riga_testi("A1", {"ID", "Attivita"});
  }
  r = leggi();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "nessun foglio riconosciuto: non sembra un workbook Serdana");
  // A meta sheet with no rows gives a meta whose fields are empty, and no finding.
  {
    // Meta and findings hang on the presence of the sheet, not on its content: an empty _meta
    // still gives a meta object and suppresses kNoMeta.
    LibroProva l(percorso("meta.xlsx"));
    l.foglio("_meta");
    l.foglio("Parametri").testo("A1", "Tasso di overhead").numero("B1", 0.1);
  }
  DatiWorkbook d = ok("meta.xlsx");
  ASSERT_TRUE(d.meta.has_value());
  EXPECT_EQ(d.meta->schema_version, std::nullopt);
  EXPECT_TRUE(d.avvisi.empty());
}

// Works on data built by hand, with no file, so the cross-checks are tested apart from the reader.
// The dates are ISO text, which sorts in calendar order.
TEST(VerificaWorkbook, ControlliIncrociati) {
  DatiWorkbook d;
  d.parametri.inizio = "2025-01-06";
  d.parametri.fine = "2025-06-30";
  // The fields are given by position, with the start date twelfth; a field added to the activity
  // before it moves the date to another member. The earliest date belongs to the second activity
  // and the third has none, so the check must search the whole list and skip empty dates.
  d.attivita.push_back({"A1", {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, "2025-01-07", {}});
  d.attivita.push_back({"A2", {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, "2025-01-05", {}});
  d.attivita.push_back({"A3", {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, std::nullopt, {}});
  // The checkpoints are out of date order on purpose. A fall is measured against the previous
  // entry in the list: from the first to the second the plan goes from 0.5 to 0.3 and AC from 2000
  // to 1000. Actual progress is a fraction, so 1.2 and 85 exceed 100% while exactly 1 does not.
  d.checkpoint = {
      {"2025-03-01", {}, 0.5, 1.2, 2000}, {"2025-02-01", {}, 0.3, 1, 1000}, {"2025-07-01", {}, std::nullopt, 85, 3000}};
  verifica_workbook(d);
  // The checks on single checkpoints come first, in list order, and the comparisons between
  // neighbours follow. The last checkpoint has no planned percentage, and an empty value is not
  // counted as a fall.
  const std::vector<AvvisoWorkbook> attesi{
      {"critico", "Parametri", "B15", "XL_DATE_MISMATCH",
       "Inizio progetto 2025-01-06 diverso dalla prima data della WBS 2025-01-05: PctTempo negativo",
       "Allinea la data di inizio di Parametri alla WBS"},
      {"critico", "Monitoraggio EVM", "E", "XL_CHECKPOINT_PCT", "Checkpoint 2025-03-01: PctReale oltre 100%",
       "Correggi la percentuale reale"},
      {"avviso", "Monitoraggio EVM", "A", "XL_CHECKPOINT_RANGE",
       "Checkpoint 2025-07-01 fuori dall'intervallo di progetto", "Verifica la data del checkpoint"},
      {"critico", "Monitoraggio EVM", "E", "XL_CHECKPOINT_PCT", "Checkpoint 2025-07-01: PctReale oltre 100%",
       "Correggi la percentuale reale"},
      {"avviso", "Monitoraggio EVM", "C", "XL_CHECKPOINT_PV", "PctPianificato decrescente al checkpoint 2025-02-01",
       "Verifica la curva pianificata"},
      {"avviso", "Monitoraggio EVM", "G", "XL_CHECKPOINT_AC", "AC decrescente al checkpoint 2025-02-01",
       "Il costo consuntivo non può diminuire"},
  };
  EXPECT_EQ(d.avvisi, attesi);
}

// The edges that must stay silent: a project start equal to the first WBS date, no project end to
// compare with, progress of exactly 100%, and planned progress and cost that stay level between
// two checkpoints.
TEST(VerificaWorkbook, NienteDaSegnalare) {
  DatiWorkbook d;
  d.parametri.inizio = "2025-01-05";
  d.attivita.push_back({"A1", {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, "2025-01-05", {}});
  d.checkpoint = {{"2025-02-01", {}, 0.3, 1, 1000}, {"2025-03-01", {}, 0.3, 1, 1000}};
  verifica_workbook(d);
  EXPECT_TRUE(d.avvisi.empty());
}

// Row and column are counted from zero, row first, so (9, 25) is Z10. Column letters have no zero
// digit, which makes the changes of length the risky points: 25 is Z and 26 is AA, 701 is ZZ and
// 702 is AAA.
TEST(RiferimentoCella, Colonne) {
  EXPECT_EQ(riferimento_cella(0, 0), "A1");
  EXPECT_EQ(riferimento_cella(9, 25), "Z10");
  EXPECT_EQ(riferimento_cella(0, 26), "AA1");
  EXPECT_EQ(riferimento_cella(0, 27), "AB1");
  EXPECT_EQ(riferimento_cella(0, 701), "ZZ1");
  EXPECT_EQ(riferimento_cella(0, 702), "AAA1");
}

// Cells written straight as the sheet's XML, as other writers save them.
std::string t(const std::string& rif, const std::string& testo) {
  // The text goes into the XML unescaped. Callers can therefore pass character references such as
  // "&#x7F;", but must escape a literal < or & themselves.
  return "<c r=\"" + rif + "\" t=\"inlineStr\"><is><t>" + testo + "</t></is></c>";
}
// `stile` is a zero-based index into the cellXfs of the styles used for the file; without custom
// styles leave it at 0.
std::string x(const std::string& rif, double v, int stile = 0) {
  return "<c r=\"" + rif + "\" s=\"" + std::to_string(stile) + "\"><v>" + numero_in_testo(v) + "</v></c>";
}
// The row number must agree with the references already written in the cells, as nothing here
// checks one against the other.
std::string r(int n, const std::string& celle) { return "<row r=\"" + std::to_string(n) + "\">" + celle + "</row>"; }

// Styles: 0 General, 1 dd/mm/yyyy, 2 [h]:mm.
const std::string kStiliDateEOre =
    "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"[h]:mm\"/></numFmts>"
    "<cellXfs count=\"3\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/></cellXfs>";

// Two findings share this helper, and any code other than XL_DATE_DURATION gets the text about a
// formula without a result. The severity is the caller's choice: avviso for durations and info for
// missing results in the test below.
AvvisoWorkbook nella_cella(const char* gravita, const char* foglio, const char* cella, const char* codice) {
  // The string_view makes this a comparison of characters; comparing the two pointers would depend
  // on where the literals are stored.
  if (std::string_view(codice) == "XL_DATE_DURATION")
    return {gravita, foglio, cella, codice,
            "La cella contiene un'ora o una durata, non una data: cella lasciata vuota",
            "Usa una data vera di Excel (formato data)"};
  return {gravita, foglio, cella, codice,
          "La cella è una formula salvata senza il suo risultato: cella lasciata vuota",
          "Apri e salva il file con Excel o LibreOffice, che calcolano le formule"};
}

AvvisoWorkbook errore_in(const char* foglio, const char* cella, const char* codice_errore) {
  return {"avviso", foglio, cella, "XL_CELL_ERROR",
          std::string("La cella contiene l'errore ") + codice_errore + ", non un valore: cella lasciata vuota",
          "Correggi la formula o il valore della cella"};
}

// A workbook saved by openpyxl (every formula with an empty value), with error cells, a number beyond a double's
// range and times or durations where dates go: the sheets are read, each such cell left empty with a finding that
// names it, in both date systems; a time is no day of 1900 and raises no false date finding.
TEST_F(Lettura, CelleSenzaValoreEOreNelleDate) {
  for (bool d1904 : {false, true}) {
    SCOPED_TRACE(d1904 ? "1904" : "1900");
    // The two date systems start 1462 days apart. Serial 45731 in a 1900 file and 45731 - 1462 =
    // 44269 in a 1904 file are both 2025-03-15, so one set of expectations serves both passes.
    const double scarto = d1904 ? 1462 : 0;
    // B2 holds 1.5 in the [h]:mm style, which is 36 hours and not a day. The error in B5 stands
    // beside a label that is no parameter, and the expected findings do not mention it.
    const std::string parametri =
        r(1, t("A1", "Tasso di overhead") + x("B1", 0.1)) +
        r(2, t("A2", "Data inizio progetto") + x("B2", 1.5, 2)) +
        r(3, t("A3", "Data fine pianificata progetto") + "<c r=\"B3\" s=\"1\"><f>B2+30</f><v></v></c>") +
        r(4, t("A4", "Soglia verde") + "<c r=\"B4\" t=\"e\"><v>#DIV/0!</v></c>") +
        r(5, t("A5", "Una nota del foglio") + "<c r=\"B5\" t=\"e\"><v>#REF!</v></c>");
    // The number in D3 is just above the largest double and is expected as the error #NUM!. The
    // formula in I2 also lacks its result, but PERT is a computed column that is not read, so it
    // raises nothing.
    const std::string wbs =
        r(1, t("A1", "ID") + t("B1", "Attivita") + t("C1", "CostoOrario") + t("D1", "O") + t("E1", "M") +
                 t("F1", "P") + t("G1", "OreGiorno") + t("H1", "DataInizio") + t("I1", "PERT")) +
        r(2, t("A2", "A1") + t("B2", "Scavi") + x("C2", 45) + x("D2", 4) + x("E2", 5) + x("F2", 9) + x("G2", 8) +
                 x("H2", 2, 2) + "<c r=\"I2\"><f>(D2+4*E2+F2)/6</f><v></v></c>") +
        r(3, t("A3", "A2") + "<c r=\"B3\"><f>UPPER(\"x\")</f><v></v></c>" + "<c r=\"C3\" t=\"e\"><v>#N/A</v></c>" +
                 "<c r=\"D3\"><v>1.797693134862316e+308</v></c>" + x("E3", 2) + x("F3", 3) + x("G3", 8) +
                 x("H3", 45731 - scarto, 1)) +
        // A template's key formula filled down past the last row, saved without its result: the rows end there.
        r(4, "<c r=\"A4\"><f>IF(B4=\"\",\"\",ROW())</f><v></v></c>") + r(5, t("A5", "A9") + t("B5", "Oltre"));
    // A2 is a time, so row 2 has no usable date and the checkpoint is dropped; row 3 has a true
    // date and stays, although its AC is a formula without a result.
    const std::string monitoraggio =
        r(1, t("A1", "Data") + t("B1", "PctPianificato") + t("C1", "PctReale") + t("D1", "AC")) +
        r(2, x("A2", 1.5, 2) + x("B2", 0.1) + x("C2", 0.1) + x("D2", 100)) +
        r(3, x("A3", 45731 - scarto, 1) + x("B3", 0.2) + x("C3", 0.2) + "<c r=\"D3\"><f>D2*2</f><v></v></c>");
    const std::string rischi =
        r(1, t("A1", "Rischio") + t("B1", "ContingenzaStanziata") + t("C1", "DataUtilizzo")) +
        r(2, t("A2", "Pioggia") + x("B2", 500) + x("C2", 2, 2));
    const std::string p = percorso(d1904 ? "w1904.xlsx" : "w1900.xlsx");
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before leggi_workbook opens it.
    std::ofstream(p, std::ios::binary) << xlsx_prova({{"Parametri", parametri},
                                                      {"WBS e Stima Costi", wbs},
                                                      {"Monitoraggio EVM", monitoraggio},
                                                      {"Buffer e Contingency", rischi}},
                                                     {}, kStiliDateEOre, d1904 ? "<workbookPr date1904=\"1\"/>" : "");
    auto letto = leggi_workbook(p);
    ASSERT_TRUE(letto.has_value()) << letto.error();
    DatiWorkbook d = std::move(*letto);
    // The cross-checks run as well, to prove that cells left empty lead to no further findings,
    // such as a start date mismatch or a wrong order between an empty O and an M of 2.
    verifica_workbook(d);
    EXPECT_EQ(d.parametri.overhead, 10);
    EXPECT_EQ(d.parametri.inizio, std::nullopt);
    EXPECT_EQ(d.parametri.fine, std::nullopt);
    EXPECT_EQ(d.parametri.soglia_verde, std::nullopt);
    ASSERT_EQ(d.attivita.size(), 2u);
    EXPECT_EQ(d.attivita[0].attivita, "Scavi");
    EXPECT_EQ(d.attivita[0].data_inizio, std::nullopt);
    EXPECT_EQ(d.attivita[1].attivita, std::nullopt);
    EXPECT_EQ(d.attivita[1].costo_orario, std::nullopt);
    EXPECT_EQ(d.attivita[1].o, std::nullopt);
    EXPECT_EQ(d.attivita[1].m, 2);
    EXPECT_EQ(d.attivita[1].data_inizio, "2025-03-15");
    ASSERT_EQ(d.checkpoint.size(), 1u) << "a time is no checkpoint date";
    EXPECT_EQ(d.checkpoint[0].date, "2025-03-15");
    EXPECT_EQ(d.checkpoint[0].ac, std::nullopt);
    // For the WBS sheet the findings on the table's end, A4 and A5, precede those of rows 2 and 3.
    // The dropped checkpoint gives two findings on A2: why the date failed, then which values were
    // lost with it, written with decimal commas.
    EXPECT_EQ(d.avvisi, (std::vector<AvvisoWorkbook>{
                            kNoMeta,
                            nella_cella("avviso", "Parametri", "B2", "XL_DATE_DURATION"),
                            nella_cella("info", "Parametri", "B3", "XL_NO_RESULT"),
                            errore_in("Parametri", "B4", "#DIV/0!"),
                            nella_cella("info", "WBS e Stima Costi", "A4", "XL_NO_RESULT"),
                            fuori_tabella("WBS e Stima Costi", "A5", "riga 5"),
                            nella_cella("avviso", "WBS e Stima Costi", "H2", "XL_DATE_DURATION"),
                            nella_cella("info", "WBS e Stima Costi", "B3", "XL_NO_RESULT"),
                            errore_in("WBS e Stima Costi", "C3", "#N/A"),
                            errore_in("WBS e Stima Costi", "D3", "#NUM!"),
                            nella_cella("avviso", "Monitoraggio EVM", "A2", "XL_DATE_DURATION"),
                            AvvisoWorkbook{"avviso", "Monitoraggio EVM", "A2", "XL_CHECKPOINT_DROPPED",
                                           "Checkpoint della riga 2 scartato: data non leggibile (PctPianificato "
                                           "0,1, PctReale 0,1, AC 100)",
                                           "Scrivi la data del checkpoint come data vera di Excel"},
                            nella_cella("info", "Monitoraggio EVM", "D3", "XL_NO_RESULT"),
                            nella_cella("avviso", "Buffer e Contingency", "C2", "XL_DATE_DURATION"),
                        }));
    // Unlike a checkpoint, a risk does not need its date: the row is kept with the date empty.
    ASSERT_EQ(d.rischi.size(), 1u);
    EXPECT_EQ(d.rischi[0].data_utilizzo, std::nullopt);
  }
}

// A sheet that cannot be read is not dropped without a word: a finding names it and says why.
TEST_F(Lettura, FoglioIlleggibileNominato) {
  // In the file's XML a number takes a decimal point, so "1,5" is invalid. One such cell makes the
  // whole sheet unreadable, even though it lies outside the header, and the good row A2 is not
  // kept either.
  std::ofstream(percorso(), std::ios::binary) << xlsx_prova(
      {{"Parametri", r(1, t("A1", "Tasso di overhead") + x("B1", 0.1))},
       {"WBS e Stima Costi", r(1, t("A1", "ID")) + r(2, t("A2", "A1") + "<c r=\"C2\"><v>1,5</v></c>")}});
  DatiWorkbook d = ok();
  EXPECT_TRUE(d.attivita.empty());
  // The unreadable sheet gets its own critical finding and no second one about the missing header;
  // Parametri keeps the workbook recognised.
  EXPECT_EQ(d.avvisi,
            (std::vector<AvvisoWorkbook>{
                kNoMeta,
                {"critico", "WBS e Stima Costi", "", "XL_SHEET_UNREADABLE",
                 "Foglio non leggibile, trattato come assente: parte «xl/worksheets/sheet2.xml»: valore numerico non "
                 "valido: 1,5 (cella C2)",
                 "Salva di nuovo il file con Excel o LibreOffice"}}));
}

// The texts kept fit what the export writes back: a text beyond a cell's 32,767 characters is cut there (counted in
// characters, never inside one), control characters are dropped; each with a finding naming the cell.
TEST_F(Lettura, TestiTroppoLunghiOConCaratteriDiControllo) {
  // 32,766 letters, then "èè" and "coda", 32,772 characters in all. The cut after 32,767 falls
  // between the two "è". In UTF-8 each takes two bytes, so a limit counted in bytes would split
  // the first one.
  const std::string lungo = std::string(32766, 'x') + "èè" + "coda";
  // C2 has a control character after real text, D2 has nothing else, and B3 is exactly at the
  // limit, so it must come through whole and without a finding.
  const std::string wbs =
      r(1, t("A1", "ID") + t("B1", "Attivita") + t("C1", "Fase") + t("D1", "Filone")) +
      r(2, t("A2", "A1") + t("B2", lungo) + t("C2", "Civile&#x7F;") + t("D2", "&#x85;&#x9F;")) +
      r(3, t("A3", "A2") + t("B3", std::string(32767, 'y')));
  std::ofstream(percorso(), std::ios::binary) << xlsx_prova({{"WBS e Stima Costi", wbs}});
  DatiWorkbook d = ok();
  ASSERT_EQ(d.attivita.size(), 2u);
  EXPECT_EQ(d.attivita[0].attivita, std::string(32766, 'x') + "è");
  EXPECT_EQ(d.attivita[0].fase, "Civile");
  EXPECT_EQ(d.attivita[0].filone, std::nullopt) << "nothing but control characters is no text";
  EXPECT_EQ(d.attivita[1].attivita->size(), 32767u) << "exactly a cell's characters stay whole";
  const AvvisoWorkbook controllo{"info", "WBS e Stima Costi", "", "XL_TEXT_CONTROL",
                                 "Il testo contiene caratteri di controllo: rimossi", "Verifica il testo della cella"};
  // Takes the finding by value, so filling in the cell changes a copy and `controllo` can serve
  // for both C2 and D2.
  auto in = [](AvvisoWorkbook a, const char* cella) {
    a.cella = cella;
    return a;
  };
  const char* const w = "WBS e Stima Costi";
  // D2 is reported even though nothing of its text remains, so the empty field is explained to the
  // user.
  const std::vector<AvvisoWorkbook> attesi{
      kNoMeta,
      colonna_mancante(w, "A1", "CostoOrario"),
      colonna_mancante(w, "A1", "O"),
      colonna_mancante(w, "A1", "M"),
      colonna_mancante(w, "A1", "P"),
      colonna_mancante(w, "A1", "OreGiorno"),
      {"avviso", "WBS e Stima Costi", "B2", "XL_TEXT_LONG",
       "Testo più lungo di 32767 caratteri, il massimo di una cella: troncato", "Accorcia il testo della cella"},
      in(controllo, "C2"),
      in(controllo, "D2"),
  };
  EXPECT_EQ(d.avvisi, attesi);
}

}  // namespace

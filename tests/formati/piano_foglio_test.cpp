// Plans read from spreadsheets made by the test (Office Open XML in memory, legacy .xls built record by record):
// what a cell shows decides what the plan gets — a far stray cell costs nothing, a time or a duration is never a
// date, an error is no number, a formula without its result is named, and an Excel 5 file's texts follow its code
// page.
#include <gtest/gtest.h>

#include <fstream>

#include "formati/foglio.h"
#include "formati/piano.h"
#include "formati/tabella.h"
#include "tests/db/aiuto_db.h"
#include "tests/formati/biff_prova.h"
#include "tests/formati/zip_prova.h"

namespace {

namespace bp = biff_prova;

std::string scrivi(const CartellaTemporanea& t, const std::string& nome, const std::string& byte) {
  std::string p = t.file(nome);
  std::ofstream(p, std::ios::binary) << byte;
  return p;
}

std::string testo(const std::string& rif, const std::string& t) {
  return "<c r=\"" + rif + "\" t=\"inlineStr\"><is><t>" + t + "</t></is></c>";
}
std::string numero(const std::string& rif, double x, int stile = 0) {
  return "<c r=\"" + rif + "\" s=\"" + std::to_string(stile) + "\"><v>" + numero_in_testo(x) + "</v></c>";
}
std::string riga(int n, const std::string& celle) { return "<row r=\"" + std::to_string(n) + "\">" + celle + "</row>"; }

std::string avvisi(const PianoImportato& p) {
  std::string s;
  for (const auto& w : p.warnings) s += w + "\n";
  return s;
}

// Ten tasks, and one cell at the sheet's last row and column: the tasks import.
TEST(PianoDaFoglio, UnaCellaLontanaNonRifiutaIlFoglio) {
  CartellaTemporanea t;
  std::string righe = riga(1, testo("A1", "UID") + testo("B1", "Nome"));
  for (int i = 1; i <= 10; ++i)
    righe += riga(i + 1, numero("A" + std::to_string(i + 1), i) +
                             testo("B" + std::to_string(i + 1), "T" + std::to_string(i)));
  righe += riga(1048576, testo("XFD1048576", "x"));
  const std::string xlsx = xlsx_prova({{"Piano", righe}});
  EXPECT_LT(xlsx.size(), 4096u);

  // The same in a legacy file: a value at the last row and column Excel 97 knows.
  bp::Cartella c;
  c.xf = {0};
  c.sst = {"UID", "Nome", "x"};
  bp::Foglio f{"Piano", bp::testo_sst(0, 0, 0) + bp::testo_sst(0, 1, 1)};
  for (uint16_t i = 1; i <= 10; ++i)
    f.celle += bp::numero(i, 0, 0, i) + bp::etichetta(true, i, 1, "T" + std::to_string(i));
  f.celle += bp::testo_sst(65535, 255, 2);
  c.fogli = {f};

  const std::string xls = bp::file_composto(bp::flusso(c));
  for (const auto& [nome, byte] : {std::pair{"lontana.xlsx", xlsx}, std::pair{"lontana.xls", xls}}) {
    SCOPED_TRACE(nome);
    auto p = leggi_piano(scrivi(t, nome, byte));
    ASSERT_TRUE(p.has_value()) << p.error();
    ASSERT_EQ(p->tasks.size(), 10u);
    EXPECT_EQ(p->tasks[9].uid, "10");
    EXPECT_EQ(p->tasks[9].name, "T10");
    EXPECT_EQ(avvisi(*p), "");
  }
}

// Styles: 0 General, 1 date, 2 [h]:mm, 3 hh:mm, 4 h:mm:ss, 5 [mm]:ss, 6 date and time, 7 h:mm AM/PM.
const std::string kStiliOre =
    "<numFmts count=\"5\"><numFmt numFmtId=\"164\" formatCode=\"[h]:mm\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"hh:mm\"/>"
    "<numFmt numFmtId=\"166\" formatCode=\"[mm]:ss\"/><numFmt numFmtId=\"167\" formatCode=\"dd/mm/yyyy hh:mm\"/>"
    "<numFmt numFmtId=\"168\" formatCode=\"dd/mm/yyyy\"/></numFmts>"
    "<cellXfs count=\"8\"><xf numFmtId=\"0\"/><xf numFmtId=\"168\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/>"
    "<xf numFmtId=\"21\"/><xf numFmtId=\"166\"/><xf numFmtId=\"167\"/><xf numFmtId=\"18\"/></cellXfs>";

// A time or a duration format is never a date, in either date system: a duration column reads it as hours of a
// working day of 8 hours, a date column leaves the cell empty and says so.
TEST(PianoDaFoglio, OreEDurateNonSonoDate) {
  struct Caso {
    const char* nome;
    int stile;
    double valore;
    const char* durata;  // the Durata cell's days, "-" for none
    bool fine_vuota;     // the same value in the Fine column: left empty with a warning
  } casi[] = {
      {"ore_trascorse_36", 2, 1.5, "4.5", true},
      {"ore_trascorse_40", 2, 40.0 / 24, "5", true},
      {"ore_e_minuti", 3, 1.5, "4.5", true},
      {"ore_minuti_secondi", 4, 1.25, "3.75", true},
      {"minuti_trascorsi", 5, 0.5 / 24, "0.0625", true},
      {"ora_am_pm", 7, 0.5, "1.5", true},
  };
  CartellaTemporanea t;
  for (bool d1904 : {false, true}) {
    std::string righe = riga(1, testo("A1", "UID") + testo("B1", "Nome") + testo("C1", "Inizio") + testo("D1", "Fine") +
                                    testo("E1", "Durata"));
    const double scarto = d1904 ? 1462 : 0;
    int n = 2;
    for (const auto& c : casi) {
      const std::string r = std::to_string(n);
      righe += riga(n, numero("A" + r, n) + testo("B" + r, c.nome) + numero("C" + r, 45731 - scarto, 1) +
                           numero("D" + r, c.valore, c.stile) + numero("E" + r, c.valore, c.stile));
      ++n;
    }
    // A date with its time of day is still that day.
    righe += riga(n, numero("A" + std::to_string(n), n) + testo("B" + std::to_string(n), "data_e_ora") +
                         numero("D" + std::to_string(n), 45733.75 - scarto, 6));
    const std::string xlsx = xlsx_prova({{"Piano", righe}}, {}, kStiliOre, d1904 ? "<workbookPr date1904=\"1\"/>" : "");
    SCOPED_TRACE(d1904 ? "1904" : "1900");
    auto p = leggi_piano(scrivi(t, d1904 ? "ore1904.xlsx" : "ore.xlsx", xlsx));
    ASSERT_TRUE(p.has_value()) << p.error();
    ASSERT_EQ(p->tasks.size(), std::size(casi) + 1);
    std::string attesi;
    for (std::size_t i = 0; i < std::size(casi); ++i) {
      const auto& c = casi[i];
      SCOPED_TRACE(c.nome);
      const auto& task = p->tasks[i];
      EXPECT_EQ(task.start, "2025-03-15");
      EXPECT_EQ(task.finish.has_value(), !c.fine_vuota) << task.finish.value_or("");
      ASSERT_TRUE(task.duration_days.has_value());
      EXPECT_EQ(numero_in_testo(*task.duration_days), c.durata);
      if (c.fine_vuota)
        attesi += "riga " + std::to_string(i + 2) +
                  ": «Fine» contiene un'ora o una durata, non una data: cella lasciata vuota\n";
    }
    EXPECT_EQ(p->tasks.back().finish, "2025-03-17");
    EXPECT_EQ(avvisi(*p), attesi);
  }
}

// The same in legacy files of both date systems: a time of day in a date column is no day of 1900 or of 1904.
TEST(PianoDaFoglio, OreNonSonoDateNelFormatoLegacy) {
  CartellaTemporanea t;
  for (bool d1904 : {false, true}) {
    SCOPED_TRACE(d1904 ? "1904" : "1900");
    bp::Cartella c;
    c.data_1904 = d1904;
    c.formati = {{164, "[h]:mm"}, {165, "dd/mm/yyyy"}};
    c.xf = {0, 165, 164, 20};  // 20: the built-in h:mm
    c.sst = {"UID", "Nome", "Inizio", "Fine", "Durata", "Scavo"};
    const double scarto = d1904 ? 1462 : 0;
    bp::Foglio f{"Piano", ""};
    for (uint16_t k = 0; k < 5; ++k) f.celle += bp::testo_sst(0, k, k);
    f.celle += bp::numero(1, 0, 0, 1) + bp::testo_sst(1, 1, 5) + bp::numero(1, 2, 1, 45731 - scarto) +
               bp::numero(1, 3, 3, 0.5) + bp::numero(1, 4, 2, 1.5);
    c.fogli = {f};
    auto p = leggi_piano(scrivi(t, d1904 ? "ore1904.xls" : "ore.xls", bp::file_composto(bp::flusso(c))));
    ASSERT_TRUE(p.has_value()) << p.error();
    ASSERT_EQ(p->tasks.size(), 1u);
    EXPECT_EQ(p->tasks[0].start, "2025-03-15");
    EXPECT_FALSE(p->tasks[0].finish.has_value()) << *p->tasks[0].finish;
    EXPECT_EQ(p->tasks[0].duration_days, 4.5);
    EXPECT_EQ(avvisi(*p), "riga 2: «Fine» contiene un'ora o una durata, non una data: cella lasciata vuota\n");
  }
}

// An error cell is no value, in any column; a formula saved without its result is named with its row.
TEST(PianoDaFoglio, ErroriEFormuleSenzaRisultato) {
  const std::string righe =
      riga(1, testo("A1", "UID") + testo("B1", "Nome") + testo("C1", "Fine") + testo("D1", "Costo")) +
      riga(2, numero("A2", 1) + testo("B2", "Scavo") + "<c r=\"D2\" t=\"e\"><v>#DIV/0!</v></c>") +
      riga(3, numero("A3", 2) + "<c r=\"B3\" t=\"str\"><f>UPPER(X1)</f></c>" + numero("D3", 50)) +
      riga(4, numero("A4", 3) + testo("B4", "Getto") + "<c r=\"C4\" t=\"e\"><v>#N/A</v></c>" + numero("D4", 70)) +
      riga(5, "<c r=\"A5\"><f>A4+1</f></c>" + testo("B5", "Consegna") + numero("D5", 30)) +
      // A totals row without a name vanishes, its error with it.
      riga(6, "<c r=\"D6\" t=\"e\"><v>#REF!</v></c>");
  CartellaTemporanea t;

  bp::Cartella c;
  c.xf = {0};
  c.sst = {"UID", "Nome", "Costo", "Scavo"};
  const std::string errore("\x07\x01", 2);  // #DIV/0!, an error (not a boolean)
  bp::Foglio f{"Piano", bp::testo_sst(0, 0, 0) + bp::testo_sst(0, 1, 1) + bp::testo_sst(0, 2, 2) +
                            bp::numero(1, 0, 0, 1) + bp::testo_sst(1, 1, 3) + bp::cella(0x0205, 1, 2, 0, errore)};
  c.fogli = {f};

  struct Caso {
    const char* nome;
    std::string byte;
    std::size_t task;
    std::optional<double> bac;
    const char* avvisi;
  } casi[] = {
      {"errori.xlsx", xlsx_prova({{"Piano", righe}}), 2, 70,
       "riga 2: «Costo» contiene l'errore #DIV/0!, non un valore: cella lasciata vuota\n"
       "riga 3: «Nome» è una formula salvata senza il suo risultato: cella lasciata vuota\n"
       "riga 4: «Fine» contiene l'errore #N/A, non un valore: cella lasciata vuota\n"
       "riga 5: «UID» è una formula salvata senza il suo risultato: cella lasciata vuota\n"
       "riga 5 (Consegna): UID mancante, riga scartata\n"},
      {"errori.xls", bp::file_composto(bp::flusso(c)), 1, std::nullopt,
       "riga 2: «Costo» contiene l'errore #DIV/0!, non un valore: cella lasciata vuota\n"},
  };
  for (const auto& k : casi) {
    SCOPED_TRACE(k.nome);
    const std::string percorso = scrivi(t, k.nome, k.byte);
    auto p = leggi_piano(percorso);
    ASSERT_TRUE(p.has_value()) << p.error();
    ASSERT_EQ(p->tasks.size(), k.task);
    EXPECT_FALSE(p->tasks[0].cost.has_value()) << *p->tasks[0].cost;
    EXPECT_EQ(avvisi(*p), k.avvisi);
    auto s = sintesi_piano(percorso);
    ASSERT_TRUE(s.has_value()) << s.error();
    EXPECT_EQ(s->bac, k.bac);
    EXPECT_EQ(s->warnings, p->warnings);
  }
}

// An Excel 5 file in the Cyrillic code page: names, labels, text results of formulas and number formats all read
// in that code page.
TEST(PianoDaFoglio, CodePageDiExcel5) {
  const std::string lista = "\xCB\xE8\xF1\xF2" "1";  // Лист1
  bp::Cartella c;
  c.biff8 = false;
  c.codepage = 1251;
  c.formati = {{164, "0\" \xF0\xF3\xE1.\""}};  // 0" руб."
  c.xf = {0, 164};
  bp::Foglio f{lista, bp::etichetta(false, 0, 0, "UID") + bp::etichetta(false, 0, 1, "Nome") +
                          bp::etichetta(false, 0, 2, "WBS") + bp::etichetta(false, 0, 3, "Costo") +
                          bp::numero(1, 0, 0, 1) + bp::etichetta(false, 1, 1, "\xD1\xEC\xE5\xF2\xE0") +  // Смета
                          bp::formula_testo(false, 1, 2, "\xD4\xEE\xF0\xEC\xF3\xEB\xE0") +            // Формула
                          bp::numero(1, 3, 1, 100)};
  c.fogli = {f};
  CartellaTemporanea t;
  const std::string percorso = scrivi(t, "cp1251.xls", bp::file_composto(bp::flusso(c), "Book"));
  auto p = leggi_piano(percorso);
  ASSERT_TRUE(p.has_value()) << p.error();
  ASSERT_EQ(p->tasks.size(), 1u);
  EXPECT_EQ(p->tasks[0].name, "Смета");
  EXPECT_EQ(p->tasks[0].wbs, "Формула");
  EXPECT_EQ(p->tasks[0].cost, 100);
  auto cartella = apri_cartella(percorso);
  ASSERT_TRUE(cartella.has_value()) << cartella.error();
  EXPECT_EQ(cartella->nomi_fogli(), std::vector<std::string>{"Лист1"});
  auto foglio = cartella->leggi_foglio(std::size_t{0});
  ASSERT_TRUE(foglio.has_value()) << foglio.error();
  EXPECT_EQ(foglio->righe[1][3].formato, "0\" руб.\"");
}

// Chart sheets and the charts drawn on a worksheet are no worksheets: passed over, the sheets read.
TEST(PianoDaFoglio, GraficiNelFormatoLegacy) {
  bp::Cartella c;
  c.xf = {0};
  c.sst = {"UID", "Nome", "Scavo", "Getto"};
  const std::string grafico = bp::bof(true, 0x0020) + bp::record(0x1002, std::string(16, '\0')) + bp::eof();
  c.fogli = {bp::Foglio{"Grafico1", bp::record(0x1002, std::string(16, '\0')), 2},
             bp::Foglio{"Piano", bp::testo_sst(0, 0, 0) + bp::testo_sst(0, 1, 1) + bp::numero(1, 0, 0, 1) +
                                     bp::testo_sst(1, 1, 2) + grafico + bp::numero(2, 0, 0, 2) +
                                     bp::testo_sst(2, 1, 3)},
             bp::Foglio{"Grafico2", "", 2}};
  CartellaTemporanea t;
  const std::string percorso = scrivi(t, "grafici.xls", bp::file_composto(bp::flusso(c)));
  auto cartella = apri_cartella(percorso);
  ASSERT_TRUE(cartella.has_value()) << cartella.error();
  EXPECT_EQ(cartella->nomi_fogli(), std::vector<std::string>{"Piano"});
  auto p = leggi_piano(percorso);
  ASSERT_TRUE(p.has_value()) << p.error();
  ASSERT_EQ(p->tasks.size(), 2u);
  EXPECT_EQ(p->tasks[1].name, "Getto");
}

// openpyxl (and so pandas) saves every formula with an empty value and no type: each is a formula without its
// result, named with its row, and the sheet is read.
TEST(PianoDaFoglio, FormuleDiOpenpyxlSenzaRisultato) {
  const std::string righe =
      riga(1, testo("A1", "UID") + testo("B1", "Nome") + testo("C1", "Costo") + testo("D1", "Fine")) +
      riga(2, numero("A2", 1) + testo("B2", "Scavo") + "<c r=\"C2\"><f>2*3</f><v></v></c>" +
                  "<c r=\"D2\" s=\"1\"><f>TODAY()</f><v></v></c>") +
      riga(3, "<c r=\"A3\"><f>A2+1</f><v></v></c>" + testo("B3", "Getto")) +
      riga(4, numero("A4", 4) + "<c r=\"B4\"><f>UPPER(\"x\")</f><v></v></c>" + numero("C4", 5)) +
      riga(5, numero("A5", 5) + testo("B5", "Posa") + "<c r=\"C5\"><f>C4*2</f><v>10</v></c>");
  CartellaTemporanea t;
  const std::string percorso = scrivi(t, "openpyxl.xlsx", xlsx_prova({{"Sheet", righe}}, {}, kStiliOre));
  auto p = leggi_piano(percorso);
  ASSERT_TRUE(p.has_value()) << p.error();
  ASSERT_EQ(p->tasks.size(), 2u);
  EXPECT_EQ(p->tasks[0].name, "Scavo");
  EXPECT_FALSE(p->tasks[0].cost.has_value());
  EXPECT_FALSE(p->tasks[0].finish.has_value());
  EXPECT_EQ(p->tasks[1].cost, 10) << "a formula saved with its result gives the result";
  EXPECT_EQ(avvisi(*p),
            "riga 2: «Costo» è una formula salvata senza il suo risultato: cella lasciata vuota\n"
            "riga 2: «Fine» è una formula salvata senza il suo risultato: cella lasciata vuota\n"
            "riga 3: «UID» è una formula salvata senza il suo risultato: cella lasciata vuota\n"
            "riga 3 (Getto): UID mancante, riga scartata\n"
            "riga 4: «Nome» è una formula salvata senza il suo risultato: cella lasciata vuota\n");
  auto s = sintesi_piano(percorso);
  ASSERT_TRUE(s.has_value()) << s.error();
  EXPECT_EQ(s->tasks, 2u);
  EXPECT_EQ(s->warnings, p->warnings);
}

// A chart moved to its own tab and put first is no plan: the first worksheet is.
TEST(PianoDaFoglio, GraficoComePrimoFoglio) {
  const std::string righe = riga(1, testo("A1", "UID") + testo("B1", "Nome")) +
                            riga(2, numero("A2", 1) + testo("B2", "Scavo")) +
                            riga(3, numero("A3", 2) + testo("B3", "Getto"));
  CartellaTemporanea t;
  const std::string percorso =
      scrivi(t, "grafico.xlsx", xlsx_prova({{"Piano", righe}}, {}, "", "", {"Grafico1", "Grafico2"}));
  auto r = leggi_xlsx(percorso);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->size(), 3u);
  EXPECT_EQ(colonne_rilevate(*r), (std::vector<std::string>{"UID", "Nome"}));
  auto p = leggi_piano(percorso);
  ASSERT_TRUE(p.has_value()) << p.error();
  ASSERT_EQ(p->tasks.size(), 2u);
  EXPECT_EQ(p->tasks[1].name, "Getto");
}

// Every road of plan import keeps no control character in the texts the project stores (a NUL would sit inside a
// name, and no cell could take it back): dropped, with a warning naming the row or the record. Tab and line breaks
// stay.
TEST(PianoImportato, TestiSenzaCaratteriDiControllo) {
  using namespace std::string_literals;
  bp::Cartella xls;
  xls.xf = {0};
  xls.sst = {"UID", "Nome", "WBS"};
  xls.fogli = {bp::Foglio{"Piano", bp::testo_sst(0, 0, 0) + bp::testo_sst(0, 1, 1) + bp::testo_sst(0, 2, 2) +
                                       bp::numero(1, 0, 0, 1) + bp::etichetta(true, 1, 1, "A\x01" "B\tC") +
                                       bp::etichetta(true, 1, 2, "1.\x1f" "2")}};
  struct Caso {
    const char* nome;
    const char* file;
    std::string byte;
    const char* nome_task;
    const char* wbs;
    const char* risorsa;  // "" for none
    const char* avvisi;
  } casi[] = {
      {"csv_nul_nel_nome", "p.csv",
       "UID;Nome;WBS;Risorse\n1;A\0B;1.\x1A" "2;Mario\x07 Rossi\n2;\"Riga\nnuova\";2;\n3;\x1A\n"s,
       "AB", "1.2", "Mario Rossi",
       "riga 2: «Nome» contiene caratteri di controllo: rimossi\n"
       "riga 2: «WBS» contiene caratteri di controllo: rimossi\n"
       "riga 2: «Risorse» contiene caratteri di controllo: rimossi\n"
       "riga 4: «Nome» contiene solo caratteri di controllo: riga scartata\n"},
      {"xls_etichette", "p.xls", bp::file_composto(bp::flusso(xls)), "AB\tC", "1.2", "",
       "riga 2: «Nome» contiene caratteri di controllo: rimossi\n"
       "riga 2: «WBS» contiene caratteri di controllo: rimossi\n"},
      {"mspdi_c1_e_del", "p.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Project xmlns=\"http://schemas.microsoft.com/project\"><Tasks>"
       "<Task><UID>1</UID><Name>A&#x90;B</Name><WBS>1&#x85;.2</WBS></Task>"
       "<Task><UID>2</UID><Name>Riga&#10;nuova</Name><WBS>2</WBS></Task></Tasks>"
       "<Resources><Resource><UID>1</UID><Name>Mario&#x7F; Rossi</Name></Resource></Resources>"
       "<Assignments><Assignment><TaskUID>1</TaskUID><ResourceUID>1</ResourceUID></Assignment></Assignments>"
       "</Project>",
       "AB", "1.2", "Mario Rossi",
       "task UID 1: nome con caratteri di controllo, rimossi\n"
       "task UID 1: WBS con caratteri di controllo, rimossi\n"
       "risorsa UID 1: nome con caratteri di controllo, rimossi\n"},
  };
  CartellaTemporanea t;
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    const std::string percorso = scrivi(t, c.file, c.byte);
    auto p = leggi_piano(percorso);
    ASSERT_TRUE(p.has_value()) << p.error();
    auto s = sintesi_piano(percorso);
    ASSERT_TRUE(s.has_value()) << s.error();
    EXPECT_EQ(s->warnings, p->warnings) << "the preview warns as the import does";
    ASSERT_FALSE(p->tasks.empty());
    EXPECT_EQ(p->tasks[0].name, c.nome_task);
    EXPECT_EQ(p->tasks[0].wbs, c.wbs);
    if (*c.risorsa) {
      ASSERT_EQ(p->resources.size(), 1u);
      EXPECT_EQ(p->resources[0].name, c.risorsa);
      ASSERT_EQ(p->tasks.size(), 2u);
      EXPECT_EQ(p->tasks[1].name, "Riga\nnuova") << "a line break is no control character to drop";
    }
    EXPECT_EQ(avvisi(*p), c.avvisi);
  }
}

}  // namespace

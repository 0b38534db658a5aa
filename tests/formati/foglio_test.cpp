/*
 * Builds Office Open XML workbooks in memory from short XML strings and checks the cells, used
 * ranges and error messages the reader gives back. The usual path is xlsx_prova or zip_in_memoria
 * for the bytes, apri_cartella_ooxml to open them, then leggi_foglio for one sheet, whose cells
 * are reached by position or through piene. Faults in the workbook, styles or shared strings show
 * at opening, those of a sheet's own data only at leggi_foglio. Positions are zero-based and count
 * from prima_riga and prima_colonna, not from A1. Messages are compared as text, so rewording an
 * error in the reader fails cases here.
 */
#include "formati/foglio.h"

#include <gtest/gtest.h>

#include "tests/formati/zip_prova.h"

namespace {

// Styles: 0 General, 1 built-in date 14, 2 custom dd/mm/yyyy, 3 built-in 0%, 4 custom 0.0%, 5 quoted "d" text,
// 6 [Red] colour with a plain number, 7 elapsed hours.
const std::string kStili =
    "<numFmts count=\"4\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"0.0%\"/><numFmt numFmtId=\"166\" formatCode=\"0&quot; d&quot;\"/>"
    "<numFmt numFmtId=\"167\" formatCode=\"[Red]0.00\"/></numFmts>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
    "<cellXfs count=\"8\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"9\"/>"
    "<xf numFmtId=\"165\"/><xf numFmtId=\"166\"/><xf numFmtId=\"167\"/><xf numFmtId=\"46\"/></cellXfs>";

// Opens the workbook and reads sheet `i` in one step for tests that expect success. It returns a
// value, so it cannot use the ASSERT macros; a failure is recorded with EXPECT and an empty Foglio
// comes back. Callers must therefore check the number of rows before they index into it, or a
// failed read becomes an access out of range.
Foglio leggi(const std::string& xlsx, std::size_t i = 0) {
  auto c = apri_cartella_ooxml(xlsx);
  EXPECT_TRUE(c.has_value()) << (c ? "" : c.error());
  if (!c) return {};
  auto f = c->leggi_foglio(i);
  EXPECT_TRUE(f.has_value()) << (f ? "" : f.error());
  return f ? *f : Foglio{};
}

// Names come back in workbook order with XML entities decoded, so the sheet written as "Dati &amp;
// note" is found under "Dati & note". Looking it up by the escaped form would fail.
TEST(Foglio, NomiInOrdineELetturaPerNomeOIndice) {
  auto x = xlsx_prova({{"Piano", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"},
                       {"Dati &amp; note", "<row r=\"1\"><c r=\"A1\"><v>2</v></c></row>"},
                       {"Vuoto", ""}},
                      {}, kStili);
  auto c = apri_cartella_ooxml(x);
  ASSERT_TRUE(c.has_value()) << c.error();
  EXPECT_EQ(c->nomi_fogli(), (std::vector<std::string>{"Piano", "Dati & note", "Vuoto"}));
  auto f = c->leggi_foglio("Dati & note");
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->righe.at(0).at(0).numero, 2);
  // A sheet without cells is a successful read with no rows, unlike a missing name or index 3, one
  // past the last of three sheets, which are errors.
  auto v = c->leggi_foglio(2);
  ASSERT_TRUE(v.has_value());
  EXPECT_TRUE(v->righe.empty());
  EXPECT_EQ(c->leggi_foglio("Manca").error(), "foglio «Manca» inesistente");
  EXPECT_FALSE(c->leggi_foglio(3).has_value());
}

// One row holds one cell for each way a value can be stored, so the kind must come from the `t`
// attribute or, for plain numbers, from the format behind `s`. The table starts at C3 to show that
// the origin is taken from the cells: prima_riga and prima_colonna are both 2, and column 0 of the
// row is C.
TEST(Foglio, TipiDelleCelleDalFormato) {
  auto x = xlsx_prova(
      {{"S", "<row r=\"3\">"
             "<c r=\"C3\" t=\"s\"><v>0</v></c>"
             "<c r=\"D3\" t=\"inlineStr\"><is><t>in</t><r><t>linea</t></r><rPh><t>x</t></rPh></is></c>"
             "<c r=\"E3\"><v>12</v></c>"
             "<c r=\"F3\" t=\"b\"><v>1</v></c>"
             "<c r=\"G3\" t=\"e\"><v>#DIV/0!</v></c>"
             "<c r=\"H3\" s=\"1\"><v>45731</v></c>"
             "<c r=\"I3\" s=\"2\"><v>45731.75</v></c>"
             "<c r=\"J3\" s=\"3\"><v>0.5</v></c>"
             "<c r=\"K3\" s=\"4\"><v>0.125</v></c>"
             "<c r=\"L3\" s=\"5\"><v>5</v></c>"
             "<c r=\"M3\" s=\"6\"><v>-2.5</v></c>"
             "<c r=\"N3\" s=\"7\"><v>1.5</v></c>"
             "<c r=\"O3\"><f>SUM(E3:E3)*2</f><v>24</v></c>"
             "<c r=\"P3\" t=\"str\"><f>UPPER(C3)</f><v>SCAVO</v></c>"
             "<c r=\"Q3\" s=\"1\"/>"
             "</row>"}},
      {"<t>Scavo</t>"}, kStili);
  Foglio f = leggi(x);
  ASSERT_EQ(f.righe.size(), 1u);
  EXPECT_EQ(f.prima_riga, 2u);
  EXPECT_EQ(f.prima_colonna, 2u);
  const auto& r = f.righe[0];
  ASSERT_EQ(r.size(), 14u);  // C..P: the styled empty Q3 is no value
  // `col` counts from column C, so 5 is H3. Numbers keep the stored value whatever the format
  // shows: 50% stays 0.5 and a date stays its serial. Text cells have numero 0, and plain numbers,
  // dates and percentages have an empty testo, while booleans and errors carry both the kind and a
  // text.
  struct Caso {
    const char* nome;
    std::size_t col;
    TipoCella tipo;
    double numero;
    const char* testo;
  } casi[] = {
      {"condivisa", 0, TipoCella::testo, 0, "Scavo"},
      {"in_linea_senza_fonetica", 1, TipoCella::testo, 0, "inlinea"},
      {"numero", 2, TipoCella::numero, 12, ""},
      {"booleano", 3, TipoCella::booleano, 1, "TRUE"},
      {"errore", 4, TipoCella::errore, 0, "#DIV/0!"},
      {"data_predefinita", 5, TipoCella::data, 45731, ""},
      {"data_personalizzata", 6, TipoCella::data, 45731.75, ""},
      {"percento_predefinito", 7, TipoCella::percentuale, 0.5, ""},
      {"percento_personalizzato", 8, TipoCella::percentuale, 0.125, ""},
      {"lettera_d_tra_virgolette", 9, TipoCella::numero, 5, ""},
      {"colore_non_e_data", 10, TipoCella::numero, -2.5, ""},
      {"ore_trascorse", 11, TipoCella::durata, 1.5, ""},
      {"formula_numerica_valore_salvato", 12, TipoCella::numero, 24, ""},
      {"formula_testo_valore_salvato", 13, TipoCella::testo, 0, "SCAVO"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(r[c.col].tipo, c.tipo);
    EXPECT_DOUBLE_EQ(r[c.col].numero, c.numero);
    EXPECT_EQ(r[c.col].testo, c.testo);
  }
  // Style 1 refers to format 14, which kStili never declares: the reader has to supply the code of
  // a built-in format itself. Style 2 points to the declared format 164, whose code is returned as
  // written.
  EXPECT_EQ(r[5].formato, "mm-dd-yy");
  EXPECT_EQ(r[6].formato, "dd/mm/yyyy");
  EXPECT_EQ(r[12].formula, "SUM(E3:E3)*2");
  EXPECT_EQ(r[13].formula, "UPPER(C3)");
  EXPECT_FALSE(r[2].formula.has_value());
}

// A reader of cached values only leaves the formulas' text: the same cells, values and range, each formula cell
// with an empty formula (an empty cell with a formula still kept), and the same refusal when the text is too long.
TEST(Foglio, FormuleLasciateStesseCelleSenzaIlTesto) {
  // F5 has a formula and no saved value; it must still count as a cell in both readings, or the
  // used range would end at row 2 instead of row 5. With B2, C2 and D2 it makes the four cells
  // expected below.
  const std::string dati =
      "<row r=\"2\"><c r=\"B2\"><v>3</v></c><c r=\"C2\"><f>SUM(B2:B2)*2</f><v>6</v></c>"
      "<c r=\"D2\" t=\"str\"><f>UPPER(\"a\")</f><v>A</v></c></row>"
      "<row r=\"5\"><c r=\"F5\"><f>B2+1</f></c></row>";
  auto c = apri_cartella_ooxml(xlsx_prova({{"S", dati}}));
  ASSERT_TRUE(c.has_value()) << c.error();
  auto tenute = c->leggi_foglio(std::size_t{0});
  auto lasciate = c->leggi_foglio(std::size_t{0}, Formule::lasciate);
  ASSERT_TRUE(tenute.has_value()) << tenute.error();
  ASSERT_TRUE(lasciate.has_value()) << lasciate.error();
  EXPECT_EQ(lasciate->prima_riga, tenute->prima_riga);
  EXPECT_EQ(lasciate->prima_colonna, tenute->prima_colonna);
  ASSERT_EQ(lasciate->righe.size(), tenute->righe.size());
  ASSERT_EQ(lasciate->righe.colonne(), tenute->righe.colonne());
  // The two lists are compared index by index, which works because both readings give their cells
  // in the same order. Index 1 is C2, the formula checked after the loop.
  const auto a = tenute->righe.piene();
  const auto b = lasciate->righe.piene();
  ASSERT_EQ(a.size(), b.size());
  ASSERT_EQ(a.size(), 4u);
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a[i].riga, b[i].riga);
    EXPECT_EQ(a[i].colonna, b[i].colonna);
    EXPECT_EQ(a[i].cella.tipo, b[i].cella.tipo);
    EXPECT_EQ(a[i].cella.numero, b[i].cella.numero);
    EXPECT_EQ(a[i].cella.testo, b[i].cella.testo);
    EXPECT_EQ(a[i].cella.formula.has_value(), b[i].cella.formula.has_value());
    // Tells an empty formula from an absent one: where the cell has a formula its text must be "",
    // and where it has none value_or must fall back to "x". Comparing the text alone would let a
    // lost formula pass.
    EXPECT_EQ(b[i].cella.formula.value_or("x"), b[i].cella.formula ? "" : "x");
  }
  EXPECT_EQ(a[1].cella.formula, "SUM(B2:B2)*2");

  // A formula longer than the bound on text is refused either way, with the same words; within it, read.
  std::string lunga = "1";
  while (lunga.size() < 3000) lunga += "+1";
  // The formula starts at one character and grows by two until it reaches 3000, so it is 3001
  // long: over the first limit of 2000 and under the second of 8000. The saved value is short, so
  // it is the formula's text that decides the outcome.
  const std::string foglio = "<row r=\"1\"><c r=\"A1\"><f>" + lunga + "</f><v>6</v></c></row>";
  for (uint64_t limite : {uint64_t{2000}, uint64_t{8000}}) {
    SCOPED_TRACE(limite);
    LimitiFoglio l;
    l.byte_testo = limite;
    auto s = apri_cartella_ooxml(xlsx_prova({{"S", foglio}}), l);
    ASSERT_TRUE(s.has_value()) << s.error();
    auto x = s->leggi_foglio(std::size_t{0});
    // Leaving formulas out must not skip the count of their bytes, or the same file would be
    // accepted in one mode and refused in the other.
    auto y = s->leggi_foglio(std::size_t{0}, Formule::lasciate);
    ASSERT_EQ(x.has_value(), y.has_value());
    EXPECT_EQ(x.has_value(), limite > lunga.size());
    if (!x) {
      EXPECT_EQ(x.error(), y.error());
    }
  }
}

// The last row has no number, so it follows row 4 as row 5, and its cells without references
// become A5 and B5. The range is then A2:D5, four rows by four columns, although the first value
// met is in B2: the left edge moves when a later row starts further left.
TEST(Foglio, AreaUsataRettangolareConCelleVuote) {
  auto x = xlsx_prova({{"S", "<row r=\"2\"><c r=\"B2\"><v>1</v></c></row>"
                             "<row r=\"4\"><c r=\"D4\"><v>2</v></c></row>"
                             // cells without references follow one another from the row's start
                             "<row><c><v>3</v></c><c><v>4</v></c></row>"}});
  Foglio f = leggi(x);
  ASSERT_EQ(f.righe.size(), 4u);
  EXPECT_EQ(f.prima_riga, 1u);
  EXPECT_EQ(f.prima_colonna, 0u);
  ASSERT_EQ(f.righe[0].size(), 4u);
  EXPECT_EQ(f.righe[0][1].numero, 1);
  // Row 3 is absent from the XML and still takes its place in the rectangle, with cells of kind
  // vuota. Dropping it would shift D4 and the rows after it up by one.
  EXPECT_EQ(f.righe[1][0].tipo, TipoCella::vuota);
  EXPECT_EQ(f.righe[2][3].numero, 2);
  EXPECT_EQ(f.righe[3][0].numero, 3);
  EXPECT_EQ(f.righe[3][1].numero, 4);
}

// The 1904 system starts 1462 days after the 1900 one, so a stored date of 1 must come back as 1 +
// 1462 = 1463. Callers then never need to know which system the file used. The shift depends on
// the kind of cell, so the style has to be resolved before it is applied.
TEST(Foglio, Sistema1904SpostaLeDate) {
  auto x = xlsx_prova({{"S", "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c><c r=\"B1\"><v>0</v></c>"
                             "<c r=\"C1\" s=\"1\"><v>0.5</v></c><c r=\"D1\" s=\"7\"><v>0.5</v></c></row>"}},
                      {}, kStili, "<workbookPr date1904=\"1\"/>");
  auto c = apri_cartella_ooxml(x);
  ASSERT_TRUE(c.has_value());
  EXPECT_TRUE(c->data_1904());
  Foglio f = leggi(x);
  EXPECT_DOUBLE_EQ(f.righe[0][0].numero, 1463);  // 1904-01-02 in the 1900 system
  EXPECT_DOUBLE_EQ(f.righe[0][1].numero, 0);     // plain numbers stay as they are
  // A time of day is no day in either system, and a duration never moves.
  EXPECT_EQ(f.righe[0][2].tipo, TipoCella::data);
  EXPECT_DOUBLE_EQ(f.righe[0][2].numero, 0.5);
  EXPECT_EQ(f.righe[0][3].tipo, TipoCella::durata);
  EXPECT_DOUBLE_EQ(f.righe[0][3].numero, 0.5);
}

// These files fail at opening, before a sheet can be asked for. The message names the part at
// fault; for malformed XML only that prefix is compared, so the parser's own wording can change
// without failing the case.
TEST(Foglio, FileGuasti) {
  struct Caso {
    const char* nome;
    std::string byte;
    const char* inizio_errore;
  } casi[] = {
      {"non_zip", "ciao, non sono uno zip", "non è un archivio ZIP valido"},
      {"senza_workbook", zip_in_memoria({{"a.txt", "x"}}), "parte «xl/workbook.xml» mancante"},
      {"workbook_malformato", zip_in_memoria({{"xl/workbook.xml", "<workbook><sheets></workbook>"}}),
       "parte «xl/workbook.xml»: "},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    auto r = apri_cartella_ooxml(c.byte);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().starts_with(c.inizio_errore)) << r.error();
  }
}

// Opening succeeds for these workbooks and the fault appears when the sheet is read. The values
// sit just outside what is allowed: XFE is the column after XFD, the last one, and 1048577 is the
// row after the last. Index 7 points into an empty list of shared strings, and "1,5" must not be
// read as 1 or as 1.5, whatever the locale.
TEST(Foglio, FogliGuasti) {
  struct Caso {
    const char* nome;
    std::string dati;
    const char* inizio_errore;
  } casi[] = {
      {"stringa_condivisa_fuori_elenco", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>",
       "parte «xl/worksheets/sheet1.xml»: indice di stringa condivisa non valido: 7"},
      {"numero_illeggibile", "<row r=\"1\"><c r=\"A1\"><v>1,5</v></c></row>",
       "parte «xl/worksheets/sheet1.xml»: valore numerico non valido: 1,5"},
      {"riferimento_fuori_foglio", "<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>",
       "parte «xl/worksheets/sheet1.xml»: riferimento di cella non valido: XFE1"},
      {"riga_oltre_il_limite", "<row r=\"1048577\"><c><v>1</v></c></row>",
       "parte «xl/worksheets/sheet1.xml»: numero di riga non valido: 1048577"},
      {"tag_non_chiuso", "<row r=\"1\"><c r=\"A1\"><v>1</c></row>", "parte «xl/worksheets/sheet1.xml»: "},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    auto cart = apri_cartella_ooxml(xlsx_prova({{"S", c.dati}}));
    ASSERT_TRUE(cart.has_value());
    auto f = cart->leggi_foglio(0);
    ASSERT_FALSE(f.has_value());
    EXPECT_TRUE(f.error().starts_with(c.inizio_errore)) << f.error();
  }
}

// Hostile workbooks end in an error, within bounded memory.
TEST(Foglio, LimitiControFileOstili) {
  // The limits are lowered so that small inputs reach them. They are shared by the blocks below,
  // so each input has to stay under the limits it is not about, or a different error would come
  // back.
  LimitiFoglio piccoli;
  piccoli.byte_voce = 1 << 20;
  piccoli.celle_area = 100000;
  piccoli.celle_piene = 1000;

  // An entry that inflates beyond the bound (a few kilobytes compressed).
  std::string bomba = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>" + std::string(4 << 20, ' ');
  // The sheet inflates to more than 4 MiB against a limit of 1 MiB for an entry. Opening must
  // still succeed: the size of a sheet matters only once that sheet is read.
  auto c = apri_cartella_ooxml(xlsx_prova({{"S", bomba}}), piccoli);
  ASSERT_TRUE(c.has_value());
  auto f = c->leggi_foglio(0);
  ASSERT_FALSE(f.has_value());
  EXPECT_NE(f.error().find("troppo grande una volta decompressa"), std::string::npos) << f.error();

  // Two values a million rows and sixteen thousand columns apart: two cells, whatever rectangle they span.
  c = apri_cartella_ooxml(
      xlsx_prova({{"S", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                        "<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>"}}),
      piccoli);
  f = c->leggi_foglio(0);
  ASSERT_TRUE(f.has_value()) << f.error();
  // The rectangle has 1,048,576 × 16,384 = 17,179,869,184 positions, far over the celle_area of
  // 100,000 set above, yet the read succeeds. Storage has to follow the two filled cells and not
  // the rectangle, so code that walks every position of such a sheet would never finish in
  // practice; piene is the way to visit it.
  EXPECT_EQ(f->righe.size(), 1048576u);
  EXPECT_EQ(f->righe.colonne(), 16384u);
  EXPECT_EQ(f->righe.piene().size(), 2u);

  // Millions of empty rows cost no memory and leave the used range small.
  std::string vuote;
  // Each row holds a cell with a style and no value, which does not extend the range. About 20,000
  // rows of some 42 characters come to roughly 840 KB, under the 1 MiB limit for an entry; a much
  // higher count would meet that limit first and test something else.
  for (int i = 2; i < 20000; ++i) vuote += "<row r=\"" + std::to_string(i) + "\"><c r=\"A" + std::to_string(i) + "\" s=\"1\"/></row>";
  c = apri_cartella_ooxml(xlsx_prova({{"S", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>" + vuote}}, {}, kStili),
                          piccoli);
  f = c->leggi_foglio(0);
  ASSERT_TRUE(f.has_value()) << f.error();
  EXPECT_EQ(f->righe.size(), 1u);

  // Too many cells with a value.
  std::string piene;
  // One cell more than the celle_piene limit of 1000. The rows are numbered and the cells have no
  // reference, so each value falls in column A.
  for (int i = 1; i <= 1001; ++i) piene += "<row r=\"" + std::to_string(i) + "\"><c><v>1</v></c></row>";
  c = apri_cartella_ooxml(xlsx_prova({{"S", piene}}), piccoli);
  f = c->leggi_foglio(0);
  ASSERT_FALSE(f.has_value());
  EXPECT_NE(f.error().find("troppe celle con un valore"), std::string::npos);

  // Deep nesting.
  std::string profondo;
  for (int i = 0; i < 5000; ++i) profondo += "<x>";
  // The tags are never closed, so the XML is also malformed. The depth error has to come first, at
  // level 129, well before the end of the input is reached.
  c = apri_cartella_ooxml(xlsx_prova({{"S", profondo}}), piccoli);
  f = c->leggi_foglio(0);
  ASSERT_FALSE(f.has_value());
  EXPECT_NE(f.error().find("annidamento oltre 128 livelli"), std::string::npos) << f.error();
}

// A tag of many megabytes (one attribute value) is refused rather than scanned again with every piece it arrives in.
TEST(Foglio, UnElementoLunghissimoERifiutato) {
  // The attribute value alone is 16,777,217 characters, one more than the bound, so the tag around
  // it is over whatever the rest adds. The styles are read at opening, which is why
  // apri_cartella_ooxml itself fails here.
  const std::string stili = "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"" +
                            std::string((16u << 20) + 1, '0') + "\"/></numFmts>";
  auto c = apri_cartella_ooxml(xlsx_prova({{"S", ""}}, {}, stili));
  ASSERT_FALSE(c.has_value());
  EXPECT_EQ(c.error(), "parte «xl/styles.xml»: elemento XML più lungo di 16777216 byte");
}

TEST(Foglio, NessunaEntitaDichiarataVieneEspansa) {
  std::string ss = "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                   "<sst><si><t>&b;</t></si></sst>";
  // Fully expanded, &b; would be only 4 × 10 = 40 characters, so no size limit could explain the
  // refusal: the declaration is enough. The error names «a», the first entity declared, although
  // the text uses only «b».
  auto x = zip_in_memoria({{"xl/workbook.xml", "<workbook><sheets/></workbook>"}, {"xl/sharedStrings.xml", ss}});
  auto c = apri_cartella_ooxml(x);
  ASSERT_FALSE(c.has_value());
  EXPECT_NE(c.error().find("entità «a» dichiarata nel documento"), std::string::npos) << c.error();
}

// At most one of the three answers is true for a code. A code with a day, month or year is a date
// even when it also has a time; hours, minutes and seconds alone make a duration. The letter m
// depends on its neighbours: "mm" alone is a month, "mm:ss" is minutes. Letters in quotes, after a
// backslash or in a colour or locale bracket do not count, so the d of [Red] makes no date, while
// [h] and [mm] do count as elapsed time.
TEST(Foglio, FormatiDataEPercento) {
  struct Caso {
    const char* nome;
    const char* codice;
    bool data, durata, percento;
  } casi[] = {
      {"generale", "General", false, false, false},
      {"intero", "0", false, false, false},
      {"giorno_mese_anno", "dd/mm/yyyy", true, false, false},
      {"ora", "h:mm", false, true, false},
      {"trascorso", "[h]:mm:ss", false, true, false},
      {"ore_trascorse_minuti", "[h]:mm", false, true, false},
      {"ore_minuti_secondi", "h:mm:ss", false, true, false},
      {"minuti_trascorsi", "[mm]:ss", false, true, false},
      {"minuti_secondi", "mm:ss", false, true, false},
      {"minuti_decimi", "mmss.0", false, true, false},
      {"ora_am_pm", "h:mm AM/PM", false, true, false},
      {"ora_a_p", "h:mm A/P", false, true, false},
      {"ora_con_locale", "[$-410]hh:mm;@", false, true, false},
      {"data_e_ora", "m/d/yy h:mm", true, false, false},
      {"data_ora_iso", "yyyy-mm-dd hh:mm:ss", true, false, false},
      {"giorno_mese", "d-mmm", true, false, false},
      {"solo_mese", "mm", true, false, false},
      {"percento", "0.00%", false, false, true},
      {"testo_tra_virgolette", "0\" days\"", false, false, false},
      {"ore_tra_virgolette", "0\" h\"", false, false, false},
      {"escape", "0\\d", false, false, false},
      {"colore_e_valuta", "[Red][$€-410] #,##0.00", false, false, false},
      {"percento_tra_virgolette", "0\"%\"", false, false, false},
      {"mese_abbreviato", "mmm-yy", true, false, false},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(formato_data(c.codice), c.data);
    EXPECT_EQ(formato_durata(c.codice), c.durata);
    EXPECT_EQ(formato_percento(c.codice), c.percento);
  }
}

// Numbers are written without an exponent at either end of the scale and with no more digits than
// needed: 0.1 does not show its binary tail, and 12 has no decimal point.
TEST(Foglio, NumeroInTesto) {
  struct Caso {
    const char* nome;
    double x;
    const char* testo;
  } casi[] = {{"intero", 12, "12"},          {"negativo_intero", -12.0, "-12"}, {"quarto", 0.25, "0.25"},
              {"decimo", 0.1, "0.1"},        {"grande", 1e20, "100000000000000000000"},
              {"piccolo", 1.5e-7, "0.00000015"}};
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(numero_in_testo(c.x), c.testo);
  }
}

}  // namespace

// A reader that names the cells it reads keeps only those: the first rows whole, the range's first two columns and
// the columns its names head. The range and the refusals stay those of the whole sheet; a sheet whose cells come in
// an order that leaving cells out cannot follow is read whole.
TEST(Foglio, CelleLetteSoloQuelleCheIlLettoreGuarda) {
  const std::string riga2 = "<row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>Titolo</t></is></c></row>";
  const std::string riga3 =
      "<row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is><t>ID</t></is></c><c r=\"C3\" t=\"inlineStr\"><is><t>Calcolo</t>"
      "</is></c><c r=\"D3\" t=\"inlineStr\"><is><t> Nome </t></is></c><c r=\"E3\" t=\"inlineStr\"><is><t>Altro</t>"
      "</is></c></row>";
  const std::string riga4 =
      "<row r=\"4\"><c r=\"B4\" t=\"inlineStr\"><is><t>a1</t></is></c><c r=\"C4\"><v>1</v></c>"
      "<c r=\"D4\" t=\"inlineStr\"><is><t>x</t></is></c><c r=\"E4\"><f>C4*2</f><v>2</v></c></row>";
  const std::string riga5 =
      "<row r=\"5\"><c r=\"B5\" t=\"inlineStr\"><is><t>a2</t></is></c><c r=\"C5\"><v>3</v></c>"
      "<c r=\"D5\" t=\"inlineStr\"><is><t>y</t></is></c><c r=\"E5\" t=\"inlineStr\"><is><t>Nome</t></is></c></row>";
  const std::string riga6 = "<row r=\"6\"><c r=\"B6\" t=\"inlineStr\"><is><t>Totale</t></is></c><c r=\"C6\"><v>9</v>"
                            "</c><c r=\"F6\"><v>5</v></c></row>";
  const std::string a_sinistra = "<row r=\"7\"><c r=\"A7\"><v>7</v></c></row>";
  // Keeps the first two rows of the range whole, here rows 2 and 3, and asks the function which
  // header texts matter. The function gets the text as stored, spaces included: " Nome " in D3
  // matches, while "Nome" in E5 does not and so does not bring column E back.
  const CelleLette lette{2, [](std::string_view t) { return t == " Nome " || t == "ID"; }};
  struct Caso {
    const char* nome;
    std::string dati;
    uint64_t celle_piene;
    std::size_t tenute;  // 0: the sheet read whole
    const char* errore;
  };
  // Rows 2 to 6 hold 1 + 4 + 4 + 4 + 3 = 16 cells. E4, E5 and F6 are left out, which gives 13. A7
  // arrives after cells were dropped on the basis that B and C are the first two columns; it makes
  // them A and B, so the sheet is read whole. The last case sets the limit at 15: the 13 kept
  // would fit, but the 16 present are what counts.
  const std::vector<Caso> casi = {
      {"in_ordine", riga2 + riga3 + riga4 + riga5 + riga6, 2'000'000, 13, nullptr},
      {"righe_non_in_ordine", riga2 + riga3 + riga4 + riga6 + riga5, 2'000'000, 0, nullptr},
      {"colonna_piu_a_sinistra", riga2 + riga3 + riga4 + riga5 + riga6 + a_sinistra, 2'000'000, 0, nullptr},
      {"celle_lasciate_contate", riga2 + riga3 + riga4 + riga5 + riga6, 15, 0, "troppe celle con un valore"},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    LimitiFoglio l;
    l.celle_piene = caso.celle_piene;
    auto c = apri_cartella_ooxml(xlsx_prova({{"S", caso.dati}}), l);
    ASSERT_TRUE(c.has_value()) << c.error();
    auto intero = c->leggi_foglio(std::size_t{0}, Formule::lasciate);
    // Both readings leave formula text out, so the choice of cells is the only difference between
    // them. The whole reading serves as the reference for range, cells and error.
    auto scelto = c->leggi_foglio(std::size_t{0}, Formule::lasciate, &lette);
    ASSERT_EQ(intero.has_value(), scelto.has_value());
    if (caso.errore) {
      ASSERT_FALSE(scelto.has_value());
      EXPECT_NE(scelto.error().find(caso.errore), std::string::npos) << scelto.error();
      EXPECT_EQ(scelto.error(), intero.error());
      continue;
    }
    ASSERT_TRUE(scelto.has_value()) << scelto.error();
    EXPECT_EQ(scelto->prima_riga, intero->prima_riga);
    EXPECT_EQ(scelto->prima_colonna, intero->prima_colonna);
    EXPECT_EQ(scelto->righe.size(), intero->righe.size());
    EXPECT_EQ(scelto->righe.colonne(), intero->righe.colonne());
    const auto tutte = intero->righe.piene();
    const auto tenute = scelto->righe.piene();
    EXPECT_EQ(tenute.size(), caso.tenute ? caso.tenute : tutte.size());
    // Every cell kept is the whole sheet's cell at its place; those left out are below the first two rows, right
    // of the first two columns and under no name the reader reads (column E, headed "Altro", and F).
    std::size_t j = 0;
    // Walks the whole sheet's cells and moves `j` on only when the next kept cell sits at the same
    // place, so both lists must be in the same order. A cell without a match must be one that was
    // allowed to be left out.
    for (const CellaPosta& p : tutte) {
      SCOPED_TRACE(std::to_string(p.riga) + "," + std::to_string(p.colonna));
      if (j < tenute.size() && tenute[j].riga == p.riga && tenute[j].colonna == p.colonna) {
        EXPECT_EQ(tenute[j].cella.tipo, p.cella.tipo);
        EXPECT_EQ(tenute[j].cella.numero, p.cella.numero);
        EXPECT_EQ(tenute[j].cella.testo, p.cella.testo);
        EXPECT_EQ(tenute[j].cella.formula.has_value(), p.cella.formula.has_value());
        ++j;
      } else {
        EXPECT_NE(caso.tenute, 0u) << "a sheet read whole keeps every cell";
        EXPECT_GE(p.riga, 2u);
        // p.colonna counts from the first column of the range, B, so adding prima_colonna gives
        // the sheet's own column. 4 is column E: E4 has 3 + 1 = 4.
        EXPECT_GE(p.colonna + intero->prima_colonna, 4u);
      }
    }
    // A kept cell that the whole reading lacks, or that comes out of order, would stop `j` from
    // advancing; this catches it even though no comparison in the loop has failed.
    EXPECT_EQ(j, tenute.size());
  }
}

namespace {

// A cell as the tests look at it: kind, number, text and whether it keeps a formula.
struct Vista {
  TipoCella tipo;
  double numero;
  std::string testo;
  bool formula;
};

}  // namespace

// A value saved empty is none: openpyxl (and so pandas) saves every formula as <f>…</f><v></v>, which is a formula
// without its result. A number beyond the range of a double is a spreadsheet's #NUM!, one too small to tell from 0
// is 0; neither makes the sheet unreadable.
TEST(Foglio, ValoriVuotiENumeriFuoriIntervallo) {
  // An empty <v> means no result for every type except "str", where the empty text is itself the
  // result: that cell is testo, not vuota. Without a formula, an empty value leaves no cell at
  // all. The largest double rounded to 16 digits, 1.797693134862316e+308, lies above the true
  // maximum and becomes #NUM!, while the 17-digit form still fits.
  struct Caso {
    const char* nome;
    const char* cella;  // the XML of cell B2
    std::optional<Vista> attesa;  // none: no cell kept
  } casi[] = {
      {"formula_openpyxl", "<c r=\"B2\"><f>2*3</f><v></v></c>", Vista{TipoCella::vuota, 0, "", true}},
      {"formula_valore_chiuso", "<c r=\"B2\"><f>2*3</f><v/></c>", Vista{TipoCella::vuota, 0, "", true}},
      {"formula_spazi", "<c r=\"B2\" t=\"n\"><f>2*3</f><v> </v></c>", Vista{TipoCella::vuota, 0, "", true}},
      {"formula_booleana", "<c r=\"B2\" t=\"b\"><f>A1&gt;0</f><v></v></c>", Vista{TipoCella::vuota, 0, "", true}},
      {"formula_errore", "<c r=\"B2\" t=\"e\"><f>1/0</f><v></v></c>", Vista{TipoCella::vuota, 0, "", true}},
      {"formula_data", "<c r=\"B2\" t=\"d\"><f>TODAY()</f><v></v></c>", Vista{TipoCella::vuota, 0, "", true}},
      {"formula_testo_vuoto", "<c r=\"B2\" t=\"str\"><f>\"\"</f><v></v></c>", Vista{TipoCella::testo, 0, "", true}},
      {"valore_vuoto_senza_formula", "<c r=\"B2\"><v></v></c>", std::nullopt},
      {"massimo_a_16_cifre", "<c r=\"B2\"><v>1.797693134862316e+308</v></c>",
       Vista{TipoCella::errore, 0, "#NUM!", false}},
      {"minimo_a_16_cifre", "<c r=\"B2\"><v>-1.797693134862316E+308</v></c>",
       Vista{TipoCella::errore, 0, "#NUM!", false}},
      {"massimo_a_17_cifre", "<c r=\"B2\"><v>1.7976931348623157e+308</v></c>",
       Vista{TipoCella::numero, 1.7976931348623157e+308, "", false}},
      {"sotto_il_minimo", "<c r=\"B2\"><v>1e-400</v></c>", Vista{TipoCella::numero, 0, "", false}},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    // A1 is always filled, which fixes the origin so that B2 is at row 1 of the range. It also
    // leaves exactly one cell in the list when B2 is expected to vanish.
    Foglio f = leggi(xlsx_prova({{"S", std::string("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\">") +
                                           c.cella + "</row>"}}));
    const auto piene = f.righe.piene();
    if (!c.attesa) {
      EXPECT_EQ(piene.size(), 1u);
      continue;
    }
    ASSERT_EQ(piene.size(), 2u);
    const Cella& x = piene[1].cella;
    EXPECT_EQ(piene[1].riga, 1u);
    EXPECT_EQ(x.tipo, c.attesa->tipo);
    EXPECT_EQ(x.numero, c.attesa->numero);
    EXPECT_EQ(x.testo, c.attesa->testo);
    EXPECT_EQ(x.formula.has_value(), c.attesa->formula);
  }
  // A number that is none at all still refuses the sheet, naming the cell.
  auto cart = apri_cartella_ooxml(xlsx_prova({{"S", "<row r=\"7\"><c r=\"C7\"><v>1e+30x</v></c></row>"}}));
  ASSERT_TRUE(cart.has_value());
  auto f = cart->leggi_foglio(0);
  // The text begins as a readable number; the x after it must refuse the whole value. A conversion
  // that stopped at the first character it could not use would accept it as 1e+30.
  ASSERT_FALSE(f.has_value());
  EXPECT_EQ(f.error(), "parte «xl/worksheets/sheet1.xml»: valore numerico non valido: 1e+30x (cella C7)");
}

// A date cell (t="d") is read to the day it names, never to another: a day its month lacks refuses the sheet with the
// cell named, as an unreadable one does.
TEST(Foglio, CelleDataIso) {
  // Serials are in the 1900 system: 2024-02-29 is 45351. A time after the day is dropped, so noon
  // on 2026-03-02 gives 46083 and not 46083.5. An impossible day such as 30 February must not roll
  // over into March.
  struct Caso {
    const char* nome;
    const char* valore;
    std::optional<double> seriale;  // none: refused
  } casi[] = {
      {"giorno", "2026-03-02", 46083},
      {"con_ora", "2026-03-02T12:00:00", 46083},
      {"bisestile", "2024-02-29", 45351},
      {"trenta_febbraio", "2026-02-30", std::nullopt},
      {"ventinove_non_bisestile", "2026-02-29", std::nullopt},
      {"trentuno_aprile", "2026-04-31", std::nullopt},
      {"illeggibile", "marzo", std::nullopt},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    auto cart = apri_cartella_ooxml(
        xlsx_prova({{"S", std::string("<row r=\"7\"><c r=\"C7\" t=\"d\"><v>") + c.valore + "</v></c></row>"}}));
    ASSERT_TRUE(cart.has_value());
    auto f = cart->leggi_foglio(0);
    if (!c.seriale) {
      ASSERT_FALSE(f.has_value());
      EXPECT_EQ(f.error(), std::string("parte «xl/worksheets/sheet1.xml»: data non valida: ") + c.valore + " (cella C7)");
      continue;
    }
    ASSERT_TRUE(f.has_value()) << f.error();
    const auto piene = f->righe.piene();
    ASSERT_EQ(piene.size(), 1u);
    EXPECT_EQ(piene[0].cella.tipo, TipoCella::data);
    EXPECT_EQ(piene[0].cella.numero, *c.seriale);
  }
}

// The escapes a writer puts for what XML cannot hold are decoded in every kind of text: "_x0001_" is U+0001, and
// "_x005F_" keeps a literal "_x0041_" from being decoded.
TEST(Foglio, EscapeDeiTesti) {
  const std::string riga = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                           "<c r=\"B1\" t=\"inlineStr\"><is><t>x_x0009_y</t></is></c>"
                           "<c r=\"C1\" t=\"str\"><f>A1</f><v>a_x00e0_</v></c>"
                           "<c r=\"D1\" t=\"s\"><v>1</v></c></row>";
  // Decoding is a single pass: "_x005F_" becomes an underscore, and the "x0041_" after it is not
  // looked at again as an escape. "_x00zz_" has digits that are not hexadecimal and "_x12" is too
  // short, so both stay as written.
  auto cart = apri_cartella_ooxml(
      xlsx_prova({{"S", riga}}, {"<t>A_x0001_B_x005F_x0041_</t>", "<t>_x00zz_ e _x12</t>"}));
  ASSERT_TRUE(cart.has_value()) << cart.error();
  auto f = cart->leggi_foglio(0);
  ASSERT_TRUE(f.has_value()) << f.error();
  const auto piene = f->righe.piene();
  ASSERT_EQ(piene.size(), 4u);
  // The literal is split after \x01 because a hexadecimal escape takes every hex digit that
  // follows, and B is one.
  EXPECT_EQ(piene[0].cella.testo, std::string("A\x01" "B_x0041_"));
  EXPECT_EQ(piene[1].cella.testo, "x\ty");
  // U+00E0 comes back as its two UTF-8 bytes, and the lower-case hex digits of the escape are
  // accepted.
  EXPECT_EQ(piene[2].cella.testo, "a\xC3\xA0");
  EXPECT_EQ(piene[3].cella.testo, "_x00zz_ e _x12");
}

// A chart sheet is no worksheet: it is left out of the names and the indices, wherever it stands.
TEST(Foglio, FogliDiGraficoLasciati) {
  const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
  const std::string tipo = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  // The chart sheets stand before and between the worksheets, and their files are called
  // sheet1.xml and sheet2.xml too. Only the relationship type and the target's folder tell them
  // apart, so a reader going by file name or by position in the list would pick the wrong sheet.
  const std::string x = zip_in_memoria({
      {"_rels/.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
       "Id=\"rId1\" Type=\"" + tipo + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml", "<workbook " + ns +
                              "><sheets><sheet name=\"Grafico1\" sheetId=\"3\" r:id=\"rId3\"/>"
                              "<sheet name=\"Piano\" sheetId=\"1\" r:id=\"rId1\"/>"
                              "<sheet name=\"Grafico2\" sheetId=\"4\" r:id=\"rId4\"/>"
                              "<sheet name=\"Note\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" + tipo + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
       "<Relationship Id=\"rId2\" Type=\"" + tipo + "worksheet\" Target=\"worksheets/sheet2.xml\"/>"
       "<Relationship Id=\"rId3\" Type=\"" + tipo + "chartsheet\" Target=\"chartsheets/sheet1.xml\"/>"
       "<Relationship Id=\"rId4\" Type=\"" + tipo + "chartsheet\" Target=\"chartsheets/sheet2.xml\"/>"
       "</Relationships>"},
      {"xl/chartsheets/sheet1.xml", "<chartsheet " + ns + "><drawing r:id=\"rId1\"/></chartsheet>"},
      {"xl/chartsheets/sheet2.xml", "<chartsheet " + ns + "><drawing r:id=\"rId1\"/></chartsheet>"},
      {"xl/worksheets/sheet1.xml",
       "<worksheet " + ns + "><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>"},
      {"xl/worksheets/sheet2.xml",
       "<worksheet " + ns + "><sheetData><row r=\"1\"><c r=\"A1\"><v>2</v></c></row></sheetData></worksheet>"},
  });
  auto c = apri_cartella_ooxml(x);
  ASSERT_TRUE(c.has_value()) << c.error();
  EXPECT_EQ(c->nomi_fogli(), (std::vector<std::string>{"Piano", "Note"}));
  // Index 0 is the second sheet listed in the workbook, and index 1 the fourth. The values 1 and 2
  // show that each name is still paired with its own data after the chart sheets are dropped, not
  // just that the names were filtered.
  Foglio primo = leggi(x, 0);
  EXPECT_EQ(primo.nome, "Piano");
  EXPECT_EQ(primo.righe.at(0).at(0).numero, 1);
  Foglio secondo = leggi(x, 1);
  EXPECT_EQ(secondo.nome, "Note");
  EXPECT_EQ(secondo.righe.at(0).at(0).numero, 2);
}

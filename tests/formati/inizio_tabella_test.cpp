// Where a plan's table starts: a CSV header below a blank or a title line, a spreadsheet's plan on a later sheet
// than a cover or a hidden one, and files that are no CSV this reader takes, each refused with what was met.
#include <gtest/gtest.h>

#include <fstream>

#include "formati/piano.h"
#include "tests/db/aiuto_db.h"
#include "tests/formati/biff_prova.h"
#include "tests/formati/zip_prova.h"

namespace {

struct Caso {
  const char* nome;
  const char* file;
  std::string testo;
  std::string errore;         // the refusal, or empty
  std::vector<std::string> uid;  // the tasks read
};

std::string t(const std::string& rif, const std::string& testo) {
  return "<c r=\"" + rif + "\" t=\"inlineStr\"><is><t>" + testo + "</t></is></c>";
}

TEST(InizioTabella, CercatoNellePrimeRighe) {
  const std::string piano = "<row r=\"1\">" + t("A1", "UID") + t("B1", "Nome") + "</row><row r=\"2\">" +
                            t("A2", "1") + t("B2", "Scavo") + "</row>";
  const std::string copertina = "<row r=\"1\">" + t("A1", "Piano lavori, edificio A") + "</row>";
  // An Excel 97 workbook whose first sheet, hidden, holds an old plan.
  namespace bp = biff_prova;
  bp::Cartella xls;
  xls.xf = {0};
  xls.fogli = {bp::Foglio{"Vecchio", bp::etichetta(true, 0, 0, "UID") + bp::etichetta(true, 0, 1, "Nome") +
                                         bp::etichetta(true, 1, 0, "9") + bp::etichetta(true, 1, 1, "Vecchia"),
                          0, 1},
               bp::Foglio{"Piano", bp::etichetta(true, 0, 0, "UID") + bp::etichetta(true, 0, 1, "Nome") +
                                       bp::etichetta(true, 1, 0, "1") + bp::etichetta(true, 1, 1, "Scavo")}};
  // The sheet's name carries its state into the workbook's XML: a hidden sheet as a planner leaves it.
  const Caso casi[] = {
      {"csv_riga_vuota", "a.csv", "\nUID;Nome;Costo\n1;Scavo;1.234,56\n", "", {"1"}},
      {"csv_titolo", "b.csv", "Piano lavori, edificio A, rev. 2;;\nUID;Nome;Costo\n1;Scavo;5\n2;Getto;6\n", "",
       {"1", "2"}},
      {"csv_titolo_e_riga_vuota", "c.csv", "Piano lavori, rev. 2\r\n\r\nID,Nome\r\n7,Scavo\r\n", "", {"7"}},
      {"csv_tabulazioni", "e.csv", "UID\tNome\n1\tScavo\n",
       "file CSV separato da tabulazioni: salvalo con il punto e virgola o la virgola come separatore", {}},
      {"csv_utf16", "f.csv", std::string("\xFF\xFEU\0I\0D\0;\0N\0o\0m\0e\0\n\0", 18),
       "file CSV in UTF-16: salvalo come CSV in UTF-8", {}},
      {"csv_utf16_senza_bom", "g.csv", std::string("U\0I\0D\0;\0N\0o\0m\0e\0\n\0", 16),
       "file CSV in UTF-16: salvalo come CSV in UTF-8", {}},
      {"foglio_copertina", "h.xlsx", xlsx_prova({{"Copertina", copertina}, {"Piano", piano}}), "", {"1"}},
      {"foglio_nascosto", "i.xlsx",
       xlsx_prova({{"Vecchio\" state=\"hidden", piano + "<row r=\"3\">" + t("A3", "2") + t("B3", "X") + "</row>"},
                   {"Piano", piano}}),
       "", {"1"}},
      {"foglio_nascosto_xls", "k.xls", bp::file_composto(bp::flusso(xls)), "", {"1"}},
      {"nessun_foglio_con_intestazione", "j.xlsx", xlsx_prova({{"Copertina", copertina}, {"Note", copertina}}),
       "foglio «Copertina»: intestazione non riconosciuta: servono almeno le colonne Nome e UID/ID", {}},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    CartellaTemporanea cartella;
    const std::string p = cartella.file(c.file);
    std::ofstream(p, std::ios::binary) << c.testo;
    auto piano_letto = leggi_piano(p);
    auto sintesi = sintesi_piano(p);
    if (!c.errore.empty()) {
      ASSERT_FALSE(piano_letto.has_value());
      EXPECT_EQ(piano_letto.error(), c.errore);
      ASSERT_FALSE(sintesi.has_value());
      EXPECT_EQ(sintesi.error(), c.errore);
      continue;
    }
    ASSERT_TRUE(piano_letto.has_value()) << piano_letto.error();
    std::vector<std::string> uid;
    for (const auto& x : piano_letto->tasks) uid.push_back(x.uid);
    EXPECT_EQ(uid, c.uid);
    ASSERT_TRUE(sintesi.has_value()) << sintesi.error();
    EXPECT_EQ(sintesi->tasks, c.uid.size());
  }
}

}  // namespace

namespace {

// Rows as a spreadsheet opening the file numbers them (blank lines are rows), and a UTF-8 file with one line that is
// not: read as Windows-1252 whole, which is said with the first such line.
TEST(InizioTabella, RigheECodificaDelCsv) {
  struct CasoCsv {
    const char* nome;
    std::string testo;
    std::vector<std::string> avvisi;
  } casi[] = {
      {"righe_vuote_contate", "UID;Nome;Costo\n\n1;A;5\n\n\n2;B;circa\n",
       {"riga 6: «Costo» «circa»: nessun numero, nessun valore preso"}},
      {"virgolette_su_due_righe", "UID;Nome;Costo\n1;\"A\nB\";5\n2;C;circa\n",
       {"riga 3: «Costo» «circa»: nessun numero, nessun valore preso"}},
      {"utf8_con_una_riga_cp1252", "UID;Nome\n1;Attivit\xC3\xA0\n2;Attivit\xE0\n",
       {"riga 3: testo non in UTF-8 in un file che altrove lo è: tutto il file letto come Windows-1252, controlla le "
        "lettere accentate"}},
      {"tutto_cp1252", "UID;Nome\n1;Attivit\xE0\n2;Costruzione\n", {}},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    CartellaTemporanea cartella;
    const std::string p = cartella.file("p.csv");
    std::ofstream(p, std::ios::binary) << c.testo;
    auto piano_letto = leggi_piano(p);
    ASSERT_TRUE(piano_letto.has_value()) << piano_letto.error();
    EXPECT_EQ(piano_letto->warnings, c.avvisi);
    auto sintesi = sintesi_piano(p);
    ASSERT_TRUE(sintesi.has_value()) << sintesi.error();
    EXPECT_EQ(sintesi->warnings, c.avvisi);
  }
}

}  // namespace

// Where a plan's table starts: the CSV delimiter chosen by the first line alone, a spreadsheet's plan on its first
// sheet (a hidden first sheet passed over), and the refusals of what the readers then find, without a sheet's name.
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

TEST(InizioTabella, PrimaRigaEPrimoFoglio) {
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
  const std::string senza_intestazione = "intestazione non riconosciuta: servono almeno le colonne Nome e UID/ID";
  const Caso casi[] = {
      {"csv_punto_e_virgola", "l.csv", "UID;Nome;Durata;Predecessori\n1;Scavo;5;\n2;Getto;3;1\n", "", {"1", "2"}},
      {"csv_pari_virgola", "m.csv", "UID,Nome,x;y;z\n1,Scavo,a;b;c\n", "", {"1"}},
      {"csv_riga_vuota", "a.csv", "\nUID;Nome;Costo\n1;Scavo;1.234,56\n", senza_intestazione, {}},
      {"csv_titolo_con_due_virgole", "b.csv", "Progetto Alfa, versione 2, marzo\nUID;Nome;Costo\n1;Scavo;5\n",
       senza_intestazione, {}},
      {"csv_titolo_pari", "n.csv", "Piano lavori, edificio A, rev. 2;;\nUID;Nome;Costo\n1;Scavo;5\n2;Getto;6\n",
       senza_intestazione, {}},
      {"csv_titolo_e_riga_vuota", "c.csv", "Piano lavori, rev. 2\r\n\r\nID,Nome\r\n7,Scavo\r\n", "", {"7"}},
      {"csv_tabulazioni", "e.csv", "UID\tNome\n1\tScavo\n", senza_intestazione, {}},
      {"csv_utf16", "f.csv", std::string("\xFF\xFEU\0I\0D\0;\0N\0o\0m\0e\0\n\0", 18), senza_intestazione, {}},
      {"csv_utf16_senza_bom", "g.csv", std::string("U\0I\0D\0;\0N\0o\0m\0e\0\n\0", 16), senza_intestazione, {}},
      {"foglio_copertina", "h.xlsx", xlsx_prova({{"Copertina", copertina}, {"Piano", piano}}), senza_intestazione,
       {}},
      {"foglio_nascosto", "i.xlsx",
       xlsx_prova({{"Vecchio\" state=\"hidden", piano + "<row r=\"3\">" + t("A3", "2") + t("B3", "X") + "</row>"},
                   {"Piano", piano}}),
       "", {"1"}},
      {"foglio_nascosto_xls", "k.xls", bp::file_composto(bp::flusso(xls)), "", {"1"}},
      {"nessun_foglio_con_intestazione", "j.xlsx", xlsx_prova({{"Copertina", copertina}, {"Note", copertina}}),
       senza_intestazione, {}},
      {"foglio_senza_attivita", "o.xlsx",
       xlsx_prova({{"Piano", "<row r=\"1\">" + t("A1", "UID") + t("B1", "Nome") + "</row>"}, {"Altro", piano}}),
       "nessuna riga di attività trovata sotto l'intestazione", {}},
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

// Rows as warnings number them: records of a CSV file (blank lines are no records), rows of a sheet from the first
// row of its used range; and a UTF-8 file with one line that is not: read as Windows-1252 whole, which is said with
// the first such line.
TEST(InizioTabella, RigheECodificaDelCsv) {
  struct CasoCsv {
    const char* nome;
    std::string testo;
    std::vector<std::string> avvisi;
  } casi[] = {
      {"righe_vuote_non_contate", "UID;Nome;Costo\n\n1;A;5\n\n\n2;B;circa\n",
       {"riga 3: «Costo» «circa»: nessun numero, nessun valore preso"}},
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

namespace {

// A sheet whose table starts in C3: its header is row 1 of the used range, its second task row 3.
TEST(InizioTabella, RigheDelFoglioDallInizioDellAreaUsata) {
  const std::string righe = "<row r=\"3\">" + t("C3", "UID") + t("D3", "Nome") + t("E3", "Costo") +
                            "</row><row r=\"4\">" + t("C4", "1") + t("D4", "A") + t("E4", "5") +
                            "</row><row r=\"5\">" + t("C5", "2") + t("D5", "B") + t("E5", "circa") + "</row>";
  CartellaTemporanea cartella;
  const std::string p = cartella.file("p.xlsx");
  std::ofstream(p, std::ios::binary) << xlsx_prova({{"Piano", righe}});
  auto piano_letto = leggi_piano(p);
  ASSERT_TRUE(piano_letto.has_value()) << piano_letto.error();
  const std::vector<std::string> attesi{"riga 3: «Costo» «circa»: nessun numero, nessun valore preso"};
  EXPECT_EQ(piano_letto->warnings, attesi);
  auto sintesi = sintesi_piano(p);
  ASSERT_TRUE(sintesi.has_value()) << sintesi.error();
  EXPECT_EQ(sintesi->warnings, attesi);
}

}  // namespace

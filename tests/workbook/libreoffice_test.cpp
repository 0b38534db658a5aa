// The exported workbook opened by LibreOffice Calc (headless, a profile of its own that recalculates every formula
// on load), each sheet converted to CSV: every sheet is there and every recalculated formula equals the value the
// export cached in it. Skipped where LibreOffice is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "formati/workbook/lettura.h"
#include "tests/workbook/aiuto_workbook.h"

namespace {

namespace fs = std::filesystem;

// Asks the shell, with the output discarded, and looks at the exit status alone; the tests use the
// answer to skip rather than fail.
bool libreoffice_presente() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

// Splits the text in one pass, with `virgolette` telling whether the current character is inside
// quotes. There commas and line breaks belong to the field: the line a,"b ""c"", d" gives the two
// fields a and b "c", d. Blank lines remain as rows with one empty field, so row indexes still
// match the sheet.
std::vector<std::vector<std::string>> leggi_csv(const std::string& percorso) {
  std::ifstream f(percorso, std::ios::binary);
  std::string t((std::istreambuf_iterator<char>(f)), {});
  std::vector<std::vector<std::string>> righe(1);
  std::string campo;
  bool virgolette = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (virgolette) {
      // Inside quotes a doubled quote stands for one; the second is skipped here, or the next pass
      // would take it for the closing quote.
      if (c == '"' && i + 1 < t.size() && t[i + 1] == '"') {
        campo += '"';
        ++i;
      } else if (c == '"') {
        virgolette = false;
      } else {
        campo += c;
      }
    } else if (c == '"') {
      virgolette = true;
    } else if (c == ',') {
      righe.back().push_back(std::move(campo));
      // A moved-from string has an unspecified content, so it is cleared before the next field is
      // collected.
      campo.clear();
    } else if (c == '\n') {
      righe.back().push_back(std::move(campo));
      campo.clear();
      righe.emplace_back();
    } else if (c != '\r') {
      campo += c;
    }
  }
  // Stores the last field when the file does not end with a line break. If it does, the row opened
  // after that break is still empty and the next line removes it; an empty file thus gives no
  // rows.
  if (!campo.empty() || !righe.back().empty()) righe.back().push_back(campo);
  if (righe.back().empty()) righe.pop_back();
  return righe;
}

// A cell of the CSV as a number: plain, a percentage ("12.5%") or a US date and time ("01/09/2025 08:00:00").
std::optional<double> numero_csv(const std::string& s) {
  if (s.empty()) return std::nullopt;
  unsigned mese = 0, giorno = 0, anno = 0, h = 0, m = 0, sec = 0;
  // Three matched numbers are enough, so a date without a time passes with the time left at zero.
  // The month comes first, as in the US format chosen for the export.
  if (std::sscanf(s.c_str(), "%u/%u/%u %u:%u:%u", &mese, &giorno, &anno, &h, &m, &sec) >= 3 &&
      s.find('/') != std::string::npos) {
    // Gives the day as a workbook serial, with the time as a fraction of a day: "01/09/2025
    // 08:00:00" is 9 January 2025, serial 45666, plus 28800 / 86400, about 45666.333.
    const double g = static_cast<double>(giorni_da_data_civile(anno, mese, giorno) + 25569);
    return g + (h * 3600.0 + m * 60.0 + sec) / 86400.0;
  }
  char* fine = nullptr;
  const double v = std::strtod(s.c_str(), &fine);
  // strtod leaves the end pointer at the start when it finds no number. Text after a number is
  // refused further down, except for a percent sign, which divides by 100: "12.5%" gives 0.125,
  // the fraction the cache holds.
  if (fine == s.c_str()) return std::nullopt;
  if (*fine == '%') return v / 100;
  if (*fine != '\0') return std::nullopt;
  return v;
}

// Joins the exported project of the base class to LibreOffice: `converti` turns the workbook into
// rows of text, `attesi` lists where each cached value belongs, and `confronta` matches the two.
class ConLibreOffice : public ProgettoEsportato {
 protected:
  // Converts every sheet; answers the rows of each sheet by name.
  std::map<std::string, std::vector<std::vector<std::string>>> converti(const std::string& xlsx) {
    const fs::path base = fs::path(file("lo"));
    fs::create_directories(base / "profilo" / "user");
    // Must be written before soffice starts, because the profile is read at startup. Without
    // recalculation on load the CSV could simply repeat the cached values, and the comparison
    // would prove nothing about the formulas.
    std::ofstream(base / "profilo" / "user" / "registrymodifications.xcu")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
           "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
           "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop oor:name=\"OOXMLRecalcMode\" "
           "oor:op=\"fuse\"><value>0</value></prop></item>\n</oor:items>\n";
    const fs::path uscita = base / "csv";
    fs::create_directories(uscita);
    // The export options have to suit the two parsers above: comma and double quote for
    // `leggi_csv`, US English (1033) for the dates and decimal points of `numero_csv`. The final
    // -1 asks for every sheet, one file each. HOME and the profile both point into the test's
    // folder, away from the user's own settings.
    const std::string comando = "HOME='" + base.string() + "' soffice -env:UserInstallation=file://" +
                                (base / "profilo").string() +
                                " --headless --norestore --convert-to 'csv:Text - txt - csv "
                                "(StarCalc):44,34,76,1,,1033,false,false,false,false,false,-1' --outdir '" +
                                uscita.string() + "' '" + xlsx + "' >/dev/null 2>&1";
    // An EXPECT, since GoogleTest's ASSERT macros return without a value and cannot be used in a
    // function that returns a map.
    EXPECT_EQ(std::system(comando.c_str()), 0);
    std::map<std::string, std::vector<std::vector<std::string>>> fogli;
    // The files are named after the workbook and the sheet: "w-Parametri.csv" from "w.xlsx" gives
    // the key "Parametri".
    const std::string stem = fs::path(xlsx).stem().string() + "-";
    for (const auto& e : fs::directory_iterator(uscita)) {
      std::string nome = e.path().stem().string();
      if (nome.starts_with(stem)) fogli[nome.substr(stem.size())] = leggi_csv(e.path().string());
    }
    return fogli;
  }

  // Every computed cell that carries a cached value: (sheet, 1-based row, column letter) → value.
  struct Atteso {
    std::string foglio;
    int riga;
    // A single letter, so a position beyond column Z cannot be expressed.
    char colonna;
    double valore;
  };
  // Repeats the layout of the export by hand; when a column or a summary row moves there, the
  // letters and offsets here must follow.
  static std::vector<Atteso> attesi(const DatiWorkbook& d, const Json& cache) {
    std::vector<Atteso> out;
    const std::pair<char, const char*> wbs[] = {
        {'I', "pert"},      {'J', "sigma"},    {'L', "effortOre"}, {'M', "costoPersone"}, {'P', "diretto"},
        {'Q', "indiretto"}, {'R', "attivita"}, {'T', "durata"},    {'U', "fine"},         {'V', "pesoPct"}};
    for (std::size_t i = 0; i < cache["righe"].size(); ++i) {
      for (auto [col, k] : wbs) {
        // A value the engine left out has no number to compare, so the cell is skipped.
        if (cache["righe"][i].contains(k))
          out.push_back({"WBS e Stima Costi", static_cast<int>(i) + 4, col, cache["righe"][i][k]});
      }
    }
    // An empty list still counts as one row, hence the minimum of 1. With 5 activities the rows
    // are 4 to 8, effort is in B11 and the budget in B21. The summary keys are read without a
    // check, so the cache must contain them.
    const int na = std::max<int>(static_cast<int>(d.attivita.size()), 1);
    const std::pair<int, const char*> totali[] = {
        {6, "effort"},       {7, "sigmaProject"}, {9, "diretto"},    {10, "indiretto"}, {11, "subtotale"},
        {12, "contingency"}, {13, "bac"},         {14, "bacMisura"}, {15, "riserva"},   {16, "budget"}};
    for (auto [k, chiave] : totali) out.push_back({"WBS e Stima Costi", na + k, 'B', cache["sintesi"][chiave]});
    const std::pair<char, const char*> mon[] = {{'D', "pv"},     {'F', "ev"},     {'H', "cv"},  {'I', "sv"},
                                                {'J', "cpi"},    {'K', "spi"},    {'L', "etc"}, {'M', "eac"},
                                                {'N', "eacOtt"}, {'O', "eacLin"}, {'P', "vac"}, {'Q', "tcpi"}};
    for (std::size_t j = 0; j < cache["checkpoint"].size(); ++j) {
      for (auto [col, k] : mon) {
        if (cache["checkpoint"][j].contains(k))
          out.push_back({"Monitoraggio EVM", static_cast<int>(j) + 4, col, cache["checkpoint"][j][k]});
      }
    }
    const int nr = std::max<int>(static_cast<int>(d.rischi.size()), 1);
    out.push_back({"Buffer e Contingency", nr + 7, 'B', cache["buffer"]["stanziata"]});
    out.push_back({"Buffer e Contingency", nr + 8, 'B', cache["buffer"]["usata"]});
    out.push_back({"Buffer e Contingency", nr + 9, 'B', cache["sintesi"]["contingency"]});
    return out;
  }

  void confronta(const std::string& xlsx, const DatiWorkbook& d, const Json& cache) {
    auto fogli = converti(xlsx);
    for (const char* nome : {"Guida", "Parametri", "WBS e Stima Costi", "Monitoraggio EVM", "Buffer e Contingency",
                             "Dashboard", "Glossario", "_meta"}) {
      EXPECT_TRUE(fogli.contains(nome)) << "sheet " << nome;
    }
    const auto tutti = attesi(d, cache);
    // Guards against a cache that is nearly empty, with which the loop below would pass after
    // comparing next to nothing.
    EXPECT_GT(tutti.size(), 70u);
    for (const Atteso& a : tutti) {
      const auto& righe = fogli[a.foglio];
      // Turns a sheet position into zero-based indexes: T9 is row 8, field 19. A missing sheet or
      // a short row yields empty text, which fails below with the cell's name instead of reading
      // out of bounds.
      const std::size_t r = static_cast<std::size_t>(a.riga - 1), c = static_cast<std::size_t>(a.colonna - 'A');
      std::string testo = r < righe.size() && c < righe[r].size() ? righe[r][c] : "";
      auto v = numero_csv(testo);
      ASSERT_TRUE(v.has_value()) << a.foglio << "!" << a.colonna << a.riga << " = \"" << testo << "\"";
      EXPECT_NEAR(*v, a.valore, 1e-6) << a.foglio << "!" << a.colonna << a.riga;
    }
  }
};

// Adds a checkpoint with an AC of 0, where a ratio such as CPI, EV divided by AC, has no finite
// value, so the formulas are also tried on a zero divisor.
DatiWorkbook dati_con_checkpoint_senza_costo() {
  DatiWorkbook d = workbook_di_prova();
  d.checkpoint.push_back({"2025-04-01", "nessun costo", 0.6, 0.5, 0});
  return d;
}

TEST_F(ConLibreOffice, FormuleRicalcolateUgualiAiValoriInCache) {
  if (!libreoffice_presente()) GTEST_SKIP() << "LibreOffice is not installed";
  const DatiWorkbook d = dati_con_checkpoint_senza_costo();
  salva(d);
  // Computed from the same data that was saved, so the cached values and the formulas' inputs
  // agree.
  const Json cache = cache_come_il_motore(d);
  const std::string f = esporta(cache);
  confronta(f, d, cache);
  // The Dashboard's two line charts are in the package and drawn on its sheet.
  EXPECT_NE(voce_zip(f, "xl/charts/chart1.xml").find("<c:lineChart>"), std::string::npos);
  EXPECT_NE(voce_zip(f, "xl/charts/chart2.xml").find("<c:lineChart>"), std::string::npos);
  EXPECT_NE(voce_zip(f, "xl/worksheets/sheet6.xml").find("<drawing r:id="), std::string::npos);
  const auto voci = voci_zip(f);
  EXPECT_EQ(
      std::count_if(voci.begin(), voci.end(), [](const std::string& v) { return v.starts_with("xl/charts/chart"); }),
      2);
}

// Without formulas there is nothing to recalculate, so the comparison shows that the plain values
// written are the engine's. The EV basis is changed before saving and before the cache is
// computed, so both sides use it.
TEST_F(ConLibreOffice, SenzaFormuleIValoriSonoQuelliDelMotore) {
  if (!libreoffice_presente()) GTEST_SKIP() << "LibreOffice is not installed";
  DatiWorkbook d = dati_con_checkpoint_senza_costo();
  d.parametri.base_ev = "BAC senza contingency";
  salva(d);
  const Json cache = cache_come_il_motore(d);
  const std::string f = esporta(cache, {{"conFormule", false}});
  for (const std::string& voce : voci_zip(f)) {
    if (voce.starts_with("xl/worksheets/")) {
      EXPECT_EQ(voce_zip(f, voce).find("<f>"), std::string::npos) << voce;
    }
  }
  confronta(f, d, cache);
}

// The exported workbook saved by LibreOffice as an Excel 97 file: its charts become chart substreams of the legacy
// file, which are no sheets; the sheets still read, with the same activities, checkpoints and risks.
TEST_F(ConLibreOffice, WorkbookConGraficiSalvatoComeExcel97) {
  if (!libreoffice_presente()) GTEST_SKIP() << "LibreOffice is not installed";
  const DatiWorkbook d = dati_con_checkpoint_senza_costo();
  salva(d);
  const std::string xlsx = esporta(cache_come_il_motore(d));
  const fs::path base = fs::path(file("lo97"));
  fs::create_directories(base / "profilo");
  const std::string comando = "HOME='" + base.string() + "' soffice -env:UserInstallation=file://" +
                              (base / "profilo").string() +
                              " --headless --norestore --convert-to 'xls:MS Excel 97' --outdir '" + base.string() +
                              "' '" + xlsx + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(comando.c_str()), 0);
  // LibreOffice keeps the base name and changes the extension, so this relies on the export being
  // called "w.xlsx".
  const std::string xls = (base / "w.xls").string();
  ASSERT_TRUE(fs::exists(xls));
  // The sheet names are checked on the opened file first, as `leggi_workbook` returns the data it
  // read and not the list of sheets.
  auto c = apri_cartella(xls);
  ASSERT_TRUE(c.has_value()) << c.error();
  for (const char* nome : {"Parametri", "WBS e Stima Costi", "Monitoraggio EVM", "Buffer e Contingency", "Dashboard",
                           "_meta"}) {
    EXPECT_NE(std::find(c->nomi_fogli().begin(), c->nomi_fogli().end(), nome), c->nomi_fogli().end()) << nome;
  }
  auto letto = leggi_workbook(xls);
  ASSERT_TRUE(letto.has_value()) << letto.error();
  // Stops the test if the counts differ, since the loop indexes both lists with the same position.
  ASSERT_EQ(letto->attivita.size(), d.attivita.size());
  for (std::size_t i = 0; i < d.attivita.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(letto->attivita[i].id, d.attivita[i].id);
    EXPECT_EQ(letto->attivita[i].o, d.attivita[i].o);
  }
  EXPECT_EQ(letto->checkpoint.size(), d.checkpoint.size());
  EXPECT_EQ(letto->rischi.size(), d.rischi.size());
  EXPECT_EQ(letto->parametri.inizio, d.parametri.inizio);
}

}  // namespace

// The export writer, cell by cell: read back with the spreadsheet reader (formulas, cached values, kinds) and as
// the package's parts (charts, hidden sheet, no formula without live formulas).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "file/lettura.h"
#include "formati/workbook/risultati_formule.h"
#include "tests/workbook/aiuto_workbook.h"

namespace {

using Esportazione = ProgettoEsportato;

TEST_F(Esportazione, TreAttivitaFormuleERigheDeiTotali) {
  DatiWorkbook d = workbook_di_prova();
  salva(d);
  const std::string f = esporta(cache_come_il_motore(d));
  FoglioLetto wbs(f, "WBS e Stima Costi");
  EXPECT_EQ(wbs.testo("A3"), "ID");
  EXPECT_EQ(wbs.testo("I3"), "PERT");
  EXPECT_EQ(wbs.testo("W3"), "Filone");
  EXPECT_EQ(wbs.formula("I5"), "IF(A5=\"\",\"\",(F5+4*G5+H5)/6)");
  EXPECT_EQ(wbs.formula("V4"), "IF(A4=\"\",\"\",IFERROR(R4/SUM($R$4:$R$6),\"\"))");
  EXPECT_EQ(wbs.formula("Q6"), "IF(A6=\"\",\"\",P6*Parametri!$B$6)");
  EXPECT_NEAR(wbs.numero("I4"), (4 + 20 + 9) / 6.0, 1e-12);
  EXPECT_EQ(wbs.cella("A7").tipo, TipoCella::vuota);
  EXPECT_EQ(wbs.testo("A9"), "Effort totale (giorni-persona, somma PERT)");
  EXPECT_EQ(wbs.formula("B9"), "SUM(I4:I6)");
  EXPECT_EQ(wbs.formula("B14"), "B12+B13");
  EXPECT_EQ(wbs.testo("A16"), "BAC — Budget At Completion");
  EXPECT_EQ(wbs.formula("B16"), "B14+B15");
  EXPECT_EQ(wbs.formula("B19"), "B16+B18");
  // "Costo persone totale" never has a cached value: its formula's result is empty.
  EXPECT_EQ(wbs.formula("B11"), "SUM(M4:M6)");
  EXPECT_NE(wbs.cella("B11").tipo, TipoCella::numero);
  // Names are text, never formulas; the end date has a date format.
  EXPECT_EQ(wbs.cella("B5").tipo, TipoCella::testo);
  EXPECT_EQ(wbs.testo("B5"), "=HYPERLINK(\"x\")");
  EXPECT_FALSE(wbs.cella("B5").formula.has_value());
  EXPECT_EQ(wbs.cella("U4").tipo, TipoCella::data);
  EXPECT_EQ(wbs.cella("S4").tipo, TipoCella::data);
  EXPECT_EQ(wbs.numero("S4"), 45663);  // 2025-01-06

  FoglioLetto par(f, "Parametri");
  EXPECT_EQ(par.cella("B6").tipo, TipoCella::percentuale);
  EXPECT_DOUBLE_EQ(par.numero("B6"), 0.10);
  EXPECT_DOUBLE_EQ(par.numero("B7"), 0.05);
  EXPECT_DOUBLE_EQ(par.numero("B11"), 0.95);
  EXPECT_DOUBLE_EQ(par.numero("B12"), 0.85);
  EXPECT_EQ(par.cella("B6").formato, "0.0%");
  EXPECT_EQ(par.testo("B24"), "BAC con contingency");

  FoglioLetto mon(f, "Monitoraggio EVM");
  EXPECT_EQ(mon.formula("D4"), "IF(A4=\"\",\"\",C4*'WBS e Stima Costi'!$B$16)");
  EXPECT_EQ(mon.formula("L5"),
            "IF(A5=\"\",\"\",IFERROR(('WBS e Stima Costi'!$B$16-F5)/J5,'WBS e Stima Costi'!$B$16-F5))");

  FoglioLetto ris(f, "Buffer e Contingency");
  EXPECT_EQ(ris.formula("H5"), "IF(A5=\"\",\"\",IF(G5<=0,\"Esaurito\",IF(F5>0,\"Parziale\",\"Non attivato\")))");
  EXPECT_EQ(ris.testo("A9"), "Totale contingency stanziata (somma rischi)");
  EXPECT_EQ(ris.formula("B9"), "SUM(D5:D6)");
  EXPECT_EQ(ris.formula("B11"), "'WBS e Stima Costi'!$B$15");
  EXPECT_DOUBLE_EQ(ris.numero("B9"), 1900);

  FoglioLetto meta(f, "_meta");
  EXPECT_EQ(meta.numero("B1"), 2);
  EXPECT_EQ(meta.numero("B2"), 1);
  EXPECT_EQ(meta.testo("B4"), "0.1.0") << "the writer's fixed version, not the program's";
  EXPECT_EQ(meta.testo("A5"), "project_global_uid");
  EXPECT_EQ(meta.testo("B5"), val("SELECT sync_fingerprint FROM project"));
  EXPECT_NE(voce_zip(f, "xl/workbook.xml").find("name=\"_meta\" sheetId=\"8\" state=\"hidden\""), std::string::npos);
  EXPECT_NE(voce_zip(f, "xl/workbook.xml").find("fullCalcOnLoad=\"1\""), std::string::npos);

  // Two line charts on the Dashboard, with their titles and series.
  const std::string g1 = voce_zip(f, "xl/charts/chart1.xml"), g2 = voce_zip(f, "xl/charts/chart2.xml");
  EXPECT_NE(g1.find("<c:lineChart>"), std::string::npos);
  EXPECT_NE(g1.find("Curva S: PV, EV, AC"), std::string::npos);
  EXPECT_NE(g1.find("'Monitoraggio EVM'!$G$4:$G$5"), std::string::npos);
  EXPECT_NE(g2.find("Trend CPI / SPI"), std::string::npos);
  EXPECT_NE(g2.find("'Monitoraggio EVM'!$K$4:$K$5"), std::string::npos);
  EXPECT_EQ(voce_zip(f, "xl/charts/chart3.xml"), "");
}

// The charts' cached points are the numbers their ranges hold: the checkpoint dates, the inputs and the engine's
// values of the computed columns, so a reader that draws a chart without calculating shows the right curve.
TEST_F(Esportazione, GraficiConIPuntiInCache) {
  salva(workbook_di_prova());
  const std::string f = esporta({{"checkpoint", {{{"pv", 1234.5}, {"cpi", 0.1 + 0.2}}, {{"pv", 2500}}}}});
  const std::string g1 = voce_zip(f, "xl/charts/chart1.xml"), g2 = voce_zip(f, "xl/charts/chart2.xml");
  struct Caso {
    const char* nome;
    const std::string* grafico;
    const char* serie;
    const char* punti;
  } casi[] = {
      {"date", &g1, "'Monitoraggio EVM'!$A$4:$A$5",
       R"(<c:pt idx="0"><c:v>45689</c:v></c:pt><c:pt idx="1"><c:v>45717</c:v></c:pt>)"},
      {"pv_calcolato", &g1, "'Monitoraggio EVM'!$D$4:$D$5",
       R"(<c:pt idx="0"><c:v>1234.5</c:v></c:pt><c:pt idx="1"><c:v>2500</c:v></c:pt>)"},
      {"ac_inserito", &g1, "'Monitoraggio EVM'!$G$4:$G$5",
       R"(<c:pt idx="0"><c:v>6000</c:v></c:pt><c:pt idx="1"><c:v>14000</c:v></c:pt>)"},
      {"cpi_solo_il_primo", &g2, "'Monitoraggio EVM'!$J$4:$J$5", R"(<c:pt idx="0"><c:v>0.30000000000000004</c:v></c:pt>)"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    const std::string serie = std::string("<c:f>") + c.serie + "</c:f><c:numCache>";
    const auto p = c.grafico->find(serie);
    ASSERT_NE(p, std::string::npos);
    const auto fine = c.grafico->find("</c:numCache>", p);
    const std::string cache = c.grafico->substr(p, fine - p);
    EXPECT_NE(cache.find(R"(<c:ptCount val="2"/>)" + std::string(c.punti)), std::string::npos) << cache;
    EXPECT_EQ(cache.substr(cache.size() - std::string(c.punti).size()), c.punti) << cache;
  }
}

TEST_F(Esportazione, ProgettoVuoto) {
  const std::string f = esporta();
  FoglioLetto wbs(f, "WBS e Stima Costi");
  EXPECT_EQ(wbs.cella("A4").tipo, TipoCella::vuota);
  EXPECT_EQ(wbs.testo("A7"), "Effort totale (giorni-persona, somma PERT)");
  EXPECT_EQ(wbs.formula("B7"), "SUM(I4:I4)");
  EXPECT_EQ(wbs.testo("A14"), "BAC — Budget At Completion");
  EXPECT_EQ(wbs.formula("B15"), "B12");
  EXPECT_EQ(wbs.testo("A17"), "Budget totale approvato (BAC + Management Reserve)");
  FoglioLetto ris(f, "Buffer e Contingency");
  EXPECT_EQ(ris.formula("B8"), "SUM(D5:D5)");
  EXPECT_EQ(ris.formula("B9"), "SUM(F5:F5)");
  EXPECT_EQ(ris.formula("B10"), "'WBS e Stima Costi'!$B$13");
  FoglioLetto dash(f, "Dashboard");
  EXPECT_EQ(dash.testo("A3"), "Nessun checkpoint: i grafici compaiono quando il monitoraggio ha almeno una data.");
  EXPECT_EQ(voce_zip(f, "xl/charts/chart1.xml"), "");
  FoglioLetto mon(f, "Monitoraggio EVM");
  EXPECT_EQ(mon.foglio().righe.size(), 3u);
}

TEST_F(Esportazione, DataDiStatoSceglieICheckpointEIlLoroValore) {
  DatiWorkbook d = workbook_di_prova();
  d.checkpoint = {{"2025-05-01", "dopo", 0.7, 0.6, 20000},
                  {"non è una data", std::nullopt, 0.1, 0.1, 100},
                  {"2025-03-01", "alla data", 0.4, 0.35, 12000}};
  salva(d);
  Json cache = {{"checkpoint", {{{"pv", 1}}, {{"pv", 2}}, {{"pv", 3}}}}};
  const std::string f = esporta(cache, {{"dataDiStato", "01/03/2025"}});
  FoglioLetto mon(f, "Monitoraggio EVM");
  EXPECT_EQ(mon.testo("B4"), "alla data");
  EXPECT_DOUBLE_EQ(mon.numero("D4"), 3) << "the third stored checkpoint keeps the third cache map";
  EXPECT_EQ(mon.cella("A5").tipo, TipoCella::vuota);

  // Without a status date a checkpoint whose date is no date is exported with a blank, styled date cell.
  const std::string g = esporta(cache, Json::object(), "tutti.xlsx");
  FoglioLetto tutti(g, "Monitoraggio EVM");
  EXPECT_EQ(tutti.testo("B4"), "dopo");
  EXPECT_EQ(tutti.cella("A5").tipo, TipoCella::vuota);
  EXPECT_NE(voce_zip(g, "xl/worksheets/sheet4.xml").find("<c r=\"A5\" s=\""), std::string::npos);
  EXPECT_DOUBLE_EQ(tutti.numero("D5"), 2);
}

TEST_F(Esportazione, BaseSenzaContingency) {
  DatiWorkbook d = workbook_di_prova();
  d.parametri.base_ev = "BAC SENZA CONTINGENCY";
  salva(d);
  const std::string f = esporta();
  EXPECT_EQ(FoglioLetto(f, "Parametri").testo("B24"), "BAC senza contingency");
  EXPECT_EQ(FoglioLetto(f, "Monitoraggio EVM").formula("F4"), "IF(A4=\"\",\"\",E4*'WBS e Stima Costi'!$B$17)");
}

TEST_F(Esportazione, SenzaFormuleNessunaFormula) {
  DatiWorkbook d = workbook_di_prova();
  salva(d);
  Json cache = cache_come_il_motore(d);
  cache["righe"].erase(2);  // the third activity has no cached values
  const std::string f = esporta(cache, {{"conFormule", false}});
  for (const std::string& voce : voci_zip(f)) {
    if (voce.starts_with("xl/worksheets/")) {
      EXPECT_EQ(voce_zip(f, voce).find("<f>"), std::string::npos) << voce;
    }
  }
  FoglioLetto wbs(f, "WBS e Stima Costi");
  EXPECT_EQ(wbs.cella("I4").tipo, TipoCella::numero);
  EXPECT_NEAR(wbs.numero("I4"), 5.5, 1e-12);
  EXPECT_EQ(wbs.cella("I6").tipo, TipoCella::vuota);
  EXPECT_EQ(wbs.cella("B11").tipo, TipoCella::vuota) << "Costo persone totale";
  FoglioLetto ris(f, "Buffer e Contingency");
  EXPECT_EQ(ris.cella("G5").tipo, TipoCella::vuota);
  EXPECT_EQ(ris.cella("H5").tipo, TipoCella::vuota);
}

TEST_F(Esportazione, CacheCortaFormuleConRisultatoVuoto) {
  salva(workbook_di_prova());
  const std::string f = esporta({{"righe", {{{"pert", 5.5}}}}});
  FoglioLetto wbs(f, "WBS e Stima Costi");
  EXPECT_EQ(wbs.cella("I4").tipo, TipoCella::numero);
  EXPECT_EQ(wbs.formula("I5"), "IF(A5=\"\",\"\",(F5+4*G5+H5)/6)");
  EXPECT_NE(wbs.cella("I5").tipo, TipoCella::numero);
  EXPECT_NE(voce_zip(f, "xl/worksheets/sheet3.xml").find("<c r=\"I5\" s=\""), std::string::npos);
}

// A cached result is the shortest plain decimal text that reads back as the engine's number: no exponent, no
// trailing zero, every digit a double needs, in a numeric cell.
TEST_F(Esportazione, RisultatiInCacheInChiaro) {
  salva(workbook_di_prova());
  struct Caso {
    const char* nome;
    const char* cella;
    const char* chiave;
    double valore;
    const char* testo;
  } casi[] = {
      {"piccolissimo", "I4", "pert", 1e-7, "0.0000001"},
      {"diciassette_cifre", "J4", "sigma", 0.1 + 0.2, "0.30000000000000004"},
      {"intero", "L4", "effortOre", 5, "5"},
      {"grande", "M4", "costoPersone", 1e20, "100000000000000000000"},
      {"negativo", "P4", "diretto", -1234.5, "-1234.5"},
  };
  Json riga = Json::object();
  for (const auto& c : casi) riga[c.chiave] = c.valore;
  const std::string f = esporta({{"righe", {riga}}});
  const std::string xml = voce_zip(f, "xl/worksheets/sheet3.xml");
  FoglioLetto wbs(f, "WBS e Stima Costi");
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    const auto p = xml.find(std::string("<c r=\"") + c.cella + "\"");
    ASSERT_NE(p, std::string::npos);
    const std::string cella = xml.substr(p, xml.find("</c>", p) - p);
    EXPECT_NE(cella.find(std::string("<v>") + c.testo + "</v>"), std::string::npos) << cella;
    EXPECT_EQ(cella.find("t=\"str\""), std::string::npos) << cella;
    EXPECT_EQ(wbs.cella(c.cella).tipo, TipoCella::numero);
    EXPECT_EQ(wbs.numero(c.cella), c.valore);
  }
  // A cell with no cached value keeps its empty string result.
  const auto p = xml.find("<c r=\"I5\"");
  EXPECT_NE(xml.substr(p, xml.find("</c>", p) - p).find("t=\"str\""), std::string::npos);
}

// The pass that marks cached results numeric rewrites the saved workbook inside the same file: whoever makes the
// file holds it open, locks it and flushes it to disk through that descriptor (file/creazione.h), which a new file
// renamed over the name would leave pointing at a file no longer there.
TEST(RisultatiFormule, RiscrittiNelloStessoFile) {
  CartellaTemporanea c;
  const std::string f = c.file("libro.xlsx");
  const std::string foglio =
      R"(<worksheet><sheetData><row r="1"><c r="A1" t="str"><f>1+1</f><v>2</v></c></row></sheetData></worksheet>)";
  {
    int err = 0;
    zip_t* z = zip_open(f.c_str(), ZIP_CREATE | ZIP_EXCL, &err);
    ASSERT_NE(z, nullptr);
    zip_source_t* s = zip_source_buffer(z, foglio.data(), foglio.size(), 0);
    ASSERT_NE(s, nullptr);
    ASSERT_GE(zip_file_add(z, "xl/worksheets/sheet1.xml", s, 0), 0);
    ASSERT_EQ(zip_close(z), 0);
  }
  auto tenuto = apri_file_regolare(f, kMassimoFoglio);
  ASSERT_TRUE(tenuto) << tenuto.error();
  auto r = risultati_numerici_nel_file(f);
  ASSERT_TRUE(r) << r.error();
  const std::string dal_nome = contenuto_file(f);
  auto dal_descrittore = leggi_tutto(*tenuto, kMassimoFoglio);
  ASSERT_TRUE(dal_descrittore) << dal_descrittore.error();
  EXPECT_TRUE(*dal_descrittore == dal_nome);
  EXPECT_NE(voce_zip(f, "xl/worksheets/sheet1.xml").find(R"(<c r="A1"><f>1+1</f><v>2</v></c>)"), std::string::npos);
  // Nothing of the rewrite is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(c.percorso()), {}), 1);
}

// An entry of a ZIP file's central directory: its name, method and the deflate level its flags record (bits 1-2 of
// the general purpose flags: 0 normal, 1 maximum, 2 fast, 3 fastest).
struct VoceCentrale {
  std::string nome;
  uint16_t metodo = 0;
  int livello = 0;
};

std::vector<VoceCentrale> directory_centrale(const std::string& byte) {
  std::vector<VoceCentrale> out;
  auto u16 = [&](std::size_t i) {
    return static_cast<uint16_t>(static_cast<unsigned char>(byte[i]) | static_cast<unsigned char>(byte[i + 1]) << 8);
  };
  const std::size_t fine = byte.rfind(std::string("PK\x05\x06", 4));
  if (fine == std::string::npos || fine + 22 > byte.size()) return out;
  std::size_t p = static_cast<unsigned char>(byte[fine + 16]) | static_cast<unsigned char>(byte[fine + 17]) << 8 |
                  static_cast<unsigned char>(byte[fine + 18]) << 16 |
                  static_cast<std::size_t>(static_cast<unsigned char>(byte[fine + 19])) << 24;
  while (p + 46 <= byte.size() && byte.compare(p, 4, std::string("PK\x01\x02", 4)) == 0) {
    VoceCentrale v;
    v.livello = (u16(p + 8) >> 1) & 3;
    v.metodo = u16(p + 10);
    const std::size_t nome = u16(p + 28), extra = u16(p + 30), commento = u16(p + 32);
    v.nome = byte.substr(p + 46, nome);
    out.push_back(v);
    p += 46 + nome + extra + commento;
  }
  return out;
}

// The sheets and charts the writer fills after the XLSX writer are compressed as it compresses its own parts (zlib's
// default level), not at the slowest level; and every part is still there, the package's index first.
TEST_F(Esportazione, OgniParteCompressaAlLivelloPredefinito) {
  DatiWorkbook d = workbook_di_prova();
  salva(d);
  const std::string f = esporta(cache_come_il_motore(d));
  const std::vector<VoceCentrale> voci = directory_centrale(contenuto_file(f));
  ASSERT_GT(voci.size(), 10u);
  EXPECT_EQ(voci.front().nome, "[Content_Types].xml");
  std::size_t fogli = 0, grafici = 0;
  for (const VoceCentrale& v : voci) {
    SCOPED_TRACE(v.nome);
    EXPECT_EQ(v.metodo, ZIP_CM_DEFLATE);
    EXPECT_EQ(v.livello, 0);
    fogli += v.nome.starts_with("xl/worksheets/sheet");
    grafici += v.nome.starts_with("xl/charts/chart");
  }
  EXPECT_EQ(fogli, 8u);
  EXPECT_EQ(grafici, 2u);
}

TEST_F(Esportazione, ValoriAssentiCelleVuoteColloStile) {
  DatiWorkbook d;
  d.attivita.push_back({"A1", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                        std::nullopt, std::nullopt, std::nullopt, std::nullopt, "non data", std::nullopt});
  salva(d);
  const std::string f = esporta();
  FoglioLetto wbs(f, "WBS e Stima Costi");
  EXPECT_EQ(wbs.cella("E4").tipo, TipoCella::vuota);
  // Blank cells that keep their style (the blue input fill and the number or date format).
  const std::string xml = voce_zip(f, "xl/worksheets/sheet3.xml");
  EXPECT_NE(xml.find("<c r=\"E4\" s=\""), std::string::npos);
  EXPECT_NE(xml.find("<c r=\"S4\" s=\""), std::string::npos);
  FoglioLetto par(f, "Parametri");
  EXPECT_EQ(par.cella("B15").tipo, TipoCella::vuota);
  EXPECT_NE(voce_zip(f, "xl/worksheets/sheet2.xml").find("<c r=\"B15\" s=\""), std::string::npos);
}

TEST_F(Esportazione, RifiutiSenzaToccareNulla) {
  salva(workbook_di_prova());
  const std::string esistente = file("c'è.xlsx");
  { std::ofstream(esistente) << ""; }
  const std::string cartella = file("cartella.xlsx");
  std::filesystem::create_directory(cartella);
  struct Caso {
    const char* nome;
    Json args;
    std::string errore;
  };
  const std::vector<Caso> casi = {
      {"file_vuoto_esistente",
       {{"destinazione", esistente}, {"cache", Json::object()}, {"opzioni", Json::object()}},
       "il file " + esistente + " esiste già"},
      {"cartella",
       {{"destinazione", cartella}, {"cache", Json::object()}, {"opzioni", Json::object()}},
       "il file " + cartella + " esiste già"},
      {"data_di_stato",
       {{"destinazione", file("n.xlsx")}, {"cache", Json::object()}, {"opzioni", {{"dataDiStato", "fine marzo"}}}},
       "data di stato non valida: fine marzo"},
      {"cartella_inesistente",
       {{"destinazione", file("manca/n.xlsx")}, {"cache", Json::object()}, {"opzioni", Json::object()}},
       "No such file or directory (os error 2)"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(fallisce("esporta_workbook", c.args), c.errore);
  }
  EXPECT_EQ(contenuto_file(esistente), "");
  // Nothing else was left in the folder: no temporary file, no partial workbook.
  std::vector<std::string> voci;
  for (const auto& e : std::filesystem::directory_iterator(file(""))) voci.push_back(e.path().filename().string());
  std::sort(voci.begin(), voci.end());
  EXPECT_EQ(voci, (std::vector<std::string>{"c'è.xlsx", "cartella.xlsx"}));
}

TEST_F(Esportazione, ScritturaRifiutataNonLasciaFile) {
  DatiWorkbook d = workbook_di_prova();
  d.attivita[0].attivita = std::string(40000, 'x');  // beyond the 32,767 characters of a cell
  salva(d);
  const std::string dest = file("lungo.xlsx");
  auto r = chiama("esporta_workbook", {{"destinazione", dest}, {"cache", Json::object()}, {"opzioni", Json::object()}});
  ASSERT_FALSE(r.has_value());
  // A sentence that names the activity and the field to shorten, not the writer's English.
  EXPECT_EQ(r.error(), "attività «A1»: il testo di «Attivita» supera i 32767 caratteri che una cella di Excel può "
                       "contenere");
  EXPECT_TRUE(std::filesystem::is_empty(file("")));
  // The retry with a shorter name is not blocked by anything left behind.
  d.attivita[0].attivita = "corto";
  salva(d);
  auto ok2 =
      chiama("esporta_workbook", {{"destinazione", dest}, {"cache", Json::object()}, {"opzioni", Json::object()}});
  EXPECT_TRUE(ok2.has_value()) << (ok2 ? "" : ok2.error());
}

// Whatever row holds a text too long for a cell, the refusal names it (a long name by its first characters) and
// the field, and no file is left.
TEST_F(Esportazione, TestoTroppoLungoNominaLaRiga) {
  const std::string lungo(32768, 'y');
  struct Caso {
    const char* nome;
    void (*cambia)(DatiWorkbook&, const std::string&);
    std::string errore;
  } casi[] = {
      {"id_attivita", [](DatiWorkbook& d, const std::string& t) { d.attivita[1].id = t; },
       "attività «" + std::string(60, 'y') + "…»: il testo di «ID» supera i 32767 caratteri che una cella di Excel "
       "può contenere"},
      {"filone", [](DatiWorkbook& d, const std::string& t) { d.attivita[2].filone = t; },
       "attività «A3»: il testo di «Filone» supera i 32767 caratteri che una cella di Excel può contenere"},
      {"nota_checkpoint", [](DatiWorkbook& d, const std::string& t) { d.checkpoint[1].note = t; },
       "checkpoint «2025-03-01»: il testo di «Nota» supera i 32767 caratteri che una cella di Excel può contenere"},
      {"descrizione_rischio", [](DatiWorkbook& d, const std::string& t) { d.rischi[0].descrizione = "Frana " + t; },
       "rischio «Frana " + std::string(54, 'y') + "…»: il testo di «Rischio» supera i 32767 caratteri che una "
       "cella di Excel può contenere"},
      // Two refusals: the first in the sheets' order is the answer, whenever its row is made.
      {"attivita_prima_del_rischio",
       [](DatiWorkbook& d, const std::string& t) {
         d.attivita[2].filone = t;
         d.checkpoint[1].note = t;
         d.rischi[0].descrizione = t;
       },
       "attività «A3»: il testo di «Filone» supera i 32767 caratteri che una cella di Excel può contenere"},
      {"prima_attivita_prima_delle_altre",
       [](DatiWorkbook& d, const std::string& t) {
         d.attivita[0].fase = t;
         d.attivita[1].risorsa = t;
       },
       "attività «A1»: il testo di «Fase» supera i 32767 caratteri che una cella di Excel può contenere"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    DatiWorkbook d = workbook_di_prova();
    c.cambia(d, lungo);
    salva(d);
    auto r = chiama("esporta_workbook",
                    {{"destinazione", file("lungo.xlsx")}, {"cache", Json::object()}, {"opzioni", Json::object()}});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.errore);
    EXPECT_TRUE(std::filesystem::is_empty(file("")));
  }
  // Exactly a cell's characters, counted as characters (è is two bytes): written.
  DatiWorkbook d = workbook_di_prova();
  d.attivita[0].attivita = std::string(32766, 'x') + "è";
  salva(d);
  auto ok = chiama("esporta_workbook",
                   {{"destinazione", file("pieno.xlsx")}, {"cache", Json::object()}, {"opzioni", Json::object()}});
  EXPECT_TRUE(ok.has_value()) << (ok ? "" : ok.error());
}

// Many activities: their rows are written out in pieces as the sheet is compressed, and read back as one sheet with
// every row once, in order, between the header and the totals, and the used range over all of them.
TEST_F(Esportazione, MolteAttivitaUnFoglioIntero) {
  DatiWorkbook d = workbook_di_prova();
  const AttivitaWorkbook modello = d.attivita[0];
  d.attivita.clear();
  for (int i = 1; i <= 700; ++i) {
    AttivitaWorkbook a = modello;
    a.id = "A" + std::to_string(i);
    a.attivita = "Attività " + std::to_string(i);
    d.attivita.push_back(a);
  }
  salva(d);
  const std::string f = esporta(cache_come_il_motore(d));
  const std::string xml = voce_zip(f, "xl/worksheets/sheet3.xml");
  EXPECT_NE(xml.find("<dimension ref=\"A1:W716\"/>"), std::string::npos);
  std::vector<int> righe;
  for (std::size_t p = xml.find("<row r=\""); p != std::string::npos; p = xml.find("<row r=\"", p + 1)) {
    righe.push_back(std::stoi(xml.substr(p + 8)));
  }
  std::vector<int> attese{1, 3};
  for (int r = 4; r <= 703; ++r) attese.push_back(r);
  for (int r = 706; r <= 716; ++r) attese.push_back(r);
  EXPECT_EQ(righe, attese);
  FoglioLetto wbs(f, "WBS e Stima Costi");
  for (int i : {1, 256, 257, 700}) {
    const std::string r = std::to_string(i + 3);
    SCOPED_TRACE(r);
    EXPECT_EQ(wbs.testo("A" + r), "A" + std::to_string(i));
    EXPECT_EQ(wbs.testo("B" + r), "Attività " + std::to_string(i));
    EXPECT_EQ(wbs.formula("I" + r), "IF(A" + r + "=\"\",\"\",(F" + r + "+4*G" + r + "+H" + r + ")/6)");
    EXPECT_NEAR(wbs.numero("I" + r), (4 + 20 + 9) / 6.0, 1e-12);
  }
  EXPECT_EQ(wbs.formula("B706"), "SUM(I4:I703)");
  // Imported into a new project, every activity is read back.
  const std::string nuovo = file("nuovo.evmproj");
  ASSERT_TRUE(chiama("importa_workbook", {{"origine", f}, {"destinazione", nuovo}, {"nome", "Copia"}}).has_value());
  const DatiWorkbook letti = carica_da(nuovo);
  ASSERT_EQ(letti.attivita.size(), 700u);
  EXPECT_EQ(letti.attivita[699].id, "A700");
  EXPECT_EQ(letti.attivita[255].attivita, "Attività 256");
}

TEST_F(Esportazione, DataDiStatoGiornoMeseAnnoEProgettoMancante) {
  salva(workbook_di_prova());
  esporta(Json::object(), {{"dataDiStato", "15/02/2025"}});
  auto r = smista_comando_json("esporta_workbook", Json{{"percorso", file("nessuno.evmproj")},
                                                        {"destinazione", file("x.xlsx")},
                                                        {"cache", Json::object()},
                                                        {"opzioni", Json::object()}});
  ASSERT_TRUE(r && !*r);
  EXPECT_EQ(r->error(), "il file " + file("nessuno.evmproj") + " non esiste");
}

}  // namespace

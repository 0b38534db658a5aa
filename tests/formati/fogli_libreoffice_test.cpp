// Spreadsheets made by LibreOffice from tests/fixtures/import/piano.csv (headless conversion, real date and percent
// cells, the table starting at C3, upper-case extensions): the plan they give is the plan of the CSV.
#include <gtest/gtest.h>

#include <string>

#include "app/comandi/dispatcher.h"
#include "formati/foglio.h"
#include "formati/piano.h"

namespace {

const std::string kCartella = std::string(ORVANA_DIR_TEST) + "/fixtures/import/";

std::string descrivi(const PianoImportato& p) {
  std::string s;
  auto o = [](const std::optional<double>& v) { return v ? numero_in_testo(*v) : std::string("-"); };
  auto t = [](const std::optional<std::string>& v) { return v ? *v : std::string("-"); };
  for (const auto& x : p.tasks) {
    s += x.uid + "|" + x.name + "|" + t(x.wbs) + "|" + t(x.start) + "|" + t(x.finish) + "|" + o(x.duration_days) + "|" +
         o(x.pct_complete) + "|" + o(x.cost) + "|" + (x.is_milestone ? "M" : "-");
    for (const auto& l : x.predecessors) s += "|" + l.pred_uid + l.type + std::to_string(l.lag_minutes);
    s += "\n";
  }
  for (const auto& r : p.resources) s += "R " + r.uid + "\n";
  for (const auto& a : p.assignments) s += "A " + a.task_uid + " " + a.resource_uid + " " + numero_in_testo(a.units) + "\n";
  for (const auto& w : p.warnings) s += "W " + w + "\n";
  return s;
}

TEST(FogliLibreOffice, StessoPianoDelCsv) {
  auto csv = leggi_piano(kCartella + "piano.csv");
  ASSERT_TRUE(csv.has_value()) << csv.error();
  EXPECT_EQ(csv->tasks.size(), 4u);
  EXPECT_EQ(csv->tasks[3].name, "Consegna €");
  EXPECT_EQ(*csv->tasks[1].pct_complete, 50);
  for (const char* nome : {"PIANO.XLSX", "PIANO.XLS"}) {
    SCOPED_TRACE(nome);
    auto foglio = leggi_piano(kCartella + nome);
    ASSERT_TRUE(foglio.has_value()) << foglio.error();
    EXPECT_EQ(foglio->source_type, "excel");
    // A percent cell is the percentage it shows in the legacy format too.
    EXPECT_EQ(descrivi(*foglio), descrivi(*csv));
    auto a = smista_comando_json("preview_plan_import", Json{{"percorso", kCartella + "piano.csv"}});
    auto b = smista_comando_json("preview_plan_import", Json{{"percorso", kCartella + nome}});
    ASSERT_TRUE(a && *a && b && *b);
    EXPECT_EQ(**a, **b);
  }
}

// A plan whose costs, flags, durations, a UID, a name, a predecessor and an end date are formulas, saved by
// LibreOffice from formule.fods (which stores a boolean as =TRUE()): the legacy workbook gives the results the
// spreadsheet saved, as the Office Open XML one does, and a time of day in a date column is no date.
TEST(FogliLibreOffice, FormuleEBooleaniDelFormatoLegacy) {
  auto xlsx = leggi_piano(kCartella + "formule.xlsx");
  auto xls = leggi_piano(kCartella + "formule.xls");
  ASSERT_TRUE(xlsx.has_value()) << xlsx.error();
  ASSERT_TRUE(xls.has_value()) << xls.error();
  EXPECT_EQ(descrivi(*xls), descrivi(*xlsx));
  EXPECT_EQ(descrivi(*xls),
            "1|Scavo|1.1|2025-03-10|2025-03-14|5|50|200|-\n"
            "2|Getto|1.2|-|2025-03-21|5|25|50|M|1FS0\n"
            "3|Consegna|1.3|2025-03-24|2025-03-24|0|-|0|M|2FS480\n"
            "R Rossi\nA 2 Rossi 1\n"
            "W riga 3: «Inizio» «0.5»: data non leggibile, cella lasciata vuota\n");
  EXPECT_TRUE(xls->tasks[0].is_critical && xls->tasks[2].is_critical);
  EXPECT_FALSE(xls->tasks[1].is_critical);
  auto anteprima = smista_comando_json("preview_plan_import", Json{{"percorso", kCartella + "formule.xls"}});
  ASSERT_TRUE(anteprima && *anteprima);
  EXPECT_EQ(Json::parse(**anteprima)["bacEstimate"], 250.0);

  auto c = apri_cartella(kCartella + "formule.xls");
  ASSERT_TRUE(c.has_value()) << c.error();
  auto f = c->leggi_foglio(std::size_t{0});
  ASSERT_TRUE(f.has_value()) << f.error();
  struct Caso {
    const char* nome;
    std::size_t riga, colonna;
    TipoCella tipo;
    double numero;
    const char* testo;
  } casi[] = {
      {"formula_numero", 1, 3, TipoCella::numero, 200, ""},
      {"formula_falso", 1, 4, TipoCella::booleano, 0, "FALSE"},
      {"formula_data", 1, 6, TipoCella::data, 45730, ""},
      {"errore", 1, 12, TipoCella::errore, 0, "#DIV/0!"},
      {"formula_testo", 2, 1, TipoCella::testo, 0, "Getto"},
      {"formula_vero", 2, 4, TipoCella::booleano, 1, "TRUE"},
      {"solo_ora", 2, 5, TipoCella::data, 0.5, ""},
      {"percento_da_formula", 2, 8, TipoCella::percentuale, 0.25, ""},
      {"formula_confronto", 3, 9, TipoCella::booleano, 1, "TRUE"},
      {"formula_testo_predecessore", 3, 10, TipoCella::testo, 0, "2FS+1"},
  };
  for (const auto& k : casi) {
    SCOPED_TRACE(k.nome);
    const Cella& cella = f->righe[k.riga][k.colonna];
    EXPECT_EQ(cella.tipo, k.tipo);
    EXPECT_DOUBLE_EQ(cella.numero, k.numero);
    EXPECT_EQ(cella.testo, k.testo);
  }
}

TEST(FogliLibreOffice, CelleConTipoEAreaDaC3) {
  auto c = apri_cartella(kCartella + "PIANO.XLSX");
  ASSERT_TRUE(c.has_value()) << c.error();
  ASSERT_EQ(c->nomi_fogli().size(), 1u);
  auto f = c->leggi_foglio(std::size_t{0});
  ASSERT_TRUE(f.has_value()) << f.error();
  EXPECT_EQ(f->prima_riga, 2u);
  EXPECT_EQ(f->prima_colonna, 2u);
  ASSERT_EQ(f->righe.size(), 5u);
  const auto& r = f->righe[1];
  EXPECT_EQ(r[0].tipo, TipoCella::numero);   // UID
  EXPECT_EQ(r[1].tipo, TipoCella::testo);    // name
  EXPECT_EQ(r[3].tipo, TipoCella::data);     // start
  EXPECT_EQ(r[6].tipo, TipoCella::percentuale);
  EXPECT_DOUBLE_EQ(r[6].numero, 1.0);
  auto x = apri_cartella(kCartella + "PIANO.XLS");
  ASSERT_TRUE(x.has_value()) << x.error();
  auto g = x->leggi_foglio(std::size_t{0});
  ASSERT_TRUE(g.has_value()) << g.error();
  EXPECT_EQ(g->righe[1][3].tipo, TipoCella::data);
}

}  // namespace

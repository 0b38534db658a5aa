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
    // The legacy format's reader (FreeXL) gives no number formats: a percent cell there is its stored fraction.
    PianoImportato atteso = *csv;
    if (std::string(nome) == "PIANO.XLS")
      for (auto& t : atteso.tasks)
        if (t.pct_complete) t.pct_complete = *t.pct_complete / 100.0;
    EXPECT_EQ(descrivi(*foglio), descrivi(atteso));
    auto a = smista_comando_json("preview_plan_import", Json{{"percorso", kCartella + "piano.csv"}});
    auto b = smista_comando_json("preview_plan_import", Json{{"percorso", kCartella + nome}});
    ASSERT_TRUE(a && *a && b && *b);
    EXPECT_EQ(**a, **b);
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

#include "formati/piano.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/db/aiuto_db.h"

namespace {

TEST(Piano, EstensioneFile) {
  struct Caso {
    const char* nome;
    const char* percorso;
    const char* est;
  } casi[] = {{"maiuscole", "/a/b/Piano.XML", "xml"},     {"doppia", "plan.tar.XML", "xml"},
              {"misto", "C:\\piani\\x.Xlsm", "xlsm"},      {"nessuna", "/a/piano", ""},
              {"punto_finale", "/a/piano.", ""},           {"nascosto", "/a/.config", ""},
              {"due_punti", "/a/..", ""},                  {"cartella_con_punto", "/a.b/piano", ""},
              {"non_utf8", "/a/p.\xff", ""}};
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(estensione_file(c.percorso), c.est);
  }
}

TEST(Piano, LetturaEImpronta) {
  CartellaTemporanea t;
  auto scrivi = [&](const std::string& nome, const std::string& testo) {
    std::string p = t.file(nome);
    std::ofstream(p, std::ios::binary) << testo;
    return p;
  };
  EXPECT_EQ(leggi_piano(t.file("manca.txt")).error(), "lettura del file: No such file or directory");
  EXPECT_EQ(leggi_piano(scrivi("p", "x")).error(), "formato non supportato: .");
  EXPECT_EQ(leggi_piano(scrivi("p.txt", "x")).error(), "formato non supportato: .txt");
  EXPECT_EQ(leggi_piano(scrivi("u.xml", std::string("\xff\xfe<\0P\0", 6))).error(), "file XML non UTF-8");
  auto a = leggi_piano(scrivi("a.csv", "UID,Nome\n1,A\n"));
  auto b = leggi_piano(scrivi("b.CSV", "UID,Nome\n1,A\n"));
  auto c = leggi_piano(scrivi("c.csv", "UID,Nome\n1,B\n"));
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->file_hash, b->file_hash);
  EXPECT_NE(a->file_hash, c->file_hash);
  EXPECT_EQ(a->source_type, "csv");
  EXPECT_EQ(a->import_kind, "piano_csv");
  EXPECT_EQ(sha256_esadecimale(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// Tasks of 10 hours, each assigned to resources with the given rates (first rate first).
PianoImportato piano_costi(const std::vector<std::pair<double, std::vector<double>>>& task) {
  PianoImportato p;
  int r = 0;
  for (std::size_t i = 0; i < task.size(); ++i) {
    TaskImportato t;
    t.uid = std::to_string(i + 1);
    t.work_hours = 10;
    t.cost = task[i].first;
    p.tasks.push_back(t);
    for (double tariffa : task[i].second) {
      RisorsaImportata ri;
      ri.uid = "R" + std::to_string(++r);
      ri.std_rate = tariffa;
      p.resources.push_back(ri);
      p.assignments.push_back({t.uid, ri.uid, 1.0});
    }
  }
  p.warnings.push_back("dal lettore");
  return p;
}

TEST(Piano, ScalaDeiCosti) {
  struct Caso {
    const char* nome;
    std::vector<std::pair<double, std::vector<double>>> task;
    bool divide;
  } casi[] = {
      {"media_80", {{150000, {150}}, {90000, {150}}}, true},
      {"un_solo_rapporto", {{150000, {150}}}, false},
      {"prima_tariffa_zero", {{150000, {0, 150}}, {150000, {0, 150}}}, false},
      {"media_120", {{180000, {150}}, {180000, {150}}}, true},
      {"media_oltre_120", {{180015, {150}}, {180015, {150}}}, false},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    auto p = piano_costi(c.task);
    correggi_scala_costi(p);
    EXPECT_EQ(p.warnings.size(), c.divide ? 2u : 1u);
    EXPECT_DOUBLE_EQ(*p.tasks[0].cost, c.divide ? c.task[0].first / 100 : c.task[0].first);
    if (c.divide) {
      EXPECT_TRUE(p.warnings.back().starts_with("PLAN_COST_SCALE:"));
    }
  }
}

}  // namespace

/*
 * Checks plan import from the file's name to its costs: the extension selects the format, the
 * bytes give the hash, a CSV file must stay the same while it is read, and costs that look a
 * hundred times too large are divided. Files are written to a temporary folder and read back
 * through the functions under test, while the cost cases work on plans built in memory. The
 * table-driven tests wrap each case in SCOPED_TRACE, so a failure names its case.
 */
#include "formati/piano.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <span>

#include "formati/csv.h"
#include "tests/db/aiuto_db.h"

namespace {

// The extension is what follows the last dot of the last path component, in lower case:
// "plan.tar.XML" gives "xml", while the dot in "/a.b/piano" belongs to a folder and does not
// count. A name whose only dot comes first or last gives an empty string, and so does an extension
// that is not valid UTF-8.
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
  // The length is passed because the text holds NUL bytes: built from the bare literal, the string
  // would end after three bytes instead of six.
  EXPECT_EQ(leggi_piano(scrivi("u.xml", std::string("\xff\xfe<\0P\0", 6))).error(), "file XML non UTF-8");
  auto a = leggi_piano(scrivi("a.csv", "UID,Nome\n1,A\n"));
  auto b = leggi_piano(scrivi("b.CSV", "UID,Nome\n1,A\n"));
  auto c = leggi_piano(scrivi("c.csv", "UID,Nome\n1,B\n"));
  ASSERT_TRUE(a && b && c);
  // The hash covers the bytes alone: neither the name nor the case of the extension changes it.
  EXPECT_EQ(a->file_hash, b->file_hash);
  EXPECT_EQ(a->file_hash, sha256_esadecimale("UID,Nome\n1,A\n"));
  EXPECT_NE(a->file_hash, c->file_hash);
  EXPECT_EQ(a->source_type, "csv");
  EXPECT_EQ(a->import_kind, "piano_csv");
  EXPECT_EQ(sha256_esadecimale(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// A CSV file is read twice (its encoding and delimiter are known only at its end): a file rewritten between the two
// readings is refused, so that its records are never split by choices, or recorded under a hash, made from other
// bytes. The receiver rewrites the file's last line as the second reading hands over its first record.
TEST(Piano, CsvCambiatoTraLeDueLetture) {
  class Riscrive : public RicevitoreCsv {
   public:
    Riscrive(std::string percorso, bool riscrivi) : percorso_(std::move(percorso)), riscrivi_(riscrivi) {}
    [[nodiscard]] std::size_t da_tenere(std::size_t) const override { return 16; }
    void record(std::span<const std::string>) override {
      if (!riscrivi_ || fatto_) return;
      fatto_ = true;
      const int fd = ::open(percorso_.c_str(), O_WRONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      const off_t fine = ::lseek(fd, 0, SEEK_END);
      // Overwrites in place the byte before the final line feed, so "20000;Task" becomes
      // "20000;TasZ". The size stays the same, so comparing sizes alone would miss the change.
      EXPECT_EQ(::pwrite(fd, "Z", 1, fine - 2), 1);
      ::close(fd);
    }

   private:
    std::string percorso_;
    bool riscrivi_;
    bool fatto_ = false;
  };
  CartellaTemporanea t;
  struct Caso {
    const char* nome;
    std::string testa;  // the first line; "\xe8" makes the file Windows-1252
    bool riscrivi;
    const char* errore;  // nullptr: read
  } casi[] = {
      {"utf8_intatto", "UID;Nome\n", false, nullptr},
      {"utf8_riscritto", "UID;Nome\n", true, "lettura del file: il file è cambiato durante la lettura"},
      {"cp1252_riscritto", "UID;Attivit\xe8\n", true, "lettura del file: il file è cambiato durante la lettura"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    std::string testo = c.testa;
    for (int i = 1; i <= 20000; ++i) testo += std::to_string(i) + ";Task\n";
    const std::string p = t.file(std::string(c.nome) + ".csv");
    std::ofstream(p, std::ios::binary) << testo;
    Riscrive r(p, c.riscrivi);
    auto n = scorri_csv(p, r);
    if (c.errore) {
      EXPECT_EQ(n ? std::string("read") : n.error(), c.errore);
    } else {
      EXPECT_EQ(n ? *n : 0u, 20001u) << (n ? "" : n.error());
    }
  }
}

// Tasks of 10 hours, each assigned to resources with the given rates (first rate first).
PianoImportato piano_costi(const std::vector<std::pair<double, std::vector<double>>>& task) {
  PianoImportato p;
  // Counts across all tasks, so every resource gets a UID of its own.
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
  // A warning already in the list shows that the correction adds its own after it: two warnings
  // when costs are divided, one otherwise.
  p.warnings.push_back("dal lettore");
  return p;
}

// The ratio is cost / (hours * first rate). In "media_80" the ratios are 150000 / (10 * 150) = 100
// and 90000 / 1500 = 60, average 80, so 150000 becomes 1500. An average of 120 still divides,
// 120.01 does not; a single ratio, or a first rate of zero, leaves the costs alone.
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

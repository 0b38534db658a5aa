// The public MSPDI corpus (files written by several versions of a desktop scheduler and by other programs):
// every file is read, previewed and committed without a crash, and the reader's counts agree with counts taken
// on their own by XPath (xmllint) from the same XML.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/comandi/dispatcher.h"
#include "evm-db/apertura.h"
#include "formati/piano.h"
#include "tests/db/aiuto_db.h"

namespace {

namespace fs = std::filesystem;

// shared/ sits beside the clone; a worktree under wt/ has it one level further up.
fs::path cartella_corpus() {
  // Both places are relative to the test directory fixed at build time, and the first that exists
  // wins.
  for (const char* su : {"/../../shared/corpus", "/../../../shared/corpus"}) {
    fs::path p = fs::path(std::string(ORVANA_DIR_TEST) + su);
    if (fs::is_directory(p)) return fs::weakly_canonical(p);
  }
  // An empty path means no corpus; the callers test for it instead of failing.
  return {};
}

// Quotes a string for the shell. A single quote closes the quoting, is written escaped, and
// reopens it, so a'b becomes 'a'\''b'; the XPath expressions need this because they contain single
// quotes themselves.
std::string virgolette(const std::string& s) {
  std::string r = "'";
  for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

// Returns -1 when the command cannot start or prints nothing, which keeps a failed xmllint apart
// from a true count of 0. Its error output is discarded, so the empty result is the only sign of
// failure.
long conta_xpath(const fs::path& file, const std::string& xpath) {
  std::string cmd = "xmllint --nonet --xpath " + virgolette(xpath) + " " + virgolette(file.string()) + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[64] = {};
  std::string out;
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out.empty() ? -1 : std::stol(out);
}

// Local names, so namespace prefixes play no part, as in the reader.
std::string el(const char* nome) { return std::string("*[local-name()='") + nome + "']"; }
// For a missing element normalize-space gives an empty string, so absent and blank fields are
// treated alike.
std::string campo(const char* nome) { return "normalize-space(" + el(nome) + ")"; }
// UID 0 is left out of the count as well as an empty one.
std::string uid_valido(const char* nome) { return campo(nome) + "!='' and " + campo(nome) + "!='0'"; }

std::vector<fs::path> file_corpus() {
  std::vector<fs::path> files;
  fs::path radice = cartella_corpus();
  if (radice.empty()) return files;
  for (const char* sotto : {"mspdi", "mspdi-edge"})
    for (const auto& v : fs::directory_iterator(radice / sotto))
      if (v.path().extension() == ".xml") files.push_back(v.path());
  // Directory iteration has no specified order; sorting keeps the order of the cases stable.
  std::sort(files.begin(), files.end());
  return files;
}

class CorpusMspdi : public testing::TestWithParam<fs::path> {};

// Guards the size of the corpus, since the parameterized cases would simply become fewer if files
// went missing. Adding or removing a file means updating this number.
TEST(CorpusMspdiElenco, TuttiIFilePresenti) {
  if (cartella_corpus().empty()) GTEST_SKIP() << "shared/corpus non trovato accanto al sorgente";
  EXPECT_EQ(file_corpus().size(), 147u);
}

TEST_P(CorpusMspdi, LettoContatoEImportato) {
  const fs::path& f = GetParam();
  const std::string task = "//" + el("Tasks") + "/" + el("Task") + "[" + uid_valido("UID") + "]";
  const std::string xp_task = "count(" + task + ")";
  // Links are counted only under tasks with a valid UID, and only when they name a predecessor.
  const std::string xp_legami = "count(" + task + "/" + el("PredecessorLink") + "[" + campo("PredecessorUID") + "!=''])";
  const std::string xp_risorse = "count(//" + el("Resources") + "/" + el("Resource") + "[" + uid_valido("UID") + "])";
  // An assignment needs a valid task UID and a resource UID that is neither empty nor 65535 nor
  // -65535; a resource UID of 0 is still counted.
  const std::string xp_assegnazioni = "count(//" + el("Assignments") + "/" + el("Assignment") + "[" +
                                      uid_valido("TaskUID") + " and " + campo("ResourceUID") + "!='' and " +
                                      campo("ResourceUID") + "!='65535' and " + campo("ResourceUID") + "!='-65535'])";
  CartellaTemporanea tmp;
  long n_task = conta_xpath(f, xp_task);
  ASSERT_GE(n_task, 0) << "xmllint non ha letto il file";
  auto piano = leggi_piano(f.string());
  // A file without countable tasks must be refused with this exact message, and there is nothing
  // further to import.
  if (n_task == 0) {
    ASSERT_FALSE(piano.has_value());
    EXPECT_EQ(piano.error(), "nessun task trovato nel file XML: è un export di MS Project?");
    return;
  }
  ASSERT_TRUE(piano.has_value()) << piano.error();
  std::size_t legami = 0;
  for (const auto& t : piano->tasks) legami += t.predecessors.size();
  EXPECT_EQ(static_cast<long>(piano->tasks.size()), n_task);
  // If xmllint fails here it yields -1, which no size can equal, so the comparison fails rather
  // than passing unnoticed.
  EXPECT_EQ(static_cast<long>(legami), conta_xpath(f, xp_legami));
  EXPECT_EQ(static_cast<long>(piano->resources.size()), conta_xpath(f, xp_risorse));
  EXPECT_EQ(static_cast<long>(piano->assignments.size()), conta_xpath(f, xp_assegnazioni));

  auto anteprima = smista_comando_json("preview_plan_import", Json{{"percorso", f.string()}});
  // Two layers are checked: the outer one must hold a result, and the inner one holds either the
  // JSON text or an error.
  ASSERT_TRUE(anteprima && *anteprima) << (anteprima && !*anteprima ? anteprima->error() : "");
  EXPECT_EQ(Json::parse(**anteprima)["taskCount"], n_task);

  std::string dest = tmp.file("piano.evmproj");
  auto r = smista_comando_json("commit_plan_import", Json{{"origine", f.string()}, {"destinazione", dest},
                                                          {"nome", f.stem().string()}, {"opzioni", Json::object()}});
  ASSERT_TRUE(r.has_value());
  if (!*r) {
    // The only refusal a well-formed plan may meet: two tasks with one UID.
    EXPECT_TRUE(r->error().starts_with("scrittura del progetto: chiavi UID duplicate nel file: ")) << r->error();
    // A refused import must not leave a project file behind.
    EXPECT_FALSE(fs::exists(dest));
    return;
  }
  // The file is reopened from disk, so the task count below checks what was really written.
  auto db = apri_database(dest, ModoApertura::esistente);
  ASSERT_TRUE(db.has_value());
  EXPECT_EQ(valore(*db, "SELECT count(*) FROM task"), std::to_string(n_task));
}

// The folder name comes first so that files with the same stem in the two folders stay distinct.
// Other characters become underscores, as GoogleTest requires: mspdi-edge/a b.xml gives
// mspdi_edge_a_b.
std::string nome_caso(const testing::TestParamInfo<fs::path>& i) {
  std::string n = i.param.parent_path().filename().string() + "_" + i.param.stem().string();
  for (auto& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(File, CorpusMspdi, testing::ValuesIn(file_corpus()), nome_caso);
// Without the corpus the list is empty, and GoogleTest would otherwise report a suite with no
// instances as a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusMspdi);

}  // namespace

// Plans and workbooks that are not ordinary files, given to every command that reads one: a FIFO is refused at
// once (the window runs commands one at a time, so a command waiting on one would freeze every window), a folder
// gets the system's own sentence, and a file beyond its kind's bound is refused before it is read. Nothing is
// created, and the project given stays as it was. Everything is made inside the test's own folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "app/comandi/dispatcher.h"
#include "file/lettura.h"
#include "tests/db/aiuto_db.h"
#include "tests/db/aiuto_fifo.h"

namespace {

namespace fs = std::filesystem;

enum class Genere { fifo, cartella, enorme };

struct Comando {
  const char* nome;
  const char* comando;
  const char* file;      // the name given to the special file: its extension picks the reader
  uint64_t massimo;      // the bound of its kind
  std::function<Json(const std::string& file, const std::string& progetto, const std::string& nuovo)> args;
};

Json solo(const std::string& f, const std::string&, const std::string&) { return Json{{"percorso", f}}; }

const Comando kComandi[] = {
    {"ispeziona_xml", "inspect_plan_file", "piano.xml", kMassimoPiano, solo},
    {"ispeziona_csv", "inspect_plan_file", "piano.csv", kMassimoPiano, solo},
    {"ispeziona_xlsx", "inspect_plan_file", "piano.xlsx", kMassimoFoglio, solo},
    {"anteprima_piano_xml", "preview_plan_import", "piano.xml", kMassimoPiano, solo},
    {"anteprima_piano_xls", "preview_plan_import", "piano.xls", kMassimoFoglio, solo},
    {"commit_piano_csv", "commit_plan_import", "piano.csv", kMassimoPiano,
     [](const std::string& f, const std::string&, const std::string& n) {
       return Json{{"origine", f}, {"destinazione", n}, {"nome", "X"}, {"opzioni", Json::object()}};
     }},
    {"risincronizza_xml", "resync_plan", "piano.xml", kMassimoPiano,
     [](const std::string& f, const std::string& p, const std::string&) {
       return Json{{"percorso", p}, {"origine", f}};
     }},
    {"anteprima_workbook", "anteprima_workbook", "libro.xlsx", kMassimoFoglio, solo},
    {"anteprima_workbook_xls", "anteprima_workbook", "libro.xls", kMassimoFoglio, solo},
    {"importa_workbook", "importa_workbook", "libro.xlsx", kMassimoFoglio,
     [](const std::string& f, const std::string&, const std::string& n) {
       return Json{{"origine", f}, {"destinazione", n}, {"nome", "X"}};
     }},
    {"aggiorna_workbook", "aggiorna_workbook", "libro.xlsx", kMassimoFoglio,
     [](const std::string& f, const std::string& p, const std::string&) {
       return Json{{"origine", f}, {"progetto", p}};
     }},
};

class FileSpeciali : public testing::Test {
 protected:
  CartellaTemporanea c_;
  std::string progetto_ = c_.file("progetto.evmproj");
  void SetUp() override {
    auto r = smista_comando_json("nuovo_progetto", Json{{"percorso", progetto_}, {"nome", "P"}});
    ASSERT_TRUE(r && *r);
  }

  // Runs every command on a special file of the kind; `atteso` gives the sentence its error must contain.
  void prova(Genere genere, const std::function<std::string(const Comando&, const std::string&)>& atteso) {
    for (const Comando& k : kComandi) {
      SCOPED_TRACE(k.nome);
      const std::string f = c_.file(std::string(k.nome) + "-" + k.file);
      switch (genere) {
        case Genere::fifo: ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); break;
        case Genere::cartella: ASSERT_TRUE(fs::create_directory(f)); break;
        case Genere::enorme: file_sparso(f, k.massimo + 1); break;
      }
      const std::string nuovo = c_.file(std::string(k.nome) + ".evmproj");
      const std::string prima = contenuto_file(progetto_);
      auto r = senza_attese([&] { return smista_comando_json(k.comando, k.args(f, progetto_, nuovo)); }, {f});
      ASSERT_TRUE(r.has_value());
      ASSERT_FALSE(r->has_value()) << **r;
      const std::string& e = r->error();
      EXPECT_NE(e.find(atteso(k, f)), std::string::npos) << e;
      EXPECT_EQ(e.find("errore interno"), std::string::npos) << e;
      EXPECT_FALSE(fs::exists(nuovo));
      EXPECT_TRUE(contenuto_file(progetto_) == prima);
    }
    // Nothing else appeared beside them: no project, no temporary.
    for (const auto& voce : fs::directory_iterator(c_.percorso())) {
      const std::string n = voce.path().filename().string();
      EXPECT_TRUE(n == "progetto.evmproj" || n.find('-') != std::string::npos) << n;
    }
  }
};

TEST_F(FileSpeciali, UnaFifoERifiutataSubito) {
  prova(Genere::fifo, [](const Comando&, const std::string& f) { return non_file_regolare(f); });
}

TEST_F(FileSpeciali, UnaCartellaHaLaFraseDelSistema) {
  prova(Genere::cartella, [](const Comando&, const std::string&) { return testo_errore_os(EISDIR); });
}

TEST_F(FileSpeciali, UnFileOltreIlLimiteNonVieneLetto) {
  prova(Genere::enorme, [](const Comando& k, const std::string&) { return file_troppo_grande(k.massimo); });
}

}  // namespace

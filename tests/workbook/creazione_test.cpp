// Every command that makes a new file takes the same road: the name must be free (a link that points nowhere is
// taken: following it would create a file somewhere else), the content is written under a hidden temporary name
// beside the destination, and what an earlier run left behind when it died there is removed by the next run for
// the same destination, while a temporary still being written by a living process is left alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "file/creazione.h"
#include "tests/workbook/aiuto_workbook.h"

namespace {

namespace fs = std::filesystem;

class CreazioneFile : public ProgettoEsportato {
 protected:
  void SetUp() override {
    ProgettoEsportato::SetUp();
    salva(workbook_di_prova());
    workbook_ = esporta(Json::object(), Json::object(), "origine.xlsx");
    piano_ = file("piano.csv");
    std::ofstream(piano_) << "UID;Nome;Inizio;Fine;Costo\n1;Scavo;2025-03-10;2025-03-14;500\n";
  }

  struct Creazione {
    const char* nome;
    std::string comando;
    std::function<Json(const std::string& destinazione)> args;
    std::string esiste;  // the sentence for a name already taken, after "il file <destinazione>"
  };

  std::vector<Creazione> creazioni() {
    return {
        {"nuovo_progetto", "nuovo_progetto",
         [](const std::string& d) { return Json{{"percorso", d}, {"nome", "N"}}; }, " esiste già"},
        {"commit_plan_import", "commit_plan_import",
         [this](const std::string& d) {
           return Json{{"origine", piano_}, {"destinazione", d}, {"nome", "N"}, {"opzioni", Json::object()}};
         },
         " esiste già: scegli un altro nome"},
        {"importa_workbook", "importa_workbook",
         [this](const std::string& d) { return Json{{"origine", workbook_}, {"destinazione", d}, {"nome", "N"}}; },
         " esiste già: scegli un altro nome"},
        {"esporta_workbook", "esporta_workbook",
         [this](const std::string& d) {
           return Json{{"percorso", percorso()}, {"destinazione", d}, {"cache", Json::object()},
                       {"opzioni", Json::object()}};
         },
         " esiste già"},
        {"salva_testo", "salva_testo", [](const std::string& d) { return Json{{"percorso", d}, {"contenuto", "a;b\n"}}; },
         " esiste già"},
    };
  }

  // The hidden names in the test's folder.
  std::vector<std::string> nascosti() const {
    std::vector<std::string> out;
    for (const auto& v : fs::directory_iterator(fs::path(file("x")).parent_path())) {
      const std::string n = v.path().filename().string();
      if (n.starts_with(".")) out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  std::string workbook_, piano_;
};

TEST_F(CreazioneFile, UnLinkCheNonPuntaANullaOccupaIlNome) {
  for (const Creazione& c : creazioni()) {
    SCOPED_TRACE(c.nome);
    const std::string dest = file(std::string(c.nome) + ".out");
    const std::string bersaglio = file(std::string(c.nome) + "-bersaglio");
    fs::create_symlink(bersaglio, dest);
    auto r = smista_comando_json(c.comando, c.args(dest));
    ASSERT_TRUE(r.has_value());
    ASSERT_FALSE(r->has_value()) << **r;
    EXPECT_EQ(r->error(), "il file " + dest + c.esiste);
    EXPECT_TRUE(fs::is_symlink(dest));
    EXPECT_FALSE(fs::exists(fs::symlink_status(bersaglio)));
  }
  EXPECT_EQ(nascosti(), std::vector<std::string>{});
}

TEST_F(CreazioneFile, GliAvanziDiUnaCorsaMortaVannoViaAllaProssima) {
  for (const Creazione& c : creazioni()) {
    SCOPED_TRACE(c.nome);
    const std::string nome = std::string(c.nome) + ".out";
    const std::string dest = file(nome);
    // Another run for the same name, still writing: its temporary is held and must stay.
    std::optional<FileNuovo> vivo;
    {
      auto v = FileNuovo::accanto_a(dest);
      ASSERT_TRUE(v.has_value()) << v.error();
      vivo.emplace(std::move(*v));
    }
    // A run killed while writing: its temporary, with the journal SQLite had beside it; and a journal whose
    // database is already gone.
    const std::string morto = file("." + nome + ".orvana-Morto1");
    std::ofstream(morto) << "mezzo progetto";
    std::ofstream(morto + "-journal") << "giornale";
    std::ofstream(file("." + nome + ".orvana-Orfan1-journal")) << "giornale";

    auto r = smista_comando_json(c.comando, c.args(dest));
    ASSERT_TRUE(r && *r) << (r && !*r ? r->error() : "");
    EXPECT_TRUE(fs::is_regular_file(dest));
    EXPECT_EQ(nascosti(), std::vector<std::string>{fs::path(vivo->temporaneo()).filename().string()});
    const std::string vivo_nome = vivo->temporaneo();
    vivo.reset();
    EXPECT_FALSE(fs::exists(vivo_nome));
  }
  EXPECT_EQ(nascosti(), std::vector<std::string>{});
}

}  // namespace

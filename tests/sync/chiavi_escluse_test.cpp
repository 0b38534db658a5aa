// A row left out of a pull is a row the hub holds and this copy lacks. When this copy then makes its own row with
// the same meaningful key (the report of that day, the field of that name, that field's value on that day), its
// push must not reach the hub, whose constraint would refuse the package: the push is refused with a sentence that
// says to pull, the next pull offers the clash as a conflict, and after a side is chosen the copies converge.
#include <gtest/gtest.h>

#include "evm-sync/trasporto.h"
#include "tests/sync/aiuto_sync.h"

using namespace prova_sync;
namespace fs = std::filesystem;

namespace {

struct Caso {
  const char* nome;
  const char* entita;  // the table of the row left out
  // The edit each copy makes on its own: first b's (pushed, then left out by a), then a's.
  Json (*modifica)(const std::string& file, const std::string& testo);
  const char* lato;    // the side a takes when the clash comes back as a conflict
};

int64_t primo_id(const std::string& f, const std::string& sql) { return std::stoll(valore(f, sql)); }

const Caso kCasi[] = {
    {"giorno_della_stessa_data", "daily_report",
     [](const std::string& f, const std::string& t) {
       return comando("daily_report_crea_giorno", {{"percorso", f}, {"data", "2026-03-09"}, {"nota", t}});
     },
     "mio"},
    {"campo_con_lo_stesso_nome", "daily_report_field_def",
     [](const std::string& f, const std::string& t) {
       return comando("daily_report_crea_campo",
                      {{"percorso", f}, {"nome", "Mezzi"}, {"tipo", t == "B" ? "number" : "text"}});
     },
     "loro"},
    {"valore_dello_stesso_campo_e_giorno", "daily_report_field_value",
     [](const std::string& f, const std::string& t) {
       return comando("daily_report_imposta_valore_campo",
                      {{"percorso", f}, {"giornoId", primo_id(f, "SELECT id FROM daily_report")},
                       {"campoId", primo_id(f, "SELECT id FROM daily_report_field_def WHERE name = 'Meteo'")},
                       {"valore", t}});
     },
     "mio"},
};

class ChiaviEscluse : public ::testing::TestWithParam<Caso> {};

TEST_P(ChiaviEscluse, PushRifiutatoPrimaDellHubEPoiConflitto) {
  const Caso& caso = GetParam();
  Cartella c;
  const std::string a = c.file("a.evmproj"), b = c.file("b.evmproj"), hub = c.file("hub");
  const std::string file_hub = (fs::path(hub) / "hub.evmproj").string();
  ok("nuovo_progetto", {{"percorso", a}, {"nome", "Cantiere"}});
  ok("daily_report_crea_campo", {{"percorso", a}, {"nome", "Meteo"}, {"tipo", "text"}});
  ok("daily_report_crea_giorno", {{"percorso", a}, {"data", "2026-03-02"}, {"nota", "inizio"}});
  salva_versione(a);
  ok("sync_configura_hub", {{"percorso", a}, {"cartella", hub}});
  ASSERT_EQ(ok("sync_push", {{"percorso", a}})["nuovaRevisione"], 1);
  fs::copy_file(file_hub, b);
  ok("sync_configura_hub", {{"percorso", b}, {"cartella", hub}});

  // b makes the row and pushes it; a leaves it out of its pull.
  Json fatto = caso.modifica(b, "B");
  ASSERT_FALSE(fatto.contains("errore")) << fatto.dump();
  salva_versione(b);
  ASSERT_EQ(ok("sync_push", {{"percorso", b}})["nuovaRevisione"], 2);
  Json anteprima = ok("sync_anteprima_pull", {{"percorso", a}});
  Json escludi = Json::array();
  for (const auto& r : anteprima["righe"]) {
    if (r["entity"] == caso.entita) {
      escludi.push_back({{"entity", r["entity"]}, {"entityGlobalUid", r["entityGlobalUid"]}});
    }
  }
  ASSERT_EQ(escludi.size(), 1u) << anteprima.dump();
  Json tirato = comando("sync_applica_pull",
                        {{"percorso", a}, {"risoluzioni", Json::array()}, {"escludi", escludi}});
  ASSERT_FALSE(tirato.contains("errore")) << tirato.dump();

  // a makes its own row with the same key: the push is refused before the hub is touched.
  fatto = caso.modifica(a, "A");
  ASSERT_FALSE(fatto.contains("errore")) << fatto.dump();
  salva_versione(a);
  const std::string hub_prima = impronta_sync(file_hub);
  const std::string rifiuto = errore_di("sync_push", {{"percorso", a}});
  EXPECT_EQ(rifiuto, "push rifiutato: la riga " + std::string(caso.entita) + " (global_uid " +
                         escludi[0]["entityGlobalUid"].get<std::string>() +
                         ") lasciata fuori da un pull ha la stessa chiave di una riga di questa copia — fai un pull "
                         "e scegli un lato");
  EXPECT_EQ(sincro::leggi_stato_hub(hub)->revision, 2);
  EXPECT_TRUE(impronta_sync(file_hub) == hub_prima);
  std::error_code ec;
  EXPECT_TRUE(fs::is_empty(fs::path(hub) / "incoming", ec));
  EXPECT_EQ(valore(a, "SELECT COUNT(*) FROM progress_package WHERE hub_revision IS NULL"), "0");

  // The next pull offers the clash; with a side chosen, both copies and the hub end equal.
  anteprima = ok("sync_anteprima_pull", {{"percorso", a}});
  Json ris = Json::array();
  for (const auto& k : anteprima["conflitti"]) {
    EXPECT_EQ(k["tipo"]["tipo"], "chiaveNaturale") << k.dump();
    ris.push_back({{"entity", k["entity"]}, {"entityGlobalUid", k["entityGlobalUid"]}, {"campo", nullptr},
                   {"lato", caso.lato}});
  }
  ASSERT_EQ(ris.size(), 1u) << anteprima.dump();
  tirato = comando("sync_applica_pull", {{"percorso", a}, {"risoluzioni", ris}, {"escludi", Json::array()}});
  ASSERT_FALSE(tirato.contains("errore")) << tirato.dump();
  Json spinto = comando("sync_push", {{"percorso", a}});
  ASSERT_FALSE(spinto.contains("errore")) << spinto.dump();
  Json b_tira =
      comando("sync_applica_pull", {{"percorso", b}, {"risoluzioni", Json::array()}, {"escludi", Json::array()}});
  ASSERT_FALSE(b_tira.contains("errore")) << b_tira.dump();
  const std::string atteso = impronta_sync(file_hub);
  for (const auto& f : {a, b}) {
    EXPECT_TRUE(impronta_sync(f) == atteso) << f << "\n" << differenze(atteso, impronta_sync(f));
    EXPECT_EQ(valore(f, "SELECT COUNT(*) FROM audit_log WHERE pushed_in_package IS NULL"), "0") << f;
  }
}

INSTANTIATE_TEST_SUITE_P(Casi, ChiaviEscluse, ::testing::ValuesIn(kCasi),
                         [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

}  // namespace

// The rules of a saved version apart from the database: JSON equality, the net effect of a row, and the order in
// which a version's rows are written.
#include "evm-db/sync/effetto_netto.h"

#include <gtest/gtest.h>

namespace {

std::optional<Json> j(const char* testo) {
  if (!testo) return std::nullopt;
  return Json::parse(testo);
}

TEST(JsonUguali, Casi) {
  struct Caso {
    const char* nome;
    const char* a;
    const char* b;
    bool uguali;
  } casi[] = {
      {"InteroEReale", "2", "2.0", false},
      {"RealiUguali", "2.5", "2.50", true},
      {"InteroConSegnoESenza", "5", "5", true},
      {"NegativoENonNegativo", "-1", "18446744073709551615", false},
      {"MembriInAltroOrdine", R"({"a":1,"b":[1,"x"]})", R"({"b":[1,"x"],"a":1})", true},
      {"MembroMancante", R"({"a":1,"b":null})", R"({"a":1})", false},
      {"MembroInPiu", R"({"a":1})", R"({"a":1,"c":1})", false},
      {"ArrayInAltroOrdine", "[1,2]", "[2,1]", false},
      {"RealeNellOggetto", R"({"d":2})", R"({"d":2.0})", false},
      {"NullENull", "null", "null", true},
      {"NullEZero", "null", "0", false},
      {"BooleanoEIntero", "true", "1", false},
      {"TestiDiversi", R"("Getto")", R"("getto")", false},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(json_uguali(Json::parse(c.a), Json::parse(c.b)), c.uguali);
    EXPECT_EQ(json_uguali(Json::parse(c.b), Json::parse(c.a)), c.uguali);
  }
}

TEST(EffettoNetto, Casi) {
  struct Caso {
    const char* nome;
    const char* prima;  // last committed state, nullptr = none
    const char* dopo;   // row now, nullptr = no row
    const char* azione; // nullptr = nothing to record
  } casi[] = {
      {"CreataEdEliminata", nullptr, nullptr, nullptr},
      {"Creata", nullptr, R"({"id":1,"name":"A"})", "crea"},
      {"Eliminata", R"({"id":1,"name":"A"})", nullptr, "elimina"},
      {"Invariata", R"({"id":1,"name":"A"})", R"({"name":"A","id":1})", nullptr},
      {"Modificata", R"({"id":1,"name":"A"})", R"({"id":1,"name":"B"})", "modifica"},
      {"DaInteroAReale", R"({"id":1,"d":2})", R"({"id":1,"d":2.0})", "modifica"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    auto a = effetto_netto(j(c.prima), j(c.dopo));
    if (!c.azione) {
      EXPECT_FALSE(a.has_value());
    } else {
      ASSERT_TRUE(a.has_value());
      EXPECT_EQ(nome_azione(*a), c.azione);
    }
  }
}

// The rows of a version in the order their marks were made, and the order they are written in.
TEST(OrdineDellaVersione, Casi) {
  const RiferimentiTabelle rif{
      {"task", {{"parent_task_id", "task"}, {"kanban_board_id", "kanban_board"}, {"wbs_id", "wbs"}}},
      {"kanban_column", {{"board_id", "kanban_board"}}},
      {"kanban_board", {}},
      {"wbs", {{"parent_id", "wbs"}}},
      {"assignment", {{"task_id", "task"}, {"resource_id", "resource"}}},
  };
  using A = AzioneVersione;
  struct Caso {
    const char* nome;
    std::vector<RigaVersione> righe;
    std::vector<std::size_t> ordine;
  };
  const Caso casi[] = {
      {"NessunRiferimentoTieneLOrdineDelleMarche",
       {{"task", 3, A::modifica, j(R"({"id":3})"), j(R"({"id":3})")},
        {"wbs", 1, A::crea, std::nullopt, j(R"({"id":1})")}},
       {0, 1}},
      // A task renamed, then a board created and the task put on it: the board comes first.
      {"LaLavagnaPrimaDelTaskCheVaSuDiEssa",
       {{"task", 3, A::modifica, j(R"({"id":3,"kanban_board_id":null})"), j(R"({"id":3,"kanban_board_id":7})")},
        {"kanban_board", 7, A::crea, std::nullopt, j(R"({"id":7})")}},
       {1, 0}},
      {"IlPadreCreatoPrimaDelFiglio",
       {{"wbs", 5, A::crea, std::nullopt, j(R"({"id":5,"parent_id":4})")},
        {"wbs", 4, A::crea, std::nullopt, j(R"({"id":4,"parent_id":3})")},
        {"wbs", 3, A::crea, std::nullopt, j(R"({"id":3,"parent_id":null})")}},
       {2, 1, 0}},
      {"IlFiglioEliminatoPrimaDelPadre",
       {{"kanban_board", 7, A::elimina, j(R"({"id":7})"), std::nullopt},
        {"kanban_column", 2, A::elimina, j(R"({"id":2,"board_id":7})"), std::nullopt},
        {"task", 9, A::modifica, j(R"({"id":9,"kanban_board_id":null})"), j(R"({"id":9,"kanban_board_id":null})")}},
       {1, 0, 2}},
      {"ChiSiStaccaPrimaDellEliminazione",
       {{"kanban_board", 7, A::elimina, j(R"({"id":7})"), std::nullopt},
        {"task", 9, A::modifica, j(R"({"id":9,"kanban_board_id":7})"), j(R"({"id":9,"kanban_board_id":null})")}},
       {1, 0}},
      // A reference to a row that is only modified, or not in the version, asks for nothing.
      {"RiferimentoAUnaRigaSoloModificata",
       {{"assignment", 4, A::crea, std::nullopt, j(R"({"id":4,"task_id":3,"resource_id":8})")},
        {"task", 3, A::modifica, j(R"({"id":3})"), j(R"({"id":3,"name":"x"})")}},
       {0, 1}},
      {"StessaIdInAltraTabella",
       {{"assignment", 4, A::crea, std::nullopt, j(R"({"id":4,"task_id":3,"resource_id":3})")},
        {"resource", 3, A::crea, std::nullopt, j(R"({"id":3})")},
        {"wbs", 3, A::crea, std::nullopt, j(R"({"id":3})")}},
       {1, 0, 2}},
      {"CicloRicadeSullOrdineDelleMarche",
       {{"task", 1, A::crea, std::nullopt, j(R"({"id":1,"parent_task_id":2})")},
        {"task", 2, A::crea, std::nullopt, j(R"({"id":2,"parent_task_id":1})")}},
       {0, 1}},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(ordina_righe_versione(c.righe, rif), c.ordine);
  }
}

}  // namespace

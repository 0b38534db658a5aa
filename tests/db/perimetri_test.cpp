// Scopes: which tasks a WBS code takes, the refusals, and the list.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "evm-db/auth/perimetri.h"
#include "tests/db/modello_db.h"

namespace {

// Nodes chosen to trip a prefix or pattern match: "1" and "10", "1.2" and "1.20", "A" and "a", "_" and "%".
// Each node holds one ordinary task named after its code; "1.2.1" also holds a summary task, "S" only summaries.
constexpr const char* kPiano =
    "INSERT INTO project (id, name, source_type) VALUES (1, 'P', 'manuale');"
    "INSERT INTO wbs (id, project_id, code, name) VALUES"
    " (1, 1, '1', 'n'), (2, 1, '1.2', 'n'), (3, 1, '1.2.1', 'n'), (4, 1, '1.2.1.3', 'n'), (5, 1, '1.20', 'n'),"
    " (6, 1, '1.21', 'n'), (7, 1, '10', 'n'), (8, 1, '10.1', 'n'), (9, 1, 'A', 'n'), (10, 1, 'A.1', 'n'),"
    " (11, 1, 'a', 'n'), (12, 1, 'a.1', 'n'), (13, 1, '1_2', 'n'), (14, 1, '1x2', 'n'), (15, 1, '1%', 'n'),"
    " (16, 1, '1%.1', 'n'), (17, 1, '1xy.1', 'n'), (18, 1, 'S', 'n'), (19, 1, 'Foglia', 'n'), (20, 1, '1.2x', 'n');"
    "INSERT INTO task (project_id, wbs_id, uid_source, name, is_summary)"
    " SELECT 1, id, code, 't', 0 FROM wbs WHERE code <> 'S';"
    "INSERT INTO task (project_id, wbs_id, uid_source, name, is_summary) VALUES"
    " (1, 3, 'somma-1.2.1', 't', 1), (1, 18, 'somma-S', 't', 1), (1, NULL, 'senza-wbs', 't', 0);"
    "INSERT INTO user_profile (id, user_uid, display_name, active) VALUES (1, 'admin', 'Admin', 1),"
    " (2, 'ivo', 'Ivo Inattivo', 0);";

// Gives each test its own copy of the migrated file with kPiano loaded, so that scopes written by
// one test are not seen by another.
class Perimetri : public testing::Test {
 protected:
  void SetUp() override {
    db_.emplace(copia_file_migrato(dir_.file("p.evmproj")));
    esegui(*db_, kPiano);
  }
  // The sorting sits in a subquery because group_concat joins rows as they arrive. A scope without
  // tasks gives NULL, which the case for node S expects to read as an empty string.
  std::string task_del_perimetro(int64_t id) {
    return valore(*db_, "SELECT group_concat(uid_source, ' ') FROM (SELECT uid_source FROM scope_task WHERE"
                        " scope_id = " + std::to_string(id) + " ORDER BY uid_source)");
  }
  // Counts of scopes, copied tasks and change marks joined as 0/0/0; equal texts before and after
  // a call mean that it added no row to these tables.
  std::string stato() {
    return valore(*db_, "SELECT (SELECT count(*) FROM scope) || '/' || (SELECT count(*) FROM scope_task) || '/' ||"
                        " (SELECT count(*) FROM dirty_entity)");
  }

  // Declared before db_ so that it is destroyed after it: the connection goes first, then the
  // folder holding its file.
  CartellaTemporanea dir_;
  // Optional because the Db can only be made in SetUp, once the file has been copied.
  std::optional<Db> db_;
};

struct CasoSottoalbero {
  const char* nome;
  const char* codice;
  const char* task;  // uid_source of the copied tasks, in byte order, space-separated
  // A failing row is named by its case, not dumped as bytes.
  friend void PrintTo(const CasoSottoalbero& c, std::ostream* os) { *os << c.nome; }
};

// Perimetri already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Sottoalbero : public Perimetri, public testing::WithParamInterface<CasoSottoalbero> {};

TEST_P(Sottoalbero, CopiaIlNodoEIDiscendentiSoltanto) {
  auto id = inserisci_perimetro(*db_, 1, "Area", GetParam().codice, std::nullopt);
  ASSERT_TRUE(id) << id.error();
  // Compares the whole list, so a task too many fails just as a missing one does.
  EXPECT_EQ(task_del_perimetro(*id), GetParam().task);
}

// A descendant must start with the root's code and a dot: 1.2 takes 1.2.1 but not 1.20 or 1.2x,
// while 1 takes all three. Read as a LIKE pattern, 1_2 would also match 1x2. Summary tasks are not
// copied, so S succeeds with no task at all. The last literal is split after its no-break space
// because the hex escape would otherwise swallow the digit 1 that follows.
INSTANTIATE_TEST_SUITE_P(
    Perimetri, Sottoalbero,
    testing::Values(CasoSottoalbero{"annidati_non_1_20_ne_1_2x", "1.2", "1.2 1.2.1 1.2.1.3"},
                    CasoSottoalbero{"uno_non_prende_dieci", "1", "1 1.2 1.2.1 1.2.1.3 1.20 1.21 1.2x"},
                    CasoSottoalbero{"dieci_non_prende_uno", "10", "10 10.1"},
                    CasoSottoalbero{"maiuscola_non_prende_minuscola", "A", "A A.1"},
                    CasoSottoalbero{"minuscola_non_prende_maiuscola", "a", "a a.1"},
                    CasoSottoalbero{"trattino_basso_letterale", "1_2", "1_2"},
                    CasoSottoalbero{"percento_letterale", "1%", "1% 1%.1"},
                    CasoSottoalbero{"foglia_senza_figli", "Foglia", "Foglia"},
                    CasoSottoalbero{"solo_riepiloghi_nessun_task", "S", ""},
                    CasoSottoalbero{"codice_rifilato", " \xC2\xA0" "1.2.1.3\t", "1.2.1.3"}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST_F(Perimetri, RigaScrittaComeUnaRegolaWbs) {
  auto id = inserisci_perimetro(*db_, 1, "  Area A  ", " 1.2 ", std::string("admin"));
  ASSERT_TRUE(id) << id.error();
  // The owner is stored as the profile's row id, 1, not as the text admin. 36 is the length of a
  // UUID in text form, and the closing 11 is two flags side by side: no approver and no plan hash.
  EXPECT_EQ(valore(*db_, "SELECT project_id || '|' || name || '|' || rule_kind || '|' || rule_json || '|' ||"
                         " owner_user_id || '|' || length(global_uid) || '|' || (approver_user_id IS NULL) ||"
                         " (plan_hash IS NULL) FROM scope"),
            "1|Area A|wbs|{\"wbs\":\"1.2\"}|1|36|11");
  // Every copied row carries the scope's own instant and the task's UID of that moment.
  EXPECT_EQ(valore(*db_, "SELECT count(*) FROM scope_task t JOIN scope s ON s.id = t.scope_id"
                         " WHERE t.added_at = s.resolved_at AND t.added_by IS NULL"),
            "3");
  // Checks the shape of an instant such as 2024-01-31T10:00:00Z: 20 characters, T in eleventh
  // place and Z in the last.
  EXPECT_EQ(valore(*db_, "SELECT length(resolved_at) || substr(resolved_at, 11, 1) || substr(resolved_at, 20) FROM scope"),
            "20TZ");
  // One change mark, for the scope row only.
  EXPECT_EQ(valore(*db_, "SELECT group_concat(entity || ':' || entity_id) FROM dirty_entity"),
            "scope:" + std::to_string(*id));
}

// A quote and a backslash are special in JSON, so the code must be escaped on writing and
// unescaped on reading to make the round trip.
TEST_F(Perimetri, CodiceConCaratteriDaEscapareNellaRegola) {
  esegui(*db_, "INSERT INTO wbs (project_id, code, name) VALUES (1, 'a\"b\\c', 'n')");
  auto id = inserisci_perimetro(*db_, 1, "X", "a\"b\\c", std::nullopt);
  ASSERT_TRUE(id) << id.error();
  // The raw literal shows the stored text as it is, with a backslash before the quote and another
  // before the backslash.
  EXPECT_EQ(valore(*db_, "SELECT rule_json FROM scope"), R"({"wbs":"a\"b\\c"})");
  auto righe = elenca_perimetri(*db_, 1);
  ASSERT_TRUE(righe);
  EXPECT_EQ(righe->at(0).codice_wbs, "a\"b\\c");
}

struct CasoRifiuto {
  const char* nome;
  const char* nome_perimetro;
  const char* codice;
  std::optional<std::string> proprietario;
  const char* atteso;
  // A failing row is named by its case, not dumped as bytes.
  friend void PrintTo(const CasoRifiuto& c, std::ostream* os) { *os << c.nome; }
};

class PerimetroRifiutato : public Perimetri, public testing::WithParamInterface<CasoRifiuto> {};

// A refusal must return the exact sentence and leave the database as it was, so the counts are
// taken on both sides of the call.
TEST_P(PerimetroRifiutato, FraseENienteScritto) {
  const auto& c = GetParam();
  const std::string prima = stato();
  auto r = inserisci_perimetro(*db_, 1, c.nome_perimetro, c.codice, c.proprietario);
  ASSERT_FALSE(r) << *r;
  EXPECT_EQ(r.error(), c.atteso);
  EXPECT_EQ(stato(), prima);
}

// The rows also fix the order of the checks: blank texts, then the code, then the owner. Code 9
// with owner x fails on both, and the code is the one reported. Messages quote the code trimmed
// but the owner as given, hence the two spaces before admin. The blank name contains an
// ideographic space, so trimming goes beyond ASCII.
INSTANTIATE_TEST_SUITE_P(
    Perimetri, PerimetroRifiutato,
    testing::Values(
        CasoRifiuto{"nome_di_spazi", " \xE3\x80\x80 ", "1", std::nullopt, "nome e codice WBS del perimetro sono obbligatori"},
        CasoRifiuto{"codice_di_spazi", "Area", "  ", std::nullopt, "nome e codice WBS del perimetro sono obbligatori"},
        // Blank texts are refused before the code or the owner is looked at.
        CasoRifiuto{"vuoti_prima_del_proprietario", "", "nessuno", std::string("x"),
                    "nome e codice WBS del perimetro sono obbligatori"},
        CasoRifiuto{"codice_inesistente_rifilato", "Area", " 9.9 ", std::nullopt, "il codice WBS 9.9 non esiste nel progetto"},
        CasoRifiuto{"codice_solo_con_altre_maiuscole", "Area", "foglia", std::nullopt,
                    "il codice WBS foglia non esiste nel progetto"},
        CasoRifiuto{"codice_prima_del_proprietario", "Area", "9", std::string("x"),
                    "il codice WBS 9 non esiste nel progetto"},
        CasoRifiuto{"proprietario_sconosciuto", "Area", "1", std::string("x"), "utente x non trovato"},
        // The owner's identifier is taken exactly as received.
        CasoRifiuto{"proprietario_non_rifilato", "Area", "1", std::string(" admin"), "utente  admin non trovato"},
        CasoRifiuto{"proprietario_altre_maiuscole", "Area", "1", std::string("Admin"), "utente Admin non trovato"}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST_F(Perimetri, ProprietarioVuotoOInattivo) {
  // An empty identifier means no owner and is not looked up, so it is stored as NULL and not
  // refused as an unknown user.
  auto senza = inserisci_perimetro(*db_, 1, "Senza", "10", std::string(""));
  ASSERT_TRUE(senza) << senza.error();
  // Only existence matters for an owner: ivo has active 0 and is still accepted, with profile id
  // 2.
  auto inattivo = inserisci_perimetro(*db_, 1, "Inattivo", "10", std::string("ivo"));
  ASSERT_TRUE(inattivo) << inattivo.error();
  EXPECT_EQ(valore(*db_, "SELECT group_concat(COALESCE(owner_user_id, 'null'), ' ') FROM scope ORDER BY id"), "null 2");
}

TEST_F(Perimetri, ElencoPerNomeConConteggiDiOra) {
  {
    // A project without scopes is a success with an empty list, not an error.
    auto e = elenca_perimetri(*db_, 1);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->empty());
  }
  ASSERT_TRUE(inserisci_perimetro(*db_, 1, "beta", "1.2", std::string("admin")));
  ASSERT_TRUE(inserisci_perimetro(*db_, 1, "Zeta", "10", std::nullopt));
  // The same name as the first scope, on another code: names may repeat within a project.
  ASSERT_TRUE(inserisci_perimetro(*db_, 1, "beta", "A", std::nullopt));
  // A task deleted afterwards leaves the count; one added afterwards never joins.
  esegui(*db_, "DELETE FROM task WHERE uid_source = '1.2.1'");
  // Hangs from node 1.2, inside the first scope's subtree, yet that scope's count stays at 2
  // because its tasks were copied on creation.
  esegui(*db_, "INSERT INTO task (project_id, wbs_id, uid_source, name) VALUES (1, 2, 'nuovo', 't')");
  // A rule that is not a WBS rule, or not JSON at all, lists without a code; an owner row that is gone, without a
  // name.
  esegui(*db_, "PRAGMA foreign_keys = OFF;"
               "INSERT INTO scope (project_id, name, rule_kind, rule_json, owner_user_id) VALUES"
               " (1, 'Guasto', 'wbs', '{wbs', 77), (1, 'Filone', 'filone', '{\"filone\":3}', NULL),"
               " (1, 'Numero', 'wbs', '{\"wbs\":5}', NULL);"
               "PRAGMA foreign_keys = ON;");
  // Foreign keys were off for the insert above because owner 77 has no profile row. One damaged
  // rule must not make the whole list fail.
  auto e = elenca_perimetri(*db_, 1);
  ASSERT_TRUE(e) << e.error();
  std::vector<std::string> righe;
  // Each scope is flattened into one text, with the word null for an empty optional, so that a
  // mismatch prints in readable form.
  for (const auto& r : *e) {
    righe.push_back(r.nome + "|" + r.codice_wbs.value_or("null") + "|" + std::to_string(r.task) + "|" +
                    r.proprietario.value_or("null"));
  }
  // Byte order: capitals first.
  EXPECT_EQ(righe, (std::vector<std::string>{"Filone|null|0|null", "Guasto|null|0|null", "Numero|null|0|null",
                                             "Zeta|10|2|null", "beta|1.2|2|Admin", "beta|A|2|null"}));
}

TEST(RegolePerimetri, CodiceDellaRegola) {
  struct Caso {
    const char* nome;
    const char* json;
    std::optional<std::string> codice;
  };
  // A code is returned only when the rule is an object whose wbs member is text. Extra members do
  // not matter, and a number, a null, a list or broken JSON gives no code instead of an exception.
  const std::vector<Caso> casi{
      {"regola_wbs", R"({"wbs":"1.2"})", "1.2"},
      {"membri_in_piu", R"({"altro":1,"wbs":"x"})", "x"},
      {"non_json", "{wbs", std::nullopt},
      {"vuota", "", std::nullopt},
      {"lista", R"(["wbs"])", std::nullopt},
      {"senza_wbs", R"({"filone":"x"})", std::nullopt},
      {"wbs_non_testo", R"({"wbs":12})", std::nullopt},
      {"wbs_null", R"({"wbs":null})", std::nullopt},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(codice_wbs_della_regola(c.json), c.codice);
  }
}

TEST(RegolePerimetri, RegolaDelSottoalbero) {
  struct Caso {
    const char* nodo;
    const char* radice;
    bool dentro;
  };
  // A node is inside its own subtree, but a parent is not inside its child's: 1 is not in 1.2.
  // Case counts, and an underscore stands for itself. The code 1. with nothing after the dot still
  // falls under 1, since the root followed by a dot is enough.
  const std::vector<Caso> casi{
      {"1", "1", true},       {"1.2", "1", true},   {"1.2.3", "1.2", true}, {"10", "1", false},
      {"1.20", "1.2", false}, {"1", "1.2", false},  {"a.1", "A", false},    {"A.1", "A", true},
      {"1x2", "1_2", false},  {"1.", "1", true},    {"", "1", false},       {"1_2.3", "1_2", true},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(std::string(c.nodo) + " in " + c.radice);
    EXPECT_EQ(nel_sottoalbero_wbs(c.nodo, c.radice), c.dentro);
  }
}

}  // namespace

// The role checks that commands reserved to some roles run first: every sentence, in the order the checks decide.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "evm-db/auth/ruoli.h"
#include "tests/db/modello_db.h"

namespace {

// Users without passwords: the checks never look at them.
constexpr const char* kUtenti =
    "INSERT INTO user_profile (id, user_uid, display_name, active) VALUES"
    " (1, 'anna', 'Anna Admin', 1), (2, 'sara', 'Sara Supervisore', 1), (3, 'carlo', 'Carlo Coordinatore', 1),"
    " (4, 'doppia', 'Dora Doppia', 1), (5, 'ivo', 'Ivo Inattivo', 0), (6, 'nino', 'Nino Senzaruoli', 1),"
    " (7, 'tutti', 'Tito Tutti', 1);"
    "INSERT INTO user_role (user_profile_id, role) VALUES"
    " (1, 'amministratore'), (2, 'supervisore'), (3, 'coordinatore_piano'),"
    " (4, 'supervisore'), (4, 'coordinatore_piano'), (5, 'coordinatore_piano'), (5, 'supervisore'),"
    " (7, 'amministratore'), (7, 'coordinatore_piano'), (7, 'supervisore'), (7, 'project_engineer');";

// Each value stands for one fixed call in esegui_controllo, so a row of the table can pick its
// check as plain data.
enum class Controllo { supervisione, amministrazione, solo_engineer, coordinatore };

// One row of the table. passa decides whether atteso is compared with the returned value or with
// the error text.
struct Caso {
  const char* nome;
  Controllo controllo;
  // No value means that no user is selected. That case has its own sentence, while an id that
  // matches nobody, such as 99 or -1, is "not found".
  std::optional<int64_t> attore;
  std::string atteso;  // the name on success, the sentence on refusal
  bool passa;
  // A failing row is named by its case, not dumped as bytes.
  friend void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }
};

// Turns a row into the real call. The two roles of supervisione stand in the order in which the
// expected refusal names them, "(supervisore, coordinatore_piano)", so changing the list here also
// means changing that sentence in the table.
Result<std::string> esegui_controllo(Db& db, const Caso& c) {
  switch (c.controllo) {
    case Controllo::supervisione:
      return auth::richiedi_ruoli(db, c.attore, {RuoloUtente::supervisore, RuoloUtente::coordinatore_piano});
    case Controllo::amministrazione:
      return auth::richiedi_ruoli(db, c.attore, {RuoloUtente::amministratore});
    case Controllo::solo_engineer:
      return auth::richiedi_ruoli(db, c.attore, {RuoloUtente::project_engineer});
    case Controllo::coordinatore:
      return auth::richiedi_coordinatore(db, c.attore);
  }
  // Reached only with a value outside the enum. It gives every path a result, and "?" matches no
  // expected text, so such a row would fail.
  return errore("?");
}

// The same missing user gives two different sentences, depending on which function was asked. The
// texts are constants because both the table and the database error test compare against them.
const std::string kMancaPerRuoli = "azione riservata a ruoli specifici: seleziona l'utente attivo";
const std::string kMancaPerCoordinatore = "azione riservata al coordinatore del piano: seleziona l'utente attivo";
// One sentence for an unknown id, a negative id, an inactive user and a user table that cannot be
// read, so the caller cannot tell these apart.
const std::string kNonTrovato = "utente attivo non trovato";

class ControlliDiRuolo : public testing::TestWithParam<Caso> {};

// Each row works on its own migrated copy with the users of kUtenti, so the rows can run alone or
// in any order.
TEST_P(ControlliDiRuolo, RispondonoNomeOFrase) {
  CartellaTemporanea dir;
  Db db = copia_file_migrato(dir.file("p.evmproj"));
  esegui(db, kUtenti);
  const auto& c = GetParam();
  auto r = esegui_controllo(db, c);
  if (c.passa) {
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, c.atteso);
  } else {
    // If a check lets through a user it should refuse, the failure message shows the name it
    // returned.
    ASSERT_FALSE(r) << *r;
    EXPECT_EQ(r.error(), c.atteso);
  }
}

// The ids are those of kUtenti. The last lambda turns each nome into part of the test name, so the
// names must be unique and use only letters, digits and underscores. Dora, id 4, holds both roles
// that supervisione asks for and must still come back once, as a plain name. Tito, id 7, holds all
// four roles and passes a check that asks for one.
INSTANTIATE_TEST_SUITE_P(
    Ruoli, ControlliDiRuolo,
    testing::Values(
        Caso{"ruoli_senza_attore", Controllo::supervisione, std::nullopt, kMancaPerRuoli, false},
        Caso{"coordinatore_senza_attore", Controllo::coordinatore, std::nullopt, kMancaPerCoordinatore, false},
        Caso{"ruoli_attore_sconosciuto", Controllo::supervisione, 99, kNonTrovato, false},
        Caso{"coordinatore_attore_sconosciuto", Controllo::coordinatore, 99, kNonTrovato, false},
        Caso{"ruoli_attore_negativo", Controllo::amministrazione, -1, kNonTrovato, false},
        // Inactive users are refused even when they hold the role.
        Caso{"ruoli_attore_inattivo", Controllo::supervisione, 5, kNonTrovato, false},
        Caso{"coordinatore_attore_inattivo", Controllo::coordinatore, 5, kNonTrovato, false},
        // No hierarchy: the administrator is neither supervisor nor coordinator.
        Caso{"amministratore_non_supervisiona", Controllo::supervisione, 1,
             "Anna Admin non ha nessuno dei ruoli richiesti (supervisore, coordinatore_piano)", false},
        Caso{"amministratore_non_coordina", Controllo::coordinatore, 1,
             "Anna Admin non ha il ruolo di coordinatore del piano", false},
        Caso{"coordinatore_non_amministra", Controllo::amministrazione, 3,
             "Carlo Coordinatore non ha nessuno dei ruoli richiesti (amministratore)", false},
        Caso{"supervisore_non_coordina", Controllo::coordinatore, 2,
             "Sara Supervisore non ha il ruolo di coordinatore del piano", false},
        Caso{"senza_ruoli", Controllo::solo_engineer, 6,
             "Nino Senzaruoli non ha nessuno dei ruoli richiesti (project_engineer)", false},
        Caso{"supervisore_passa", Controllo::supervisione, 2, "Sara Supervisore", true},
        Caso{"coordinatore_passa_la_lista", Controllo::supervisione, 3, "Carlo Coordinatore", true},
        Caso{"coordinatore_passa_il_suo", Controllo::coordinatore, 3, "Carlo Coordinatore", true},
        Caso{"entrambi_i_ruoli_contano_due", Controllo::supervisione, 4, "Dora Doppia", true},
        Caso{"amministratore_passa", Controllo::amministrazione, 1, "Anna Admin", true},
        Caso{"quattro_ruoli_engineer", Controllo::solo_engineer, 7, "Tito Tutti", true}),
    [](const auto& i) { return std::string(i.param.nome); });

// Runs several checks on one open connection with updates in between, so a name or state cached by
// an earlier call would show up as a wrong answer.
TEST(Ruoli, IlNomeELoStatoSiLeggonoAOgniChiamata) {
  CartellaTemporanea dir;
  Db db = copia_file_migrato(dir.file("p.evmproj"));
  esegui(db, kUtenti);
  esegui(db, "UPDATE user_profile SET display_name = 'Carla Coordinatrice' WHERE id = 3");
  // value_or turns an unexpected refusal into a failed comparison with "?" instead of reading a
  // value that is not there.
  EXPECT_EQ(auth::richiedi_coordinatore(db, 3).value_or("?"), "Carla Coordinatrice");
  esegui(db, "UPDATE user_profile SET active = 0 WHERE id = 3");
  // The coordinator role is still in user_role, so the refusal comes from the active flag alone.
  EXPECT_EQ(auth::richiedi_coordinatore(db, 3).error(), kNonTrovato);
}

// The first sentence comes before the file's users are read; an unreadable user is "not found"; an unreadable role
// count is the database's own text.
TEST(Ruoli, ErroriDelDatabase) {
  // A bare SQLite file without the program's schema: at first neither user_profile nor user_role
  // exists.
  CartellaTemporanea dir;
  auto db = apri_sqlite(dir.file("vuoto.db"), true);
  ASSERT_TRUE(db) << db.error();
  EXPECT_EQ(auth::richiedi_ruoli(*db, std::nullopt, {RuoloUtente::amministratore}).error(), kMancaPerRuoli);
  EXPECT_EQ(auth::richiedi_coordinatore(*db, std::nullopt).error(), kMancaPerCoordinatore);
  // With a user id given, the lookup meets the missing user_profile table, and the answer is still
  // the "not found" sentence rather than SQLite's text.
  EXPECT_EQ(auth::richiedi_ruoli(*db, 1, {RuoloUtente::amministratore}).error(), kNonTrovato);
  EXPECT_EQ(auth::richiedi_coordinatore(*db, 1).error(), kNonTrovato);

  // Just enough of user_profile for the lookup to succeed. The check then goes on to the roles,
  // where the missing user_role table makes it fail with SQLite's message.
  esegui(*db, "CREATE TABLE user_profile (id INTEGER PRIMARY KEY, display_name TEXT, active INTEGER);"
              "INSERT INTO user_profile VALUES (1, 'Anna', 1);");
  EXPECT_EQ(auth::richiedi_ruoli(*db, 1, {RuoloUtente::amministratore}).error(), "no such table: user_role");
  EXPECT_EQ(auth::richiedi_coordinatore(*db, 1).error(), "no such table: user_role");
}

// Checks the role texts in both directions. Reading is exact: a capital letter, a leading space,
// an empty text or a short form such as "admin" gives no role.
TEST(Ruoli, TestiDeiRuoli) {
  struct CasoTesto {
    const char* testo;
    std::optional<RuoloUtente> ruolo;
  };
  const std::vector<CasoTesto> casi{
      {"project_engineer", RuoloUtente::project_engineer}, {"supervisore", RuoloUtente::supervisore},
      {"coordinatore_piano", RuoloUtente::coordinatore_piano}, {"amministratore", RuoloUtente::amministratore},
      {"Supervisore", std::nullopt}, {" supervisore", std::nullopt}, {"", std::nullopt}, {"admin", std::nullopt},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.testo);
    EXPECT_EQ(auth::ruolo_da_testo(c.testo), c.ruolo);
    // Only a text that names a role can be turned back, and it must return exactly as it was read.
    if (c.ruolo) {
      EXPECT_EQ(auth::testo_ruolo(*c.ruolo), c.testo);
    }
  }
}

}  // namespace

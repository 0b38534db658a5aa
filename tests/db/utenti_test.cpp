// The user operations: creation with its checks in order, the two password changes, the list.
#include <argon2.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "evm-db/auth/accesso.h"
#include "evm-db/auth/utenti.h"
#include "tests/db/modello_db.h"

namespace {

// Makes an Argon2id hash with very low cost, one pass over 32 KiB in one lane, because the fixture
// needs four of them for every test. The encoded form carries its own parameters and salt, so a
// check of the password can read them from the stored text.
std::string hash_leggero(const std::string& password) {
  const uint8_t sale[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
  char out[128];
  EXPECT_EQ(argon2id_hash_encoded(1, 32, 1, password.data(), password.size(), sale, sizeof sale, 32, out, sizeof out),
            ARGON2_OK);
  return out;
}

// 1 administrator, 2 coordinator, 3 inactive administrator, 4 without password, 5 inactive with a password.
class Utenti : public testing::Test {
 protected:
  // Runs before every test, so each one starts from the same five users and no dirty marks.
  void SetUp() override {
    db_.emplace(copia_file_migrato(dir_.file("p.evmproj")));
    esegui(*db_,
           "INSERT INTO user_profile (id, user_uid, display_name, password_hash, active, global_uid) VALUES"
           " (1, 'admin', 'Amministratore', '" + hash_leggero("admin1") + "', 1, 'g1'),"
           " (2, 'carla', 'Carla', '" + hash_leggero("carla1") + "', 1, 'g2'),"
           " (3, 'vecchio', 'Vecchio Admin', '" + hash_leggero("vecchio") + "', 0, 'g3'),"
           " (4, 'nopw', 'bruno senza password', NULL, 1, 'g4'),"
           " (5, 'spento', 'Spento', '" + hash_leggero("spento1") + "', 0, 'g5');"
           "INSERT INTO user_role (user_profile_id, role) VALUES (1, 'amministratore'), (2, 'coordinatore_piano'),"
           " (3, 'amministratore'), (4, 'supervisore'), (5, 'supervisore'), (5, 'amministratore');");
  }
  // Every column the operations may touch, to show that a refusal changed nothing.
  std::string stato() {
    // Joins users, roles and the number of dirty marks into one text, to be compared before and
    // after a call. A missing hash is written as '-', since a NULL would make group_concat skip
    // the whole user and changes to it would go unseen.
    return valore(*db_, "SELECT (SELECT group_concat(id || user_uid || display_name || COALESCE(password_hash, '-') ||"
                        " active, '|') FROM user_profile) || '#' ||"
                        " (SELECT group_concat(user_profile_id || role, '|') FROM user_role) || '#' ||"
                        " (SELECT count(*) FROM dirty_entity)");
  }
  // Tries the real sign-in and keeps only whether it worked, so a wrong password and an inactive
  // account both give false.
  bool entra(const std::string& uid, const std::string& password) { return auth::accedi(*db_, uid, password).has_value(); }

  // Declared before db_, so the connection is destroyed first and the folder object that holds its
  // file afterwards.
  CartellaTemporanea dir_;
  std::optional<Db> db_;
};

// One refused creation. The values of utente stand in the order identifier, name, password, roles.
struct CasoCrea {
  const char* nome;
  std::optional<int64_t> attore;
  auth::NuovoUtente utente;
  std::string atteso;
  // A failing row is named by its case, not dumped as bytes.
  friend void PrintTo(const CasoCrea& c, std::ostream* os) { *os << c.nome; }
};

class CreaUtenteRifiutato : public Utenti, public testing::WithParamInterface<CasoCrea> {};

// Expects the sentence of the first check that fails and an unchanged file. The comparison of
// stato() also covers the refusals that come from inside the transaction, after writing has begun.
TEST_P(CreaUtenteRifiutato, PrimaFraseENienteScritto) {
  const auto& c = GetParam();
  const std::string prima = stato();
  auto r = auth::inserisci_utente(*db_, c.attore, c.utente);
  ASSERT_FALSE(r) << *r;
  EXPECT_EQ(r.error(), c.atteso);
  EXPECT_EQ(stato(), prima);
}

// A valid role list for rows that test something else, so that a missing role cannot be the reason
// for the refusal.
const std::vector<std::string> kUnRuolo{"supervisore"};

// Actor 3 has the administrator role but is inactive, so the answer is "not found". Three accented
// letters take six bytes and are still too short, because characters are counted. With several
// unknown roles the first one is named, here Supervisore before boh. The two blanks before
// supervisore in the next sentence are the message's own and the role's leading one, since roles
// are not trimmed. The identifier " admin " is trimmed first and then collides with admin.
INSTANTIATE_TEST_SUITE_P(
    Utenti, CreaUtenteRifiutato,
    testing::Values(
        CasoCrea{"senza_attore", std::nullopt, {"x", "X", "pw", {}},
                 "azione riservata a ruoli specifici: seleziona l'utente attivo"},
        CasoCrea{"attore_sconosciuto", 99, {"x", "X", "pw", {}}, "utente attivo non trovato"},
        CasoCrea{"attore_amministratore_inattivo", 3, {"x", "X", "pw", {}}, "utente attivo non trovato"},
        CasoCrea{"attore_solo_coordinatore", 2, {"x", "X", "pw", {}},
                 "Carla non ha nessuno dei ruoli richiesti (amministratore)"},
        // Each check runs before the next: a blank name wins over a short password and a missing role.
        CasoCrea{"nome_vuoto_prima_della_password", 1, {"x", "   ", "ab", {}},
                 "identificativo e nome dell'utente sono obbligatori"},
        CasoCrea{"identificativo_di_soli_spazi_unicode", 1, {"\xC2\xA0\t\xE3\x80\x80", "X", "abcd", kUnRuolo},
                 "identificativo e nome dell'utente sono obbligatori"},
        CasoCrea{"password_di_tre_caratteri", 1, {"x", "X", "abc", {}}, "la password deve avere almeno 4 caratteri"},
        CasoCrea{"tre_accentate_sono_sei_byte", 1, {"x", "X", "\xC3\xA0\xC3\xA8\xC3\xAC", kUnRuolo},
                 "la password deve avere almeno 4 caratteri"},
        CasoCrea{"nessun_ruolo", 1, {"x", "X", "abcd", {}}, "assegna almeno un ruolo"},
        CasoCrea{"ruolo_con_maiuscola", 1, {"x", "X", "abcd", {"supervisore", "Supervisore", "boh"}},
                 "ruolo sconosciuto: Supervisore"},
        CasoCrea{"ruolo_con_spazio", 1, {"x", "X", "abcd", {" supervisore"}}, "ruolo sconosciuto:  supervisore"},
        // The table's keys refuse these inside the transaction, which then leaves nothing behind.
        CasoCrea{"identificativo_esistente", 1, {" admin ", "Altro", "abcd", kUnRuolo},
                 "l'identificativo admin è già usato da un altro utente"},
        CasoCrea{"ruolo_ripetuto", 1, {"nuovo", "Nuovo", "abcd", {"supervisore", "supervisore"}},
                 "UNIQUE constraint failed: user_role.user_profile_id, user_role.role"}),
    [](const auto& i) { return std::string(i.param.nome); });

// One accepted creation. The two saved texts are what must be in the table, which differs from the
// input where outer blanks are removed.
struct CasoCreato {
  const char* nome;
  auth::NuovoUtente utente;
  std::string uid_salvato;
  std::string nome_salvato;
  // A failing row is named by its case, not dumped as bytes.
  friend void PrintTo(const CasoCreato& c, std::ostream* os) { *os << c.nome; }
};

class CreaUtente : public Utenti, public testing::WithParamInterface<CasoCreato> {};

// Actor 1 is the active administrator, so each row passes the role check and tests what gets
// stored.
TEST_P(CreaUtente, AttivoConIRuoliDatiEUnaSolaMarca) {
  const auto& c = GetParam();
  auto id = auth::inserisci_utente(*db_, 1, c.utente);
  ASSERT_TRUE(id) << id.error();
  // public_key must be empty for a new user. COALESCE writes it as a word, because a NULL would
  // turn the whole line into NULL.
  const std::string riga = "SELECT user_uid || '|' || display_name || '|' || active || '|' || length(global_uid) ||"
                           " '|' || COALESCE(public_key, 'null') FROM user_profile WHERE id = " + std::to_string(*id);
  EXPECT_EQ(valore(*db_, riga), c.uid_salvato + "|" + c.nome_salvato + "|1|36|null");
  std::string ruoli;
  for (const auto& r : c.utente.ruoli) ruoli += (ruoli.empty() ? "" : ",") + r;
  // The inner query sorts by rowid, the order of insertion, so this shows that the roles were
  // stored in the order given and not sorted.
  EXPECT_EQ(valore(*db_, "SELECT group_concat(role, ',') FROM (SELECT role FROM user_role WHERE user_profile_id = " +
                             std::to_string(*id) + " ORDER BY rowid)"),
            ruoli);
  // The user gets one mark, and the roles written with it get none of their own.
  EXPECT_EQ(valore(*db_, "SELECT group_concat(entity || ':' || entity_id) FROM dirty_entity"),
            "user_profile:" + std::to_string(*id));
  EXPECT_TRUE(entra(c.uid_salvato, c.utente.password));
  // Applies only where trimming changed the identifier. Signing in with the untrimmed text fails,
  // so sign-in does not trim what it is given.
  if (c.uid_salvato != c.utente.uid) {
    EXPECT_FALSE(entra(c.utente.uid, c.utente.password));
  }
}

// In the first row the identifier ends with a no-break space, bytes C2 A0, which is removed like a
// plain blank. Admin is accepted beside the existing admin, so identifiers that differ only in
// case are different users. The last row has a password of four characters in eight bytes and all
// four roles.
INSTANTIATE_TEST_SUITE_P(
    Utenti, CreaUtente,
    testing::Values(
        CasoCreato{"spazi_tolti_e_ruoli_nell_ordine_dato",
                   {" mrossi\xC2\xA0", "  Mario Rossi ", "abcd", {"supervisore", "coordinatore_piano"}},
                   "mrossi",
                   "Mario Rossi"},
        CasoCreato{"maiuscole_diverse_da_un_esistente", {"Admin", "Admin 2", "lunga password", {"amministratore"}},
                   "Admin", "Admin 2"},
        CasoCreato{"quattro_accentate",
                   {"eva", "Eva", "\xC3\xA0\xC3\xA8\xC3\xAC\xC3\xB2",
                    {"project_engineer", "amministratore", "supervisore", "coordinatore_piano"}},
                   "eva",
                   "Eva"}),
    [](const auto& i) { return std::string(i.param.nome); });

// The minimum counts characters, not bytes: three emoji are twelve bytes and are refused, four are
// accepted. Blanks count like other characters, so a password of four blanks is allowed.
TEST(Password, RegolaDeiQuattroCaratteri) {
  struct Caso {
    const char* nome;
    std::string password;
    bool ammessa;
  };
  const std::vector<Caso> casi{
      {"vuota", "", false},
      {"tre", "abc", false},
      {"quattro", "abcd", true},
      {"tre_spazi", "   ", false},
      {"quattro_spazi", "    ", true},
      {"tre_accentate", "\xC3\xA0\xC3\xA8\xC3\xAC", false},
      {"tre_emoji", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80", false},
      {"quattro_emoji", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80", true},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(auth::password_ammessa(c.password), c.ammessa);
  }
}

// Shared by the two password operations. Each test reads only the fields its call takes, and the
// others are left empty.
struct CasoPassword {
  const char* nome;
  std::optional<int64_t> attore;  // reimposta only
  int64_t utente;
  std::string attuale;  // cambia only
  std::string nuova;
  std::string atteso;
  // A failing row is named by its case, not dumped as bytes.
  friend void PrintTo(const CasoPassword& c, std::ostream* os) { *os << c.nome; }
};

class CambiaPasswordRifiutato : public Utenti, public testing::WithParamInterface<CasoPassword> {};

// Besides the sentence, the comparison of stato() shows that the stored hash is the same text as
// before.
TEST_P(CambiaPasswordRifiutato, FraseEHashIntatto) {
  const auto& c = GetParam();
  const std::string prima = stato();
  auto r = auth::cambia_password_utente(*db_, c.utente, c.attuale, c.nuova);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), c.atteso);
  EXPECT_EQ(stato(), prima);
}

// User 4 has no password, and an empty current password does not match that: the answer is the
// same as for an unknown user. In the last row the password is valid for user 2 but not for user
// 1, so it is checked against the named user's own hash.
INSTANTIATE_TEST_SUITE_P(
    Utenti, CambiaPasswordRifiutato,
    testing::Values(
        // The new password's rule comes before the user is looked for.
        CasoPassword{"nuova_troppo_corta", std::nullopt, 99, "x", "abc", "la nuova password deve avere almeno 4 caratteri"},
        CasoPassword{"utente_sconosciuto", std::nullopt, 99, "admin1", "nuova1", "utente non trovato"},
        CasoPassword{"utente_senza_password", std::nullopt, 4, "", "nuova1", "utente non trovato"},
        CasoPassword{"attuale_sbagliata", std::nullopt, 1, "admin2", "nuova1", "password attuale non corretta"},
        CasoPassword{"attuale_di_un_altro", std::nullopt, 1, "carla1", "nuova1", "password attuale non corretta"}),
    [](const auto& i) { return std::string(i.param.nome); });

// Checks both sides of the change: the old password stops working and the new one works.
TEST_F(Utenti, CambiaPasswordSostituisceLaVecchiaSenzaMarche) {
  ASSERT_TRUE(auth::cambia_password_utente(*db_, 1, "admin1", "nuova password"));
  EXPECT_FALSE(entra("admin", "admin1"));
  EXPECT_TRUE(entra("admin", "nuova password"));
  // Knowing the current password is enough: the account's state plays no part.
  ASSERT_TRUE(auth::cambia_password_utente(*db_, 5, "spento1", "spento2"));
  // Two passwords were changed and neither left a dirty mark, unlike the creation of a user.
  EXPECT_EQ(valore(*db_, "SELECT count(*) FROM dirty_entity"), "0");
}

class ReimpostaPasswordRifiutato : public Utenti, public testing::WithParamInterface<CasoPassword> {};

// The same two checks for the reset, which takes an acting user in place of the current password.
TEST_P(ReimpostaPasswordRifiutato, FraseEHashIntatto) {
  const auto& c = GetParam();
  const std::string prima = stato();
  auto r = auth::reimposta_password_utente(*db_, c.attore, c.utente, c.nuova);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), c.atteso);
  EXPECT_EQ(stato(), prima);
}

// The first row has both no actor and a password that is too short, and the sentence about the
// actor wins, so the role check comes before the password rule. In the second row user 2 acts on
// their own account and is still refused: a reset needs the administrator role even then.
INSTANTIATE_TEST_SUITE_P(
    Utenti, ReimpostaPasswordRifiutato,
    testing::Values(
        CasoPassword{"senza_attore", std::nullopt, 2, "", "abc",
                     "azione riservata a ruoli specifici: seleziona l'utente attivo"},
        CasoPassword{"attore_non_amministratore", 2, 2, "", "nuova1",
                     "Carla non ha nessuno dei ruoli richiesti (amministratore)"},
        CasoPassword{"attore_inattivo", 3, 2, "", "nuova1", "utente attivo non trovato"},
        CasoPassword{"nuova_troppo_corta", 1, 2, "", "abc", "la nuova password deve avere almeno 4 caratteri"},
        // Reached only after the role check passed.
        CasoPassword{"utente_sconosciuto", 1, 99, "", "nuova1", "utente non trovato"}),
    [](const auto& i) { return std::string(i.param.nome); });

// Covers three targets: a user without a password, an inactive one and the administrator's own
// account.
TEST_F(Utenti, ReimpostaPasswordSenzaLaVecchia) {
  // User 4 never had a password, so a change is refused for them; a reset can give them their
  // first one.
  ASSERT_TRUE(auth::reimposta_password_utente(*db_, 1, 4, "prima1"));
  EXPECT_TRUE(entra("nopw", "prima1"));
  // An inactive user gets the password and still cannot sign in.
  ASSERT_TRUE(auth::reimposta_password_utente(*db_, 1, 5, "spento2"));
  EXPECT_FALSE(entra("spento", "spento2"));
  // The fixture's hash for user 5 starts with m=32,t=1, so this prefix shows that the operation
  // made a new hash with its own cost: 19456 KiB of memory, two passes, one lane. The LIKE yields
  // 1 when it matches.
  EXPECT_EQ(valore(*db_, "SELECT password_hash LIKE '$argon2id$v=19$m=19456,t=2,p=1$%' FROM user_profile WHERE id = 5"),
            "1");
  // The administrator may also reset their own password, without giving the current one.
  ASSERT_TRUE(auth::reimposta_password_utente(*db_, 1, 1, "mia nuova"));
  EXPECT_TRUE(entra("admin", "mia nuova"));
  EXPECT_EQ(valore(*db_, "SELECT count(*) FROM dirty_entity"), "0");
}

// The list is ordered by name and not by id, so Spento, id 5, comes before Vecchio Admin, id 3.
// Roles are sorted within each user: user 5 was given supervisore first, yet amministratore is
// listed first. Inactive users stay in the list and are marked as such.
TEST_F(Utenti, ElencoPerNomeConInattiviERuoliOrdinati) {
  auto u = auth::elenca_utenti(*db_);
  ASSERT_TRUE(u) << u.error();
  std::vector<std::string> righe;
  for (const auto& v : *u) {
    std::string ruoli;
    for (const auto& r : v.ruoli) ruoli += "," + r;
    // Puts each user on one line, so a single comparison covers the order of the users, their
    // fields and their roles.
    righe.push_back(std::to_string(v.id) + " " + v.uid + " " + v.nome + " " + (v.attivo ? "attivo" : "inattivo") +
                    ruoli);
  }
  // Byte order of the names: capitals before small letters.
  EXPECT_EQ(righe, (std::vector<std::string>{
                       "1 admin Amministratore attivo,amministratore",
                       "2 carla Carla attivo,coordinatore_piano",
                       "5 spento Spento inattivo,amministratore,supervisore",
                       "3 vecchio Vecchio Admin inattivo,amministratore",
                       "4 nopw bruno senza password attivo,supervisore",
                   }));
}

}  // namespace

// Signing in: every refusal answers the same sentence, and the answer of a success.
#include <argon2.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "evm-db/auth/accesso.h"
#include "evm-db/auth/password.h"
#include "tests/db/modello_db.h"

namespace {

// A hash at small parameters: verification follows the string, so logins against it cost next to nothing.
std::string hash_leggero(const std::string& password) {
  const uint8_t sale[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  char out[128];
  const int rc = argon2id_hash_encoded(1, 32, 1, password.data(), password.size(), sale, sizeof sale, 32, out,
                                       sizeof out);
  EXPECT_EQ(rc, ARGON2_OK);
  return out;
}

class Accesso : public testing::Test {
 protected:
  void SetUp() override {
    db_.emplace(copia_file_migrato(dir_.file("p.evmproj")));
    auto st = db_->prepare(
        "INSERT INTO user_profile (id, user_uid, display_name, password_hash, active) VALUES (?1, ?2, ?3, ?4, ?5)");
    ASSERT_TRUE(st);
    struct Utente {
      int64_t id;
      const char* uid;
      const char* nome;
      std::optional<std::string> hash;
      int64_t attivo;
    };
    const std::vector<Utente> utenti{
        {1, "mrossi", "Mario Rossi", hash_leggero("giusta"), 1},
        {2, "spento", "Utente Spento", hash_leggero("giusta"), 0},
        {3, "senzapw", "Senza Password", std::nullopt, 1},
        {4, "rotto", "Hash Rotto", "non-un-hash", 1},
        {5, "vuota", "Password Vuota", hash_leggero(""), 1},
    };
    for (const auto& u : utenti) {
      st->reset();
      st->bind_int64(1, u.id);
      st->bind_text(2, u.uid);
      st->bind_text(3, u.nome);
      st->bind_opt_text(4, u.hash);
      st->bind_int64(5, u.attivo);
      ASSERT_TRUE(st->execute());
    }
    esegui(*db_, "INSERT INTO user_role (user_profile_id, role) VALUES (1, 'supervisore'), (1, 'amministratore'),"
                 " (2, 'amministratore'), (3, 'amministratore'), (4, 'amministratore')");
  }

  CartellaTemporanea dir_;
  std::optional<Db> db_;
};

struct CasoRifiuto {
  const char* nome;
  const char* uid;
  const char* password;
  // A failing row is named by its case, not dumped as bytes.
  friend void PrintTo(const CasoRifiuto& c, std::ostream* os) { *os << c.nome; }
};

class AccessoRifiutato : public Accesso, public testing::WithParamInterface<CasoRifiuto> {};

TEST_P(AccessoRifiutato, SempreLaStessaFrase) {
  auto r = auth::accedi(*db_, GetParam().uid, GetParam().password);
  ASSERT_FALSE(r) << r->nome;
  EXPECT_EQ(r.error(), "identificativo o password non validi");
}

INSTANTIATE_TEST_SUITE_P(
    Accesso, AccessoRifiutato,
    testing::Values(CasoRifiuto{"identificativo_sconosciuto", "nessuno", "giusta"},
                    CasoRifiuto{"identificativo_vuoto", "", "giusta"},
                    // The login form trims and the core does not; the identifier is compared byte for byte.
                    CasoRifiuto{"altre_maiuscole", "MRossi", "giusta"},
                    CasoRifiuto{"spazio_davanti", " mrossi", "giusta"},
                    CasoRifiuto{"spazio_dietro", "mrossi ", "giusta"},
                    CasoRifiuto{"password_sbagliata", "mrossi", "sbagliata"},
                    CasoRifiuto{"password_con_spazio", "mrossi", "giusta "},
                    CasoRifiuto{"password_vuota", "mrossi", ""},
                    CasoRifiuto{"utente_inattivo_password_giusta", "spento", "giusta"},
                    CasoRifiuto{"utente_senza_password", "senzapw", ""},
                    CasoRifiuto{"hash_non_phc", "rotto", "non-un-hash"}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST_F(Accesso, RispondeIdNomeERuoliOrdinati) {
  auto r = auth::accedi(*db_, "mrossi", "giusta");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->id, 1);
  EXPECT_EQ(r->uid, "mrossi");
  EXPECT_EQ(r->nome, "Mario Rossi");
  EXPECT_EQ(r->ruoli, (std::vector<std::string>{"amministratore", "supervisore"}));

  // The empty password is a password like any other when it was the one hashed.
  auto v = auth::accedi(*db_, "vuota", "");
  ASSERT_TRUE(v) << v.error();
  EXPECT_TRUE(v->ruoli.empty());
}

TEST_F(Accesso, ErroreDelDatabaseNonSiConfondeConIlRifiuto) {
  esegui(*db_, "DROP TABLE user_role");
  auto r = auth::accedi(*db_, "mrossi", "giusta");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "no such table: user_role");
}

// A refused identifier costs the same Argon2 work as a wrong password: the time of the answer does not say whether
// the identifier exists or is active. Compared on the fastest of a few runs, with a wide margin, since only the
// order of magnitude matters (no work at all would be hundreds of times faster).
// An identifier that cannot sign in (unknown, disabled, without a password) costs one Argon2 computation at the
// parameters a real account's hash has, as a wrong password does: the refusal's time does not tell which
// identifiers exist. Counted rather than timed, so a loaded machine cannot blur it.
TEST_F(Accesso, IdentificativoSconosciutoCostaQuantoUnaPasswordSbagliata) {
  auto hash = auth::calcola_hash_password("giusta");
  ASSERT_TRUE(hash);
  esegui(*db_, "UPDATE user_profile SET password_hash = '" + *hash + "' WHERE id = 1");
  auto calcoli = [&](const char* uid) {
    const uint64_t prima = auth::calcoli_argon2_ai_parametri_correnti();
    EXPECT_FALSE(auth::accedi(*db_, uid, "sbagliata"));
    return auth::calcoli_argon2_ai_parametri_correnti() - prima;
  };
  EXPECT_EQ(calcoli("mrossi"), 1u);
  for (const char* uid : {"nessuno", "spento", "senzapw"}) {
    SCOPED_TRACE(uid);
    EXPECT_EQ(calcoli(uid), 1u);
  }
  // The count follows the parameters: a hash at small ones is verified without a computation at the current ones.
  esegui(*db_, "UPDATE user_profile SET password_hash = '" + hash_leggero("giusta") + "' WHERE id = 1");
  EXPECT_EQ(calcoli("mrossi"), 0u);
}

// An account whose stored hash cannot be verified (damaged, or naming parameters no sign-in may spend) is refused at
// the cost of a wrong password: one computation at the current parameters, none at those the string names.
TEST_F(Accesso, HashGuastoCostaQuantoUnaPasswordSbagliata) {
  const std::string buono = hash_leggero("giusta");
  const struct {
    const char* nome;
    std::string hash;
  } casi[] = {
      {"testo_qualsiasi", "rotto"},
      {"troncato", buono.substr(0, buono.size() - 5)},
      {"memoria_enorme", "$argon2id$v=19$m=4294967295" + buono.substr(buono.find(",t="))},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    esegui(*db_, "UPDATE user_profile SET password_hash = '" + c.hash + "' WHERE id = 1");
    const uint64_t prima = auth::calcoli_argon2_ai_parametri_correnti();
    auto r = auth::accedi(*db_, "mrossi", "giusta");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), auth::kCredenzialiNonValide);
    EXPECT_EQ(auth::calcoli_argon2_ai_parametri_correnti() - prima, 1u);
  }
}

}  // namespace

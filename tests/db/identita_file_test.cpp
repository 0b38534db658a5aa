// What every opening gives a file that lacks it: the default administrator and the synchronisation identity.
#include <argon2.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <regex>

#include "evm-db/apertura.h"
#include "evm-db/auth/utente_default.h"
#include "evm-db/progetto.h"
#include "tests/db/aiuto_db.h"

namespace {

// The 7 opening the third group is the UUID version, and 8, 9, a or b opening the fourth is the
// standard variant.
const std::regex kUuidV7("^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
// 64 lowercase hex digits, that is 32 bytes.
const std::regex kSegreto("^[0-9a-f]{64}$");

// No salt or cost is passed in: argon2id_verify reads them from the encoded hash itself.
bool verifica(const std::string& password, const std::string& hash) {
  return argon2id_verify(hash.c_str(), password.data(), password.size()) == ARGON2_OK;
}

// Sets an environment variable for one test and restores it afterwards.
class VariabileAmbiente {
 public:
  // The old value is copied into a string before the change, because setenv may invalidate the
  // pointer getenv returned. Only the pointer to the name is kept, so the name must outlive the
  // object; the callers pass literals.
  VariabileAmbiente(const char* nome, const char* v) : nome_(nome) {
    if (const char* prima = std::getenv(nome)) prima_ = prima;
    if (v) ::setenv(nome, v, 1); else ::unsetenv(nome);
  }
  // An empty optional means the variable was unset, which is not the same as set to "", so it is
  // removed again instead of being left empty.
  ~VariabileAmbiente() {
    if (prima_) ::setenv(nome_, prima_->c_str(), 1); else ::unsetenv(nome_);
  }

 private:
  const char* nome_;
  std::optional<std::string> prima_;
};

struct CasoAccount {
  const char* nome;
  const char* uid_ambiente;       // nullptr = unset
  const char* password_ambiente;
  const char* uid_atteso;
  const char* password_attesa;
};

// A variable that is set but empty counts as unset: both give admin. The tests pass nullptr for
// the first state and "" for the second.
const CasoAccount kAccount[] = {
    {"Predefinito", nullptr, nullptr, "admin", "admin"},
    {"VuotoValeIlPredefinito", "", "", "admin", "admin"},
    {"DallAmbiente", "capo", "segreta", "capo", "segreta"},
};

class UtenteDefault : public ::testing::TestWithParam<CasoAccount> {};

// The variables are set before the first opening, since that is when the account is made, and stay
// set through the reopening. A second account or a new hash there would be the work of the opening
// itself.
TEST_P(UtenteDefault, CreatoUnaVoltaSola) {
  const auto& caso = GetParam();
  VariabileAmbiente uid("ORVANA_ADMIN_UID", caso.uid_ambiente);
  VariabileAmbiente pw("ORVANA_ADMIN_PASSWORD", caso.password_ambiente);
  CartellaTemporanea c;
  const std::string p = c.file("nuovo.evmproj");
  std::string hash;
  {
    auto db = apri_database(p, ModoApertura::crea);
    ASSERT_TRUE(db.has_value()) << db.error();
    EXPECT_EQ(valore(*db, "SELECT COUNT(*) FROM user_profile"), "1");
    // In SQL a NULL operand makes the whole concatenation NULL, so public_key goes in as a test
    // for NULL, which yields 1, and not as a value.
    EXPECT_EQ(valore(*db, "SELECT user_uid || '|' || display_name || '|' || active || '|' || (public_key IS NULL)"
                          " FROM user_profile"),
              std::string(caso.uid_atteso) + "|Administrator|1|1");
    hash = valore(*db, "SELECT password_hash FROM user_profile");
    // The prefix checked below takes 31 characters. The other 66 are 22 for a 16-byte salt, a
    // dollar sign and 43 for a 32-byte hash, both in base64 without padding. A change of cost or
    // length has to be carried into both checks.
    EXPECT_EQ(hash.size(), 97u);
    EXPECT_TRUE(hash.starts_with("$argon2id$v=19$m=19456,t=2,p=1$")) << hash;
    EXPECT_TRUE(verifica(caso.password_attesa, hash));
    EXPECT_TRUE(std::regex_match(valore(*db, "SELECT global_uid FROM user_profile"), kUuidV7));
    EXPECT_EQ(valore(*db, "SELECT group_concat(user_profile_id || ':' || role) FROM user_role"), "1:amministratore");
    // The account is local to the file: no change mark.
    EXPECT_EQ(valore(*db, "SELECT COUNT(*) FROM dirty_entity"), "0");
  }
  // The first connection has closed with its block, so this reads what was really stored. Count
  // and hash are joined in one text: still one user, and the password not hashed afresh.
  auto di_nuovo = apri_database(p, ModoApertura::esistente);
  ASSERT_TRUE(di_nuovo.has_value());
  EXPECT_EQ(valore(*di_nuovo, "SELECT COUNT(*) || ':' || MAX(password_hash) FROM user_profile"), "1:" + hash);

  // Another file gets its own salt, so another text, which verifies all the same.
  auto altro = apri_database(c.file("altro.evmproj"), ModoApertura::crea);
  ASSERT_TRUE(altro.has_value());
  const std::string hash2 = valore(*altro, "SELECT password_hash FROM user_profile");
  EXPECT_NE(hash2, hash);
  EXPECT_TRUE(verifica(caso.password_attesa, hash2));
}

INSTANTIATE_TEST_SUITE_P(Account, UtenteDefault, ::testing::ValuesIn(kAccount),
                         [](const auto& info) { return std::string(info.param.nome); });

// The trigger makes the role insert fail after the file is otherwise ready. The opening must then
// fail with the trigger's own message and leave no user behind, since an account without its role
// would count as an existing user at the next opening.
TEST(UtenteDefaultAtomico, SenzaRuoloNessunUtente) {
  CartellaTemporanea c;
  const std::string p = c.file("v36.evmproj");
  {
    Db db = file_alla_versione(p, 36);
    esegui(db, "CREATE TRIGGER blocca_ruoli BEFORE INSERT ON user_role BEGIN SELECT RAISE(ABORT, 'ruolo rifiutato'); END");
  }
  auto r = apri_database(p, ModoApertura::esistente);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "ruolo rifiutato");
  // The plain SQLite opening is used to look inside, because apri_database would try to add the
  // account again and meet the same trigger.
  Db db = apri_sqlite(p, false).value();
  EXPECT_EQ(valore(db, "SELECT COUNT(*) FROM user_profile"), "0");
}

// One user of any name is enough to keep the default account out. The file starts at version 12,
// so the rule has to hold for an older file as well.
TEST(UtenteDefaultAtomico, FileConUtentiNonRiceveLAccount) {
  CartellaTemporanea c;
  const std::string p = c.file("v12.evmproj");
  {
    Db db = file_alla_versione(p, 12);
    esegui(db, "INSERT INTO user_profile (user_uid, display_name) VALUES ('mario', 'Mario')");
  }
  auto db = apri_database(p, ModoApertura::esistente);
  ASSERT_TRUE(db.has_value()) << db.error();
  EXPECT_EQ(valore(*db, "SELECT group_concat(user_uid) FROM user_profile"), "mario");
}

struct CasoIdentita {
  const char* nome;
  const char* segreto;    // stored before the opening; nullptr = NULL
  const char* impronta;
  bool segreto_nuovo;
  bool impronta_nuova;
};

// The four rows are the combinations of secret and fingerprint being present or missing. Each
// value is filled in on its own: a missing one must not cause the other to be replaced.
const CasoIdentita kIdentita[] = {
    {"EntrambiMancanti", nullptr, nullptr, true, true},
    {"SoloSegretoMancante", nullptr, "01900000-0000-7000-8000-000000000001", true, false},
    {"SoloImprontaMancante", "segreto-esistente", nullptr, false, true},
    {"EntrambiPresenti", "segreto-esistente", "01900000-0000-7000-8000-000000000001", false, false},
};

class IdentitaDiSync : public ::testing::TestWithParam<CasoIdentita> {};

TEST_P(IdentitaDiSync, AllApertura) {
  const auto& caso = GetParam();
  CartellaTemporanea c;
  const std::string p = c.file("p.evmproj");
  {
    Db db = file_alla_versione(p, 36);
    auto st = db.prepare("INSERT INTO project (name, source_type, sync_secret, sync_fingerprint) VALUES ('P', 'manuale', ?1, ?2)");
    ASSERT_TRUE(st.has_value());
    // A null pointer has to become nullopt first, since building a std::string from nullptr is
    // undefined behaviour. nullopt is stored as NULL, the state the opening is expected to fill.
    st->bind_opt_text(1, caso.segreto ? std::optional<std::string>(caso.segreto) : std::nullopt);
    st->bind_opt_text(2, caso.impronta ? std::optional<std::string>(caso.impronta) : std::nullopt);
    ASSERT_TRUE(st->execute().has_value());
  }
  // The two texts are declared outside the block so that they outlive the first connection and can
  // be compared with what the second one reads.
  std::string segreto, impronta;
  {
    auto conn = apri_connessione(p);
    ASSERT_TRUE(conn.has_value()) << conn.error();
    segreto = valore(conn->db, "SELECT sync_secret FROM project");
    impronta = valore(conn->db, "SELECT sync_fingerprint FROM project");
  }
  if (caso.segreto_nuovo) {
    EXPECT_TRUE(std::regex_match(segreto, kSegreto)) << segreto;
  } else {
    EXPECT_EQ(segreto, caso.segreto);
  }
  if (caso.impronta_nuova) {
    EXPECT_TRUE(std::regex_match(impronta, kUuidV7)) << impronta;
  } else {
    EXPECT_EQ(impronta, caso.impronta);
  }
  EXPECT_NE(segreto, impronta);
  // Set once: the next opening changes nothing.
  auto conn = apri_connessione(p);
  ASSERT_TRUE(conn.has_value());
  EXPECT_EQ(valore(conn->db, "SELECT sync_secret || ' ' || sync_fingerprint FROM project"), segreto + " " + impronta);
}

INSTANTIATE_TEST_SUITE_P(Sync, IdentitaDiSync, ::testing::ValuesIn(kIdentita),
                         [](const auto& info) { return std::string(info.param.nome); });

// With no project row there is nowhere to keep the identity. The opening must still succeed, and
// must not create a project just to hold it.
TEST(IdentitaDiSyncSenzaProgetto, NessunaScrittura) {
  CartellaTemporanea c;
  const std::string p = c.file("vuoto.evmproj");
  { Db db = file_alla_versione(p, 36); }
  auto db = apri_database(p, ModoApertura::esistente);
  ASSERT_TRUE(db.has_value()) << db.error();
  EXPECT_EQ(valore(*db, "SELECT COUNT(*) FROM project"), "0");
}

// Two calls in one process must already differ; a secret derived from something fixed would pass
// the pattern but fail here.
TEST(IdentitaDiSyncSegreti, DueFileDueSegreti) {
  auto a = progetto::nuovo_sync_secret();
  auto b = progetto::nuovo_sync_secret();
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(std::regex_match(*a, kSegreto));
  EXPECT_NE(*a, *b);
}

}  // namespace

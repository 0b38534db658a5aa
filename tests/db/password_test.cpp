// Password hashes: the PHC string this program writes, and verification of the strings other programs or earlier
// settings wrote.
#include <argon2.h>
#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "evm-db/auth/password.h"

namespace {

// An encoded hash made by the reference library itself, at parameters of the test's choosing (small, so the table
// stays fast: the parameters come from the string, whatever they are).
std::string phc_di_riferimento(argon2_type tipo, uint32_t versione, uint32_t t, uint32_t m, uint32_t p,
                               const std::string& password, std::size_t byte_sale, std::size_t byte_hash) {
  std::vector<uint8_t> sale(byte_sale);
  for (std::size_t i = 0; i < sale.size(); ++i) sale[i] = static_cast<uint8_t>(i * 37 + 11);
  std::vector<char> out(argon2_encodedlen(t, m, p, static_cast<uint32_t>(byte_sale), static_cast<uint32_t>(byte_hash), tipo) + 8);
  std::vector<uint8_t> grezzo(byte_hash);
  const int rc = argon2_hash(t, m, p, password.data(), password.size(), sale.data(), sale.size(), grezzo.data(),
                             grezzo.size(), out.data(), out.size(), tipo, versione);
  EXPECT_EQ(rc, ARGON2_OK) << argon2_error_message(rc);
  return out.data();
}

struct CasoFormato {
  const char* nome;
  std::string password;
  // A failing row is named by its case, not dumped as bytes.
  friend void PrintTo(const CasoFormato& c, std::ostream* os) { *os << c.nome; }
};

class FormatoHash : public testing::TestWithParam<CasoFormato> {};

TEST_P(FormatoHash, Argon2idConIParametriDiProduzione) {
  const auto& c = GetParam();
  auto h = auth::calcola_hash_password(c.password);
  ASSERT_TRUE(h) << h.error();
  static const std::regex kPhc(R"(^\$argon2id\$v=19\$m=19456,t=2,p=1\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43}$)");
  EXPECT_TRUE(std::regex_match(*h, kPhc)) << *h;
  EXPECT_EQ(h->size(), 97u);
  EXPECT_TRUE(auth::verifica_password(c.password, *h));
  EXPECT_FALSE(auth::verifica_password(c.password + " ", *h));
}

INSTANTIATE_TEST_SUITE_P(
    Password, FormatoHash,
    testing::Values(CasoFormato{"vuota", ""}, CasoFormato{"ascii", "admin"},
                    // No trimming and no normalisation: the bytes are hashed as given.
                    CasoFormato{"spazi_e_accenti", " Perché \xC2\xA0"}, CasoFormato{"lunga", std::string(5000, 'x')}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST(Password, OgniHashHaUnSaleNuovo) {
  auto a = auth::calcola_hash_password("admin");
  auto b = auth::calcola_hash_password("admin");
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_TRUE(auth::verifica_password("admin", *b));
}

struct CasoVariante {
  const char* nome;
  argon2_type tipo;
  uint32_t versione;
  uint32_t t, m, p;
  std::size_t byte_sale, byte_hash;
  // A failing row is named by its case, not dumped as bytes.
  friend void PrintTo(const CasoVariante& c, std::ostream* os) { *os << c.nome; }
};

class AltreVarianti : public testing::TestWithParam<CasoVariante> {};

TEST_P(AltreVarianti, SiVerificanoConIParametriScrittiNellaStringa) {
  const auto& c = GetParam();
  const std::string phc = phc_di_riferimento(c.tipo, c.versione, c.t, c.m, c.p, "segreta", c.byte_sale, c.byte_hash);
  EXPECT_TRUE(auth::verifica_password("segreta", phc)) << phc;
  EXPECT_FALSE(auth::verifica_password("Segreta", phc)) << phc;
  EXPECT_FALSE(auth::verifica_password("", phc)) << phc;
}

INSTANTIATE_TEST_SUITE_P(
    Password, AltreVarianti,
    testing::Values(CasoVariante{"argon2i", Argon2_i, ARGON2_VERSION_13, 3, 64, 1, 16, 32},
                    CasoVariante{"argon2d", Argon2_d, ARGON2_VERSION_13, 1, 32, 1, 16, 32},
                    CasoVariante{"argon2id_altra_memoria", Argon2_id, ARGON2_VERSION_13, 2, 1024, 1, 16, 32},
                    CasoVariante{"argon2id_versione_16", Argon2_id, ARGON2_VERSION_10, 2, 64, 1, 16, 32},
                    CasoVariante{"argon2id_due_corsie", Argon2_id, ARGON2_VERSION_13, 1, 64, 2, 16, 32},
                    CasoVariante{"sale_corto_hash_lungo", Argon2_id, ARGON2_VERSION_13, 1, 32, 1, 8, 64},
                    CasoVariante{"hash_di_4_byte", Argon2_i, ARGON2_VERSION_13, 1, 32, 1, 12, 4},
                    // The largest of each parameter the program accepts.
                    CasoVariante{"ai_limiti", Argon2_id, ARGON2_VERSION_13, 32, 128, 16, 64, 64},
                    // Stronger than the hashes this program writes: more memory, more passes, more lanes.
                    CasoVariante{"piu_forte_dei_correnti", Argon2_id, ARGON2_VERSION_13, 3, 65536, 4, 16, 32}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST(Password, SenzaCampoVersioneValeLaSedici) {
  std::string phc = phc_di_riferimento(Argon2_i, ARGON2_VERSION_10, 2, 64, 1, "segreta", 16, 32);
  const std::string campo = "$v=16";
  ASSERT_NE(phc.find(campo), std::string::npos) << phc;
  phc.erase(phc.find(campo), campo.size());
  EXPECT_TRUE(auth::verifica_password("segreta", phc)) << phc;
  // The same hash read as version 19 is a different computation.
  std::string come_19 = phc_di_riferimento(Argon2_i, ARGON2_VERSION_10, 2, 64, 1, "segreta", 16, 32);
  come_19.replace(come_19.find(campo), campo.size(), "$v=19");
  EXPECT_FALSE(auth::verifica_password("segreta", come_19));
}

struct CasoRifiutato {
  const char* nome;
  std::string phc;
  // A failing row is named by its case, not dumped as bytes.
  friend void PrintTo(const CasoRifiutato& c, std::ostream* os) { *os << c.nome; }
};

// A valid string for "segreta" at small parameters, and pieces of it to build the damaged ones.
const std::string kBase = phc_di_riferimento(Argon2_id, ARGON2_VERSION_13, 1, 32, 1, "segreta", 16, 32);
std::string sostituisci(std::string s, const std::string& da, const std::string& a) {
  const auto i = s.find(da);
  EXPECT_NE(i, std::string::npos) << da << " in " << s;
  if (i != std::string::npos) s.replace(i, da.size(), a);
  return s;
}
std::string sale_b64() {
  const auto inizio = kBase.find("$", kBase.find("p=1")) + 1;
  return kBase.substr(inizio, kBase.find('$', inizio) - inizio);
}
std::string hash_b64() { return kBase.substr(kBase.rfind('$') + 1); }

class StringheRifiutate : public testing::TestWithParam<CasoRifiutato> {};

TEST_P(StringheRifiutate, NonCorrispondonoNeppureConLaPasswordGiusta) {
  EXPECT_FALSE(auth::verifica_password("segreta", GetParam().phc)) << GetParam().phc;
}

// A string that cannot be verified costs exactly what verifying one of this program's hashes costs: one computation
// at the current parameters, none at the ones the string names. Counted rather than timed.
TEST_P(StringheRifiutate, CostanoUnCalcoloAiParametriCorrenti) {
  for (const char* password : {"segreta", "sbagliata"}) {
    SCOPED_TRACE(password);
    const uint64_t prima = auth::calcoli_argon2_ai_parametri_correnti();
    EXPECT_FALSE(auth::verifica_password(password, GetParam().phc));
    EXPECT_EQ(auth::calcoli_argon2_ai_parametri_correnti() - prima, 1u) << GetParam().phc;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Password, StringheRifiutate,
    testing::Values(
        CasoRifiutato{"vuota", ""}, CasoRifiutato{"testo_in_chiaro", "segreta"},
        CasoRifiutato{"altro_algoritmo", sostituisci(kBase, "$argon2id$", "$scrypt$")},
        CasoRifiutato{"variante_maiuscola", sostituisci(kBase, "$argon2id$", "$ARGON2ID$")},
        CasoRifiutato{"variante_senza_dollaro_iniziale", kBase.substr(1)},
        CasoRifiutato{"versione_sconosciuta", sostituisci(kBase, "v=19", "v=18")},
        CasoRifiutato{"parametri_in_altro_ordine", sostituisci(kBase, "m=32,t=1", "t=1,m=32")},
        CasoRifiutato{"zero_iniziale", sostituisci(kBase, "m=32", "m=032")},
        CasoRifiutato{"parametro_in_piu", sostituisci(kBase, "p=1", "p=1,k=2")},
        CasoRifiutato{"nessun_passaggio", sostituisci(kBase, "t=1", "t=0")},
        CasoRifiutato{"memoria_insufficiente_per_le_corsie", sostituisci(kBase, "m=32,t=1,p=1", "m=8,t=1,p=2")},
        CasoRifiutato{"sale_con_padding", sostituisci(kBase, sale_b64(), sale_b64() + "==")},
        CasoRifiutato{"sale_troppo_corto", sostituisci(kBase, sale_b64(), "AAAAAA")},
        CasoRifiutato{"carattere_fuori_alfabeto", sostituisci(kBase, sale_b64(), "-" + sale_b64().substr(1))},
        CasoRifiutato{"bit_finali_non_nulli", sostituisci(kBase, hash_b64(), hash_b64().substr(0, 42) + "B")},
        CasoRifiutato{"hash_vuoto", sostituisci(kBase, "$" + hash_b64(), "$")},
        CasoRifiutato{"hash_troncato", kBase.substr(0, kBase.size() - 4)},
        CasoRifiutato{"campo_in_coda", kBase + "$AAAA"},
        // A C string would end at the NUL and leave a valid hash behind.
        CasoRifiutato{"nul_in_coda", kBase + std::string("\0x", 2)},
        // Real hashes at parameters beyond what a sign-in may be asked to spend.
        CasoRifiutato{"memoria_oltre_il_limite", sostituisci(kBase, "m=32", "m=4294967295")},
        CasoRifiutato{"passaggi_oltre_il_limite",
                      phc_di_riferimento(Argon2_id, ARGON2_VERSION_13, 33, 32, 1, "segreta", 16, 32)},
        CasoRifiutato{"corsie_oltre_il_limite",
                      phc_di_riferimento(Argon2_id, ARGON2_VERSION_13, 1, 256, 17, "segreta", 16, 32)},
        CasoRifiutato{"sale_oltre_il_limite",
                      phc_di_riferimento(Argon2_id, ARGON2_VERSION_13, 1, 32, 1, "segreta", 65, 32)},
        CasoRifiutato{"hash_oltre_il_limite",
                      phc_di_riferimento(Argon2_id, ARGON2_VERSION_13, 1, 32, 1, "segreta", 16, 65)}),
    [](const auto& i) { return std::string(i.param.nome); });

}  // namespace

// Global ids: their text form, the counter rules of the generator, and strict growth across threads and
// connections that share the process-wide generator.
#include "evm-db/identita.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "evm-db/apertura.h"
#include "tests/db/aiuto_db.h"

namespace {

const std::regex kUuidV7("^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");

std::array<uint8_t, 10> casuale(uint8_t b) {
  std::array<uint8_t, 10> a{};
  a.fill(b);
  return a;
}

TEST(GlobalUid, FormaDelTesto) {
  for (int i = 0; i < 1000; ++i) {
    const std::string id = identita::nuovo_global_uid();
    ASSERT_EQ(id.size(), 36u);
    ASSERT_TRUE(std::regex_match(id, kUuidV7)) << id;
  }
}

TEST(GlobalUid, RegoleDelContatore) {
  struct Passo {
    const char* nome;
    uint64_t ms;            // the clock's reading
    uint8_t byte_casuale;   // every random byte of this call
    uint64_t ms_atteso;     // the millisecond written
    bool contatore_piu_uno; // counter = previous + 1 (else reseeded)
  };
  // A reseed keeps the counter's top bit clear: 0xFF bytes give 2^41 - 1.
  const uint64_t seme_pieno = (uint64_t{1} << 41) - 1;
  const Passo passi[] = {
      {"PrimoMillisecondo", 1000, 0xFF, 1000, false},
      {"StessoMillisecondo", 1000, 0x00, 1000, true},
      {"OrologioIndietro", 990, 0x00, 1000, true},
      {"MillisecondoSuccessivo", 1001, 0x01, 1001, false},
  };
  identita::GeneratoreUuidV7 g;
  std::string precedente;
  uint64_t contatore = 0;
  for (const auto& p : passi) {
    SCOPED_TRACE(p.nome);
    const std::string id = g.genera(p.ms, casuale(p.byte_casuale));
    EXPECT_TRUE(std::regex_match(id, kUuidV7)) << id;
    EXPECT_EQ(g.ultimo_ms(), p.ms_atteso);
    if (p.contatore_piu_uno) {
      EXPECT_EQ(g.contatore(), contatore + 1);
    } else {
      EXPECT_LT(g.contatore(), uint64_t{1} << 41);
    }
    EXPECT_GT(id, precedente);
    // The first 12 hex digits are the millisecond, big-endian.
    EXPECT_EQ(std::stoull(id.substr(0, 8) + id.substr(9, 4), nullptr, 16), p.ms_atteso);
    precedente = id;
    contatore = g.contatore();
  }
  EXPECT_EQ(g.genera(2000, casuale(0xFF)).substr(0, 8), "00000000");
  EXPECT_EQ(g.contatore(), seme_pieno);

  // A counter that no longer fits in 42 bits moves on to the next millisecond and is reseeded.
  const uint64_t ultimo = (uint64_t{1} << 42) - 1;
  identita::GeneratoreUuidV7 pieno(7000, ultimo - 1);
  const std::string penultimo = pieno.genera(7000, casuale(0x00));
  EXPECT_EQ(pieno.contatore(), ultimo);
  const std::string dopo = pieno.genera(7000, casuale(0x00));
  EXPECT_EQ(pieno.ultimo_ms(), 7001u);
  EXPECT_EQ(pieno.contatore(), 0u);
  EXPECT_GT(dopo, penultimo);
  EXPECT_TRUE(std::regex_match(penultimo, kUuidV7)) << penultimo;
}

TEST(GlobalUid, CrescenteTraThreadEConnessioni) {
  CartellaTemporanea c;
  const std::string p = c.file("id.evmproj");
  { Db db = file_alla_versione(p, 0); }
  constexpr int kThread = 8, kPerThread = 4000;
  std::vector<std::vector<std::string>> prodotti(kThread);
  std::vector<std::thread> thread;
  for (int t = 0; t < kThread; ++t) {
    thread.emplace_back([&, t] {
      // Half the threads ask the code, half ask SQL on a connection of their own: one generator serves both.
      auto db = apri_sqlite(p, false);
      ASSERT_TRUE(db.has_value());
      ASSERT_TRUE(identita::registra_uuid_v7(*db).has_value());
      auto st = db->prepare("SELECT uuid_v7()");
      ASSERT_TRUE(st.has_value());
      for (int i = 0; i < kPerThread; ++i) {
        if (t % 2 == 0) {
          prodotti[static_cast<std::size_t>(t)].push_back(identita::nuovo_global_uid());
        } else {
          ASSERT_TRUE(st->step().value());
          prodotti[static_cast<std::size_t>(t)].push_back(st->col_text(0));
          st->reset();
        }
      }
    });
  }
  for (auto& th : thread) th.join();
  std::set<std::string> tutti;
  for (const auto& lista : prodotti) {
    for (std::size_t i = 0; i < lista.size(); ++i) {
      ASSERT_TRUE(std::regex_match(lista[i], kUuidV7)) << lista[i];
      if (i > 0) {
        ASSERT_GT(lista[i], lista[i - 1]);
      }
      tutti.insert(lista[i]);
    }
  }
  EXPECT_EQ(tutti.size(), static_cast<std::size_t>(kThread * kPerThread));
}

// The random bytes are drawn from the system a block at a time: a child process made by fork must not hand out
// the ones its parent still holds, or the two would give ids with the same random bits.
TEST(GlobalUid, FiglioNonRipeteICasualiDelPadre) {
  (void)identita::nuovo_global_uid();  // the parent now holds a block of random bytes
  int tubo[2];
  ASSERT_EQ(pipe(tubo), 0);
  const pid_t figlio = fork();
  ASSERT_GE(figlio, 0);
  if (figlio == 0) {
    const std::string id = identita::nuovo_global_uid();
    const bool scritto = write(tubo[1], id.data(), id.size()) == static_cast<ssize_t>(id.size());
    _exit(scritto ? 0 : 1);
  }
  close(tubo[1]);
  const std::string del_padre = identita::nuovo_global_uid();
  std::string del_figlio(36, '\0');
  ASSERT_EQ(read(tubo[0], del_figlio.data(), del_figlio.size()), 36);
  close(tubo[0]);
  int stato = 0;
  ASSERT_EQ(waitpid(figlio, &stato, 0), figlio);
  ASSERT_TRUE(WIFEXITED(stato) && WEXITSTATUS(stato) == 0);
  // The last 32 bits are random in every id: equal in both only by a 1 in 2^32 chance.
  EXPECT_NE(del_padre.substr(28), del_figlio.substr(28)) << del_padre << " " << del_figlio;
}

TEST(GlobalUid, FunzioneSqlNonDeterministica) {
  CartellaTemporanea c;
  auto db = apri_sqlite(c.file("f.evmproj"), true);
  ASSERT_TRUE(db.has_value());
  ASSERT_TRUE(identita::registra_uuid_v7(*db).has_value());
  // Not deterministic: the same expression twice in one statement gives two ids.
  EXPECT_EQ(valore(*db, "SELECT uuid_v7() < uuid_v7()"), "1");
  EXPECT_EQ(valore(*db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)"
                        " SELECT COUNT(DISTINCT uuid_v7()) FROM n"),
            "5000");
}

}  // namespace

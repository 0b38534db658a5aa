// A command that makes a new file, killed at a random moment (tools/invoke as its own process, SIGKILL): the
// destination then holds the whole file or nothing, never a half-made project that opens as "il file non contiene
// un progetto" and blocks the retry with "esiste già". What the dead run may leave is a hidden temporary beside it,
// which the next run for the same destination removes.
//
// The moments are drawn from the length of one undisturbed run; whatever they are, the outcome must be one of the
// two, so the test does not depend on the machine's speed. ORVANA_UCCISIONI and ORVANA_UCCISIONI_RIGHE raise the
// number of kills and the size of the plan for a longer run by hand.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <thread>

#include "formati/foglio.h"
#include "tests/workbook/aiuto_workbook.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Orologio = std::chrono::steady_clock;

const std::string kInvoke = std::string(ORVANA_DIR_BUILD) + "/invoke";

int da_ambiente(const char* nome, int predefinito) {
  const char* v = std::getenv(nome);
  return v ? std::max(1, std::atoi(v)) : predefinito;
}

pid_t avvia(const std::string& comando, const Json& args) {
  const std::string testo = args.dump();
  std::vector<char*> argv{const_cast<char*>(kInvoke.c_str()), const_cast<char*>(comando.c_str()),
                          const_cast<char*>(testo.c_str()), nullptr};
  posix_spawn_file_actions_t azioni;
  posix_spawn_file_actions_init(&azioni);
  posix_spawn_file_actions_addopen(&azioni, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&azioni, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, kInvoke.c_str(), &azioni, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&azioni);
  return rc == 0 ? pid : -1;
}

// The exit status, or -1 when the process was killed.
int attendi(pid_t pid) {
  int stato = 0;
  ::waitpid(pid, &stato, 0);
  return WIFEXITED(stato) ? WEXITSTATUS(stato) : -1;
}

struct Creazione {
  const char* nome;
  std::string comando;
  std::function<Json(const std::string& destinazione)> args;
  // Whether the file at the destination is whole (a project that opens with all its rows, a workbook that reads).
  std::function<bool(const std::string& destinazione)> intero;
};

struct Conteggio {
  int nulla = 0, intero = 0, finito_prima = 0, rotto = 0;
};

class Uccisioni : public ProgettoEsportato {
 protected:
  // Kills the command at random moments within one undisturbed run's length; after each, the destination is whole
  // or absent, nothing but hidden temporaries of that destination stands beside it, and a new run to the same
  // destination succeeds and leaves nothing hidden.
  Conteggio prova(const Creazione& c, int uccisioni) {
    Conteggio n;
    // A folder of their own: what stands beside the destination is then only what the command left.
    const fs::path cartella = fs::path(file("uscite-" + std::string(c.nome)));
    fs::create_directory(cartella);
    const std::string nome = "nuovo.out";
    const std::string dest = (cartella / nome).string();
    auto completa = [&] {
      const pid_t pid = avvia(c.comando, c.args(dest));
      EXPECT_GT(pid, 0);
      EXPECT_EQ(attendi(pid), 0) << c.nome;
      EXPECT_TRUE(c.intero(dest)) << c.nome;
      for (const auto& v : fs::directory_iterator(cartella)) {
        const std::string n = v.path().filename().string();
        EXPECT_FALSE(n.starts_with(".")) << n;
      }
      fs::remove(dest);
    };
    const auto t0 = Orologio::now();
    completa();
    const auto durata = Orologio::now() - t0;

    std::mt19937_64 caso(std::random_device{}());
    std::uniform_int_distribution<int64_t> istante(
        0, std::chrono::duration_cast<std::chrono::microseconds>(durata).count() * 11 / 10);
    for (int i = 0; i < uccisioni; ++i) {
      const pid_t pid = avvia(c.comando, c.args(dest));
      EXPECT_GT(pid, 0);
      if (pid <= 0) return n;
      std::this_thread::sleep_for(std::chrono::microseconds(istante(caso)));
      ::kill(pid, SIGKILL);
      const int esito = attendi(pid);
      if (!fs::exists(fs::symlink_status(dest))) {
        ++n.nulla;
      } else if (!c.intero(dest)) {
        ADD_FAILURE() << c.nome << ": killed run " << i << " left a file that is not whole";
        ++n.rotto;
      } else {
        ++(esito == 0 ? n.finito_prima : n.intero);
      }
      for (const auto& v : fs::directory_iterator(cartella)) {
        const std::string n = v.path().filename().string();
        EXPECT_TRUE(n == nome || n.starts_with("." + nome + ".orvana-")) << n;
      }
      fs::remove(dest);
      completa();
    }
    return n;
  }
};

TEST_F(Uccisioni, SoloUnFileInteroONulla) {
  ASSERT_TRUE(fs::exists(kInvoke)) << "build the invoke target first";
  const int uccisioni = da_ambiente("ORVANA_UCCISIONI", 10);
  const int righe = da_ambiente("ORVANA_UCCISIONI_RIGHE", 5000);

  // A plan of `righe` tasks of two weeks each, linked in a chain, and a workbook of a thousand activities.
  const std::string piano = file("piano.csv");
  {
    std::ofstream f(piano);
    f << "UID;Nome;WBS;Inizio;Fine;Costo;Predecessori\n";
    for (int i = 1; i <= righe; ++i) {
      f << i << ";Attività " << i << ";" << (i - 1) / 100 + 1 << "." << (i - 1) % 100 + 1
        << ";2025-03-10;2025-03-21;1000;" << (i > 1 ? std::to_string(i - 1) : "") << "\n";
    }
  }
  DatiWorkbook d = workbook_di_prova();
  d.attivita.clear();
  constexpr int kAttivita = 1000;
  for (int i = 1; i <= kAttivita; ++i) {
    d.attivita.push_back({"A" + std::to_string(i), "Attività " + std::to_string(i), "Fase", "Squadra", 40, 2, 3, 5, 8,
                          100, 50, "2025-01-06", std::nullopt});
  }
  salva(d);
  const std::string origine = esporta(Json::object(), Json::object(), "origine.xlsx");

  auto conta = [](const std::string& dest, const char* sql) -> int64_t {
    auto c = apri_connessione(dest);
    if (!c) return -1;
    auto st = c->db.prepare(sql);
    if (!st) return -1;
    auto r = st->step();
    return r && *r ? st->col_int64(0) : -1;
  };
  const Creazione creazioni[] = {
      {"commit_plan_import", "commit_plan_import",
       [&](const std::string& dest) {
         return Json{{"origine", piano}, {"destinazione", dest}, {"nome", "Piano"}, {"opzioni", Json::object()}};
       },
       [&](const std::string& dest) {
         return conta(dest, "SELECT COUNT(*) FROM task") == righe && conta(dest, "SELECT COUNT(*) FROM import_log") == 1;
       }},
      {"importa_workbook", "importa_workbook",
       [&](const std::string& dest) { return Json{{"origine", origine}, {"destinazione", dest}, {"nome", "Libro"}}; },
       [&](const std::string& dest) { return conta(dest, "SELECT COUNT(*) FROM wbs_attivita") == kAttivita; }},
      {"esporta_workbook", "esporta_workbook",
       [&](const std::string& dest) {
         return Json{{"percorso", percorso()}, {"destinazione", dest}, {"cache", Json::object()},
                     {"opzioni", Json::object()}};
       },
       [](const std::string& dest) {
         auto c = apri_cartella(dest);
         return c && c->nomi_fogli().size() == 8;
       }},
  };
  for (const Creazione& c : creazioni) {
    SCOPED_TRACE(c.nome);
    const Conteggio n = prova(c, uccisioni);
    std::cout << c.nome << ": " << uccisioni << " kills, " << n.nulla << " left nothing, " << n.intero
              << " left the whole file, " << n.finito_prima << " had finished, " << n.rotto << " left a broken file\n";
    RecordProperty(std::string(c.nome) + "_nulla", n.nulla);
    RecordProperty(std::string(c.nome) + "_intero", n.intero);
  }
}

}  // namespace

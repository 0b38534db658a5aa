// Several processes writing and reading one project file at once, each a script feeding tools/invoke: every writer
// waits its turn instead of failing with a busy file, every reader answers, and every write that was acknowledged is
// in the file afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/comandi/dispatcher.h"
#include "base/risultato.h"
#include "tests/db/aiuto_db.h"

extern char** environ;

namespace {

constexpr int kProcessi = 8;
constexpr int kScrittureOgnuno = 50;
constexpr int kLettori = 3;

Json chiama(const std::string& nome, const Json& args) {
  auto r = smista_comando_json(nome, args);
  EXPECT_TRUE(r.has_value());
  if (!r || !*r) {
    ADD_FAILURE() << nome << ": " << (r ? r->error() : "?");
    return nullptr;
  }
  return Json::parse(**r);
}

// Starts `invoke --batch` reading `ingresso` and writing `uscita`, both in the test's own folder.
pid_t avvia_lotto(const std::string& ingresso, const std::string& uscita) {
  const std::string programma = std::string(ORVANA_DIR_BUILD) + "/invoke";
  std::vector<char*> argv{const_cast<char*>(programma.c_str()), const_cast<char*>("--batch"), nullptr};
  posix_spawn_file_actions_t azioni;
  posix_spawn_file_actions_init(&azioni);
  posix_spawn_file_actions_addopen(&azioni, STDIN_FILENO, ingresso.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&azioni, STDOUT_FILENO, uscita.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, programma.c_str(), &azioni, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&azioni);
  return rc == 0 ? pid : -1;
}

TEST(Concorrenza, OttoProcessiScrivonoETreLeggonoLoStessoFileSenzaRifiutiNePerdite) {
  CartellaTemporanea dir;
  const std::string p = dir.file("condiviso.evmproj");
  chiama("nuovo_progetto", {{"percorso", p}, {"nome", "Condiviso"}});
  // The duration writers each set the duration of tasks of their own, made before the race starts.
  std::map<int, std::vector<int64_t>> task_durata;
  for (int k = 0; k < kProcessi; ++k) {
    if (k % 4 != 3) continue;
    for (int j = 0; j < kScrittureOgnuno; ++j) {
      Json t = chiama("crea_task",
                      {{"percorso", p}, {"input", {{"nome", "D" + std::to_string(k) + "-" + std::to_string(j)}}}});
      task_durata[k].push_back(t.value("id", int64_t{0}));
    }
  }

  // Four kinds of writer, two processes each: tasks, resources, users, durations.
  std::vector<pid_t> processi;
  for (int k = 0; k < kProcessi; ++k) {
    std::ofstream righe(dir.file("lotto" + std::to_string(k) + ".jsonl"));
    for (int j = 0; j < kScrittureOgnuno; ++j) {
      const std::string etichetta = std::to_string(k) + "-" + std::to_string(j);
      Json c;
      switch (k % 4) {
        case 0:
          c = {{"cmd", "crea_task"}, {"args", {{"percorso", p}, {"input", {{"nome", "T" + etichetta}}}}}};
          break;
        case 1:
          c = {{"cmd", "crea_risorsa"}, {"args", {{"percorso", p}, {"nome", "R" + etichetta}, {"tariffa", j}}}};
          break;
        case 2:
          c = {{"cmd", "crea_utente"},
               {"args",
                {{"percorso", p},
                 {"attoreId", 1},
                 {"uid", "u" + etichetta},
                 {"nome", "U" + etichetta},
                 {"password", "segreta"},
                 {"ruoli", {"project_engineer"}}}}};
          break;
        default:
          c = {{"cmd", "task_imposta_durata"},
               {"args", {{"percorso", p}, {"id", task_durata[k][static_cast<std::size_t>(j)]}, {"durata", j + 1}}}};
          break;
      }
      righe << c.dump() << "\n";
    }
    righe.close();
    processi.push_back(avvia_lotto(dir.file("lotto" + std::to_string(k) + ".jsonl"),
                                   dir.file("esito" + std::to_string(k) + ".jsonl")));
    ASSERT_GT(processi.back(), 0);
  }
  // Three readers list what the writers are making, all the while.
  for (int k = 0; k < kLettori; ++k) {
    std::ofstream righe(dir.file("lettore" + std::to_string(k) + ".jsonl"));
    const char* comandi[] = {"elenca_task", "risorse_elenco", "utenti_elenco"};
    for (int j = 0; j < kScrittureOgnuno; ++j) {
      righe << Json{{"cmd", comandi[(k + j) % 3]}, {"args", {{"percorso", p}}}}.dump() << "\n";
    }
    righe.close();
    processi.push_back(avvia_lotto(dir.file("lettore" + std::to_string(k) + ".jsonl"),
                                   dir.file("letto" + std::to_string(k) + ".jsonl")));
    ASSERT_GT(processi.back(), 0);
  }
  for (pid_t pid : processi) {
    int stato = 0;
    ::waitpid(pid, &stato, 0);
    EXPECT_TRUE(WIFEXITED(stato) && WEXITSTATUS(stato) == 0);
  }

  int tentate = 0, confermate = 0;
  std::vector<std::string> rifiuti;
  for (int k = 0; k < kProcessi; ++k) {
    std::ifstream esiti(dir.file("esito" + std::to_string(k) + ".jsonl"));
    for (std::string riga; std::getline(esiti, riga);) {
      ++tentate;
      Json e = Json::parse(riga, nullptr, false);
      if (e.is_object() && e.contains("ok"))
        ++confermate;
      else
        rifiuti.push_back(riga);
    }
  }
  std::cout << "[ concorrenza ] scritture tentate " << tentate << ", confermate " << confermate << ", rifiutate "
            << rifiuti.size() << "\n";
  EXPECT_EQ(tentate, kProcessi * kScrittureOgnuno);
  EXPECT_EQ(confermate, kProcessi * kScrittureOgnuno);
  EXPECT_TRUE(rifiuti.empty()) << rifiuti.front();
  for (int k = 0; k < kLettori; ++k) {
    std::ifstream esiti(dir.file("letto" + std::to_string(k) + ".jsonl"));
    int lette = 0;
    for (std::string riga; std::getline(esiti, riga); ++lette) {
      Json e = Json::parse(riga, nullptr, false);
      EXPECT_TRUE(e.is_object() && e.contains("ok")) << riga.substr(0, 200);
    }
    EXPECT_EQ(lette, kScrittureOgnuno);
  }

  // Every acknowledged write is in the file.
  std::set<std::string> nomi_task, nomi_risorse, uid_utenti;
  for (const Json& t : chiama("elenca_task", {{"percorso", p}})) nomi_task.insert(t["nome"].get<std::string>());
  for (const Json& r : chiama("risorse_elenco", {{"percorso", p}})) nomi_risorse.insert(r["nome"].get<std::string>());
  for (const Json& u : chiama("utenti_elenco", {{"percorso", p}})) uid_utenti.insert(u["uid"].get<std::string>());
  std::map<int64_t, double> durate;
  for (const Json& t : chiama("elenca_task", {{"percorso", p}})) {
    if (t["durataGiorni"].is_number()) durate[t["id"].get<int64_t>()] = t["durataGiorni"].get<double>();
  }
  for (int k = 0; k < kProcessi; ++k) {
    for (int j = 0; j < kScrittureOgnuno; ++j) {
      const std::string etichetta = std::to_string(k) + "-" + std::to_string(j);
      SCOPED_TRACE(etichetta);
      switch (k % 4) {
        case 0:
          EXPECT_TRUE(nomi_task.contains("T" + etichetta));
          break;
        case 1:
          EXPECT_TRUE(nomi_risorse.contains("R" + etichetta));
          break;
        case 2:
          EXPECT_TRUE(uid_utenti.contains("u" + etichetta));
          break;
        default:
          EXPECT_EQ(durate[task_durata[k][static_cast<std::size_t>(j)]], j + 1);
          break;
      }
    }
  }
}

// A lock held longer than SQLite's usual five seconds (another process's long import, a save on a slow disk) is
// waited out: every command is short, so the writer waits its turn rather than failing while the file is busy.
TEST(Concorrenza, UnoScrittoreAttendeUnLockTenutoAlungo) {
  CartellaTemporanea dir;
  const std::string p = dir.file("atteso.evmproj");
  chiama("nuovo_progetto", {{"percorso", p}, {"nome", "Atteso"}});
  auto altro = apri_sqlite(p, false);
  ASSERT_TRUE(altro.has_value()) << altro.error();
  ASSERT_TRUE(altro->exec("BEGIN EXCLUSIVE"));
  std::thread rilascio([&] {
    std::this_thread::sleep_for(std::chrono::seconds(6));
    (void)altro->exec("COMMIT");
  });
  Json t = chiama("crea_task", {{"percorso", p}, {"input", {{"nome", "Dopo l'attesa"}}}});
  rilascio.join();
  EXPECT_EQ(t.value("nome", ""), "Dopo l'attesa");
  Json elenco = chiama("elenca_task", {{"percorso", p}});
  ASSERT_EQ(elenco.size(), 1u);
  EXPECT_EQ(elenco[0]["nome"], "Dopo l'attesa");
}

// While another process holds the write lock (here a connection of the test inside a writing transaction), a
// reading command still answers at once: reads take no write lock, so they never queue behind writers.
TEST(Concorrenza, UnComandoDiLetturaNonAttendeChiScrive) {
  CartellaTemporanea dir;
  const std::string p = dir.file("letto.evmproj");
  chiama("nuovo_progetto", {{"percorso", p}, {"nome", "Letto"}});
  chiama("crea_task", {{"percorso", p}, {"input", {{"nome", "Scavo"}}}});
  auto altro = apri_sqlite(p, false);
  ASSERT_TRUE(altro.has_value()) << altro.error();
  auto tx = Transaction::begin(*altro);
  ASSERT_TRUE(tx.has_value()) << tx.error();
  Json elenco = chiama("elenca_task", {{"percorso", p}});
  ASSERT_EQ(elenco.size(), 1u);
  EXPECT_EQ(elenco[0]["nome"], "Scavo");
}

}  // namespace

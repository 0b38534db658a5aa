#pragma once
// Scripted runs through tools/invoke --batch, the road the page takes, for the tests that follow a whole scenario.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/comandi/dispatcher.h"
#include "tests/db/aiuto_db.h"

extern char** environ;

inline const std::string kInvoke = std::string(ORVANA_DIR_BUILD) + "/invoke";

// Runs one batch of calls (its input file kept in the test's folder) and answers one parsed line per call.
inline std::vector<Json> lotto(const CartellaTemporanea& c, const std::vector<Json>& chiamate) {
  const std::string ingresso = c.file("lotto.jsonl");
  {
    std::ofstream f(ingresso);
    for (const Json& ch : chiamate) f << ch.dump() << "\n";
  }
  std::vector<Json> uscita;
  FILE* p = ::popen(("'" + kInvoke + "' --batch < '" + ingresso + "'").c_str(), "r");
  if (!p) return uscita;
  std::string testo;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p)) testo.append(buffer, n);
  EXPECT_EQ(::pclose(p), 0);
  std::istringstream righe(testo);
  for (std::string riga; std::getline(righe, riga);) uscita.push_back(Json::parse(riga));
  return uscita;
}

// Runs tools/invoke with `argomenti` on the command line and `ingresso` as its standard input, all files in `dir`;
// answers the exit status and what it printed.
inline std::pair<int, std::string> esegui_invoke(const CartellaTemporanea& dir, std::vector<std::string> argomenti,
                                          const std::string& ingresso) {
  const std::string& programma = kInvoke;
  const std::string file_ingresso = dir.file("ingresso.txt"), file_uscita = dir.file("uscita.txt");
  std::ofstream(file_ingresso, std::ios::binary) << ingresso;
  std::vector<char*> argv{const_cast<char*>(programma.c_str())};
  for (auto& a : argomenti) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t azioni;
  posix_spawn_file_actions_init(&azioni);
  posix_spawn_file_actions_addopen(&azioni, STDIN_FILENO, file_ingresso.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&azioni, STDOUT_FILENO, file_uscita.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, programma.c_str(), &azioni, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&azioni);
  if (rc != 0) return {-1, ""};
  int stato = 0;
  ::waitpid(pid, &stato, 0);
  return {WIFEXITED(stato) ? WEXITSTATUS(stato) : -1, contenuto_file(file_uscita)};
}

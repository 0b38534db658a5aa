#pragma once
// Scripted runs through tools/invoke --batch, the road the page takes, for the tests that follow a whole scenario.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/comandi/dispatcher.h"
#include "tests/db/aiuto_db.h"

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

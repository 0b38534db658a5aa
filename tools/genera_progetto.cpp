// Writes a generated project file for tests, demonstrations and benchmarks.
//
//   genera_progetto PERCORSO [TASK] [SEME]   TASK work tasks (default 1000), SEME for the random choices (default 1)
#include <chrono>
#include <iostream>
#include <string>

#include "tools/generatore_progetto.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::cerr << "usage: genera_progetto PERCORSO [TASK] [SEME]\n";
    return 64;
  }
  OpzioniGeneratore o;
  try {
    if (argc >= 3) o.task = std::stoll(argv[2]);
    if (argc >= 4) o.seme = std::stoull(argv[3]);
  } catch (const std::exception&) {
    std::cerr << "TASK and SEME must be whole numbers\n";
    return 64;
  }
  const auto inizio = std::chrono::steady_clock::now();
  auto r = genera_progetto(argv[1], o);
  if (!r) {
    std::cerr << r.error() << "\n";
    return 1;
  }
  const auto s = std::chrono::duration<double>(std::chrono::steady_clock::now() - inizio).count();
  std::cout << argv[1] << ": " << r->size() << " work tasks in " << s << " s\n";
  return 0;
}

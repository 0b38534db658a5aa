// Writes a generated project file for tests, demonstrations and benchmarks.
//
//   genera_progetto PERCORSO [TASK] [SEME] [SNAPSHOT]
//     TASK work tasks (default 1000), SEME for the random choices (default 1), SNAPSHOT weekly status snapshots
//     with progress (default 0). The rows are inserted in bulk and scheduled once, in linear time.
//   genera_progetto --comandi PERCORSO [TASK] [SEME]
//     the same plan built one command at a time through the dispatcher, as the page would (slow for large plans).
#include <chrono>
#include <cstring>
#include <iostream>
#include <string>

#include "app/comandi/dispatcher.h"
#include "evm-db/apertura.h"
#include "evm-db/generatore/progetto_generato.h"
#include "tools/generatore_progetto.h"

namespace {

int uso() {
  std::cerr << "usage: genera_progetto [--comandi] PERCORSO [TASK] [SEME] [SNAPSHOT]\n";
  return 64;
}

}  // namespace

int main(int argc, char** argv) {
  bool comandi = false;
  int primo = 1;
  if (argc >= 2 && std::strcmp(argv[1], "--comandi") == 0) {
    comandi = true;
    primo = 2;
  }
  const int n = argc - primo;
  if (n < 1 || n > 4 || (comandi && n > 3)) return uso();
  const std::string percorso = argv[primo];
  OpzioniGenerazione o;
  try {
    if (n >= 2) o.task = std::stoll(argv[primo + 1]);
    if (n >= 3) o.seme = std::stoull(argv[primo + 2]);
    if (n >= 4) o.snapshot = std::stoll(argv[primo + 3]);
  } catch (const std::exception&) {
    std::cerr << "TASK, SEME and SNAPSHOT must be whole numbers\n";
    return 64;
  }
  const auto inizio = std::chrono::steady_clock::now();
  auto secondi = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - inizio).count(); };

  if (comandi) {
    auto r = genera_progetto(percorso, OpzioniGeneratore{o.task, o.seme});
    if (!r) {
      std::cerr << r.error() << "\n";
      return 1;
    }
    std::cout << percorso << ": " << r->size() << " work tasks in " << secondi() << " s\n";
    return 0;
  }

  auto p = smista_comando_json("nuovo_progetto", Json{{"percorso", percorso}, {"nome", "Progetto generato"}});
  if (!p || !*p) {
    std::cerr << (p ? p->error() : std::string("nuovo_progetto non disponibile")) << "\n";
    return 1;
  }
  auto c = apri_connessione(percorso);
  if (!c) {
    std::cerr << c.error() << "\n";
    return 1;
  }
  auto r = genera_progetto_massivo(c->db, c->project_id, o);
  if (!r) {
    std::cerr << r.error() << "\n";
    return 1;
  }
  std::cout << percorso << ": " << r->task_lavoro << " work tasks, " << r->task_riepilogo << " summaries, "
            << r->legami << " links, " << r->assegnazioni << " assignments, " << o.snapshot << " snapshots with "
            << r->righe_snapshot << " rows in " << secondi() << " s\n";
  return 0;
}

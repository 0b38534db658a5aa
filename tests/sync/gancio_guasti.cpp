// Linked only into the test build of the command runner: ORVANA_GUASTO_SYNC names a step of a push or a pull, and
// the process ends on the spot when it gets there, without releasing anything, as a crash or a power cut would.
// ORVANA_PAUSA_SYNC names a step at which the process waits instead: it creates ORVANA_PAUSA_FILE with ".arrivato"
// appended and goes on once ORVANA_PAUSA_FILE itself exists, so a test can run another command in between.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "evm-sync/guasti.h"

namespace {

void ferma_se_richiesto(std::string_view punto) {
  const char* voluto = std::getenv("ORVANA_GUASTO_SYNC");
  if (voluto && punto == voluto) ::_exit(86);
  const char* pausa = std::getenv("ORVANA_PAUSA_SYNC");
  const char* file = std::getenv("ORVANA_PAUSA_FILE");
  if (pausa && file && punto == pausa) {
    { std::ofstream(std::string(file) + ".arrivato") << punto; }
    struct stat st {};
    while (::stat(file, &st) != 0) ::usleep(10000);
  }
}

const bool installato = [] {
  sincro::imposta_gancio_guasti(&ferma_se_richiesto);
  return true;
}();

}  // namespace

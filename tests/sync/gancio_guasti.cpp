// Linked only into the test build of the command runner: ORVANA_GUASTO_SYNC names a step of a push or a pull, and
// the process ends on the spot when it gets there, without releasing anything, as a crash or a power cut would.
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "evm-sync/guasti.h"

namespace {

void ferma_se_richiesto(std::string_view punto) {
  const char* voluto = std::getenv("ORVANA_GUASTO_SYNC");
  if (voluto && punto == voluto) ::_exit(86);
}

const bool installato = [] {
  sincro::imposta_gancio_guasti(&ferma_se_richiesto);
  return true;
}();

}  // namespace

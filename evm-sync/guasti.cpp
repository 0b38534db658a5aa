/*
 * Holds one process-wide hook; each point loads it once, so clearing it meanwhile cannot cause a
 * null call.
 */
#include "evm-sync/guasti.h"

#include <atomic>

namespace sincro {

namespace {
std::atomic<GancioGuasti> gancio{nullptr};
}

void imposta_gancio_guasti(GancioGuasti g) { gancio.store(g); }

void punto_di_guasto(std::string_view punto) {
  if (auto g = gancio.load()) g(punto);
}

}  // namespace sincro

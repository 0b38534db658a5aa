#include "evm-db/casuale.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

Result<void> byte_casuali(std::span<std::byte> dest) {
  std::size_t fatti = 0;
  while (fatti < dest.size()) {
    // getrandom blocks only until the kernel's pool is first initialised, and may return fewer bytes than asked
    // or be interrupted by a signal: both are simply retried.
    ssize_t n = ::getrandom(dest.data() + fatti, dest.size() - fatti, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errore(std::string("generatore casuale del sistema non disponibile: ") + std::strerror(errno));
    }
    fatti += static_cast<std::size_t>(n);
  }
  return {};
}

#include "evm-db/identita.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <random>
#include <span>

#include "evm-db/casuale.h"
#include "evm-db/sqlite.h"

namespace identita {

namespace {

uint64_t seme_contatore(const std::array<uint8_t, 10>& c) {
  uint64_t v = 0;
  for (std::size_t i = 0; i < 6; ++i) v = (v << 8) | c[i];
  return v & ((uint64_t{1} << (GeneratoreUuidV7::kBitContatore - 1)) - 1);
}

uint64_t ms_adesso() {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  return ms < 0 ? 0 : static_cast<uint64_t>(ms);
}

// The system's random bytes, drawn a block at a time: a large import makes hundreds of thousands of ids, and one
// system call each cost more than the rest of the id. Each byte is handed out once; the caller holds the lock.
class RiservaCasuale {
 public:
  std::array<uint8_t, 10> prendi() {
    std::array<uint8_t, 10> b{};
    if (usati_ + b.size() > riserva_.size()) {
      if (byte_casuali(std::as_writable_bytes(std::span(riserva_)))) {
        usati_ = 0;
      } else {
        // The id must still be made: uniqueness rests on the clock and the counter, and the random bits only make
        // ids hard to guess, so the standard library's source is good enough for the rare failure of the system's.
        std::random_device rd;
        for (auto& x : b) x = static_cast<uint8_t>(rd());
        return b;
      }
    }
    std::copy_n(riserva_.begin() + static_cast<std::ptrdiff_t>(usati_), b.size(), b.begin());
    usati_ += b.size();
    return b;
  }
  // A child process must not hand out the bytes its parent still holds.
  void scarta() { usati_ = riserva_.size(); }

 private:
  std::array<uint8_t, 4000> riserva_{};
  std::size_t usati_ = riserva_.size();
};

struct StatoProcesso {
  std::mutex lock;
  GeneratoreUuidV7 generatore;
  RiservaCasuale casuale;
};

void dopo_fork_nel_figlio();

StatoProcesso& stato() {
  static StatoProcesso s;
  static const bool registrato = [] {
    ::pthread_atfork(nullptr, nullptr, dopo_fork_nel_figlio);
    return true;
  }();
  (void)registrato;
  return s;
}

void dopo_fork_nel_figlio() { stato().casuale.scarta(); }

void funzione_sql_uuid_v7(sqlite3_context* ctx, int, sqlite3_value**) {
  std::string id = nuovo_global_uid();
  sqlite3_result_text(ctx, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
}

}  // namespace

std::string GeneratoreUuidV7::genera(uint64_t ms, const std::array<uint8_t, 10>& casuale) {
  constexpr uint64_t kLimite = uint64_t{1} << kBitContatore;
  if (!iniziato_ || ms > ultimo_ms_) {
    ultimo_ms_ = ms;
    contatore_ = seme_contatore(casuale);
    iniziato_ = true;
  } else if (++contatore_ >= kLimite) {
    ++ultimo_ms_;
    contatore_ = seme_contatore(casuale);
  }
  std::array<uint8_t, 16> u{};
  for (int i = 0; i < 6; ++i) u[static_cast<std::size_t>(i)] = static_cast<uint8_t>(ultimo_ms_ >> (40 - 8 * i));
  u[6] = static_cast<uint8_t>(0x70 | ((contatore_ >> 38) & 0x0F));
  u[7] = static_cast<uint8_t>(contatore_ >> 30);
  u[8] = static_cast<uint8_t>(0x80 | ((contatore_ >> 24) & 0x3F));
  u[9] = static_cast<uint8_t>(contatore_ >> 16);
  u[10] = static_cast<uint8_t>(contatore_ >> 8);
  u[11] = static_cast<uint8_t>(contatore_);
  for (std::size_t i = 0; i < 4; ++i) u[12 + i] = casuale[6 + i];

  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  s.reserve(36);
  for (std::size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += kHex[u[i] >> 4];
    s += kHex[u[i] & 0x0F];
  }
  return s;
}

std::string nuovo_global_uid() {
  auto& s = stato();
  std::lock_guard guardia(s.lock);
  const auto casuale = s.casuale.prendi();
  // The clock is read under the lock: read outside it, a thread holding an older reading could enter second and
  // would then only count up, which is correct but needlessly spends the counter.
  return s.generatore.genera(ms_adesso(), casuale);
}

Result<void> registra_uuid_v7(Db& db) {
  int rc = sqlite3_create_function_v2(db.handle(), "uuid_v7", 0, SQLITE_UTF8, nullptr, funzione_sql_uuid_v7,
                                      nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return errore(db.last_error());
  return {};
}

}  // namespace identita

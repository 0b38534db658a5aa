#pragma once
// Global ids: UUID version 7 texts (RFC 9562), 36 lower-case hexadecimal characters in groups 8-4-4-4-12. One
// process-wide generator serves both the code and the SQL function uuid_v7(), so every id of a process, whoever
// made it, sorts after the ones made before it.
#include <array>
#include <cstdint>
#include <string>

#include "base/risultato.h"

class Db;

namespace identita {

// A new global id. Cannot fail.
[[nodiscard]] std::string nuovo_global_uid();

// Registers uuid_v7() on the connection: zero arguments, UTF-8, not deterministic (each call is a new id).
[[nodiscard]] Result<void> registra_uuid_v7(Db& db);

// The generator's rules, apart from the clock, the randomness and the lock, so that they can be tested.
//
// 48 bits of Unix milliseconds, then a 42-bit counter (RFC 9562's fixed-length dedicated counter) split around the
// version and variant bits, then 32 random bits. A later millisecond reseeds the counter with 41 random bits (the
// top bit clear leaves room to count); the same millisecond, or a clock that went back, keeps the last millisecond
// and counts up; a counter that overflows moves on to the next millisecond. Texts therefore grow strictly.
class GeneratoreUuidV7 {
 public:
  GeneratoreUuidV7() = default;
  // Resumes from a known state: how the counter's overflow is reached without 2^41 calls.
  GeneratoreUuidV7(uint64_t ultimo_ms, uint64_t contatore)
      : ultimo_ms_(ultimo_ms), contatore_(contatore), iniziato_(true) {}

  // `casuale` supplies 6 bytes for a reseed (only 41 bits are used) and 4 for the tail.
  [[nodiscard]] std::string genera(uint64_t ms_adesso, const std::array<uint8_t, 10>& casuale);

  [[nodiscard]] uint64_t ultimo_ms() const { return ultimo_ms_; }
  [[nodiscard]] uint64_t contatore() const { return contatore_; }

  static constexpr uint64_t kBitContatore = 42;

 private:
  uint64_t ultimo_ms_ = 0;
  uint64_t contatore_ = 0;
  bool iniziato_ = false;
};

}  // namespace identita

#pragma once
// Bytes from the operating system's cryptographically secure random source: password salts, signing keys and the
// random part of global ids.
#include <cstddef>
#include <span>

#include "base/risultato.h"

// Fills `dest` whole, or answers why the source failed.
[[nodiscard]] Result<void> byte_casuali(std::span<std::byte> dest);

#pragma once
// Optional values of a reply: none is JSON null. (The JSON library of Debian 12 has no std::optional support.)
#include <optional>

#include "evm-db/risultato.h"

template <class T>
[[nodiscard]] Json opz_json(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

#pragma once
#include <span>

#include "app/comandi/dispatcher.h"

// The commands whose handlers exist, sorted by name.
[[nodiscard]] std::span<const Comando> tabella_comandi();

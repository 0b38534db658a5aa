#pragma once
// The files a re-join makes beside the copy: the old file kept under a new name, and the hidden temporaries of that
// name and of the new copy while they are written. A re-join ended before its end (killed, a power cut) leaves the
// temporaries; the old file's name changes with every re-join, so no later writer of that name would find them.
#include <string>

namespace sincro {

// "ponte.evmproj" → "ponte.prima-della-ripartenza-20261215T101500Z.evmproj", beside it; a second re-join within the
// same second (the way on of the first leading to another) gets "…Z-2.evmproj", and so on.
[[nodiscard]] std::string nome_copia_precedente(const std::string& percorso);

// Removes the temporaries that re-joins of the copy `percorso` ended before their end left beside it: only names a
// re-join of this very file makes, only regular files (never through a link), and none a living re-join still writes.
void togli_avanzi_delle_ripartenze(const std::string& percorso);

}  // namespace sincro

#pragma once
// A full disk. Under a project file every command answers SQLite's own "database or disk is full"; under the hub
// file and the copy a re-join makes, where the user must be told which file and what to do, the program's sentence:
// the disk is the subject, and the way on is to free space and try again.
#include <string>
#include <string_view>

// "il disco è pieno: il file <percorso> non si può scrivere — per andare avanti, libera spazio sul disco e riprova".
inline constexpr std::string_view kInizioDiscoPieno = "il disco è pieno";
[[nodiscard]] std::string frase_disco_pieno(std::string_view percorso);
// Either form of it: the program's sentence, or SQLite's text.
[[nodiscard]] bool e_disco_pieno(std::string_view frase);
// "<chi>: <frase>", naming the row or the package a failure concerns; a full disk is no fault of what was being
// written when it struck, and its sentence stands alone.
[[nodiscard]] std::string riferito_a(std::string_view chi, std::string frase);

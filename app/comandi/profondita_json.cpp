/*
 * Bounds nesting in one pass without recursion, counting open brackets outside strings.
 */
#include "app/comandi/profondita_json.h"

bool json_troppo_annidato(std::string_view testo) {
  std::size_t profondita = 0;
  bool in_stringa = false;
  bool escape = false;
  for (char c : testo) {
    if (in_stringa) {
      // Only the character right after a backslash is skipped, so \" keeps the string open while
      // \\" closes it.
      if (escape)
        escape = false;
      else if (c == '\\')
        escape = true;
      else if (c == '"')
        in_stringa = false;
      continue;
    }
    switch (c) {
      case '"':
        in_stringa = true;
        break;
      case '[':
      case '{':
        // Level 512 passes; the 513th open bracket answers at once.
        if (++profondita > kProfonditaMassimaJson) return true;
        break;
      case ']':
      case '}':
        // A stray closing bracket must not wrap the unsigned count below zero.
        if (profondita > 0) --profondita;
        break;
      default:
        break;
    }
  }
  return false;
}

std::string frase_json_troppo_annidato() {
  return "JSON annidato oltre " + std::to_string(kProfonditaMassimaJson) + " livelli: non accettato";
}

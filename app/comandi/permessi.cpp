/*
 * Admits windows and outside addresses by matching them whole against fixed patterns with
 * `corrisponde_glob`, and pages by a plain prefix.
 */
#include "app/comandi/permessi.h"

#include <array>
#include <vector>

bool corrisponde_glob(std::string_view m, std::string_view t) {
  // Classic two-pointer wildcard match with backtracking to the last "*": linear enough for labels and URLs.
  std::size_t i = 0, j = 0, stella = std::string_view::npos, ripresa = 0;
  while (j < t.size()) {
    // Tested before the literal comparison, so a "*" in the text cannot use up the pattern's star
    // as an ordinary character.
    if (i < m.size() && m[i] == '*') {
      stella = i++;
      ripresa = j;
    } else if (i < m.size() && m[i] == t[j]) {
      ++i;
      ++j;
    } else if (stella != std::string_view::npos) {
      // The last star takes one more character and the rest is retried: "a*bc" on "abbc" fails at
      // the second b, then matches with the star holding one b.
      i = stella + 1;
      j = ++ripresa;
    } else {
      return false;
    }
  }
  while (i < m.size() && m[i] == '*') ++i;
  return i == m.size();
}

bool finestra_ammessa(std::string_view etichetta) {
  return corrisponde_glob("main", etichetta) || corrisponde_glob("scheda-*", etichetta);
}

bool url_esterno_ammesso(std::string_view url) {
  constexpr std::array kAmbito{"mailto:*", "tel:*", "http://*", "https://*"};
  for (std::string_view m : kAmbito) {
    if (corrisponde_glob(m, url)) return true;
  }
  return false;
}

bool pagina_dell_applicazione(std::string_view uri) { return uri.starts_with(kOrigineApp); }

/*
 * Decides whether the web views composite with GL. The first rule that applies wins: the program's
 * own variable, then the Mesa variable that forces software drawing, then the display's renderer;
 * each outcome carries its reason as text.
 */
#include "app/scelta_grafica.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// Unset, empty, "0" and "false" count as off. The comparison is exact, so "False" counts as on.
bool vero(const char* valore) {
  return valore && *valore && std::string_view(valore) != "0" && std::string_view(valore) != "false";
}

}  // namespace

bool renderer_via_cpu(std::string_view renderer) {
  std::string minuscolo(renderer);
  std::transform(minuscolo.begin(), minuscolo.end(), minuscolo.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Compared with lower-cased text, so a name added here must be in lower case.
  constexpr std::array kNomi{"llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe"};
  return std::any_of(kNomi.begin(), kNomi.end(),
                     [&](const char* n) { return minuscolo.find(n) != std::string::npos; });
}

bool scelta_dal_display(const char* variabile) {
  std::string_view v = variabile ? variabile : "";
  return v != "0" && v != "1";
}

SceltaAccelerazione scegli_accelerazione(const char* variabile, const char* libgl_software,
                                         const std::optional<std::string>& renderer) {
  std::string_view scelta = variabile ? variabile : "";
  if (scelta == "0") return {false, "ORVANA_ACCELERAZIONE=0"};
  if (scelta == "1") return {true, "ORVANA_ACCELERAZIONE=1"};
  if (vero(libgl_software)) return {false, "LIBGL_ALWAYS_SOFTWARE is set"};
  // Has to come before the lines below, which dereference `renderer`.
  if (!renderer) return {false, "the display gives no GL context"};
  if (renderer_via_cpu(*renderer)) return {false, "the display's GL is drawn by the CPU (" + *renderer + ")"};
  return {true, "the display's GL renderer is " + *renderer};
}

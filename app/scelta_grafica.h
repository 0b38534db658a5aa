#pragma once
// Whether the window's web views composite with GL: the decision alone, from the environment and the display's GL
// renderer, apart from GTK so that it can be tested. See app/shell/grafica.h for where it is applied.
#include <optional>
#include <string>
#include <string_view>

// True for the renderer names Mesa gives its CPU rasterisers ("llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe",
// "Software Rasterizer", …).
bool renderer_via_cpu(std::string_view renderer);

struct SceltaAccelerazione {
  bool compositing_gl = true;  // false: the views draw without GL compositing
  std::string motivo;          // why, for the diagnostic line
};

// True when the variable's value leaves the choice to the display ("0" and "1" choose by themselves).
bool scelta_dal_display(const char* variabile);

// The decision from ORVANA_ACCELERAZIONE's value (nullptr when unset), LIBGL_ALWAYS_SOFTWARE's value and the
// display's GL renderer (nullopt when no GL context could be made on the display).
SceltaAccelerazione scegli_accelerazione(const char* variabile, const char* libgl_software,
                                         const std::optional<std::string>& renderer);

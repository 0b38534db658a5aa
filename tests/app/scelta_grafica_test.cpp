// Whether the window composites with GL: the display's renderer decides unless ORVANA_ACCELERAZIONE does.
#include "app/scelta_grafica.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(SceltaGrafica, RendererDisegnatiDallaCpu) {
  struct Caso {
    const char* renderer;
    bool via_cpu;
  };
  const Caso casi[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa DRI swrast", true},
      {"LLVMPIPE (LLVM 19.1.7, 128 bits)", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"virgl (Intel(R) UHD Graphics)", false},
  };
  for (const auto& c : casi) EXPECT_EQ(renderer_via_cpu(c.renderer), c.via_cpu) << c.renderer;
}

TEST(SceltaGrafica, LaVariabileDecideSempreAltrimentiIlRenderer) {
  const std::optional<std::string> cpu = "llvmpipe (LLVM 15.0.6, 256 bits)";
  const std::optional<std::string> gpu = "Mesa Intel(R) UHD Graphics 620 (KBL GT2)";
  const std::optional<std::string> nessuno;
  struct Caso {
    const char* variabile;
    const char* libgl_software;
    const std::optional<std::string>* renderer;
    bool compositing_gl;
  };
  const Caso casi[] = {
      {nullptr, nullptr, &cpu, false},     // Xvfb, a virtual machine: no GL compositing by default
      {nullptr, nullptr, &gpu, true},      // a GPU: WebKit chooses
      {nullptr, nullptr, &nessuno, false}, // no GL context at all
      {nullptr, "1", &gpu, false},         // Mesa told to draw on the CPU
      {nullptr, "0", &gpu, true},
      {"0", nullptr, &gpu, false},         // the variable chooses either way
      {"1", nullptr, &cpu, true},
      {"1", "1", &nessuno, true},
      {"si", nullptr, &cpu, false},        // any other value leaves the choice to the display
      {"", nullptr, &gpu, true},
  };
  for (const auto& c : casi) {
    auto s = scegli_accelerazione(c.variabile, c.libgl_software, *c.renderer);
    EXPECT_EQ(s.compositing_gl, c.compositing_gl)
        << (c.variabile ? c.variabile : "(unset)") << " / " << (c.libgl_software ? c.libgl_software : "(unset)")
        << " / " << (c.renderer->has_value() ? **c.renderer : "(no GL)");
    EXPECT_FALSE(s.motivo.empty());
  }
  EXPECT_FALSE(scelta_dal_display("0"));
  EXPECT_FALSE(scelta_dal_display("1"));
  EXPECT_TRUE(scelta_dal_display(nullptr));
  EXPECT_TRUE(scelta_dal_display("sì"));
}

}  // namespace

// The GL renderer names that mean the CPU draws: the window then draws without compositing.
#include <gtest/gtest.h>

#include "app/shell/renderer_gl.h"

TEST(RendererGl, IRasterizzatoriSoftwareSonoRiconosciuti) {
  struct Caso {
    const char* nome;
    bool software;
  };
  const Caso casi[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"Mesa softpipe", true},
      {"Software Rasterizer", true},
      {"SWRAST", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"virgl (Intel(R) Iris(R) Xe Graphics)", false},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(renderer_gl_software(c.nome), c.software);
  }
}

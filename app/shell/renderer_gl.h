#pragma once
// Whether a GL renderer name is one of Mesa's software rasterisers: the display then has no graphics card doing the
// drawing (a virtual machine, a remote desktop, Xvfb), and WebKit's compositing through GL costs every changed frame
// some 30 ms of CPU. No GTK here, so that the test reads it directly.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

inline bool renderer_gl_software(std::string_view nome) {
  std::string minuscolo(nome);
  std::transform(minuscolo.begin(), minuscolo.end(), minuscolo.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (std::string_view segno : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe"}) {
    if (minuscolo.find(segno) != std::string::npos) return true;
  }
  return false;
}

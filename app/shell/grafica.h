#pragma once
// How the web views draw. ORVANA_ACCELERAZIONE=0 draws without GL compositing: where GL is drawn by the CPU (Mesa's
// llvmpipe in a virtual machine, a remote desktop or Xvfb) compositing costs every changed frame some 30 ms, and a
// long table scrolls at about 15 frames a second instead of 30. It is not the default: under Xvfb, WebDriver's
// screenshots of some screens never completed in that mode. Unset or any other value, WebKit chooses.
#include <webkit2/webkit2.h>

void imposta_accelerazione(WebKitSettings* impostazioni);

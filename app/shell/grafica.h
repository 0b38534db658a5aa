#pragma once
// How the web views draw. Where the display's GL is drawn by the CPU (Mesa's llvmpipe, softpipe or swrast: Xvfb, a
// virtual machine, a remote desktop, a computer without a GPU driver) the views draw without GL compositing: there
// compositing costs every changed frame some 30 ms (a long table scrolls at about 15 frames a second instead of 30),
// and WebKit's compositor thread has died inside the software rasteriser, taking the window's page with it.
// Elsewhere WebKit chooses. ORVANA_ACCELERAZIONE=0 always draws without GL compositing, =1 always leaves the choice
// to WebKit; unset (or any other value), the display's GL renderer decides (app/scelta_grafica.h).
#include <webkit2/webkit2.h>

#include "app/scelta_grafica.h"

// Applies the decision, taken once for the process on the first call (after gtk_init).
void imposta_accelerazione(WebKitSettings* impostazioni);

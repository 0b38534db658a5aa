#pragma once
// How the web views draw: with GL compositing where a graphics card does the drawing, without it where GL is drawn
// by the CPU (there each changed frame cost some 30 ms more, and scrolling a long table fell to 15 frames a second).
// ORVANA_ACCELERAZIONE=1 keeps WebKit's own choice, =0 never composites; unset, the display's GL renderer decides.
#include <webkit2/webkit2.h>

// Applies the choice to a view's settings; the display is probed once, at the first call.
void imposta_accelerazione(WebKitSettings* impostazioni);

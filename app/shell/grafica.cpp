#include "app/shell/grafica.h"

#include <epoxy/gl.h>
#include <gtk/gtk.h>

#include <cstdio>

namespace {

// The GL renderer of the display the windows open on: a GL context made on a window that is realised and never
// shown, asked for GL_RENDERER and let go. nullopt when the display gives no GL context.
std::optional<std::string> renderer_del_display() {
  GtkWidget* finestra = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_realize(finestra);
  std::optional<std::string> renderer;
  GError* errore = nullptr;
  GdkGLContext* contesto = gdk_window_create_gl_context(gtk_widget_get_window(finestra), &errore);
  if (contesto && gdk_gl_context_realize(contesto, &errore)) {
    gdk_gl_context_make_current(contesto);
    if (const GLubyte* testo = glGetString(GL_RENDERER)) renderer = reinterpret_cast<const char*>(testo);
    gdk_gl_context_clear_current();
  }
  if (errore) g_error_free(errore);
  if (contesto) g_object_unref(contesto);
  gtk_widget_destroy(finestra);
  return renderer;
}

}  // namespace

void imposta_accelerazione(WebKitSettings* impostazioni) {
  static const SceltaAccelerazione kScelta = [] {
    const char* variabile = g_getenv("ORVANA_ACCELERAZIONE");
    // The renderer is only asked for when the variable leaves the choice open.
    std::optional<std::string> renderer;
    if (scelta_dal_display(variabile)) renderer = renderer_del_display();
    SceltaAccelerazione s = scegli_accelerazione(variabile, g_getenv("LIBGL_ALWAYS_SOFTWARE"), renderer);
    if (g_getenv("ORVANA_TEMPI") || g_getenv("ORVANA_CONSOLE")) {
      std::fprintf(stderr, "drawing %s GL compositing: %s\n", s.compositing_gl ? "with" : "without", s.motivo.c_str());
    }
    return s;
  }();
  if (!kScelta.compositing_gl) {
    webkit_settings_set_hardware_acceleration_policy(impostazioni, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
}

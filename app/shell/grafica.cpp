#include "app/shell/grafica.h"

#include <epoxy/gl.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <string_view>

#include "app/shell/renderer_gl.h"

namespace {

// The name of the display's GL renderer, through a context on a window that is realised and never shown; empty when
// the display offers no GL at all.
std::string nome_renderer() {
  GtkWidget* finestra = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_realize(finestra);
  std::string nome;
  GError* errore = nullptr;
  GdkGLContext* ctx = gdk_window_create_gl_context(gtk_widget_get_window(finestra), &errore);
  if (ctx && gdk_gl_context_realize(ctx, &errore)) {
    gdk_gl_context_make_current(ctx);
    if (const auto* r = glGetString(GL_RENDERER)) nome = reinterpret_cast<const char*>(r);
    gdk_gl_context_clear_current();
  }
  if (errore) g_error_free(errore);
  if (ctx) g_object_unref(ctx);
  gtk_widget_destroy(finestra);
  return nome;
}

bool senza_composizione() {
  const char* scelta = g_getenv("ORVANA_ACCELERAZIONE");
  if (scelta && std::string_view(scelta) == "1") return false;
  if (scelta && std::string_view(scelta) == "0") return true;
  const std::string nome = nome_renderer();
  const bool software = nome.empty() || renderer_gl_software(nome);
  if (g_getenv("ORVANA_TEMPI")) {
    std::fprintf(stderr, "[tempi] GL renderer \"%s\": %s\n", nome.c_str(),
                 software ? "drawing without compositing" : "WebKit's own compositing");
  }
  return software;
}

}  // namespace

void imposta_accelerazione(WebKitSettings* impostazioni) {
  static const bool senza = senza_composizione();
  if (senza) webkit_settings_set_hardware_acceleration_policy(impostazioni, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

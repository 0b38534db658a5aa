#pragma once
// Windows and their web views: the window "main", the detached "scheda-…" windows, the app:// scheme, the bridge.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "app/shell/contesto.h"

// Sets up the shared web context: data folder, scheme, sandbox, automation. Call once, before any window.
void prepara_contesto_web(const ContestoApp& contesto, bool automazione);

// Opens a window with its web view. `pagina` is the page and query to load (e.g. "index.html?screen=gantt");
// empty loads nothing (the automation driver navigates by itself). Answers the view, or nullptr when the label is
// not one of the application's windows or is taken.
WebKitWebView* apri_finestra(const std::string& etichetta, const std::string& pagina, const std::string& titolo,
                             int larghezza, int altezza);

// The GTK window that holds a view (parent of its dialogs).
GtkWindow* finestra_di(WebKitWebView* vista);

// Whether a window with this label is open.
bool finestra_esiste(const std::string& etichetta);

#pragma once
// The shell's own services, reached by the page with names of the form "shell:…": dialogs, external links and
// windows. They never reach the command dispatcher.
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

#include "base/risultato.h"

// Answers a call exactly once: a JSON text on success, a sentence on failure. May be kept and called later (the
// dialogs answer when the user does).
using RispondiServizio = std::function<void(Result<std::string>)>;

// Runs service `nome` for the window `etichetta` (whose view is `vista`). Answers false when no such service
// exists; the caller then rejects the call itself.
bool esegui_servizio(std::string_view nome, const Json& argomenti, WebKitWebView* vista, RispondiServizio rispondi);

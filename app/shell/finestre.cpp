#include "app/shell/finestre.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

#include "app/comandi/dispatcher.h"
#include "app/comandi/permessi.h"
#include "app/comandi/profondita_json.h"
#include "app/comandi/risposte_differite.h"
#include "app/shell/grafica.h"
#include "app/shell/servizi.h"

namespace {

struct StatoShell {
  const ContestoApp* contesto = nullptr;
  WebKitWebContext* web = nullptr;
  bool automazione = false;
  int finestre_aperte = 0;
  int prossima_automazione = 0;
  std::map<std::string, GtkWindow*> finestre;
  // Replies too large for the script-message reply, waiting for the page to fetch them over the app scheme.
  DepositoRisposte risposte;
  // ORVANA_TEMPI=1: how long each command ran and how its reply left, on standard error.
  bool tempi = false;
};
StatoShell g;

// Runs in every page of the application at document start: hands http, https, mailto and tel links to the system's
// default handler instead of letting the view leave the application.
constexpr const char* kScriptLink = R"JS(
(function () {
  const schemi = ["http:", "https:", "mailto:", "tel:"];
  window.addEventListener("click", function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    const percorso = e.composedPath ? e.composedPath() : [];
    let a = null;
    for (const el of percorso) {
      if (el instanceof HTMLAnchorElement || (el && el.tagName === "A")) { a = el; break; }
    }
    if (!a || !a.getAttribute("href")) return;
    if (a.target !== "_blank" && !e.ctrlKey && !e.shiftKey) return;
    let url;
    try { url = new URL(a.href, window.location.href); } catch (_) { return; }
    if (!schemi.includes(url.protocol)) return;
    e.preventDefault();
    const ponte = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.core;
    if (ponte) ponte.postMessage({ cmd: "shell:link.apri", args: { url: url.href } }).catch(function () {});
  });
  // The page's alert becomes a native message box that does not block the page.
  window.alert = function (testo) {
    const ponte = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.core;
    if (ponte) ponte.postMessage({ cmd: "shell:dialogo.messaggio", args: { message: String(testo), buttons: "ok" } }).catch(function () {});
  };
})();
)JS";

struct InfoVista {
  std::string etichetta;
  WebKitWebView* vista;
};

void rispondi(WebKitScriptMessageReply* risposta, JSCContext* ctx, const Result<std::string>& esito) {
  if (esito) {
    // The promise resolves with the JSON text; the page parses it.
    JSCValue* v = jsc_value_new_string(ctx, esito->c_str());
    webkit_script_message_reply_return_value(risposta, v);
    g_object_unref(v);
  } else {
    webkit_script_message_reply_return_error_message(risposta, esito.error().c_str());
  }
}

gboolean su_messaggio(WebKitUserContentManager*, JSCValue* messaggio, WebKitScriptMessageReply* risposta,
                      gpointer dati) {
  auto* info = static_cast<InfoVista*>(dati);
  JSCContext* ctx = jsc_value_get_context(messaggio);

  // Only the application's own windows, showing a page of the application's own scheme, reach the core.
  const char* uri = webkit_web_view_get_uri(info->vista);
  if (!finestra_ammessa(info->etichetta) || !uri || !pagina_dell_applicazione(uri)) {
    webkit_script_message_reply_return_error_message(risposta, "chiamata rifiutata: la pagina non appartiene all'applicazione");
    return TRUE;
  }

  std::string nome;
  std::string argomenti = "{}";
  if (jsc_value_is_object(messaggio)) {
    JSCValue* c = jsc_value_object_get_property(messaggio, "cmd");
    if (jsc_value_is_string(c)) {
      char* s = jsc_value_to_string(c);
      nome = s;
      g_free(s);
    }
    g_object_unref(c);
    JSCValue* a = jsc_value_object_get_property(messaggio, "args");
    if (!jsc_value_is_undefined(a)) {
      char* j = jsc_value_to_json(a, 0);
      if (j) argomenti = j;
      g_free(j);
    }
    g_object_unref(a);
  }

  if (nome.starts_with("shell:")) {
    if (json_troppo_annidato(argomenti)) {
      rispondi(risposta, ctx, errore(frase_json_troppo_annidato()));
      return TRUE;
    }
    Json parsed = Json::parse(argomenti, nullptr, false);
    if (parsed.is_discarded()) parsed = Json::object();
    // Dialogs answer when the user does: the reply and its context are kept until then.
    webkit_script_message_reply_ref(risposta);
    g_object_ref(ctx);
    auto una_volta = std::make_shared<bool>(false);
    bool noto = esegui_servizio(std::string_view(nome).substr(6), parsed, info->vista,
                                [risposta, ctx, una_volta](Result<std::string> esito) {
                                  if (*una_volta) return;
                                  *una_volta = true;
                                  rispondi(risposta, ctx, esito);
                                  webkit_script_message_reply_unref(risposta);
                                  g_object_unref(ctx);
                                });
    if (!noto) {
      rispondi(risposta, ctx, errore("servizio `" + nome + "` non trovato"));
      webkit_script_message_reply_unref(risposta);
      g_object_unref(ctx);
    }
    return TRUE;
  }

  // Commands run here, on the event-loop thread, one at a time, and answer before the next message is read.
  const auto t0 = std::chrono::steady_clock::now();
  auto esito = smista_comando_ceduto(nome, std::move(argomenti));
  const auto t1 = std::chrono::steady_clock::now();
  std::size_t lunghezza = 0, lunghezza_inviata = 0;
  bool differita = false;
  if (!esito) {
    rispondi(risposta, ctx, errore(comando_sconosciuto(nome)));
  } else if (*esito && esito->value().size() >= kSogliaRispostaDifferita) {
    // A large reply is fetched by the page as the body of an app:// request (see risposte_differite.h): the promise
    // resolves with an object naming its address instead of the text.
    lunghezza = esito->value().size();
    differita = true;
    std::string corpo = corpo_risposta_differita(std::move(esito->value()));
    lunghezza_inviata = corpo.size();
    const std::string indirizzo = std::string(kOrigineApp) + std::string(kPercorsoRisposte.substr(1)) +
                                  g.risposte.deposita(std::move(corpo));
    JSCValue* oggetto = jsc_value_new_object(ctx, nullptr, nullptr);
    JSCValue* valore = jsc_value_new_string(ctx, indirizzo.c_str());
    jsc_value_object_set_property(oggetto, "risposta", valore);
    // The page still reads a gzip body when told so; the body here is never compressed (corpo_risposta_differita).
    JSCValue* codifica = jsc_value_new_boolean(ctx, FALSE);
    jsc_value_object_set_property(oggetto, "gzip", codifica);
    webkit_script_message_reply_return_value(risposta, oggetto);
    g_object_unref(codifica);
    g_object_unref(valore);
    g_object_unref(oggetto);
  } else {
    if (*esito) lunghezza = esito->value().size();
    rispondi(risposta, ctx, *esito);
  }
  if (g.tempi) {
    const auto t2 = std::chrono::steady_clock::now();
    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::fprintf(stderr, "[tempi] %s: ran %.1f ms, %zu bytes handed over %s (%zu bytes) in %.1f ms\n", nome.c_str(),
                 ms(t1 - t0), lunghezza, differita ? "for fetching" : "as a string", lunghezza_inviata, ms(t2 - t1));
  }
  return TRUE;
}

// Hands `corpo` to WebKit without copying it: the bytes are freed once the request has read them.
void rispondi_con_corpo(WebKitURISchemeRequest* richiesta, int stato, const std::string& mime, std::string corpo,
                        bool senza_cache) {
  auto* dati = new std::string(std::move(corpo));
  GBytes* byte = g_bytes_new_with_free_func(dati->data(), dati->size(),
                                            [](gpointer p) { delete static_cast<std::string*>(p); }, dati);
  GInputStream* flusso = g_memory_input_stream_new_from_bytes(byte);
  WebKitURISchemeResponse* risposta = webkit_uri_scheme_response_new(flusso, static_cast<gint64>(g_bytes_get_size(byte)));
  webkit_uri_scheme_response_set_status(risposta, static_cast<guint>(stato), nullptr);
  webkit_uri_scheme_response_set_content_type(risposta, mime.c_str());
  // Once headers are set they are the only ones: the content type must be among them or fetch() sees none.
  SoupMessageHeaders* intestazioni = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(intestazioni, "Content-Type", mime.c_str());
  if (senza_cache) soup_message_headers_append(intestazioni, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(risposta, intestazioni);
  webkit_uri_scheme_request_finish_with_response(richiesta, risposta);
  g_object_unref(risposta);
  g_object_unref(flusso);
  g_bytes_unref(byte);
}

void su_schema_app(WebKitURISchemeRequest* richiesta, gpointer) {
  const char* p = webkit_uri_scheme_request_get_path(richiesta);
  std::string_view percorso = p ? p : "";
  if (percorso.starts_with(kPercorsoRisposte)) {
    // A deferred reply is handed out once; a second request, or one for a token never given, finds nothing.
    if (auto corpo = g.risposte.ritira_percorso(percorso)) {
      rispondi_con_corpo(richiesta, 200, "application/octet-stream", std::move(*corpo), true);
    } else {
      rispondi_con_corpo(richiesta, 404, "text/plain", "not found", true);
    }
    return;
  }
  auto r = rispondi_richiesta_asset(g.contesto->asset, percorso);
  rispondi_con_corpo(richiesta, r.stato, r.mime, std::move(r.corpo), false);
}

// The view never leaves the application: navigation stays on app://, new windows are never opened by the page.
gboolean su_decisione(WebKitWebView*, WebKitPolicyDecision* decisione, WebKitPolicyDecisionType tipo, gpointer) {
  if (tipo == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decisione);
  WebKitNavigationAction* azione = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* richiesta = webkit_navigation_action_get_request(azione);
  const char* uri = webkit_uri_request_get_uri(richiesta);
  std::string_view u = uri ? uri : "";
  if (tipo == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      (pagina_dell_applicazione(u) || u == "about:blank")) {
    webkit_policy_decision_use(decisione);
    return TRUE;
  }
  webkit_policy_decision_ignore(decisione);
  return TRUE;
}

void su_chiusura_finestra(GtkWidget*, gpointer dati) {
  auto* etichetta = static_cast<std::string*>(dati);
  g.finestre.erase(*etichetta);
  delete etichetta;
  if (--g.finestre_aperte == 0) gtk_main_quit();
}

// A page whose web process ended is lost with it: a line on standard error says so, for whoever started the program
// (the end-to-end tests read it to fail at once instead of waiting on a page that will never answer).
void su_processo_web_terminato(WebKitWebView*, WebKitWebProcessTerminationReason motivo, gpointer dati) {
  const auto* etichetta = static_cast<const std::string*>(dati);
  const char* perche = motivo == WEBKIT_WEB_PROCESS_CRASHED                   ? "it crashed"
                       : motivo == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "it exceeded its memory limit"
                                                                              : "it was terminated";
  std::fprintf(stderr, "%s: the web process of window \"%s\" ended (%s); the page it showed is lost\n",
               g.contesto->configurazione.nome_prodotto.c_str(), etichetta->c_str(), perche);
}

WebKitWebView* crea_vista(const std::string& etichetta) {
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  const char* consentiti[] = {"app://localhost/*", nullptr};
  WebKitUserScript* script = webkit_user_script_new(kScriptLink, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, consentiti, nullptr);
  webkit_user_content_manager_add_script(ucm, script);
  webkit_user_script_unref(script);

  auto* vista = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", g.web, "user-content-manager", ucm,
                                             "is-controlled-by-automation", g.automazione ? TRUE : FALSE, nullptr));
  g_object_unref(ucm);
  auto* info = new InfoVista{etichetta, vista};
  g_signal_connect_data(ucm, "script-message-with-reply-received::core", G_CALLBACK(su_messaggio), info,
                        [](gpointer p, GClosure*) { delete static_cast<InfoVista*>(p); }, GConnectFlags(0));
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "core", nullptr);

  WebKitSettings* impostazioni = webkit_web_view_get_settings(vista);
  webkit_settings_set_enable_javascript(impostazioni, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(impostazioni, FALSE);
  if (g_getenv("ORVANA_CONSOLE")) webkit_settings_set_enable_write_console_messages_to_stdout(impostazioni, TRUE);
  if (g_getenv("ORVANA_DEVTOOLS")) webkit_settings_set_enable_developer_extras(impostazioni, TRUE);
  imposta_accelerazione(impostazioni);

  g_signal_connect(vista, "decide-policy", G_CALLBACK(su_decisione), nullptr);
  g_signal_connect_data(vista, "web-process-terminated", G_CALLBACK(su_processo_web_terminato),
                        new std::string(etichetta),
                        [](gpointer p, GClosure*) { delete static_cast<std::string*>(p); }, GConnectFlags(0));
  return vista;
}

GtkWidget* su_crea_vista_automazione(WebKitAutomationSession*, gpointer) {
  std::string etichetta = g.finestre.count("main") ? "scheda-wd" + std::to_string(++g.prossima_automazione) : "main";
  auto* vista = apri_finestra(etichetta, "", g.contesto->configurazione.nome_prodotto,
                              g.contesto->configurazione.larghezza_main, g.contesto->configurazione.altezza_main);
  return GTK_WIDGET(vista);
}

void su_automazione_avviata(WebKitWebContext*, WebKitAutomationSession* sessione, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, g.contesto->configurazione.nome_pacchetto.c_str());
  webkit_application_info_set_version(info, static_cast<guint64>(g.contesto->configurazione.versione_maggiore),
                                      static_cast<guint64>(g.contesto->configurazione.versione_minore),
                                      static_cast<guint64>(g.contesto->configurazione.versione_patch));
  webkit_automation_session_set_application_info(sessione, info);
  webkit_application_info_unref(info);
  g_signal_connect(sessione, "create-web-view", G_CALLBACK(su_crea_vista_automazione), nullptr);
}

}  // namespace

void prepara_contesto_web(const ContestoApp& contesto, bool automazione) {
  g.contesto = &contesto;
  g.automazione = automazione;
  g.tempi = g_getenv("ORVANA_TEMPI") != nullptr;

  // The web view keeps local storage (the user's preferences) in a per-user folder named after the identifier.
  std::string dati = std::string(g_get_user_data_dir()) + "/" + contesto.configurazione.identificatore;
  std::string cache = std::string(g_get_user_cache_dir()) + "/" + contesto.configurazione.identificatore;
  WebKitWebsiteDataManager* gestore_dati = webkit_website_data_manager_new(
      "base-data-directory", dati.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  g.web = webkit_web_context_new_with_website_data_manager(gestore_dati);
  g_object_unref(gestore_dati);
  webkit_web_context_set_cache_model(g.web, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  // The web process runs in bubblewrap's sandbox unless turned off for a machine that cannot run it.
  if (!g_getenv("ORVANA_SENZA_SANDBOX")) webkit_web_context_set_sandbox_enabled(g.web, TRUE);

  webkit_web_context_register_uri_scheme(g.web, std::string(kSchemaApp).c_str(), su_schema_app, nullptr, nullptr);
  WebKitSecurityManager* sicurezza = webkit_web_context_get_security_manager(g.web);
  webkit_security_manager_register_uri_scheme_as_secure(sicurezza, std::string(kSchemaApp).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(sicurezza, std::string(kSchemaApp).c_str());

  if (automazione) {
    webkit_web_context_set_automation_allowed(g.web, TRUE);
    g_signal_connect(g.web, "automation-started", G_CALLBACK(su_automazione_avviata), nullptr);
  }

  if (!contesto.icona_png.empty()) {
    GdkPixbufLoader* lettore = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (lettore && gdk_pixbuf_loader_write(lettore, reinterpret_cast<const guchar*>(contesto.icona_png.data()),
                                           contesto.icona_png.size(), nullptr) &&
        gdk_pixbuf_loader_close(lettore, nullptr)) {
      if (GdkPixbuf* icona = gdk_pixbuf_loader_get_pixbuf(lettore)) gtk_window_set_default_icon(icona);
    }
    if (lettore) g_object_unref(lettore);
  }
}

WebKitWebView* apri_finestra(const std::string& etichetta, const std::string& pagina, const std::string& titolo,
                             int larghezza, int altezza) {
  if (!finestra_ammessa(etichetta) || g.finestre.count(etichetta)) return nullptr;
  GtkWidget* finestra = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(finestra), titolo.c_str());
  gtk_window_set_default_size(GTK_WINDOW(finestra), larghezza, altezza);
  gtk_widget_set_name(finestra, etichetta.c_str());

  WebKitWebView* vista = crea_vista(etichetta);
  gtk_container_add(GTK_CONTAINER(finestra), GTK_WIDGET(vista));
  // The page (or the automation driver) may close its own view: the window goes with it.
  g_signal_connect_swapped(vista, "close", G_CALLBACK(gtk_widget_destroy), finestra);
  g_signal_connect(finestra, "destroy", G_CALLBACK(su_chiusura_finestra), new std::string(etichetta));
  g.finestre[etichetta] = GTK_WINDOW(finestra);
  ++g.finestre_aperte;

  gtk_widget_show_all(finestra);
  if (!pagina.empty()) webkit_web_view_load_uri(vista, (std::string(kOrigineApp) + pagina).c_str());
  return vista;
}

GtkWindow* finestra_di(WebKitWebView* vista) {
  GtkWidget* alto = gtk_widget_get_toplevel(GTK_WIDGET(vista));
  return GTK_IS_WINDOW(alto) ? GTK_WINDOW(alto) : nullptr;
}

bool finestra_esiste(const std::string& etichetta) { return g.finestre.count(etichetta) > 0; }

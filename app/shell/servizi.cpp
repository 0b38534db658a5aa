/*
 * Carries out the native services a page asks for by name: file and message dialogs, external
 * links, detached windows, the title and closing of its own window. esegui_servizio picks the
 * branch and hands it the reply callback, which is moved along until something answers. Links and
 * window services answer before returning; dialogs return at once, and their callback waits on the
 * heap until GTK emits "response". Arguments come straight from the page, so they are read through
 * helpers that fall back to a default on a missing or wrongly typed value. All of it runs on the
 * GTK thread.
 */
#include "app/shell/servizi.h"

#include <gtk/gtk.h>

#include "app/comandi/dispatcher.h"
#include "app/comandi/permessi.h"
#include "app/shell/finestre.h"

namespace {

// A key that is absent, a value that is not a string, or arguments that are not an object at all
// give the default. An empty string that is present is returned as it is, not replaced.
std::string testo_di(const Json& a, const char* chiave, std::string predefinito = {}) {
  auto it = a.find(chiave);
  return it != a.end() && it->is_string() ? it->get<std::string>() : predefinito;
}

// Only a literal true counts: 1 or "true" reads as false.
bool flag_di(const Json& a, const char* chiave) {
  auto it = a.find(chiave);
  return it != a.end() && it->is_boolean() && it->get<bool>();
}

// Integers only: 900 is taken, while 900.5 or "900" gives the default.
int intero_di(const Json& a, const char* chiave, int predefinito) {
  auto it = a.find(chiave);
  return it != a.end() && it->is_number_integer() ? it->get<int>() : predefinito;
}

// Malformed entries are skipped one by one, so a bad filter or extension does not cost the others.
// With "xml" the filter accepts *.xml and *.XML; "*" stays as it is, and having no uppercase form
// is added once.
void aggiungi_filtri(GtkFileChooser* scelta, const Json& argomenti) {
  auto it = argomenti.find("filters");
  if (it == argomenti.end() || !it->is_array()) return;
  for (const auto& f : *it) {
    if (!f.is_object()) continue;
    GtkFileFilter* filtro = gtk_file_filter_new();
    gtk_file_filter_set_name(filtro, testo_di(f, "name", "File").c_str());
    auto est = f.find("extensions");
    if (est != f.end() && est->is_array()) {
      for (const auto& e : *est) {
        if (!e.is_string()) continue;
        std::string modello = e.get<std::string>() == "*" ? "*" : "*." + e.get<std::string>();
        gtk_file_filter_add_pattern(filtro, modello.c_str());
        // GTK's patterns are case-sensitive: accept "PLAN.XML" as well as "plan.xml".
        std::string maiuscolo = modello;
        for (auto& c : maiuscolo) c = static_cast<char>(g_ascii_toupper(c));
        if (maiuscolo != modello) gtk_file_filter_add_pattern(filtro, maiuscolo.c_str());
      }
    }
    // The new filter carries a floating reference, which the chooser takes over; it needs no unref
    // here.
    gtk_file_chooser_add_filter(scelta, filtro);
  }
}

// Keeps the reply callback alive between showing a dialog and its answer, since a GTK signal
// carries just one pointer. The response handler deletes it.
struct AttesaDialogo {
  RispondiServizio rispondi;
};

// The reply is an object whose "path" stays null unless the user accepted and the choice has a
// local file name, so a cancelled dialog is a normal answer and not an error.
void su_risposta_file(GtkNativeDialog* dialogo, gint risposta, gpointer dati) {
  auto* attesa = static_cast<AttesaDialogo*>(dati);
  Json esito = Json::object();
  esito["path"] = nullptr;
  if (risposta == GTK_RESPONSE_ACCEPT) {
    if (char* f = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialogo))) {
      esito["path"] = std::string(f);
      g_free(f);
    }
  }
  attesa->rispondi(codifica_risposta(esito));
  delete attesa;
  // Drops the reference obtained on creation: a native dialog is not a widget, so no parent window
  // or container owns it.
  g_object_unref(dialogo);
}

void dialogo_file(bool salva, const Json& a, WebKitWebView* vista, RispondiServizio rispondi) {
  // "directory" matters only when opening; a save ignores it.
  const bool cartella = !salva && flag_di(a, "directory");
  GtkFileChooserAction azione = salva ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : (cartella ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN);
  std::string titolo = testo_di(a, "title", salva ? "Save" : "Open");
  GtkFileChooserNative* dialogo = gtk_file_chooser_native_new(titolo.c_str(), finestra_di(vista), azione,
                                                              salva ? "_Save" : "_Open", "_Cancel");
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialogo), TRUE);
  auto* scelta = GTK_FILE_CHOOSER(dialogo);
  if (salva) {
    // The page may ask the question itself (or rely on a writer that never replaces a file): then the chooser
    // does not ask a second time.
    auto conferma = a.find("confirmOverwrite");
    // Asks before replacing unless the page sends exactly false; a missing or non-boolean value
    // keeps the question.
    bool chiedi = conferma == a.end() || !conferma->is_boolean() || conferma->get<bool>();
    gtk_file_chooser_set_do_overwrite_confirmation(scelta, chiedi ? TRUE : FALSE);
    std::string nome = testo_di(a, "defaultPath");
    if (!nome.empty()) {
      // A bare name goes in the name field; a path also chooses the folder.
      if (g_path_is_absolute(nome.c_str())) {
        // "/home/u/plan.xml" opens the folder "/home/u" with "plan.xml" in the name field.
        gchar* cartella_nome = g_path_get_dirname(nome.c_str());
        gchar* base = g_path_get_basename(nome.c_str());
        gtk_file_chooser_set_current_folder(scelta, cartella_nome);
        gtk_file_chooser_set_current_name(scelta, base);
        g_free(cartella_nome);
        g_free(base);
      } else {
        gtk_file_chooser_set_current_name(scelta, nome.c_str());
      }
    }
  }
  aggiungi_filtri(scelta, a);
  g_signal_connect(dialogo, "response", G_CALLBACK(su_risposta_file), new AttesaDialogo{std::move(rispondi)});
  // Never a nested loop: the dialog answers through its signal while the page keeps running.
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialogo));
}

void su_risposta_messaggio(GtkDialog* dialogo, gint risposta, gpointer dati) {
  auto* attesa = static_cast<AttesaDialogo*>(dati);
  // Stays "dismissed" when the dialog is closed without one of its buttons, which GTK reports as a
  // different response code.
  const char* parola = "dismissed";
  switch (risposta) {
    case GTK_RESPONSE_OK: parola = "ok"; break;
    case GTK_RESPONSE_CANCEL: parola = "cancel"; break;
    case GTK_RESPONSE_YES: parola = "yes"; break;
    case GTK_RESPONSE_NO: parola = "no"; break;
    default: break;
  }
  Json esito = Json::object();
  esito["response"] = parola;
  attesa->rispondi(codifica_risposta(esito));
  delete attesa;
  gtk_widget_destroy(GTK_WIDGET(dialogo));
}

void dialogo_messaggio(const Json& a, WebKitWebView* vista, RispondiServizio rispondi) {
  std::string tipo = testo_di(a, "kind", "info");
  GtkMessageType genere = tipo == "warning" ? GTK_MESSAGE_WARNING
                          : tipo == "error" ? GTK_MESSAGE_ERROR
                                            : GTK_MESSAGE_INFO;
  std::string bottoni = testo_di(a, "buttons", "ok");
  // A question turns the default info icon into a question mark; "warning" and "error" keep their
  // own.
  if (bottoni == "yesNo" || bottoni == "okCancel") genere = tipo == "info" ? GTK_MESSAGE_QUESTION : genere;
  // The text goes through "%s" so that a percent sign in the page's message is printed and not
  // read as a format.
  GtkWidget* dialogo = gtk_message_dialog_new(finestra_di(vista), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                              genere, GTK_BUTTONS_NONE, "%s", testo_di(a, "message").c_str());
  std::string titolo = testo_di(a, "title");
  if (!titolo.empty()) gtk_window_set_title(GTK_WINDOW(dialogo), titolo.c_str());
  if (bottoni == "yesNo") {
    gtk_dialog_add_buttons(GTK_DIALOG(dialogo), "_No", GTK_RESPONSE_NO, "_Yes", GTK_RESPONSE_YES, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialogo), GTK_RESPONSE_YES);
  } else if (bottoni == "okCancel") {
    std::string annulla = testo_di(a, "cancelLabel", "_Cancel");
    std::string ok = testo_di(a, "okLabel", "_OK");
    gtk_dialog_add_buttons(GTK_DIALOG(dialogo), annulla.c_str(), GTK_RESPONSE_CANCEL, ok.c_str(), GTK_RESPONSE_OK, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialogo), GTK_RESPONSE_OK);
  } else {
    gtk_dialog_add_button(GTK_DIALOG(dialogo), "_OK", GTK_RESPONSE_OK);
  }
  g_signal_connect(dialogo, "response", G_CALLBACK(su_risposta_messaggio), new AttesaDialogo{std::move(rispondi)});
  gtk_widget_show(dialogo);
}

void apri_link(const Json& a, RispondiServizio rispondi) {
  std::string url = testo_di(a, "url");
  // The check comes before the launch because the address is chosen by the page and would start
  // another program on the desktop.
  if (!url_esterno_ammesso(url)) {
    rispondi(errore("indirizzo non consentito: " + url));
    return;
  }
  GError* e = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &e)) {
    std::string frase = e ? e->message : "impossibile aprire l'indirizzo";
    if (e) g_error_free(e);
    rispondi(errore(frase));
    return;
  }
  // Replies are JSON text that the page parses, so a service with nothing to report sends the text
  // null.
  rispondi(std::string("null"));
}

void crea_finestra(const Json& a, RispondiServizio rispondi) {
  std::string etichetta = testo_di(a, "label");
  std::string pagina = testo_di(a, "url");
  // Only detached windows are created from the page, and only on a page of the application itself.
  if (!corrisponde_glob("scheda-*", etichetta)) {
    rispondi(errore("etichetta di finestra non consentita: " + etichetta));
    return;
  }
  // apri_finestra also refuses a taken label, but with a bare nullptr; testing here lets the page
  // be told why.
  if (finestra_esiste(etichetta)) {
    rispondi(errore("una finestra con etichetta " + etichetta + " esiste già"));
    return;
  }
  // The page is appended to the application's origin, so "/index.html" is reduced to "index.html"
  // first. The test that follows refuses "://" anywhere, even inside a query.
  if (pagina.starts_with("/")) pagina.erase(0, 1);
  if (pagina.find("://") != std::string::npos || pagina.starts_with("//")) {
    rispondi(errore("pagina non consentita: " + pagina));
    return;
  }
  auto* vista = apri_finestra(etichetta, pagina, testo_di(a, "title", "Orvana"), intero_di(a, "width", 1100),
                              intero_di(a, "height", 720));
  if (!vista) {
    rispondi(errore("impossibile creare la finestra " + etichetta));
    return;
  }
  rispondi(std::string("null"));
}

}  // namespace

// True means the callback was handed on and the answer is given there, now or later. False means
// the name is unknown and the callback was not used, so the caller must answer itself.
bool esegui_servizio(std::string_view nome, const Json& a, WebKitWebView* vista, RispondiServizio rispondi) {
  if (nome == "dialogo.apri") {
    dialogo_file(false, a, vista, std::move(rispondi));
  } else if (nome == "dialogo.salva") {
    dialogo_file(true, a, vista, std::move(rispondi));
  } else if (nome == "dialogo.messaggio") {
    dialogo_messaggio(a, vista, std::move(rispondi));
  } else if (nome == "link.apri") {
    apri_link(a, std::move(rispondi));
  } else if (nome == "finestra.crea") {
    crea_finestra(a, std::move(rispondi));
  } else if (nome == "finestra.titolo") {
    if (GtkWindow* w = finestra_di(vista)) gtk_window_set_title(w, testo_di(a, "title").c_str());
    rispondi(std::string("null"));
  } else if (nome == "finestra.chiudi") {
    // The close is only requested here and happens on a later turn of the event loop, so the reply
    // below still leaves while the view exists.
    if (GtkWindow* w = finestra_di(vista)) gtk_window_close(w);
    rispondi(std::string("null"));
  } else {
    return false;
  }
  return true;
}

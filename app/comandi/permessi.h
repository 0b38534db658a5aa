#pragma once
// What the shell admits, decided in one place: which windows may call the shell's services and the program's
// commands, which addresses the link service may hand to the system, which pages may reach the bridge.
#include <string_view>

// Glob match over a whole label: "*" matches any run of characters; case-sensitive.
[[nodiscard]] bool corrisponde_glob(std::string_view modello, std::string_view testo);

// The windows of the application: "main" and every detached "scheda-*".
[[nodiscard]] bool finestra_ammessa(std::string_view etichetta);

// The link service's scope: "mailto:*", "tel:*", "http://*", "https://*".
[[nodiscard]] bool url_esterno_ammesso(std::string_view url);

// A page served by the application's own scheme: only such pages reach the bridge.
[[nodiscard]] bool pagina_dell_applicazione(std::string_view uri);

// The scheme and host of the embedded pages.
inline constexpr std::string_view kSchemaApp = "app";
inline constexpr std::string_view kOrigineApp = "app://localhost/";

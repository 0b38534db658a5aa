#include "app/comandi/dispatcher.h"

#include <algorithm>
#include <exception>

#include "app/comandi/lettura_argomenti.h"
#include "app/comandi/profondita_json.h"
#include "app/tabella_comandi.h"

std::string codifica_risposta(const Json& valore) {
  // nlohmann writes NaN and infinities as null already; `replace` keeps a stray invalid byte in stored text from
  // turning a whole reply into an exception.
  return valore.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string comando_sconosciuto(std::string_view nome) {
  return "comando `" + std::string(nome) + "` non trovato";
}

std::vector<std::string_view> nomi_comandi() {
  std::vector<std::string_view> out;
  for (const auto& c : tabella_comandi()) out.push_back(c.nome);
  return out;
}

namespace {

bool esiste_comando(std::string_view nome) {
  auto tabella = tabella_comandi();
  auto it = std::lower_bound(tabella.begin(), tabella.end(), nome,
                             [](const Comando& c, std::string_view n) { return c.nome < n; });
  return it != tabella.end() && it->nome == nome;
}

// Why `testo` is not JSON, in the parser's own words ("parse error at line 1, column 2: syntax error …", "number
// overflow parsing '1e400'"), without the library's "[json.exception.…]" tag.
std::string motivo_json_non_valido(std::string_view testo) {
  try {
    [[maybe_unused]] const Json letto = Json::parse(testo);
  } catch (const Json::exception& e) {
    std::string_view m = e.what();
    if (m.starts_with('[')) {
      if (auto fine = m.find("] "); fine != std::string_view::npos) m.remove_prefix(fine + 2);
    }
    return std::string(m);
  }
  return "testo non valido";
}

// The command named by `nome` run on its arguments: `argomenti`, or `cedibili` (the caller's own, which the reader may
// free once decoded) when given.
std::optional<RispostaComando> esegui(std::string_view nome, const Json& argomenti, Json* cedibili,
                                      UscitaJson* uscita) {
  auto tabella = tabella_comandi();
  auto it = std::lower_bound(tabella.begin(), tabella.end(), nome,
                             [](const Comando& c, std::string_view n) { return c.nome < n; });
  if (it == tabella.end() || it->nome != nome) return std::nullopt;

  // The only catch of the core: an exception that escaped a handler becomes one plain sentence naming the
  // command, never a crash of the window that sent it.
  try {
    const LettoreArgomenti lettore =
        cedibili ? LettoreArgomenti(*cedibili, it->nome, true) : LettoreArgomenti(argomenti, it->nome);
    return it->esegui(lettore, uscita);
  } catch (const std::exception& e) {
    return RispostaComando(std::unexpected("errore interno nel comando `" + std::string(it->nome) + "`: " + e.what()));
  } catch (...) {
    return RispostaComando(std::unexpected("errore interno nel comando `" + std::string(it->nome) + "`"));
  }
}

// The text's arguments parsed and run; `ceduto`, when given, is the text, let go once parsed.
std::optional<RispostaComando> smista_testo(std::string_view nome, std::string_view argomenti_json,
                                            std::string* ceduto, UscitaJson* uscita) {
  // Judged on the text, before the parser (and everything after it) recurses into it. A name that matches no
  // command is still left to the caller.
  if (json_troppo_annidato(argomenti_json)) {
    if (!esiste_comando(nome)) return std::nullopt;
    return RispostaComando(std::unexpected(frase_json_troppo_annidato()));
  }
  // No text at all is no arguments. Text that is not JSON is refused with the parser's reason: read as "no
  // arguments" it would be answered with a missing key, which names the wrong cause. The bridge always sends JSON;
  // this guards the command-line runner.
  Json argomenti = nullptr;
  if (argomenti_json.find_first_not_of(" \t\r\n") != std::string_view::npos) {
    std::optional<Json> letto = leggi_json_argomenti(argomenti_json);
    if (!letto) {
      if (!esiste_comando(nome)) return std::nullopt;
      return RispostaComando(std::unexpected("gli argomenti del comando `" + std::string(nome) +
                                             "` non sono JSON valido: " + motivo_json_non_valido(argomenti_json)));
    }
    argomenti = std::move(*letto);
  }
  if (ceduto) std::string().swap(*ceduto);
  return esegui(nome, argomenti, ceduto ? &argomenti : nullptr, uscita);
}

}  // namespace

std::optional<RispostaComando> smista_comando_json(std::string_view nome, const Json& argomenti, UscitaJson* uscita) {
  return esegui(nome, argomenti, nullptr, uscita);
}

std::optional<RispostaComando> smista_comando_json_ceduto(std::string_view nome, Json&& argomenti,
                                                          UscitaJson* uscita) {
  return esegui(nome, argomenti, &argomenti, uscita);
}

std::optional<RispostaComando> smista_comando(std::string_view nome, std::string_view argomenti_json,
                                             UscitaJson* uscita) {
  return smista_testo(nome, argomenti_json, nullptr, uscita);
}

std::optional<RispostaComando> smista_comando_ceduto(std::string_view nome, std::string&& argomenti_json,
                                                     UscitaJson* uscita) {
  return smista_testo(nome, argomenti_json, &argomenti_json, uscita);
}

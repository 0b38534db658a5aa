// Runs commands through the same dispatcher as the window.
//
//   invoke NAME 'JSON'   prints the reply and exits 0; prints the error as a JSON string and exits 1;
//                        exits 2 for a name that matches no command.
//   invoke --batch       reads one {"cmd": …, "args": …} per line from standard input and writes one line per
//                        call: {"ok": <reply>} or {"errore": "<sentence>"}.
#include <iostream>
#include <string>

#include "app/comandi/dispatcher.h"
#include "app/comandi/profondita_json.h"

namespace {

int esegui_uno(const std::string& nome, const std::string& argomenti) {
  auto r = smista_comando(nome, argomenti);
  if (!r) {
    std::cout << codifica_risposta(Json(comando_sconosciuto(nome))) << "\n";
    return 2;
  }
  if (!*r) {
    std::cout << codifica_risposta(Json(r->error())) << "\n";
    return 1;
  }
  std::cout << **r << "\n";
  return 0;
}

int esegui_lotto() {
  std::string riga;
  while (std::getline(std::cin, riga)) {
    if (riga.find_first_not_of(" \t\r") == std::string::npos) continue;
    Json uscita = Json::object();
    // The whole line is judged before it is parsed: the parser and the copy of `args` recurse once per level.
    if (json_troppo_annidato(riga)) {
      uscita["errore"] = frase_json_troppo_annidato();
      std::cout << codifica_risposta(uscita) << "\n" << std::flush;
      continue;
    }
    Json chiamata = Json::parse(riga, nullptr, false);
    if (chiamata.is_discarded() || !chiamata.is_object() || !chiamata.contains("cmd") || !chiamata["cmd"].is_string()) {
      uscita["errore"] = "riga non valida: attesi {\"cmd\": …, \"args\": …}";
    } else {
      const std::string nome = chiamata["cmd"].get<std::string>();
      Json argomenti = chiamata.contains("args") ? chiamata["args"] : Json::object();
      auto r = smista_comando_json(nome, argomenti);
      if (!r) {
        uscita["errore"] = comando_sconosciuto(nome);
      } else if (!*r) {
        uscita["errore"] = r->error();
      } else {
        uscita["ok"] = Json::parse(**r);
      }
    }
    std::cout << codifica_risposta(uscita) << "\n" << std::flush;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--batch") return esegui_lotto();
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: invoke NAME ['JSON']\n       invoke --batch\n";
    return 64;
  }
  return esegui_uno(argv[1], argc == 3 ? argv[2] : "{}");
}

// Runs commands through the same dispatcher as the window.
//
//   invoke NAME 'JSON'   prints the reply and exits 0; prints the error as a JSON string and exits 1;
//                        exits 2 for a name that matches no command.
//   invoke NAME -        the same with the arguments read from standard input (too long for a command line).
//   invoke --batch       reads one {"cmd": …, "args": …} per line from standard input and writes one line per
//                        call: {"ok": <reply>} or {"errore": "<sentence>"}.
#include <iostream>
#include <string>

#include "app/comandi/dispatcher.h"
#include "app/comandi/profondita_json.h"

namespace {

// The reply straight to standard output as it is written: a list of a large project is never held whole.
class UscitaStandard : public UscitaJson {
 public:
  void scrivi(std::string_view pezzo) override {
    std::cout.write(pezzo.data(), static_cast<std::streamsize>(pezzo.size()));
    scritto_ = scritto_ || !pezzo.empty();
  }
  [[nodiscard]] bool scritto() const { return scritto_; }

 private:
  bool scritto_ = false;
};

// The arguments' text is handed over: it is let go once parsed.
int esegui_uno(const std::string& nome, std::string argomenti) {
  UscitaStandard uscita;
  auto r = smista_comando_ceduto(nome, std::move(argomenti), &uscita);
  if (!r) {
    std::cout << codifica_risposta(Json(comando_sconosciuto(nome))) << "\n";
    return 2;
  }
  if (!*r) {
    // A list that failed halfway leaves its beginning on its own line, before the sentence.
    if (uscita.scritto()) std::cout << "\n";
    std::cout << codifica_risposta(Json(r->error())) << "\n";
    return 1;
  }
  std::cout << "\n";
  return 0;
}

// One line of the batch's output: `{"errore": …}` with the sentence, written as every reply is.
void scrivi_errore(const std::string& frase) {
  Json uscita = Json::object();
  uscita["errore"] = frase;
  std::cout << codifica_risposta(uscita) << "\n" << std::flush;
}

int esegui_lotto() {
  std::string riga;
  while (std::getline(std::cin, riga)) {
    if (riga.find_first_not_of(" \t\r") == std::string::npos) continue;
    // The whole line is judged before it is parsed: the parser and the copy of `args` recurse once per level.
    if (json_troppo_annidato(riga)) {
      scrivi_errore(frase_json_troppo_annidato());
      continue;
    }
    Json chiamata = Json::parse(riga, nullptr, false);
    // A long line (the values of an export) is let go once parsed, and the arguments once decoded.
    std::string().swap(riga);
    if (chiamata.is_discarded() || !chiamata.is_object() || !chiamata.contains("cmd") || !chiamata["cmd"].is_string()) {
      scrivi_errore("riga non valida: attesi {\"cmd\": …, \"args\": …}");
      continue;
    }
    const std::string nome = chiamata["cmd"].get<std::string>();
    Json argomenti = chiamata.contains("args") ? std::move(chiamata["args"]) : Json::object();
    chiamata = Json();
    auto r = smista_comando_json_ceduto(nome, std::move(argomenti));
    if (!r) {
      scrivi_errore(comando_sconosciuto(nome));
    } else if (!*r) {
      scrivi_errore(r->error());
    } else {
      // The reply as the command wrote it, byte for byte the text a call on its own prints: never parsed and
      // written again.
      std::cout << "{\"ok\":";
      std::cout.write((*r)->data(), static_cast<std::streamsize>((*r)->size()));
      std::cout << "}\n" << std::flush;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--batch") return esegui_lotto();
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: invoke NAME ['JSON' | -]\n       invoke --batch\n";
    return 64;
  }
  if (argc == 3 && std::string(argv[2]) == "-") {
    // Read in blocks, not a character at a time.
    std::string argomenti;
    char blocco[1 << 16];
    while (std::cin.read(blocco, sizeof blocco) || std::cin.gcount() > 0) {
      argomenti.append(blocco, static_cast<std::size_t>(std::cin.gcount()));
    }
    return esegui_uno(argv[1], std::move(argomenti));
  }
  return esegui_uno(argv[1], argc == 3 ? argv[2] : "{}");
}

#pragma once
// The command dispatcher: a command name and its JSON arguments in, one JSON reply or one error sentence out.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "app/comandi/argomenti.h"
#include "app/comandi/scrittore_json.h"

// The reply of a recognised command: the compact JSON text on success, the sentence on failure.
using RispostaComando = Result<std::string>;

// Compact JSON as the interface writes it: keys in insertion order, non-finite numbers as null, invalid UTF-8
// replaced rather than thrown on.
[[nodiscard]] std::string codifica_risposta(const Json& valore);

// A handler's whole road after the name matched: take the arguments, run, answer the reply's text; or, given an
// output, send the reply there and answer an empty text.
using FunzioneComando = RispostaComando (*)(const LettoreArgomenti&, UscitaJson*);

struct Comando {
  std::string_view nome;
  FunzioneComando esegui;
};

// Glue from the table to a handler: decode the argument struct (the first bad key ends the call, before any file is
// touched), then run the handler on it. A struct that declares its arguments (dichiarazione.h) is decoded by the
// one generic `decodifica`; a hand-written `decodifica` overload for a struct without a declaration still serves.
// A handler answers a value (null for none), or, for a list written row by row, its text already made; or it writes
// its reply into the ScrittoreJson it is given, which sends it on piece by piece when the caller gave an output.
template <class Args, auto F>
RispostaComando gestore(const LettoreArgomenti& lettore, UscitaJson* uscita = nullptr) {
  auto args = decodifica(lettore, std::type_identity<Args>{});
  if (!args) return std::unexpected(std::move(args.error()));
  lettore.lascia_argomenti();
  std::string testo;
  if constexpr (std::is_invocable_v<decltype(F), const Args&, ScrittoreJson&>) {
    ScrittoreJson w(uscita);
    auto r = F(*args, w);
    if (!r) return std::unexpected(std::move(r.error()));
    if (uscita) {
      w.invia();
      return std::string();
    }
    testo = std::move(std::move(w).prendi().testo);
  } else {
    // Handed over as an rvalue: a handler that takes its arguments by `Args&&` may keep what they hold (a large
    // argument is then not copied); one that takes `const Args&` reads them as usual.
    auto r = F(std::move(*args));
    if (!r) return std::unexpected(std::move(r.error()));
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(*r)>, TestoJson>) {
      testo = std::move(r->testo);
    } else {
      testo = codifica_risposta(*r);
    }
  }
  if (!uscita) return testo;
  uscita->scrivi(testo);
  return std::string();
}

// For commands that take no argument at all: whatever is sent is ignored.
struct NessunArgomento {};
inline auto dichiarazione(std::type_identity<NessunArgomento>) { return dichiara("NessunArgomento"); }

// For the many commands whose only argument is the file they work on.
struct SoloPercorso {
  std::string percorso;
};
inline auto dichiarazione(std::type_identity<SoloPercorso>) {
  return dichiara("SoloPercorso", campo("percorso", &SoloPercorso::percorso, tipo::testo));
}

// A list's `limite` (how many rows from the top), when given: a positive whole number.
inline Result<void> verifica_limite(std::optional<int64_t> limite) {
  if (limite && *limite < 1) return errore("il limite deve essere un numero intero positivo");
  return {};
}

template <std::size_t N>
constexpr bool ordinati_e_unici(const std::array<Comando, N>& t) {
  for (std::size_t i = 1; i < N; ++i) {
    if (!(t[i - 1].nome < t[i].nome)) return false;
  }
  return true;
}

// Finds `nome` byte for byte among the known commands and runs it. Answers nothing when the name matches no
// command: the caller (the shell, or tools/invoke) answers that itself. Never throws.
// Given `uscita`, the reply goes there, byte for byte the text answered without it, and the text answered is empty:
// a list written row by row is then sent in pieces as it is read, never held whole. A failure that comes after
// some pieces were sent (the file failing in the middle of a list) still answers its sentence; what was sent is
// then a broken reply that the caller must drop.
[[nodiscard]] std::optional<RispostaComando> smista_comando(std::string_view nome, std::string_view argomenti_json,
                                                            UscitaJson* uscita = nullptr);

// The same for text that the caller hands over: the text is let go once parsed, and the parsed arguments once
// decoded, so that a large argument (the values of an export) is not held three times over while the command runs.
[[nodiscard]] std::optional<RispostaComando> smista_comando_ceduto(std::string_view nome, std::string&& argomenti_json,
                                                                   UscitaJson* uscita = nullptr);

// The same for arguments already parsed (tests and the batch runner).
[[nodiscard]] std::optional<RispostaComando> smista_comando_json(std::string_view nome, const Json& argomenti,
                                                                 UscitaJson* uscita = nullptr);

// The same for parsed arguments that the caller hands over: they are let go once decoded (the batch runner).
[[nodiscard]] std::optional<RispostaComando> smista_comando_json_ceduto(std::string_view nome, Json&& argomenti,
                                                                        UscitaJson* uscita = nullptr);

// The shell's sentence for a name that matches no command.
[[nodiscard]] std::string comando_sconosciuto(std::string_view nome);

// Every name in the table, in order (diagnostics and the registry tests).
[[nodiscard]] std::vector<std::string_view> nomi_comandi();


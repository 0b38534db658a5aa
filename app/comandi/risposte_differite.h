#pragma once
// Large command replies travel to the page as the body of an app:// request the page fetches, not as a script
// string: a string handed back through the script-message reply is copied into the UI process's script engine,
// serialised, sent across and rebuilt in the page's, which costs seconds for the tens of megabytes a 50,000-task
// project answers. The reply is kept here under a random token until the page asks for it, once.
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

// The same JSON text in ASCII only: every character past U+007F written as a \uXXXX escape (a surrogate pair past
// U+FFFF). Outside strings JSON is ASCII already, so the parsed value is unchanged; the page's decoder and parser
// then take their one-byte fast paths, several times faster on a reply full of accented names. A byte that begins
// no valid UTF-8 sequence is kept as it is, for the page's decoder to replace as it did before.
[[nodiscard]] std::string json_in_ascii(std::string_view testo);

// The body a deferred reply is fetched as: the reply in ASCII (see json_in_ascii), taken over without a copy when it
// is ASCII already. Sent as it stands, not compressed: the page reads a body of the app scheme from memory, and
// inflating tens of megabytes there cost more than the bytes it saved.
[[nodiscard]] std::string corpo_risposta_differita(std::string risposta);

// Replies at least this long are deferred; shorter ones stay on the script-message reply, which saves a request.
inline constexpr std::size_t kSogliaRispostaDifferita = 64 * 1024;

// The path, on the application's scheme, under which a deferred reply is fetched: the token follows it.
inline constexpr std::string_view kPercorsoRisposte = "/__risposta/";

class DepositoRisposte {
 public:
  // At most `massimo` replies wait at once: one the page never fetched (a reload in between) is dropped with the
  // oldest rather than kept for good.
  explicit DepositoRisposte(std::size_t massimo = 8) : massimo_(massimo) {}

  // Keeps `corpo` (moved, not copied) and answers its token: 32 hexadecimal digits from the system's random source.
  [[nodiscard]] std::string deposita(std::string corpo);

  // The reply kept under `token`, removed as it is handed out; nullopt for an unknown or already fetched token.
  [[nodiscard]] std::optional<std::string> ritira(std::string_view token);

  // The reply for a path of the scheme (kPercorsoRisposte + token); nullopt when the path is not one.
  [[nodiscard]] std::optional<std::string> ritira_percorso(std::string_view percorso);

  [[nodiscard]] std::size_t in_attesa() const { return voci_.size(); }

 private:
  struct Voce {
    std::string token;
    std::string corpo;
  };
  std::size_t massimo_;
  std::deque<Voce> voci_;
};

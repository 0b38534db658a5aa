#pragma once
// Commands run in separate processes of the test build of the command runner, as other windows and computers run
// them; that runner ends itself at a named step of a push or a pull when asked (gancio_guasti.cpp).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/risultato.h"

namespace prova_sync {

struct Uscita {
  int codice = -1;
  Json risposta;
};

inline std::string tra_apici(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

// `guasto` names the step at which the process ends as a crash would; `ambiente` adds variables of its own.
inline Uscita invoca(const std::string& nome, const Json& args, const std::string& guasto = "",
                     const std::string& ambiente = "") {
  std::string cmd;
  if (!guasto.empty()) cmd = "ORVANA_GUASTO_SYNC=" + guasto + " ";
  if (!ambiente.empty()) cmd += ambiente + " ";
  // ORVANA_INVOKE_PROVA names another build of the tool: a long run of seeds goes on while the tree is rebuilt.
  const char* altro = std::getenv("ORVANA_INVOKE_PROVA");
  cmd += (altro && *altro ? tra_apici(altro) : std::string(ORVANA_DIR_BUILD) + "/invoke-prova") + " " + nome + " " +
         tra_apici(args.dump()) + " 2>/dev/null";
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string testo;
  char buf[4096];
  while (p && std::fgets(buf, sizeof buf, p)) testo += buf;
  const int stato = p ? ::pclose(p) : -1;
  Uscita u;
  u.codice = WIFEXITED(stato) ? WEXITSTATUS(stato) : -1;
  u.risposta = Json::parse(testo, nullptr, false);
  return u;
}

inline Json ok_p(const std::string& nome, const Json& args) {
  Uscita u = invoca(nome, args);
  EXPECT_EQ(u.codice, 0) << nome << " " << args.dump() << " → " << u.risposta.dump();
  return u.risposta;
}

inline const std::vector<std::string> kPuntiPush{
    "push.in_volo",        "push.incoming_aperta", "push.pacchetto_scritto", "push.lock_preso",
    "push.hub_applicato",  "push.applied_aperta",  "push.archiviato",        "push.hub_confermato",
    "push.stato_scritto",  "push.lock_rilasciato", "push.registrazione"};
inline const std::vector<std::string> kPuntiPull{"pull.righe_applicate", "pull.prima_del_commit"};

}  // namespace prova_sync

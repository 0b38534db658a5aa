// The first use of a new project file, through tools/invoke as a separate process: the default administrator signs
// in, creates a user with two roles, and that user signs in and sees its roles sorted.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/risultato.h"
#include "tests/db/aiuto_db.h"

// Starts the invoke program once per command, catches its output through a pipe, and checks both
// the exit status and the JSON it printed. Each call is a process of its own, so the steps share
// only the project file: what one call stores, the next must read back from disk. The actor id
// used to create the user comes from the first sign-in's reply, so the calls have to run in this
// order.
extern char** environ;

namespace {

struct Uscita {
  // Stays -1 when the program could not be started or did not exit normally.
  int codice = -1;
  Json risposta;
};

// Runs `invoke NAME JSON` with the default account's settings unset, so the file gets the built-in identifier and
// password.
Uscita invoca(const std::string& nome, const Json& argomenti) {
  const std::string programma = std::string(ORVANA_DIR_BUILD) + "/invoke";
  const std::string json = argomenti.dump();
  std::vector<std::string> ambiente;
  for (char** e = environ; *e; ++e) {
    const std::string v(*e);
    if (!v.starts_with("ORVANA_ADMIN_UID=") && !v.starts_with("ORVANA_ADMIN_PASSWORD=")) ambiente.push_back(v);
  }
  // The pointers refer to the strings in ambiente, so that vector must be complete before they are
  // taken; the closing null marks the end of the list for posix_spawn.
  std::vector<char*> envp;
  for (auto& v : ambiente) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::vector<char*> argv{const_cast<char*>(programma.c_str()), const_cast<char*>(nome.c_str()),
                          const_cast<char*>(json.c_str()), nullptr};

  int tubo[2];
  if (::pipe(tubo) != 0) return {};
  posix_spawn_file_actions_t azioni;
  posix_spawn_file_actions_init(&azioni);
  // Only standard output goes to the pipe, so text on standard error does not mix with the JSON.
  posix_spawn_file_actions_adddup2(&azioni, tubo[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&azioni, tubo[0]);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, programma.c_str(), &azioni, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&azioni);
  ::close(tubo[1]);
  Uscita u;
  if (rc != 0) {
    ::close(tubo[0]);
    ADD_FAILURE() << "cannot start " << programma;
    return u;
  }
  std::string testo;
  char buf[4096];
  // End of file comes only when no write end is left open, hence the parent's own was closed
  // above. Reading comes before waitpid because a child that fills the pipe would block and never
  // exit.
  for (ssize_t n; (n = ::read(tubo[0], buf, sizeof buf)) > 0;) testo.append(buf, static_cast<std::size_t>(n));
  ::close(tubo[0]);
  int stato = 0;
  ::waitpid(pid, &stato, 0);
  u.codice = WIFEXITED(stato) ? WEXITSTATUS(stato) : -1;
  // With exceptions off, output that is not JSON becomes a discarded value instead of a throw.
  u.risposta = Json::parse(testo, nullptr, false);
  return u;
}

TEST(Invoke, AmministratoreCreaUnUtenteCheAccedeConIRuoliOrdinati) {
  CartellaTemporanea dir;
  const std::string p = dir.file("nuovo.evmproj");

  auto nuovo = invoca("nuovo_progetto", {{"percorso", p}, {"nome", "Cantiere"}});
  ASSERT_EQ(nuovo.codice, 0) << nuovo.risposta;

  auto admin = invoca("accedi", {{"percorso", p}, {"userUid", "admin"}, {"password", "admin"}});
  ASSERT_EQ(admin.codice, 0) << admin.risposta;
  EXPECT_EQ(admin.risposta, Json::parse(R"({"id":1,"uid":"admin","nome":"Administrator","ruoli":["amministratore"]})"));

  auto crea = invoca("crea_utente", {{"percorso", p},
                                     {"attoreId", admin.risposta["id"]},
                                     {"uid", "mrossi"},
                                     {"nome", "Mario Rossi"},
                                     {"password", "cantiere24"},
                                     {"ruoli", {"supervisore", "coordinatore_piano"}}});
  ASSERT_EQ(crea.codice, 0) << crea.risposta;
  EXPECT_TRUE(crea.risposta.is_null());

  auto utente = invoca("accedi", {{"percorso", p}, {"userUid", "mrossi"}, {"password", "cantiere24"}});
  ASSERT_EQ(utente.codice, 0) << utente.risposta;
  EXPECT_EQ(utente.risposta,
            Json::parse(R"({"id":2,"uid":"mrossi","nome":"Mario Rossi","ruoli":["coordinatore_piano","supervisore"]})"));
  // Compares the text too, which pins the order of the keys.
  EXPECT_EQ(utente.risposta.dump(), R"({"id":2,"uid":"mrossi","nome":"Mario Rossi","ruoli":["coordinatore_piano","supervisore"]})");

  // A refusal is the error as a JSON string, with exit status 1.
  auto rifiuto = invoca("accedi", {{"percorso", p}, {"userUid", "mrossi"}, {"password", "admin"}});
  EXPECT_EQ(rifiuto.codice, 1);
  EXPECT_EQ(rifiuto.risposta, "identificativo o password non validi");
}

}  // namespace

// The user and scope commands as the page calls them: argument keys and kinds, every refusal leaving the file as it
// was, and the exact shape of the replies.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/comandi/dispatcher.h"
#include "evm-db/auth/utente_default.h"
#include "tests/db/aiuto_db.h"

namespace {

// Runs the user and scope commands by name through `smista_comando_json` and compares each reply
// or error as whole text. The fixture creates a project file in a temporary folder, and the tests
// then work on that file through the commands. One test goes through a table of refusals and
// compares the file's content after each, one points the commands at a missing file, and one plays
// a whole session in which later steps need the earlier ones. Ids are written as numbers, so the
// order in which the fixture and the session create users must stay as it is.
RispostaComando chiama(const std::string& nome, const Json& argomenti) {
  auto r = smista_comando_json(nome, argomenti);
  // Being in the command table and succeeding are separate results: the outer optional tells the
  // first, the reply inside it the second. EXPECT is needed here because an ASSERT macro returns
  // void and cannot be used in a function that returns a value.
  EXPECT_TRUE(r.has_value()) << nome << " not in the table";
  // An unknown name becomes a failed reply with the text "?", so the caller's own checks fail and
  // the empty optional is not dereferenced.
  return r ? *r : RispostaComando(std::unexpected(std::string("?")));
}

// A project with its default administrator (id 1), the coordinator "carla" (id 2) and the WBS node "1" with one
// task.
class ComandiUtenti : public testing::Test {
 protected:
  // The order matters: the project brings the administrator with id 1, who is then the `attoreId`
  // that creates carla, who gets id 2.
  void SetUp() override {
    percorso_ = dir_.file("p.evmproj");
    auto n = chiama("nuovo_progetto", {{"percorso", percorso_}, {"nome", "Prova"}});
    ASSERT_TRUE(n) << n.error();
    auto c = chiama("crea_utente", {{"percorso", percorso_}, {"attoreId", 1}, {"uid", "carla"}, {"nome", "Carla"},
                                    {"password", "carla1"}, {"ruoli", {"coordinatore_piano"}}});
    ASSERT_TRUE(c) << c.error();
    auto db = apri_sqlite(percorso_, false);
    ASSERT_TRUE(db);
    // The keys are read from rows already present, so the task insert has to follow the wbs insert
    // it selects from.
    esegui(*db, "INSERT INTO wbs (project_id, code, name) SELECT id, '1', 'Fase' FROM project;"
                "INSERT INTO task (project_id, wbs_id, uid_source, name) SELECT project_id, id, '10', 'Scavi' FROM wbs;");
  }

  CartellaTemporanea dir_;
  std::string percorso_;
};

// One refusal: `nome` labels the failure trace, `comando` and `args` make the call, and
// `errore_atteso` must match the whole error text.
struct CasoErrore {
  const char* nome;
  const char* comando;
  Json args;  // `percorso` is added unless the case gives its own
  std::string errore_atteso;
};

// Expected both when `attoreId` is absent and when it is null; an `attoreId` of the wrong kind
// gets the argument error instead.
const std::string kSenzaAttore = "azione riservata a ruoli specifici: seleziona l'utente attivo";

// The rows rely on the fixture's data: `attoreId` 2 is carla, who is only a coordinator and so may
// not create users, and her current password is "carla1". Null is not treated alike everywhere:
// for `percorso` it is an invalid value, for `attoreId` it counts as no actor. The scope row with
// code " 2 " expects the message to name the trimmed code 2.
std::vector<CasoErrore> casi_errore() {
  return {
      {"accedi_senza_identificativo", "accedi", Json::object(),
       "manca l'argomento obbligatorio `userUid` del comando `accedi`"},
      {"accedi_senza_password", "accedi", {{"userUid", "admin"}},
       "manca l'argomento obbligatorio `password` del comando `accedi`"},
      {"accedi_password_sbagliata", "accedi", {{"userUid", "admin"}, {"password", "nimda"}},
       "identificativo o password non validi"},
      {"utenti_elenco_senza_percorso", "utenti_elenco", {{"percorso", nullptr}},
       "argomento `percorso` non valido per il comando `utenti_elenco`: trovato null, atteso un testo"},
      {"crea_utente_senza_attore", "crea_utente",
       {{"uid", "x"}, {"nome", "X"}, {"password", "abcd"}, {"ruoli", {"supervisore"}}}, kSenzaAttore},
      {"crea_utente_attore_null", "crea_utente",
       {{"attoreId", nullptr}, {"uid", "x"}, {"nome", "X"}, {"password", "abcd"}, {"ruoli", {"supervisore"}}},
       kSenzaAttore},
      {"crea_utente_attore_testo", "crea_utente",
       {{"attoreId", "1"}, {"uid", "x"}, {"nome", "X"}, {"password", "abcd"}, {"ruoli", {"supervisore"}}},
       "argomento `attoreId` non valido per il comando `crea_utente`: trovato un testo, atteso un numero intero"},
      {"crea_utente_coordinatore", "crea_utente",
       {{"attoreId", 2}, {"uid", "x"}, {"nome", "X"}, {"password", "abcd"}, {"ruoli", {"supervisore"}}},
       "Carla non ha nessuno dei ruoli richiesti (amministratore)"},
      {"crea_utente_senza_ruoli", "crea_utente", {{"attoreId", 1}, {"uid", "x"}, {"nome", "X"}, {"password", "abcd"}},
       "manca l'argomento obbligatorio `ruoli` del comando `crea_utente`"},
      {"crea_utente_ruolo_non_testo", "crea_utente",
       {{"attoreId", 1}, {"uid", "x"}, {"nome", "X"}, {"password", "abcd"}, {"ruoli", {"supervisore", 3}}},
       "argomento `ruoli` non valido per il comando `crea_utente`: elemento 1: trovato un numero intero, atteso un testo"},
      {"crea_utente_ruoli_vuoti", "crea_utente",
       {{"attoreId", 1}, {"uid", "x"}, {"nome", "X"}, {"password", "abcd"}, {"ruoli", Json::array()}},
       "assegna almeno un ruolo"},
      {"crea_utente_identificativo_esistente", "crea_utente",
       {{"attoreId", 1}, {"uid", "carla"}, {"nome", "X"}, {"password", "abcd"}, {"ruoli", {"supervisore"}}},
       "l'identificativo carla è già usato da un altro utente"},
      {"cambia_password_id_decimale", "cambia_password", {{"userId", 1.5}, {"attuale", "admin"}, {"nuova", "abcd"}},
       "argomento `userId` non valido per il comando `cambia_password`: trovato un numero decimale, atteso un numero "
       "intero"},
      {"cambia_password_attuale_sbagliata", "cambia_password", {{"userId", 2}, {"attuale", "admin"}, {"nuova", "abcd"}},
       "password attuale non corretta"},
      {"cambia_password_nuova_corta", "cambia_password", {{"userId", 2}, {"attuale", "carla1"}, {"nuova", "abc"}},
       "la nuova password deve avere almeno 4 caratteri"},
      {"reimposta_password_senza_attore", "reimposta_password", {{"userId", 2}, {"nuova", "abcd"}}, kSenzaAttore},
      {"reimposta_password_utente_sconosciuto", "reimposta_password", {{"attoreId", 1}, {"userId", 99}, {"nuova", "abcd"}},
       "utente non trovato"},
      {"crea_perimetro_senza_nome_ne_codice", "crea_perimetro", Json::object(),
       "manca l'argomento obbligatorio `nome` del comando `crea_perimetro`"},
      {"crea_perimetro_senza_codice", "crea_perimetro", {{"nome", "A"}},
       "manca l'argomento obbligatorio `codiceWbs` del comando `crea_perimetro`"},
      {"crea_perimetro_proprietario_numero", "crea_perimetro", {{"nome", "A"}, {"codiceWbs", "1"}, {"proprietarioUid", 5}},
       "argomento `proprietarioUid` non valido per il comando `crea_perimetro`: trovato un numero intero, atteso un "
       "testo"},
      {"crea_perimetro_codice_sconosciuto", "crea_perimetro", {{"nome", "A"}, {"codiceWbs", " 2 "}},
       "il codice WBS 2 non esiste nel progetto"},
      {"crea_perimetro_proprietario_sconosciuto", "crea_perimetro",
       {{"nome", "A"}, {"codiceWbs", "1"}, {"proprietarioUid", "x"}}, "utente x non trovato"},
  };
}

TEST_F(ComandiUtenti, OgniRifiutoLasciaIlFileComEra) {
  // One snapshot serves all rows, since none of them may change the file.
  const std::string prima = contenuto_file(percorso_);
  // Taken by value because the loop adds `percorso` to the arguments.
  for (auto c : casi_errore()) {
    SCOPED_TRACE(c.nome);
    // Tests for the key, not for a value: the row that passes a null `percorso` must keep it.
    if (!c.args.contains("percorso")) c.args["percorso"] = percorso_;
    auto r = chiama(c.comando, c.args);
    // Stops the test on an unexpected success, because `error()` may not be read from a reply that
    // holds a value.
    ASSERT_FALSE(r) << *r;
    EXPECT_EQ(r.error(), c.errore_atteso);
    EXPECT_EQ(contenuto_file(percorso_), prima);
  }
}

TEST_F(ComandiUtenti, FileInesistenteNonVieneCreato) {
  const std::string manca = dir_.file("manca.evmproj");
  for (const char* comando : {"accedi", "utenti_elenco", "crea_utente", "cambia_password", "reimposta_password",
                              "perimetri_elenco", "crea_perimetro"}) {
    SCOPED_TRACE(comando);
    // One set of arguments covers the needs of all seven commands, so that the refusal comes from
    // the missing file and not from a missing argument.
    Json args = {{"percorso", manca}, {"attoreId", 1}, {"userUid", "admin"}, {"password", "admin"}, {"uid", "x"},
                 {"nome", "X"}, {"ruoli", {"supervisore"}}, {"userId", 1}, {"attuale", "admin"}, {"nuova", "abcd"},
                 {"codiceWbs", "1"}};
    auto r = chiama(comando, args);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "il file " + manca + " non esiste");
    // SQLite creates a missing database when opened in its default mode, so the right error alone
    // would not show that nothing was left on disk.
    EXPECT_FALSE(std::filesystem::exists(manca));
  }
}

TEST_F(ComandiUtenti, RisposteDiUnUsoCompleto) {
  // The administrator's identifier and password come from the settings, so the test does not
  // depend on their values; the display name and role are still fixed below.
  const auto def = auth::impostazioni_utente_default();
  auto a = chiama("accedi", {{"percorso", percorso_}, {"userUid", def.user_uid}, {"password", def.password}});
  ASSERT_TRUE(a) << a.error();
  // Compared as text, so the order of the keys is part of what is checked.
  EXPECT_EQ(*a, R"({"id":1,"uid":")" + def.user_uid + R"(","nome":"Administrator","ruoli":["amministratore"]})");

  // The identifier is sent with spaces around it and the roles out of alphabetical order; the list
  // below shows "sara" and `amministratore` before `supervisore`.
  auto c = chiama("crea_utente", {{"percorso", percorso_}, {"attoreId", 1}, {"uid", " sara "}, {"nome", "sara"},
                                  {"password", "sara"}, {"ruoli", {"supervisore", "amministratore"}}});
  ASSERT_TRUE(c) << c.error();
  // A command with nothing to return answers the JSON text null, which is still a success.
  EXPECT_EQ(*c, "null");
  auto e = chiama("utenti_elenco", {{"percorso", percorso_}});
  ASSERT_TRUE(e) << e.error();
  EXPECT_EQ(*e, R"([{"id":1,"uid":")" + def.user_uid +
                    R"(","nome":"Administrator","ruoli":["amministratore"],"attivo":true},)"
                    R"({"id":2,"uid":"carla","nome":"Carla","ruoli":["coordinatore_piano"],"attivo":true},)"
                    R"({"id":3,"uid":"sara","nome":"sara","ruoli":["amministratore","supervisore"],"attivo":true}])");

  auto cp = chiama("cambia_password", {{"percorso", percorso_}, {"userId", 2}, {"attuale", "carla1"}, {"nuova", "carla2"}});
  ASSERT_TRUE(cp) << cp.error();
  EXPECT_EQ(*cp, "null");
  // The actor is sara, id 3, whose administrator role was assigned a few steps above. A reset
  // takes no current password, unlike the change before it.
  auto rp = chiama("reimposta_password", {{"percorso", percorso_}, {"attoreId", 3}, {"userId", 2}, {"nuova", "carla3"}});
  ASSERT_TRUE(rp) << rp.error();
  EXPECT_EQ(*rp, "null");
  // Signing in with "carla3" shows that the reset replaced the "carla2" set just before.
  auto l = chiama("accedi", {{"percorso", percorso_}, {"userUid", "carla"}, {"password", "carla3"}});
  ASSERT_TRUE(l) << l.error();
  EXPECT_EQ(*l, R"({"id":2,"uid":"carla","nome":"Carla","ruoli":["coordinatore_piano"]})");

  // With `value_or` a failed call shows up as a mismatch with "?" instead of reading a value that
  // is not there.
  EXPECT_EQ(chiama("perimetri_elenco", {{"percorso", percorso_}}).value_or("?"), "[]");
  auto p = chiama("crea_perimetro", {{"percorso", percorso_}, {"nome", " Fase 1 "}, {"codiceWbs", "1"},
                                     {"proprietarioUid", "carla"}});
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(*p, "null");
  // A null owner is accepted as no owner, and a second scope on the same WBS node is allowed.
  auto q = chiama("crea_perimetro", {{"percorso", percorso_}, {"nome", "Altro"}, {"codiceWbs", "1"},
                                     {"proprietarioUid", nullptr}});
  ASSERT_TRUE(q) << q.error();
  auto pe = chiama("perimetri_elenco", {{"percorso", percorso_}});
  ASSERT_TRUE(pe) << pe.error();
  // Altro comes first although it was created second. The owner was given by identifier but is
  // listed by display name, and both scopes count the node's one task.
  EXPECT_EQ(*pe, R"([{"id":2,"nome":"Altro","codiceWbs":"1","task":1,"proprietario":null},)"
                 R"({"id":1,"nome":"Fase 1","codiceWbs":"1","task":1,"proprietario":"Carla"}])");
}

}  // namespace

// The same user id made on two copies, each with rows of its own pointing to its user: whichever side the pulling
// copy keeps, one user stays everywhere, every row points to it, and the person signs in on each copy as before.
#include <gtest/gtest.h>

#include <set>

#include "evm-db/sync/commit_log.h"
#include "tests/sync/rete_copie.h"

using namespace prova_sync;

namespace {

int64_t utente(const std::string& f, const std::string& uid) {
  return std::stoll(valore(f, "SELECT id FROM user_profile WHERE user_uid = '" + uid + "'"));
}

void progetto_con_un_task(const std::string& a) {
  ok("crea_wbs", {{"percorso", a}, {"codice", "1"}, {"nome", "Opere"}});
  ok("crea_task", {{"percorso", a}, {"input", {{"nome", "Scavo"}, {"codiceWbs", "1"}, {"durataGiorni", 5}}}});
}

// A user "mrossi" made here with its own password and roles, and rows of every kind that name it.
void utente_con_righe(const std::string& f, const std::string& nome, const std::string& password,
                      const std::string& ruolo) {
  ok("crea_utente", {{"percorso", f}, {"attoreId", utente(f, "admin")}, {"uid", "mrossi"}, {"nome", nome},
                     {"password", password}, {"ruoli", {ruolo}}});
  const int64_t io = utente(f, "mrossi");
  ok("crea_perimetro",
     {{"percorso", f}, {"nome", "Ambito " + nome}, {"codiceWbs", "1"}, {"proprietarioUid", "mrossi"}});
  ok("punch_list_crea", {{"percorso", f}, {"attoreId", io}, {"descrizione", "Quota " + nome}, {"gravita", "minor"},
                         {"ownerUid", "mrossi"}});
  ok("open_point_crea", {{"percorso", f}, {"attoreId", io}, {"descrizione", "Permesso " + nome},
                         {"priorita", "high"}, {"ownerUid", "mrossi"}});
  // One day per copy: the reports themselves never clash.
  const std::string giorno = "2026-12-0" + std::to_string(1 + nome.back() - 'A');
  ok("daily_report_crea_giorno", {{"percorso", f}, {"attoreId", io}, {"data", giorno}});
  ok("documento_crea", {{"percorso", f}, {"attoreId", io}, {"dati", {{"title", "Verbale " + nome}}}});
  Db db = apri(f);
  // Progress entries stay on the copy that recorded them, and still name their user.
  ASSERT_TRUE(db.exec("INSERT INTO status_snapshot (project_id, status_date, source) "
                      "SELECT id, '2026-12-01', 'manuale' FROM project"));
  ASSERT_TRUE(db.exec("INSERT INTO progress_entry (snapshot_id, task_id, entered_by, entered_at, pct_complete, "
                      "global_uid) SELECT (SELECT MAX(id) FROM status_snapshot), id, " + std::to_string(io) +
                      ", '2026-12-01T08:00:00Z', 10, uuid_v7() FROM task LIMIT 1"));
}

// Rows that point to a user, each as "table.column → user id", for the rows that name no one or someone else.
constexpr const char* kRigheDelloUtente =
    "SELECT COUNT(*) FROM (SELECT owner_user_id AS u FROM scope UNION ALL SELECT owner_user_id FROM punch_item "
    "UNION ALL SELECT created_by FROM punch_item UNION ALL SELECT owner_user_id FROM open_point UNION ALL "
    "SELECT created_by FROM open_point UNION ALL SELECT created_by FROM daily_report UNION ALL "
    "SELECT created_by FROM documento) x JOIN user_profile p ON p.id = x.u WHERE p.user_uid = 'mrossi'";

TEST(UtenteDoppio, UnoSoloOvunqueConLeRigheDiEntrambi) {
  for (const std::string lato : {"mio", "loro"}) {
    SCOPED_TRACE(lato);
    CopieInRete r(3, progetto_con_un_task);
    const auto& a = r.copie[0];
    const auto& b = r.copie[1];
    const auto& c = r.copie[2];
    utente_con_righe(a, "Mario A", "chiaveA", "supervisore");
    utente_con_righe(b, "Mario B", "chiaveB", "project_engineer");
    salva_versione(a);
    salva_versione(b);
    ASSERT_EQ(comando("sync_push", {{"percorso", a}})["nuovaRevisione"], 2);

    Json anteprima = ok("sync_anteprima_pull", {{"percorso", b}});
    bool conflitto_utente = false;
    for (const auto& k : anteprima["conflitti"]) {
      if (k["entity"] == "user_profile" && k["tipo"]["tipo"] == "chiaveNaturale") conflitto_utente = true;
    }
    EXPECT_TRUE(conflitto_utente) << anteprima.dump();
    Json pull = pull_con_scelta(b, [&](const Json&) { return lato; });
    ASSERT_FALSE(pull.contains("errore")) << pull.dump();
    Json push = comando("sync_push", {{"percorso", b}});
    ASSERT_FALSE(push.contains("errore")) << push.dump();
    r.sincronizza();
    r.convergono();

    for (const auto& f : {a, b, c, r.file_hub()}) {
      EXPECT_EQ(valore(f, "SELECT COUNT(*) FROM user_profile WHERE user_uid = 'mrossi'"), "1") << f;
      EXPECT_EQ(valore(f, kRigheDelloUtente), "14") << f;
      EXPECT_EQ(valore(f, "SELECT display_name FROM user_profile WHERE user_uid = 'mrossi'"),
                lato == "mio" ? "Mario B" : "Mario A")
          << f;
    }
    // Each copy that made the user keeps its password, its roles and its progress entry on the user that stays.
    for (const auto& [f, password, ruolo] : {std::tuple{a, "chiaveA", "supervisore"},
                                             std::tuple{b, "chiaveB", "project_engineer"}}) {
      Json accesso = comando("accedi", {{"percorso", f}, {"userUid", "mrossi"}, {"password", password}});
      ASSERT_FALSE(accesso.contains("errore")) << f << accesso.dump();
      EXPECT_EQ(accesso["ruoli"], Json::array({ruolo})) << f;
      EXPECT_EQ(valore(f, "SELECT p.user_uid FROM progress_entry e JOIN user_profile p ON p.id = e.entered_by"),
                "mrossi")
          << f;
    }
  }
}

// The same user id made on three copies: the second copy settles it with the first, the third with the user that
// came out of it, each answer either way; one user stays everywhere, with the rows of all three.
TEST(UtenteDoppio, FattoSuTreCopie) {
  for (const auto& [lato_b, lato_c] : {std::pair{"mio", "mio"}, std::pair{"mio", "loro"}, std::pair{"loro", "mio"},
                                       std::pair{"loro", "loro"}}) {
    SCOPED_TRACE(std::string(lato_b) + " " + lato_c);
    CopieInRete r(3, progetto_con_un_task);
    const auto& a = r.copie[0];
    const auto& b = r.copie[1];
    const auto& c = r.copie[2];
    utente_con_righe(a, "Mario A", "chiaveA", "supervisore");
    utente_con_righe(b, "Mario B", "chiaveB", "project_engineer");
    utente_con_righe(c, "Mario C", "chiaveC", "coordinatore_piano");
    for (const auto& f : {a, b, c}) salva_versione(f);
    ASSERT_EQ(comando("sync_push", {{"percorso", a}})["nuovaRevisione"], 2);
    Json pull_b = pull_con_scelta(b, [&](const Json&) { return std::string(lato_b); });
    ASSERT_FALSE(pull_b.contains("errore")) << pull_b.dump();
    ASSERT_EQ(comando("sync_push", {{"percorso", b}})["nuovaRevisione"], 3);
    Json pull_c = pull_con_scelta(c, [&](const Json&) { return std::string(lato_c); });
    ASSERT_FALSE(pull_c.contains("errore")) << pull_c.dump();
    r.sincronizza();
    r.convergono();
    for (const auto& f : {a, b, c, r.file_hub()}) {
      EXPECT_EQ(valore(f, "SELECT COUNT(*) FROM user_profile WHERE user_uid = 'mrossi'"), "1") << f;
      EXPECT_EQ(valore(f, kRigheDelloUtente), "21") << f;
    }
    for (const auto& [f, password] : {std::pair{a, "chiaveA"}, std::pair{b, "chiaveB"}, std::pair{c, "chiaveC"}}) {
      Json accesso = comando("accedi", {{"percorso", f}, {"userUid", "mrossi"}, {"password", password}});
      EXPECT_FALSE(accesso.contains("errore")) << f << accesso.dump();
    }
  }
}

// The second copy made the first copy's user one with its own (keeping its own), and has not pushed that yet, when
// the first copy's user arrives changed, with a new row naming it. One question on that user, on its user id held
// here (which decides its deletion here too): "mine" keeps this copy's user with every row; "theirs" brings the other
// copy's user back and this copy's gives way to it, the rows that named either naming it. (No command renames
// a user; a re-join that carries the user over sends its row the same way.)
TEST(UtenteDoppio, LUtenteGiaUnitoQuiCheArrivaCambiato) {
  for (const std::string lato : {"mio", "loro"}) {
    SCOPED_TRACE(lato);
    CopieInRete r(2, progetto_con_un_task);
    const auto& a = r.copie[0];
    const auto& b = r.copie[1];
    utente_con_righe(a, "Mario A", "chiaveA", "supervisore");
    salva_versione(a);
    ASSERT_EQ(comando("sync_push", {{"percorso", a}})["nuovaRevisione"], 2);
    utente_con_righe(b, "Mario B", "chiaveB", "project_engineer");
    salva_versione(b);
    Json unione = pull_con_scelta(b, [](const Json&) { return std::string("mio"); });
    ASSERT_FALSE(unione.contains("errore")) << unione.dump();
    {
      Db db = apri(a);
      ASSERT_TRUE(db.exec("UPDATE user_profile SET display_name = 'Mario Rossi' WHERE user_uid = 'mrossi'"));
      ASSERT_TRUE(marca_entita_per_comando(db, "user_profile", utente(a, "mrossi")));
    }
    ok("crea_perimetro", {{"percorso", a}, {"nome", "Ambito nuovo"}, {"codiceWbs", "1"}, {"proprietarioUid", "mrossi"}});
    salva_versione(a);
    ASSERT_EQ(comando("sync_push", {{"percorso", a}})["nuovaRevisione"], 3);

    const Json anteprima = ok("sync_anteprima_pull", {{"percorso", b}});
    std::set<std::string> domande;
    for (const auto& k : anteprima["conflitti"]) {
      if (k["entity"] == "user_profile") domande.insert(k["tipo"]["tipo"].get<std::string>());
    }
    EXPECT_EQ(domande, (std::set<std::string>{"chiaveNaturale"})) << anteprima.dump();
    Json pull = pull_con_scelta(b, [&](const Json&) { return lato; });
    ASSERT_FALSE(pull.contains("errore")) << pull.dump();
    r.sincronizza();
    r.convergono();
    for (const auto& f : {a, b, r.file_hub()}) {
      EXPECT_EQ(valore(f, "SELECT group_concat(display_name) FROM user_profile WHERE user_uid = 'mrossi'"),
                lato == "mio" ? "Mario B" : "Mario Rossi")
          << f;
      EXPECT_EQ(valore(f, "SELECT COUNT(*) FROM scope s JOIN user_profile p ON p.id = s.owner_user_id "
                          "WHERE p.user_uid = 'mrossi'"),
                "3")
          << f;
    }
    Json accesso = comando("accedi", {{"percorso", b}, {"userUid", "mrossi"}, {"password", "chiaveB"}});
    EXPECT_FALSE(accesso.contains("errore")) << accesso.dump();
  }
}

}  // namespace

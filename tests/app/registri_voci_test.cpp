// The punch list and the open points through the dispatcher: creation and edit checks, every transition allowed
// and refused, the role check of verification, the list record and the dirty marks. The two registers share one
// life cycle, so the transition table runs once for each.
#include <gtest/gtest.h>

#include "tests/app/aiuto_evm.h"

namespace {

// The strings in which the two registers differ. A prefix plus a verb gives the command, so
// "punch_list_" and "crea" make punch_list_crea, and the subject plus a sentence tail gives the
// refusal. The table name goes unescaped into the SQL below, is expected as the entity of a dirty
// mark, and names the test instances, so it must stay a plain identifier.
struct Nomi {
  const char* prefisso;  // command prefix
  const char* soggetto;  // subject of the refusals
  const char* tabella;
};
constexpr Nomi kPunch{"punch_list_", "punch item", "punch_item"};
constexpr Nomi kOpen{"open_point_", "open point", "open_point"};

class Registri : public ProgettoEvm {
 protected:
  void SetUp() override {
    ProgettoEvm::SetUp();
    task("10", "Getto solaio");
    // The summary task exists to be refused: a create that names task 1 must fail, while task 10
    // can be linked.
    task("1", "Struttura", ", is_summary", ", 1");
    sup_ = utente("sup", "Sara Supervisore", "supervisore");
    coord_ = utente("coord", "Carlo Coordinatore", "coordinatore_piano");
    pe_ = utente("pe", "Pino Engineer", "project_engineer");
    admin_ = utente("adm", "Anna Admin", "amministratore");
    // An inactive user, inserted directly. The list test names it as owner and expects success, so
    // ownership does not ask for an active user, though verification does.
    sql("INSERT INTO user_profile (user_uid, display_name, active) VALUES ('ex', 'Ex Collega', 0)");
  }

  // The classification arguments of a create for the register.
  static Json classe(const Nomi& r, const std::string& valore = "") {
    // Building a std::string makes the comparison look at the characters, where two const char*
    // would compare addresses.
    if (std::string(r.prefisso) == kPunch.prefisso) return Json{{"gravita", valore.empty() ? "minor" : valore}};
    return Json{{"priorita", valore.empty() ? "medium" : valore}};
  }

  int64_t crea(const Nomi& r, Json extra = Json::object()) {
    Json args = classe(r);
    args["descrizione"] = "Ripresa intonaco";
    // The extra arguments overwrite the defaults key by key, so a test can replace the description
    // or the classification. A null is sent as null and does not remove the key.
    for (auto& [k, v] : extra.items()) args[k] = v;
    return ok(std::string(r.prefisso) + "crea", args).get<int64_t>();
  }

  std::string stato(const Nomi& r, int64_t id) {
    // Sums up a row as state, closed flag, verifier and verified flag: a closed item nobody has
    // verified reads "closed|1|-|0". The stamps shrink to 0 or 1 because their values depend on
    // the clock. The COALESCE is needed because joining a NULL with || would turn the whole string
    // into NULL.
    return val(std::string("SELECT state || '|' || (closed_at IS NOT NULL) || '|' || COALESCE(verified_by, '-') || '|' || "
                           "(verified_at IS NOT NULL) FROM ") +
               r.tabella + " WHERE id = " + std::to_string(id));
  }

  // Brings a new item to `stato` through the commands themselves.
  int64_t voce_in(const Nomi& r, const std::string& s) {
    // A new item is already open, so "open" needs no command. The conditions add up rather than
    // exclude each other: "verified" runs chiudi and then verifica, since only a closed item can
    // be verified. A state not named here would silently leave the item open.
    const int64_t id = crea(r);
    const std::string p = r.prefisso;
    if (s == "in_progress") ok(p + "avvia", {{"id", id}});
    if (s == "closed" || s == "verified") ok(p + "chiudi", {{"id", id}});
    if (s == "verified") ok(p + "verifica", {{"id", id}, {"attoreId", sup_}});
    return id;
  }

  // Numeric ids, passed as attoreId. An owner is named by its text uid instead, such as "ex".
  int64_t sup_ = 0, coord_ = 0, pe_ = 0, admin_ = 0;
};

struct Transizione {
  const char* nome;
  const char* da;        // the state the item is brought to first
  const char* comando;   // without the register prefix
  const char* attore;    // "sup", "coord", "pe", "adm", "" (none)
  const char* esito;     // the row afterwards (state|closed|verified_by|verified) or, on refusal, the sentence's tail
  bool consentita;
};

// Every command from every state. A refused change leaves the file byte for byte as it was.
const Transizione kTransizioni[] = {
    {"avvia_da_open", "open", "avvia", "", "in_progress|0|-|0", true},
    {"avvia_da_in_progress", "in_progress", "avvia", "", "non trovato o non aperto", false},
    {"avvia_da_closed", "closed", "avvia", "", "non trovato o non aperto", false},
    {"avvia_da_verified", "verified", "avvia", "", "non trovato o non aperto", false},
    {"chiudi_da_open", "open", "chiudi", "", "closed|1|-|0", true},
    {"chiudi_da_in_progress", "in_progress", "chiudi", "", "closed|1|-|0", true},
    {"chiudi_da_closed", "closed", "chiudi", "", "non trovato o già chiuso", false},
    {"chiudi_da_verified", "verified", "chiudi", "", "non trovato o già chiuso", false},
    {"verifica_da_closed_supervisore", "closed", "verifica", "sup", "verified|1|SUP|1", true},
    {"verifica_da_closed_coordinatore", "closed", "verifica", "coord", "verified|1|COORD|1", true},
    {"verifica_da_open", "open", "verifica", "sup", "non trovato o non chiuso", false},
    {"verifica_da_in_progress", "in_progress", "verifica", "coord", "non trovato o non chiuso", false},
    {"verifica_da_verified", "verified", "verifica", "sup", "non trovato o non chiuso", false},
    {"riapri_da_open", "open", "riapri", "", "non trovato o già aperto", false},
    {"riapri_da_in_progress", "in_progress", "riapri", "", "open|0|-|0", true},
    {"riapri_da_closed", "closed", "riapri", "", "open|0|-|0", true},
    {"riapri_da_verified", "verified", "riapri", "", "open|0|-|0", true},
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one the fixture already has.
class TransizioniRegistro : public Registri, public testing::WithParamInterface<Nomi> {};

TEST_P(TransizioniRegistro, OgniComandoDaOgniStato) {
  const Nomi& r = GetParam();
  for (const Transizione& t : kTransizioni) {
    SCOPED_TRACE(t.nome);
    // Each row of the table gets its own new item in the same project, so items pile up during the
    // loop and every check has to select by id.
    const int64_t id = voce_in(r, t.da);
    Json args{{"id", id}};
    if (std::string(t.attore) == "sup") args["attoreId"] = sup_;
    if (std::string(t.attore) == "coord") args["attoreId"] = coord_;
    const std::string comando = std::string(r.prefisso) + t.comando;
    if (t.consentita) {
      // Getting the item to its starting state runs commands too. Clearing the marks here leaves
      // only those of the command under test, so the comparison below demands exactly one mark,
      // for this table and this id.
      sql("DELETE FROM dirty_entity");
      EXPECT_EQ(ok(comando, args), nullptr);
      std::string atteso = t.esito;
      // User ids are known only at run time, so the table holds placeholders. If sup_ were 3,
      // "verified|1|SUP|1" would become "verified|1|3|1". The state names are lower case and
      // cannot be taken for a placeholder.
      if (auto p = atteso.find("SUP"); p != std::string::npos) atteso.replace(p, 3, std::to_string(sup_));
      if (auto p = atteso.find("COORD"); p != std::string::npos) atteso.replace(p, 5, std::to_string(coord_));
      EXPECT_EQ(stato(r, id), atteso);
      EXPECT_EQ(val("SELECT group_concat(entity || ':' || entity_id) FROM dirty_entity"),
                std::string(r.tabella) + ":" + std::to_string(id));
    } else {
      const std::string prima = stato(r, id);
      // For a punch item that is already closed, avvia must answer "punch item non trovato o non
      // aperto".
      EXPECT_EQ(fallisce(comando, args), std::string(r.soggetto) + " " + t.esito);
      EXPECT_EQ(stato(r, id), prima);
    }
  }
}

TEST_P(TransizioniRegistro, VerificaRiservataAiRuoli) {
  const Nomi& r = GetParam();
  const int64_t id = voce_in(r, "closed");
  const std::string comando = std::string(r.prefisso) + "verifica";
  struct Caso {
    const char* nome;
    Json args;
    std::string errore;
  };
  // The cases come in pairs, with the real id and with 999, which no item has. Equal sentences
  // within a pair show that the missing actor or role is reported first. Only the supervisor gets
  // as far as the sentence about the item.
  const Caso casi[] = {
      {"senza_attore", {{"id", id}}, "azione riservata a ruoli specifici: seleziona l'utente attivo"},
      {"senza_attore_id_assente", {{"id", 999}}, "azione riservata a ruoli specifici: seleziona l'utente attivo"},
      {"project_engineer", {{"id", id}, {"attoreId", pe_}},
       "Pino Engineer non ha nessuno dei ruoli richiesti (supervisore, coordinatore_piano)"},
      // No hierarchy: an administrator is not a supervisor.
      {"amministratore", {{"id", id}, {"attoreId", admin_}},
       "Anna Admin non ha nessuno dei ruoli richiesti (supervisore, coordinatore_piano)"},
      // The role is checked before the item: an unauthorised user learns nothing about the id.
      {"project_engineer_id_assente", {{"id", 999}, {"attoreId", pe_}},
       "Pino Engineer non ha nessuno dei ruoli richiesti (supervisore, coordinatore_piano)"},
      {"supervisore_id_assente", {{"id", 999}, {"attoreId", sup_}}, std::string(r.soggetto) + " non trovato o non chiuso"},
  };
  for (const Caso& k : casi) {
    SCOPED_TRACE(k.nome);
    EXPECT_EQ(fallisce(comando, k.args), k.errore);
  }
  // After all the refusals the item is still closed, with no verifier and no verification stamp.
  EXPECT_EQ(stato(r, id), "closed|1|-|0");
  // An inactive supervisor is refused like an unknown user.
  sql("UPDATE user_profile SET active = 0 WHERE id = " + std::to_string(sup_));
  // The supervisor passed the role check above and only the active flag has changed since. The
  // test asks for some refusal and does not fix its words.
  EXPECT_NE(fallisce(comando, {{"id", id}, {"attoreId", sup_}}), "");
}

TEST_P(TransizioniRegistro, SecondoClicOSchermataVecchiaNonCambiaNulla) {
  const Nomi& r = GetParam();
  const int64_t id = crea(r);
  const std::string p = r.prefisso;
  ok(p + "chiudi", {{"id", id}});
  // No WHERE is needed, as this test creates a single item.
  const std::string chiusa_il = val(std::string("SELECT closed_at FROM ") + r.tabella);
  // Another window closed it first: the stale screen's close is refused and the first close's stamp stays.
  EXPECT_EQ(fallisce(p + "chiudi", {{"id", id}}), std::string(r.soggetto) + " non trovato o già chiuso");
  EXPECT_EQ(fallisce(p + "avvia", {{"id", id}}), std::string(r.soggetto) + " non trovato o non aperto");
  EXPECT_EQ(val(std::string("SELECT closed_at FROM ") + r.tabella), chiusa_il);
  ok(p + "elimina", {{"id", id}});
  // Once the row is gone, each command answers with its usual sentence. The "non trovato o ..."
  // forms cover both a missing item and one in the wrong state, so the caller cannot tell the two
  // apart.
  EXPECT_EQ(fallisce(p + "elimina", {{"id", id}}), std::string(r.soggetto) + " non trovato nel progetto");
  EXPECT_EQ(fallisce(p + "riapri", {{"id", id}}), std::string(r.soggetto) + " non trovato o già aperto");
  // The coordinator holds an accepted role, so the call passes the role check and reaches the
  // search for the item.
  EXPECT_EQ(fallisce(p + "verifica", {{"id", id}, {"attoreId", coord_}}),
            std::string(r.soggetto) + " non trovato o non chiuso");
}

TEST_P(TransizioniRegistro, EliminaDaOgniStatoEMarca) {
  const Nomi& r = GetParam();
  for (const char* s : {"open", "in_progress", "closed", "verified"}) {
    SCOPED_TRACE(s);
    const int64_t id = voce_in(r, s);
    sql("DELETE FROM dirty_entity");
    EXPECT_EQ(ok(std::string(r.prefisso) + "elimina", {{"id", id}}), nullptr);
    EXPECT_EQ(val(std::string("SELECT COUNT(*) FROM ") + r.tabella + " WHERE id = " + std::to_string(id)), "0");
    // The mark must outlive the row: it carries the id of an item that no longer exists.
    EXPECT_EQ(val("SELECT group_concat(entity || ':' || entity_id) FROM dirty_entity"),
              std::string(r.tabella) + ":" + std::to_string(id));
  }
}

TEST_P(TransizioniRegistro, ControlliDiCreazioneEModifica) {
  const Nomi& r = GetParam();
  const bool punch = std::string(r.prefisso) == kPunch.prefisso;
  const std::string classe_errata = punch ? "gravità non valida: «Major» (ammesse: minor, major, critical)"
                                          : "priorità non valida: «Major» (ammesse: low, medium, high)";
  struct Caso {
    const char* nome;
    Json extra;
    std::string errore;
  };
  // Each case spoils a valid create. They fix several rules: a no-break space and a tab count as
  // blank, the description is checked before the classification, and the classification is
  // case-sensitive. The task uid is not trimmed, so " 10" is not task 10 and the sentence shows
  // two spaces.
  const Caso casi[] = {
      {"descrizione_vuota", {{"descrizione", " \u00a0\t"}}, "la descrizione è obbligatoria"},
      {"descrizione_vuota_e_classe_errata", {{"descrizione", " "}, {punch ? "gravita" : "priorita", "Major"}},
       "la descrizione è obbligatoria"},
      {"classe_maiuscola", {{punch ? "gravita" : "priorita", "Major"}}, classe_errata},
      {"task_di_riepilogo", {{"taskUid", "1"}}, "task UID 1 non trovato o di riepilogo"},
      {"task_con_spazio", {{"taskUid", " 10"}}, "task UID  10 non trovato o di riepilogo"},
      {"task_assente", {{"taskUid", "77"}}, "task UID 77 non trovato o di riepilogo"},
      {"utente_assente", {{"ownerUid", "nessuno"}}, "utente nessuno non trovato"},
  };
  for (const Caso& k : casi) {
    SCOPED_TRACE(k.nome);
    // The arguments are built here because crea() goes through ok(), which is for calls that
    // succeed.
    Json args = classe(r);
    args["descrizione"] = "x";
    for (auto& [c, v] : k.extra.items()) args[c] = v;
    EXPECT_EQ(fallisce(std::string(r.prefisso) + "crea", args), k.errore);
  }
  // An edit checks its arguments before it looks for the item.
  Json modifica{{"id", 999}, {"descrizione", "x"}, {punch ? "gravita" : "priorita", "Major"}};
  EXPECT_EQ(fallisce(std::string(r.prefisso) + "modifica", modifica), classe_errata);
  modifica[punch ? "gravita" : "priorita"] = punch ? "major" : "high";
  // The id is still 999. With the classification now valid, the same call gets as far as the
  // missing item.
  EXPECT_EQ(fallisce(std::string(r.prefisso) + "modifica", modifica), std::string(r.soggetto) + " non trovato nel progetto");
}

TEST_P(TransizioniRegistro, CreaNormalizzaERecordDellElenco) {
  const Nomi& r = GetParam();
  const bool punch = std::string(r.prefisso) == kPunch.prefisso;
  EXPECT_EQ(ok(std::string(r.prefisso) + "elenco"), Json::array());
  Json extra{{"descrizione", "  Sigillare giunto  "}, {"taskUid", "10"}, {"ownerUid", "ex"}, {"scadenza", "05/04/2025"},
             {"attoreId", pe_}};
  if (punch) {
    extra["categoria"] = "  Finiture ";
    extra["gravita"] = "critical";
  } else {
    extra["priorita"] = "high";
  }
  // The create trims the description and the category and reads the due date day first:
  // "05/04/2025" is listed as 2025-04-05.
  const int64_t id = crea(r, extra);
  Json riga = ok(std::string(r.prefisso) + "elenco")[0];
  const std::string creata = riga["createdAt"].get<std::string>();
  Json atteso = punch ? Json::parse(R"({"id":1,"taskUid":"10","taskNome":"Getto solaio","description":"Sigillare giunto",
      "category":"Finiture","severity":"critical","ownerUid":"ex","ownerNome":"Ex Collega","dueDate":"2025-04-05",
      "state":"open","createdByNome":"Pino Engineer","createdAt":"","closedAt":null,"verifiedByNome":null,
      "verifiedAt":null})")
                      : Json::parse(R"({"id":1,"taskUid":"10","taskNome":"Getto solaio","description":"Sigillare giunto",
      "priority":"high","ownerUid":"ex","ownerNome":"Ex Collega","dueDate":"2025-04-05","state":"open",
      "createdByNome":"Pino Engineer","createdAt":"","closedAt":null,"verifiedByNome":null,"verifiedAt":null})");
  // The creation stamp changes from run to run, so it is copied from the row. The template already
  // has the key, which keeps its place for the comparison of the dumps.
  atteso["createdAt"] = creata;
  EXPECT_EQ(riga, atteso);
  EXPECT_EQ(riga.dump(), atteso.dump());  // the key order is part of the record
  EXPECT_EQ(creata.size(), 20u);
  EXPECT_EQ(id, 1);

  // Optional texts left empty, a due date that is no date, a blank category: all stored as NULL, no error.
  Json vuoti{{"taskUid", ""}, {"ownerUid", nullptr}, {"scadenza", "31/02/2025"}};
  if (punch) vuoti["categoria"] = "   ";
  const int64_t secondo = crea(r, vuoti);
  Json elenco = ok(std::string(r.prefisso) + "elenco");
  ASSERT_EQ(elenco.size(), 2u);
  EXPECT_EQ(elenco[0]["id"], secondo);  // newest first
  EXPECT_EQ(elenco[0]["taskUid"], nullptr);
  EXPECT_EQ(elenco[0]["ownerNome"], nullptr);
  EXPECT_EQ(elenco[0]["dueDate"], nullptr);
  EXPECT_EQ(elenco[0]["createdByNome"], nullptr);
  if (punch) {
    EXPECT_EQ(elenco[0]["category"], nullptr);
  }
  // This create named no classification, so the value is the default that classe() put in.
  EXPECT_EQ(elenco[0][punch ? "severity" : "priority"], punch ? "minor" : "medium");

  // Verified and edited: the state stays, the fields left out are cleared.
  ok(std::string(r.prefisso) + "chiudi", {{"id", id}});
  ok(std::string(r.prefisso) + "verifica", {{"id", id}, {"attoreId", coord_}});
  // The edit leaves out task, owner and due date, and the checks below expect all three to be
  // null. Creator, verifier and state are not part of the edit and must survive it.
  Json mod{{"id", id}, {"descrizione", "Sigillare giunto nord"}};
  mod[punch ? "gravita" : "priorita"] = punch ? "major" : "low";
  EXPECT_EQ(ok(std::string(r.prefisso) + "modifica", mod), nullptr);
  // The list runs newest first, so the edited item, created before the other, is at index 1.
  riga = ok(std::string(r.prefisso) + "elenco")[1];
  EXPECT_EQ(riga["state"], "verified");
  EXPECT_EQ(riga["verifiedByNome"], "Carlo Coordinatore");
  EXPECT_EQ(riga["description"], "Sigillare giunto nord");
  EXPECT_EQ(riga["dueDate"], nullptr);
  EXPECT_EQ(riga["taskUid"], nullptr);
  EXPECT_EQ(riga["ownerUid"], nullptr);
  EXPECT_EQ(riga["createdByNome"], "Pino Engineer");

  // The task deleted: the item stays, unlinked.
  Json altro = crea(r, {{"taskUid", "10"}});
  sql("DELETE FROM task WHERE uid_source = '10'");
  // The item just created is the newest, hence index 0.
  riga = ok(std::string(r.prefisso) + "elenco")[0];
  EXPECT_EQ(riga["id"], altro);
  EXPECT_EQ(riga["taskUid"], nullptr);
  EXPECT_EQ(riga["taskNome"], nullptr);
}

TEST_P(TransizioniRegistro, AttoreInesistenteRifiutatoDalDatabase) {
  const Nomi& r = GetParam();
  Json args = classe(r);
  args["descrizione"] = "x";
  // No user has this id. The refusal only has to be non-empty, and the count then proves that the
  // failed create left no row behind.
  args["attoreId"] = 4242;
  EXPECT_NE(fallisce(std::string(r.prefisso) + "crea", args), "");
  EXPECT_EQ(val(std::string("SELECT COUNT(*) FROM ") + r.tabella), "0");
}

INSTANTIATE_TEST_SUITE_P(Registri, TransizioniRegistro, testing::Values(kPunch, kOpen),
                         [](const testing::TestParamInfo<Nomi>& i) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names and wants them unique. The table names meet both conditions,
                           // while the subjects contain a space.
                           return std::string(i.param.tabella);
                         });

}  // namespace

// The data-quality register through the dispatcher: reconciliation, counts, listing, acceptance with its role
// check, reopening and the final-snapshot gate.
#include <gtest/gtest.h>

#include "tests/app/aiuto_evm.h"

namespace {

// Builds one finding with valid defaults, so a test spells out just what it cares about. `extra`
// is merged last: it adds links such as `taskUid`, and a key it shares with the defaults would
// replace the default.
Json problema(const std::string& code, const std::string& severity = "avviso", const std::string& message = "m",
              Json extra = Json::object()) {
  Json p{{"code", code}, {"severity", severity}, {"category", "costi"}, {"message", message}};
  for (auto& [k, v] : extra.items()) p[k] = v;
  return p;
}

// The fixture holds one task (uid 5), one WBS node (code 1.2) and two snapshots, so a finding can
// carry a link that resolves or one that does not.
class Problemi : public ProgettoEvm {
 protected:
  // The base set-up has to come first, because the WBS row below refers to project 1.
  void SetUp() override {
    ProgettoEvm::SetUp();
    task("5", "Scavi");
    sql("INSERT INTO wbs (project_id, code, name) VALUES (1, '1.2', 'Opere')");
    s1_ = snapshot("2025-01-01");
    s2_ = snapshot("2025-02-01");
  }

  // Runs one reconciliation and returns its counts. With no snapshot the key is still sent, as an
  // explicit null, which is how findings that belong to no snapshot are addressed.
  Json ricalcola(std::optional<int64_t> snapshot_id, const std::string& source, Json problemi) {
    Json args{{"source", source}, {"problemi", std::move(problemi)}};
    args["snapshotId"] = snapshot_id ? Json(*snapshot_id) : Json(nullptr);
    return ok("ricalcola_problemi", std::move(args));
  }

  // The order of the arguments is new, reopened, resolved, so `esito(0, 1, 0)` means that one
  // resolved issue came back.
  static Json esito(int nuove, int riaperte, int risolte) {
    return Json{{"nuove", nuove}, {"riaperte", riaperte}, {"risolte", risolte}};
  }

  // Every issue as one line: id|code|state|task|wbs|accepted_by|accepted_reason|resolved?|message, by id.
  std::string registro() {
    // Each nullable column goes through COALESCE because `||` with a NULL yields NULL, and
    // group_concat would then drop the whole row unnoticed. The inner ORDER BY fixes the order of
    // the lines, so two calls can be compared as text.
    return val("SELECT group_concat(r, ';') FROM (SELECT id || '|' || code || '|' || state || '|' || "
               "COALESCE(task_id, '-') || '|' || COALESCE(wbs_id, '-') || '|' || COALESCE(accepted_by, '-') || '|' || "
               "COALESCE(accepted_reason, '-') || '|' || (resolved_at IS NOT NULL) || '|' || message AS r "
               "FROM data_quality_issue ORDER BY id)");
  }

  int64_t s1_ = 0;
  int64_t s2_ = 0;
};

// ---- reconcile ----------------------------------------------------------------------------------------------------

TEST_F(Problemi, ListaVuotaSenzaProblemiNonScriveNulla) {
  const std::string prima = contenuto_file(percorso());
  // An empty list with nothing to resolve must not even touch the file. The bytes are compared
  // through EXPECT_TRUE, which keeps a failure from printing the whole database.
  EXPECT_EQ(ricalcola(s1_, "motore", Json::array()), esito(0, 0, 0));
  EXPECT_TRUE(contenuto_file(percorso()) == prima);
}

TEST_F(Problemi, LaStessaListaDueVolteNonCambiaNulla) {
  // The seven findings cover a WBS link, a task link and no link at all. The Q007 and P1 entries
  // share code and links and differ in message alone, so each must be paired with the row that
  // already holds its text.
  Json lista = Json::array({problema("WBS_NO_BUDGET", "critico", "nodo senza budget", {{"wbsCodice", "1.2"}}),
                            problema("Q001", "avviso", "task senza date", {{"taskUid", "5"}, {"suggestion", "date"}}),
                            problema("Q007", "info", "risorsa A senza tariffa"),
                            problema("Q007", "info", "risorsa B senza tariffa"),
                            problema("Q007", "info", "risorsa C senza tariffa"),
                            problema("P1", "avviso", "Programma: quota LOE"),
                            problema("P1", "avviso", "quota LOE")});
  EXPECT_EQ(ricalcola(s1_, "motore", lista), esito(7, 0, 0));
  const std::string registro_prima = registro();
  const std::string prima = contenuto_file(percorso());
  EXPECT_EQ(ricalcola(s1_, "motore", lista), esito(0, 0, 0));
  // Counts of zero are not proof enough: pairing the Q007 rows in another order would also count
  // nothing, yet it would rewrite their messages. Unchanged bytes rule that out.
  EXPECT_TRUE(contenuto_file(percorso()) == prima);
  EXPECT_EQ(registro(), registro_prima);
}

TEST_F(Problemi, ChiaviRipetuteAbbinateUnaAUna) {
  Json tre = Json::array({problema("Q007"), problema("Q007"), problema("Q007")});
  EXPECT_EQ(ricalcola(s1_, "motore", tre), esito(3, 0, 0));
  // One resource got its rate: one of the three is resolved, the oldest two stay.
  EXPECT_EQ(ricalcola(s1_, "motore", Json::array({problema("Q007"), problema("Q007")})), esito(0, 0, 1));
  // Three stored rows against two findings leave one over. The first two by id are kept and the
  // third is resolved.
  EXPECT_EQ(val("SELECT group_concat(state, ',') FROM (SELECT state FROM data_quality_issue ORDER BY id)"),
            "aperta,aperta,risolta");
  // The third finding takes up the resolved row again instead of adding a fourth, hence one
  // reopened and none new. The count of three open rows below depends on this.
  EXPECT_EQ(ricalcola(s1_, "motore", tre), esito(0, 1, 0));
  EXPECT_EQ(ricalcola(s1_, "motore", tre), esito(0, 0, 0));
  EXPECT_EQ(val("SELECT COUNT(*) FROM data_quality_issue WHERE state = 'aperta'"), "3");
  EXPECT_EQ(ricalcola(s1_, "motore", Json::array()), esito(0, 0, 3));
}

// Follows one issue through accepted, resolved and open again, with its severity and message
// changing on the way. The matching ignores both of those, otherwise each new text would be a new
// issue.
TEST_F(Problemi, AccettataResta_RisoltaTieneLAccettazione_RiappareAperta) {
  const int64_t ada = utente("ada", "Ada Rossi", "supervisore");
  ricalcola(s1_, "motore", Json::array({problema("C1", "critico", "vecchio testo")}));
  const std::string id = val("SELECT id FROM data_quality_issue");
  ok("accetta_problema", {{"attoreId", ada}, {"id", std::stoll(id)}, {"motivo", "  noto  "}});
  // Both times are read before the later runs, so the checks at the end can show that neither
  // resolving nor reopening rewrites them.
  const std::string accettata_il = val("SELECT accepted_at FROM data_quality_issue");
  const std::string creata_il = val("SELECT created_at FROM data_quality_issue");

  // The finding matches the accepted row, so nothing is counted and the state stays `accettata`.
  // The row still takes the new message and the lower severity.
  EXPECT_EQ(ricalcola(s1_, "motore", Json::array({problema("C1", "avviso", "nuovo testo")})), esito(0, 0, 0));
  EXPECT_EQ(registro(), id + "|C1|accettata|-|-|Ada Rossi|noto|0|nuovo testo");
  EXPECT_EQ(val("SELECT severity FROM data_quality_issue"), "avviso");

  // An accepted issue that is no longer found counts as resolved like an open one. It gains
  // `resolved_at` and keeps who accepted it and why.
  EXPECT_EQ(ricalcola(s1_, "motore", Json::array()), esito(0, 0, 1));
  EXPECT_EQ(registro(), id + "|C1|risolta|-|-|Ada Rossi|noto|1|nuovo testo");

  // An issue that comes back is open, not accepted, even though the old acceptance stays on the
  // row. `resolved_at` is cleared, which is the 0 in the line below.
  EXPECT_EQ(ricalcola(s1_, "motore", Json::array({problema("C1", "critico", "terzo")})), esito(0, 1, 0));
  EXPECT_EQ(registro(), id + "|C1|aperta|-|-|Ada Rossi|noto|0|terzo");
  EXPECT_EQ(val("SELECT accepted_at FROM data_quality_issue"), accettata_il);
  EXPECT_EQ(val("SELECT created_at FROM data_quality_issue"), creata_il);
}

// A run may resolve just the issues of its own snapshot and source together. A, B and C each
// differ from the others in at least one of the two.
TEST_F(Problemi, AltreFontiEAltriSnapshotNonSiToccano) {
  ricalcola(s1_, "motore", Json::array({problema("A")}));
  ricalcola(s1_, "resync", Json::array({problema("B")}));
  ricalcola(std::nullopt, "motore", Json::array({problema("C")}));
  const std::string prima = registro();
  EXPECT_EQ(ricalcola(s2_, "motore", Json::array()), esito(0, 0, 0));
  EXPECT_EQ(ricalcola(s1_, "import_piano", Json::array()), esito(0, 0, 0));
  EXPECT_EQ(registro(), prima);
  // No snapshot is a group of its own. The match has to treat NULL as equal to NULL, which a plain
  // `=` in SQL does not do, or C would never be resolved.
  EXPECT_EQ(ricalcola(std::nullopt, "motore", Json::array()), esito(0, 0, 1));
  EXPECT_EQ(val("SELECT code FROM data_quality_issue WHERE state = 'risolta'"), "C");
}

TEST_F(Problemi, CollegamentiSconosciutiRestanoVuoti) {
  // Q1 names a task and a WBS node that do not exist, while Q2 names the two from the fixture. An
  // unknown code leaves the link empty and does not refuse the list.
  Json lista = Json::array({problema("Q1", "avviso", "m", {{"taskUid", "404"}, {"wbsCodice", "9.9"}, {"scopeId", 3}}),
                            problema("Q2", "avviso", "m", {{"taskUid", "5"}, {"wbsCodice", "1.2"}})});
  // The scope is given by id and not by code, so the row with id 3 is put in place before the run
  // that refers to it.
  sql("INSERT INTO scope (id, project_id, name, rule_kind, rule_json) VALUES (3, 1, 'P', 'wbs', '{}')");
  EXPECT_EQ(ricalcola(s1_, "motore", lista), esito(2, 0, 0));
  Json elenco = ok("elenco_problemi");
  // An ASSERT, because the lines below index into the list and must not run if it is shorter.
  ASSERT_EQ(elenco.size(), 2u);
  EXPECT_EQ(elenco[0]["code"], "Q2");  // newest first
  EXPECT_EQ(elenco[0]["taskUid"], "5");
  EXPECT_EQ(elenco[0]["wbsCodice"], "1.2");
  EXPECT_EQ(elenco[1]["taskUid"], nullptr);
  EXPECT_EQ(elenco[1]["wbsCodice"], nullptr);
  EXPECT_EQ(elenco[1]["scopeId"], 3);
  // The links of Q1 were stored empty, so the second run must look up 404 and 9.9 again, get
  // nothing and still match that row. Comparing the codes as given would make Q1 new each time.
  EXPECT_EQ(ricalcola(s1_, "motore", lista), esito(0, 0, 0));
}

TEST_F(Problemi, UnaChiaveGiaDiUnAltraFonteNonFaFallireIlCalcolo) {
  // Both links are filled here, so no part of the key is NULL. Such a full key can be held by one
  // row per snapshot, unlike the unlinked Q007 findings, which may repeat.
  Json piena = problema("D1", "critico", "date", {{"taskUid", "5"}, {"wbsCodice", "1.2"}});
  EXPECT_EQ(ricalcola(s1_, "resync", Json::array({piena})), esito(1, 0, 0));
  const std::string prima = registro();
  // The row of `resync` already holds the full key in this snapshot, so the finding from `motore`
  // is passed over without an error and without being counted. D2 is the one new issue.
  EXPECT_EQ(ricalcola(s1_, "motore", Json::array({piena, problema("D2")})), esito(1, 0, 0));
  EXPECT_EQ(ricalcola(s1_, "motore", Json::array({piena, problema("D2")})), esito(0, 0, 0));
  // Rows are listed by id, so the older line comes first. An equal prefix shows that the row of
  // the other source was left as it was.
  EXPECT_EQ(registro().substr(0, prima.size()), prima);
  // The same full key twice in one list is one issue.
  EXPECT_EQ(ricalcola(s2_, "motore", Json::array({piena, piena})), esito(1, 0, 0));
  // The repeated finding must also be stable on a second run: one stored row answers for both
  // copies, with nothing new and nothing resolved.
  EXPECT_EQ(ricalcola(s2_, "motore", Json::array({piena, piena})), esito(0, 0, 0));
}

// The arguments are kept as JSON text, so a case can leave out a field or give it a wrong type,
// which `problema` is not made for.
struct CasoRicalcoloRifiutato {
  const char* nome;
  std::string args;  // JSON without `percorso`; snapshot 1 exists, 99 does not
  const char* errore;
};

// One finding as the page sends it, with a field added.
std::string voce_json(const char* severity, const char* category, const char* extra = "") {
  // `extra` is pasted in just before the closing brace, so it has to start with its own comma.
  return std::string(R"({"code": "A", "severity": ")") + severity + R"(", "category": ")" + category +
         R"(", "message": "m")" + extra + "}";
}

// A call's arguments, without `percorso`.
std::string richiesta(int snapshot, const std::string& voci, const char* source = "motore") {
  return R"({"snapshotId": )" + std::to_string(snapshot) + R"(, "source": ")" + source + R"(", "problemi": [)" + voci +
         "]}";
}

// This must stay above the table. Both are initialised at run time in order of declaration, and
// the table copies this string.
const std::string kBuona = voce_json("info", "date");

// The cases go from unknown words to a broken reference to badly shaped fields. `TerzaVoceCattiva`
// puts two good findings before the bad one, so a check made while writing would already have
// stored something. `SnapshotInesistente` expects the database's own message to reach the caller.
const CasoRicalcoloRifiutato kRicalcoliRifiutati[] = {
    {"FonteSconosciuta", richiesta(1, "", "manuale"), "fonte non valida: manuale"},
    {"GravitaMaiuscola", richiesta(1, voce_json("Critico", "date")), "gravità non valida: Critico"},
    {"CategoriaAgile", richiesta(1, voce_json("info", "agile")), "categoria non valida: agile"},
    {"TerzaVoceCattiva", richiesta(1, kBuona + ", " + kBuona + ", " + voce_json("grave", "date")),
     "gravità non valida: grave"},
    {"SnapshotInesistente", richiesta(99, kBuona), "FOREIGN KEY constraint failed"},
    {"MessaggioMancante", richiesta(1, R"({"code": "A", "severity": "info", "category": "date"})"),
     "argomento `problemi` non valido per il comando `ricalcola_problemi`: elemento 0: manca il campo `message`"},
    {"ScopeConDecimali", richiesta(1, voce_json("info", "date", R"(, "scopeId": 1.5)")),
     "argomento `problemi` non valido per il comando `ricalcola_problemi`: elemento 0: campo `scopeId`: trovato un "
     "numero decimale, atteso un numero intero"},
};

class RicalcoloRifiutato : public Problemi, public testing::WithParamInterface<CasoRicalcoloRifiutato> {};

TEST_P(RicalcoloRifiutato, NonScriveNulla) {
  // OLD is an open issue of the same source and snapshot, so a run that went ahead despite the
  // error would have a row to resolve.
  ricalcola(s1_, "motore", Json::array({problema("OLD")}));
  EXPECT_EQ(fallisce("ricalcola_problemi", Json::parse(GetParam().args)), GetParam().errore);
}

// `nome` becomes part of the test's name, so it has to be unique in the table and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Casi, RicalcoloRifiutato, testing::ValuesIn(kRicalcoliRifiutati),
                         [](const auto& i) { return std::string(i.param.nome); });

TEST_F(Problemi, DueSnapshotDelloStessoGiornoTengonoCiascunoIPropri) {
  // An import and a progress entry of the same day: two snapshots of one status date, each with its own findings.
  const int64_t stesso_giorno = snapshot("2025-02-01", "manuale");
  const Json lista = Json::array({problema("Q1", "avviso", "task 5 senza data", {{"taskUid", "5"}})});
  // The same code on the same task is new in each of the two snapshots. The snapshot's id is what
  // separates them, since their date is equal.
  EXPECT_EQ(ricalcola(s2_, "motore", lista), esito(1, 0, 0));
  EXPECT_EQ(ricalcola(stesso_giorno, "motore", lista), esito(1, 0, 0));
  EXPECT_EQ(val("SELECT COUNT(*) FROM data_quality_issue WHERE state = 'aperta'"), "2");
  // The total runs over both snapshots. Comparing the dumped text also pins the order of the keys.
  EXPECT_EQ(ok("conteggio_problemi").dump(), R"({"critici":0,"avvisi":2,"info":0})");

  // Accepting one accepts that one only; the count counts the other.
  const int64_t ada = utente("ada", "Ada Rossi", "supervisore");
  ok("accetta_problema", {{"attoreId", ada},
                          {"id", std::stoll(val("SELECT id FROM data_quality_issue WHERE snapshot_id = " +
                                                std::to_string(s2_)))},
                          {"motivo", "noto"}});
  EXPECT_EQ(val("SELECT group_concat(state, ',') FROM (SELECT state FROM data_quality_issue ORDER BY id)"),
            "accettata,aperta");
  EXPECT_EQ(ok("conteggio_problemi").dump(), R"({"critici":0,"avvisi":1,"info":0})");

  // A check of one snapshot that no longer finds it resolves its own issue and leaves the other snapshot's.
  EXPECT_EQ(ricalcola(stesso_giorno, "motore", Json::array()), esito(0, 0, 1));
  // The accepted issue belongs to the other snapshot, so it stays accepted while the one beside it
  // is resolved.
  EXPECT_EQ(val("SELECT group_concat(state, ',') FROM (SELECT state FROM data_quality_issue ORDER BY id)"),
            "accettata,risolta");
  EXPECT_EQ(ricalcola(stesso_giorno, "motore", lista), esito(0, 1, 0));
  EXPECT_EQ(val("SELECT group_concat(state, ',') FROM (SELECT state FROM data_quality_issue ORDER BY id)"),
            "accettata,aperta");
}

// ---- counts, acceptance, reopening --------------------------------------------------------------------------------

TEST_F(Problemi, ConteggioDegliAperti) {
  // With no issues at all the three counts are zeros, not nulls or absent keys.
  EXPECT_EQ(ok("conteggio_problemi").dump(), R"({"critici":0,"avvisi":0,"info":0})");
  const int64_t ada = utente("ada", "Ada", "coordinatore_piano");
  ricalcola(s1_, "motore", Json::array({problema("A", "critico"), problema("B", "critico"), problema("C", "info")}));
  ricalcola(s2_, "resync", Json::array({problema("D", "critico")}));
  ok("accetta_problema", {{"attoreId", ada}, {"id", std::stoll(val("SELECT id FROM data_quality_issue WHERE code = 'A'"))},
                          {"motivo", "x"}});
  // A, B and D are critical, across two snapshots and two sources. Accepting A takes it out, 3 - 1
  // = 2, and C is the one info.
  EXPECT_EQ(ok("conteggio_problemi").dump(), R"({"critici":2,"avvisi":0,"info":1})");
}

// Pins the order of the checks: first the actor and the role, then the reason, then the issue
// itself.
TEST_F(Problemi, AccettareChiedeIlRuoloPrimaDelMotivo) {
  const int64_t ada = utente("ada", "Ada", "supervisore");
  const int64_t bob = utente("bob", "Bob", "amministratore,project_engineer");
  const int64_t eva = utente("eva", "Eva", "coordinatore_piano");
  // Eva has an accepted role, so the inactive profile is the one ground for turning her away.
  sql("UPDATE user_profile SET active = 0 WHERE id = " + std::to_string(eva));
  ricalcola(s1_, "motore", Json::array({problema("A"), problema("B")}));
  const int64_t a = std::stoll(val("SELECT id FROM data_quality_issue WHERE code = 'A'"));
  ok("accetta_problema", {{"attoreId", ada}, {"id", a}, {"motivo", "  visto  "}});
  // The reason is stored trimmed. A length of 20 is that of a time such as 2025-03-07T08:00:00Z.
  EXPECT_EQ(val("SELECT state || '|' || accepted_by || '|' || accepted_reason || '|' || length(accepted_at) FROM "
                "data_quality_issue WHERE id = " + std::to_string(a)),
            "accettata|Ada|visto|20");

  const int64_t b = std::stoll(val("SELECT id FROM data_quality_issue WHERE code = 'B'"));
  struct Caso {
    const char* nome;
    Json args;
    const char* errore;
  };
  // Each case on B breaks one thing, except `SenzaAttoreEMotivoVuoto`, which breaks two to show
  // that the missing actor is reported before the blank reason. Bob holds two roles, neither of
  // them sufficient. B has to stay open throughout, or the later cases would meet a different
  // refusal.
  const Caso casi[] = {
      {"SenzaAttore", {{"id", b}, {"motivo", "x"}}, "azione riservata a ruoli specifici: seleziona l'utente attivo"},
      {"SenzaAttoreEMotivoVuoto", {{"attoreId", nullptr}, {"id", b}, {"motivo", " "}},
       "azione riservata a ruoli specifici: seleziona l'utente attivo"},
      {"UtenteInattivo", {{"attoreId", eva}, {"id", b}, {"motivo", "x"}}, "utente attivo non trovato"},
      {"UtenteInesistente", {{"attoreId", 999}, {"id", b}, {"motivo", "x"}}, "utente attivo non trovato"},
      {"RuoloMancante", {{"attoreId", bob}, {"id", b}, {"motivo", "x"}},
       "Bob non ha nessuno dei ruoli richiesti (supervisore, coordinatore_piano)"},
      {"MotivoVuoto", {{"attoreId", ada}, {"id", b}, {"motivo", "   "}}, "il motivo dell'accettazione è obbligatorio"},
      {"GiaAccettata", {{"attoreId", ada}, {"id", a}, {"motivo", "x"}}, "anomalia non trovata o non aperta"},
      {"Inesistente", {{"attoreId", ada}, {"id", 999}, {"motivo", "x"}}, "anomalia non trovata o non aperta"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(fallisce("accetta_problema", c.args), c.errore);
  }
}

TEST_F(Problemi, Riaprire) {
  const int64_t ada = utente("ada", "Ada", "supervisore");
  ricalcola(s1_, "motore", Json::array({problema("A"), problema("B")}));
  // Leaving B out resolves it, so the test has an open issue and a resolved one to start from.
  ricalcola(s1_, "motore", Json::array({problema("A")}));
  const int64_t a = std::stoll(val("SELECT id FROM data_quality_issue WHERE code = 'A'"));
  const int64_t b = std::stoll(val("SELECT id FROM data_quality_issue WHERE code = 'B'"));
  // An issue that is already open and one that does not exist get the same message.
  EXPECT_EQ(fallisce("riapri_problema", {{"id", a}}), "anomalia non trovata o già aperta");
  EXPECT_EQ(fallisce("riapri_problema", {{"id", 999}}), "anomalia non trovata o già aperta");
  ok("accetta_problema", {{"attoreId", ada}, {"id", a}, {"motivo", "x"}});
  EXPECT_EQ(ok("riapri_problema", {{"id", a}}), nullptr);
  EXPECT_EQ(ok("riapri_problema", {{"id", b}}), nullptr);
  // Reopening by hand wipes the acceptance and the resolution, so each row reads `aperta` followed
  // by four dashes. This differs from an issue reopened by a reconciliation, which keeps its
  // earlier acceptance.
  EXPECT_EQ(val("SELECT group_concat(state || COALESCE(accepted_by, '-') || COALESCE(accepted_reason, '-') || "
                "COALESCE(accepted_at, '-') || COALESCE(resolved_at, '-'), ',') FROM data_quality_issue"),
            "aperta----,aperta----");
}

// ---- final-snapshot gate --------------------------------------------------------------------------------------------

TEST_F(Problemi, MarcaFinale) {
  const int64_t coord = utente("co", "Carla Coordinatrice", "coordinatore_piano");
  // Sara may accept issues as a supervisor but may not force a final state, which asks for the
  // plan coordinator.
  const int64_t sup = utente("su", "Sara", "supervisore,amministratore");
  ricalcola(s1_, "motore", Json::array({problema("A", "critico"), problema("B", "critico"), problema("C", "avviso")}));
  // Open critical issues of other snapshots, or of none, do not count.
  ricalcola(s2_, "resync", Json::array({problema("D", "critico")}));
  ricalcola(std::nullopt, "motore", Json::array({problema("E", "critico")}));

  struct Caso {
    const char* nome;
    Json args;
    const char* errore;
  };
  // The order of the checks shows in the errors: a blank reason is reported even when the actor is
  // missing too, and the role is looked at after that. The 2 in the message is A and B; C is no
  // critical issue.
  const Caso casi[] = {
      {"SenzaMotivo", {{"snapshotId", s1_}, {"attoreId", coord}},
       "2 anomalie critiche aperte: indica un motivo per forzare lo stato finale"},
      {"MotivoVuotoPrimaDelRuolo", {{"snapshotId", s1_}, {"motivoOverride", "  "}},
       "2 anomalie critiche aperte: indica un motivo per forzare lo stato finale"},
      {"SenzaAttore", {{"snapshotId", s1_}, {"motivoOverride", "urgente"}},
       "azione riservata al coordinatore del piano: seleziona l'utente attivo"},
      {"NonCoordinatore", {{"snapshotId", s1_}, {"attoreId", sup}, {"motivoOverride", "urgente"}},
       "Sara non ha il ruolo di coordinatore del piano"},
      {"SnapshotInesistente", {{"snapshotId", 999}}, "snapshot non trovato"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(fallisce("marca_snapshot_finale", c.args), c.errore);
  }

  const std::string stato = "SELECT state || '|' || COALESCE(final_override_by, '-') || '|' || "
                            "COALESCE(final_override_reason, '-') FROM status_snapshot WHERE id = ";
  // The override stores the actor's display name, not the id, and the reason without its outer
  // spaces.
  ok("marca_snapshot_finale", {{"snapshotId", s1_}, {"attoreId", coord}, {"motivoOverride", "  chiusura mese "}});
  EXPECT_EQ(val(stato + std::to_string(s1_)), "finale|Carla Coordinatrice|chiusura mese");

  // Once the critical issues are accepted or resolved, no actor is needed and the override is cleared.
  ok("accetta_problema", {{"attoreId", sup}, {"id", std::stoll(val("SELECT id FROM data_quality_issue WHERE code = 'A'"))},
                          {"motivo", "noto"}});
  // B is left out and so resolved, while A is still found and stays accepted. That leaves no open
  // critical issue in this snapshot.
  ricalcola(s1_, "motore", Json::array({problema("A", "critico"), problema("C", "avviso")}));
  // The id 12345 names no user, and the call still succeeds because the actor is not consulted
  // when nothing is being forced. The snapshot was already final: marking it again is allowed and
  // removes the earlier override.
  ok("marca_snapshot_finale", {{"snapshotId", s1_}, {"attoreId", 12345}});
  EXPECT_EQ(val(stato + std::to_string(s1_)), "finale|-|-");
  // D is still open and critical here, so this snapshot needs the override although the other one
  // no longer does.
  ok("marca_snapshot_finale", {{"snapshotId", s2_ + 0}, {"attoreId", coord}, {"motivoOverride", "x"}});
  EXPECT_EQ(val(stato + std::to_string(s2_)), "finale|Carla Coordinatrice|x");
}

}  // namespace

// ---- repeated findings ----------------------------------------------------------------------------------------------

// Twenty thousand equal findings are matched as a multiset by key: new, resolved and reopened in one pass each.
// How long that takes, next to a plain write of the same rows, is measured by bench/problemi_bench.cpp.
TEST_F(Problemi, VentimilaRiscontriUgualiSiAbbinanoSenzaTempoQuadratico) {
  // Comparing each finding with each row would take 20,000 x 20,000 = 400 million steps, so a
  // quadratic match would show as a very slow test.
  constexpr int kUguali = 20000;
  Json lista = Json::array();
  for (int i = 0; i < kUguali; ++i) lista.push_back(problema("Q007", "info", "risorsa senza tariffa"));

  EXPECT_EQ(ricalcola(std::nullopt, "motore", lista), esito(kUguali, 0, 0));
  EXPECT_EQ(ricalcola(std::nullopt, "motore", lista), esito(0, 0, 0));
  EXPECT_EQ(ricalcola(std::nullopt, "motore", Json::array()), esito(0, 0, kUguali));
  // All the rows come back as reopened and none as new, so the table does not grow when a large
  // group vanishes and returns.
  EXPECT_EQ(ricalcola(std::nullopt, "motore", lista), esito(0, kUguali, 0));
  EXPECT_EQ(val("SELECT COUNT(*) FROM data_quality_issue WHERE state = 'aperta'"), std::to_string(kUguali));
}

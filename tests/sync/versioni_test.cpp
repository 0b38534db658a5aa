// Saving versions, the local history and the count of unsaved changes, through the dispatcher as the page runs
// them, on real project files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/aiuto_piano.h"

namespace {

class Versioni : public ProgettoPiano {
 protected:
  Json salva() { return ok("salva_versione"); }
  // The commits in local_seq order as "entity:id:action".
  std::vector<std::string> commit() {
    return righe("SELECT entity || ':' || entity_id || ':' || action FROM audit_log ORDER BY local_seq");
  }
  std::string dopo(int64_t seq) { return val("SELECT after_json FROM audit_log WHERE local_seq = " + std::to_string(seq)); }
  std::string prima(int64_t seq) {
    return val("SELECT COALESCE(before_json, 'NULL') FROM audit_log WHERE local_seq = " + std::to_string(seq));
  }
  int64_t marche() { return ok("modifiche_non_salvate").get<int64_t>(); }
};

// One changed row between two saves: what the second save records for it.
TEST_F(Versioni, EffettoNettoPerRiga) {
  struct Passo {
    const char* comando;
    const char* args;
  };
  struct Caso {
    const char* nome;
    std::vector<Passo> prima_del_salvataggio;  // done and saved first
    std::vector<Passo> passi;                  // then done and saved by the case
    const char* commit;                        // the commits of the case's save, "" for none
    int64_t versionate;
    int64_t senza_modifiche;
  };
  // Task ids: every case creates its own, so each works on a task id known from the order of creation.
  const Caso casi[] = {
      {"CreatoPoiModificatoECrea", {}, {{"crea_task", R"({"input":{"nome":"X"}})"}, {"task_imposta_nome", R"({"id":1,"nome":"X2"})"}},
       "task:1:crea", 1, 0},
      {"CreatoPoiEliminatoENiente", {}, {{"crea_task", R"({"input":{"nome":"Y"}})"}, {"task_elimina", R"({"id":2})"}}, "", 0, 1},
      {"ModificatoPoiEliminatoEElimina", {{"crea_task", R"({"input":{"nome":"Z"}})"}},
       {{"task_imposta_nome", R"({"id":3,"nome":"Z2"})"}, {"task_elimina", R"({"id":3})"}}, "task:3:elimina", 1, 0},
      {"RinominatoERipristinatoENiente", {{"crea_task", R"({"input":{"nome":"W"}})"}},
       {{"task_imposta_nome", R"({"id":4,"nome":"tmp"})"}, {"task_imposta_nome", R"({"id":4,"nome":"W"})"}}, "", 0, 1},
      {"ModificatoEModifica", {{"crea_task", R"({"input":{"nome":"V"}})"}}, {{"task_imposta_critico", R"({"id":5,"critico":true})"}},
       "task:5:modifica", 1, 0},
      // Marked again with the value already stored: the mark goes, nothing is recorded.
      {"RiscrittoUgualeENiente", {{"crea_task", R"({"input":{"nome":"U"}})"}}, {{"task_imposta_critico", R"({"id":6,"critico":false})"}},
       "", 0, 1},
      {"DueRigheInUnaVersione", {}, {{"crea_risorsa", R"({"nome":"Gru"})"}, {"crea_task", R"({"input":{"nome":"T"}})"}},
       "resource:1:crea task:7:crea", 2, 0},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    for (const Passo& p : c.prima_del_salvataggio) ok(p.comando, Json::parse(p.args));
    salva();
    const auto gia = commit().size();
    for (const Passo& p : c.passi) ok(p.comando, Json::parse(p.args));
    const Json esito = salva();
    EXPECT_EQ(esito.dump(), "{\"entitaVersionate\":" + std::to_string(c.versionate) +
                                ",\"entitaSenzaModificheNette\":" + std::to_string(c.senza_modifiche) + "}");
    auto tutti = commit();
    std::string nuovi;
    for (std::size_t i = gia; i < tutti.size(); ++i) nuovi += (nuovi.empty() ? "" : " ") + tutti[i];
    EXPECT_EQ(nuovi, c.commit);
    EXPECT_EQ(marche(), 0);
  }
}

TEST_F(Versioni, IDueLatiDelCommit) {
  const int64_t t = crea("Scavi", "2025-03-03", 2);
  EXPECT_EQ(salva()["entitaVersionate"], 1);
  const std::string creato = dopo(1);
  EXPECT_EQ(prima(1), "NULL");
  // Compact, members in byte order of the names, local ids as they are.
  EXPECT_TRUE(creato.starts_with(R"({"control_account_id":null,"duration_planned_days":)")) << creato;
  EXPECT_NE(creato.find(R"("id":1,"is_critical":0,)"), std::string::npos);
  EXPECT_NE(creato.find(R"("name":"Scavi")"), std::string::npos);

  ok("task_imposta_nome", {{"id", t}, {"nome", "Getti"}});
  salva();
  EXPECT_EQ(prima(2), creato);  // the last committed state, written again in the same form
  EXPECT_NE(dopo(2).find(R"("name":"Getti")"), std::string::npos);

  ok("task_elimina", {{"id", t}});
  salva();
  EXPECT_EQ(commit(), (std::vector<std::string>{"task:1:crea", "task:1:modifica", "task:1:elimina"}));
  EXPECT_EQ(prima(3), dopo(2));
  EXPECT_EQ(val("SELECT COALESCE(after_json, 'NULL') || ' ' || user || ' ' || length(ts) FROM audit_log WHERE local_seq = 3"),
            "NULL locale 20");
}

TEST_F(Versioni, NessunaMarcaNonScriveNulla) {
  salva();
  const std::string file = contenuto_file(percorso());
  EXPECT_EQ(salva().dump(), R"({"entitaVersionate":0,"entitaSenzaModificheNette":0})");
  EXPECT_TRUE(contenuto_file(percorso()) == file);
}

TEST_F(Versioni, IlCommitDeiPredecessoriNonEUnoStatoDellaRiga) {
  const int64_t a = crea("A");
  const int64_t b = crea("B");
  salva();
  ok("task_imposta_predecessori", {{"id", b}, {"predecessori", "1"}});
  ok("task_imposta_nome", {{"id", b}, {"nome", "B2"}});
  salva();
  EXPECT_EQ(commit(), (std::vector<std::string>{"task:1:crea", "task:2:crea", "task:2:imposta_predecessori",
                                                "task:2:modifica"}));
  EXPECT_EQ(prima(4), dopo(2));

  // A task whose only commit is a predecessor commit is, for a version, a task never committed.
  sql("DELETE FROM audit_log");
  ok("task_imposta_predecessori", {{"id", a}, {"predecessori", ""}});
  sql("INSERT INTO dirty_entity (entity, entity_id) VALUES ('task', " + std::to_string(a) + ")");
  salva();
  EXPECT_EQ(commit(), (std::vector<std::string>{"task:1:imposta_predecessori", "task:1:crea"}));
}

// The marks are read in the order they were made, not in the order of their key.
TEST_F(Versioni, LOrdineDelleMarche) {
  crea("A");
  ok("crea_risorsa", {{"nome", "Gru"}});
  ok("crea_wbs", {{"codice", "1"}, {"nome", "Opere"}});
  pulisci_marche();
  sql("INSERT INTO dirty_entity (entity, entity_id) VALUES ('wbs', 1), ('task', 1), ('resource', 1)");
  salva();
  EXPECT_EQ(commit(), (std::vector<std::string>{"wbs:1:crea", "task:1:crea", "resource:1:crea"}));
  // After a save the order starts afresh; a row keeps the place of its first mark however often it is marked again.
  ok("task_imposta_nome", {{"id", 1}, {"nome", "A2"}});
  ok("imposta_tariffa", {{"id", 1}, {"tariffa", 12}});
  ok("task_imposta_critico", {{"id", 1}, {"critico", true}});
  salva();
  EXPECT_EQ(commit()[3] + " " + commit()[4], "task:1:modifica resource:1:modifica");
}

// A version is written parents first for creations and children first for deletions, whatever the marking order.
TEST_F(Versioni, LOrdineDelleRigheDiUnaVersione) {
  const int64_t t = crea("Getti");
  salva();
  // The task is renamed, then a board is created and the task put on it: the task was marked first.
  ok("task_imposta_nome", {{"id", t}, {"nome", "Getti piano 1"}});
  sql("INSERT INTO kanban_board (project_id, name, global_uid) VALUES (1, 'Cantiere', uuid_v7());"
      "INSERT INTO dirty_entity (entity, entity_id) VALUES ('kanban_board', 1);"
      "INSERT INTO kanban_column (project_id, board_id, name, position, global_uid) VALUES (1, 1, 'Da fare', 0, uuid_v7());"
      "INSERT INTO dirty_entity (entity, entity_id) VALUES ('kanban_column', 1);"
      "UPDATE task SET kanban_board_id = 1 WHERE id = 1;"
      "INSERT OR IGNORE INTO dirty_entity (entity, entity_id) VALUES ('task', 1);");
  EXPECT_EQ(righe("SELECT entity FROM dirty_entity ORDER BY rowid"),
            (std::vector<std::string>{"task", "kanban_board", "kanban_column"}));
  salva();
  EXPECT_EQ(commit(), (std::vector<std::string>{"task:1:crea", "kanban_board:1:crea", "task:1:modifica",
                                                "kanban_column:1:crea"}));

  // The board is deleted (the column goes by cascade; the task is taken off first): marked board, column, task.
  sql("UPDATE task SET kanban_board_id = NULL WHERE id = 1; DELETE FROM kanban_board WHERE id = 1;"
      "INSERT INTO dirty_entity (entity, entity_id) VALUES ('kanban_board', 1), ('kanban_column', 1), ('task', 1);");
  salva();
  const auto tutti = commit();
  EXPECT_EQ(std::vector<std::string>(tutti.begin() + 4, tutti.end()),
            (std::vector<std::string>{"kanban_column:1:elimina", "task:1:modifica", "kanban_board:1:elimina"}));
}

// A save that stops keeps nothing of itself: the file, marks included, is as it was.
TEST_F(Versioni, UnSalvataggioCheSiFermaNonLasciaNulla) {
  crea("A");
  crea("B");
  pulisci_marche();
  sql("INSERT INTO dirty_entity (entity, entity_id) VALUES ('task', 1), ('audit_log', 5), ('task', 2)");
  EXPECT_EQ(fallisce("salva_versione"), "tabella «audit_log» non è tra quelle syncabili conosciute");
  EXPECT_EQ(marche(), 3);
  EXPECT_TRUE(commit().empty());

  pulisci_marche();
  sql("INSERT INTO audit_log (ts, user, entity, entity_id, action, before_json, after_json, local_seq) "
      "VALUES ('2025-01-01T00:00:00Z', 'locale', 'task', 2, 'crea', NULL, '{\"id\":2,', 1)");
  sql("INSERT INTO dirty_entity (entity, entity_id) VALUES ('task', 1), ('task', 2)");
  const std::string e = fallisce("salva_versione");
  EXPECT_EQ(e, "il registro delle modifiche di «task» 2 non è JSON valido (errore al byte 9)");
  EXPECT_EQ(marche(), 2);
}

// A change made while a save waits for the file is either in that version or still marked.
TEST_F(Versioni, IlSalvataggioTieneIlFilePerTuttoIlSuoLavoro) {
  crea("A");
  Db altro = db();
  esegui(altro, "BEGIN IMMEDIATE");
  esegui(altro, "UPDATE task SET name = 'Altrove' WHERE id = 1");
  // The other window holds the write lock: the save waits (shortened here), then gives up with SQLite's own words.
  imposta_attesa_turno_ms(200);
  EXPECT_EQ(fallisce("salva_versione"), "database is locked");
  imposta_attesa_turno_ms(0);
  esegui(altro, "ROLLBACK");
  EXPECT_EQ(marche(), 1);
}

TEST_F(Versioni, CronologiaLocale) {
  {
    Db d = db();
    esegui(d, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 800) "
              "INSERT INTO audit_log (ts, user, entity, entity_id, action, before_json, after_json, local_seq) "
              "SELECT '2025-01-01T00:00:00Z', 'locale', 'task', i, 'crea', NULL, '{}', 1000 - i FROM n");
  }
  struct Caso {
    const char* nome;
    Json limite;  // null: not given
    std::size_t quanti;
    int64_t primo_seq;
  } casi[] = {
      {"Limite500", 500, 500, 999}, {"SenzaLimite", nullptr, 800, 999}, {"Zero", 0, 0, 0}, {"Negativo", -1, 800, 999},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    Json args = Json::object();
    if (!c.limite.is_null()) args["limite"] = c.limite;
    const Json r = ok("cronologia_locale", args);
    ASSERT_EQ(r.size(), c.quanti);
    if (c.quanti) {
      EXPECT_EQ(r[0]["localSeq"], c.primo_seq);
      EXPECT_EQ(r[c.quanti - 1]["localSeq"], 1000 - static_cast<int64_t>(c.quanti == 500 ? 500 : 800));
    }
  }
  EXPECT_EQ(ok("cronologia_locale", {{"limite", 1}})[0].dump(),
            R"({"id":1,"localSeq":999,"ts":"2025-01-01T00:00:00Z","utente":"locale","entity":"task","entityId":1,)"
            R"("action":"crea","prima":null,"dopo":"{}"})");
  EXPECT_EQ(fallisce("cronologia_locale", {{"limite", 1.5}}),
            "argomento `limite` non valido per il comando `cronologia_locale`: trovato un numero decimale, atteso un "
            "numero intero");
}

TEST_F(Versioni, ModificheNonSalvateContaOgniRigaUnaVolta) {
  EXPECT_EQ(marche(), 0);
  const int64_t t = crea("A");
  ok("task_imposta_nome", {{"id", t}, {"nome", "B"}});
  ok("task_imposta_nome", {{"id", t}, {"nome", "C"}});
  ok("crea_risorsa", {{"nome", "Gru"}});
  EXPECT_EQ(marche(), 2);
  salva();
  EXPECT_EQ(marche(), 0);
}

TEST_F(Versioni, FileSenzaProgetto) {
  CartellaTemporanea c;
  const std::string vuoto = c.file("vuoto.evmproj");
  { auto d = apri_database(vuoto, ModoApertura::crea); ASSERT_TRUE(d.has_value()); }
  for (const char* comando : {"salva_versione", "cronologia_locale", "modifiche_non_salvate"}) {
    SCOPED_TRACE(comando);
    EXPECT_EQ(fallisce(comando, {{"percorso", vuoto}}), "il file non contiene un progetto");
  }
}

}  // namespace

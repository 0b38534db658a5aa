// Applying package rows: order, references, the rows that are skipped with a note, and what a received row may never
// do (write a password hash, touch a locked baseline, put an unchecked name into a statement).
#include <gtest/gtest.h>

#include "evm-sync/applica.h"
#include "evm-sync/trasporto.h"
#include "tests/sync/aiuto_sync.h"

using namespace prova_sync;
using sincro::RigaPackage;

namespace {

struct Progetto {
  Cartella c;
  std::string file = c.file("p.evmproj");
  Progetto() { ok("nuovo_progetto", {{"percorso", file}, {"nome", "P"}}); }

  Result<sincro::EsitoApplicazione> applica(std::vector<RigaPackage> righe, bool ordina = true) {
    Db db = apri(file);
    if (ordina) righe = sincro::ordina_per_applicazione(std::move(righe));
    return sincro::applica_in_transazione(db, righe);
  }
};

RigaPackage riga(std::string entita, std::string gid, Json dopo, std::string azione = "crea") {
  RigaPackage r;
  r.local_seq = 1;
  r.entity = std::move(entita);
  r.entity_id = 99;
  r.entity_global_uid = gid;
  r.action = std::move(azione);
  if (!dopo.is_null()) r.after_json = dopo.dump();
  return r;
}

Json task(const std::string& uid, const std::string& nome, Json wbs = nullptr, Json padre = nullptr) {
  return {{"uid_source", uid}, {"name", nome}, {"wbs_id", wbs}, {"parent_task_id", padre}, {"is_summary", 0},
          {"is_milestone", 0}, {"is_critical", 0}};
}

}  // namespace

TEST(ApplicaRighe, FigliPrimaDeiGenitoriVengonoRiordinati) {
  Progetto p;
  // As a package may list them: the child task, its parent task, and the WBS node both refer to.
  std::vector<RigaPackage> righe{
      riga("task", "t-figlio", task("2", "Figlio", "w-1", "t-padre")),
      riga("task", "t-padre", task("1", "Padre", "w-1")),
      riga("wbs", "w-1", {{"code", "1"}, {"name", "Opere"}, {"parent_id", nullptr}}),
  };
  auto senza_ordine = p.applica(righe, false);
  ASSERT_FALSE(senza_ordine);
  EXPECT_NE(senza_ordine.error().find("nessuna riga in «task» con global_uid «t-padre»"), std::string::npos)
      << senza_ordine.error();
  EXPECT_NE(senza_ordine.error().find("task (global_uid t-figlio)"), std::string::npos) << senza_ordine.error();
  auto e = p.applica(righe);
  ASSERT_TRUE(e) << e.error();
  EXPECT_EQ(e->applicate, 3u);
  EXPECT_EQ(valore(p.file, "SELECT p.name FROM task f JOIN task p ON p.id = f.parent_task_id WHERE f.name = 'Figlio'"),
            "Padre");
  // Deletions go children first: the parent's removal does not leave the child pointing nowhere first.
  auto ordinate = sincro::ordina_per_applicazione({riga("wbs", "w-1", nullptr, "elimina"),
                                                   riga("task", "t-figlio", nullptr, "elimina")});
  EXPECT_EQ(ordinate[0].entity, "task");
}

TEST(ApplicaRighe, DueTaskCheSiScambianoLUid) {
  Progetto p;
  auto prime = p.applica({riga("task", "a", task("1", "A")), riga("task", "b", task("2", "B"))});
  ASSERT_TRUE(prime) << prime.error();
  auto e = p.applica({riga("task", "a", task("2", "A"), "modifica"), riga("task", "b", task("1", "B"), "modifica")});
  ASSERT_TRUE(e) << e.error();
  EXPECT_EQ(valore(p.file, "SELECT uid_source FROM task WHERE global_uid = 'a'"), "2");
  auto clash = p.applica({riga("task", "c", task("1", "C"))});
  ASSERT_FALSE(clash);
  EXPECT_TRUE(clash.error().starts_with("il task con UID 1 esiste già in questo progetto")) << clash.error();
}

TEST(ApplicaRighe, RigheSaltateConNota) {
  Progetto p;
  struct Caso {
    const char* nome;
    RigaPackage riga;
    std::string nota;
  };
  RigaPackage senza_gid = riga("task", "", task("5", "X"));
  senza_gid.entity_global_uid.reset();
  RigaPackage predecessori = riga("task", "t", Json{{"predecessori", "1FS"}}, "imposta_predecessori");
  RigaPackage quarantadue = riga("task", "t", nullptr);
  quarantadue.after_json = "42";
  Json iniezione = task("7", "Y");
  iniezione["name\" = 'x', \"uid_source"] = "z";
  const Caso casi[] = {
      {"avanzamento", riga("progress_entry", "pe", {{"pct_complete", 0.5}}),
       "progress_entry (global_uid pe): non applicabile, snapshot_id non è syncabile"},
      // Rows named as people know them where the row says it; else by the global id every copy shares, never by
      // the id the row had on the copy that sent it.
      {"predecessori", predecessori, "task (global_uid t): azione «imposta_predecessori» non applicabile a riga intera"},
      {"senza_gid", senza_gid, "task 5 «X»: entità non correlabile (global_uid non risolto)"},
      {"non_oggetto", quarantadue, "task (global_uid t): after_json non è la riga di una tabella"},
      {"campo_sconosciuto", riga("task", "t", iniezione),
       "task 7 «Y»: riga in un formato non riconosciuto (campo «name\" = 'x', \"uid_source» non esiste nello schema "
       "attuale di «task») — probabilmente un commit registrato da una versione precedente dell'app, prima che il "
       "log dei commit portasse la riga intera"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    const std::string prima = leggi_tutto(p.file);
    auto e = p.applica({c.riga});
    ASSERT_TRUE(e) << e.error();
    ASSERT_EQ(e->note.size(), 1u);
    EXPECT_EQ(e->note[0], c.nota);
    EXPECT_EQ(e->applicate, 0u);
    EXPECT_EQ(valore(p.file, "SELECT COUNT(*) FROM task"), "0");
  }
  auto arr = p.applica({riga("task", "t", Json{{"uid_source", "1"}, {"name", Json::array({1, 2})}})});
  ASSERT_FALSE(arr);
  EXPECT_EQ(arr.error(), "task.name: valore JSON non previsto in una riga di tabella ([1,2])");
  auto rotto = p.applica({[] {
    RigaPackage r = riga("task", "t", nullptr);
    r.after_json = "{rotto";
    return r;
  }()});
  EXPECT_FALSE(rotto);
}

TEST(ApplicaRighe, NessunHashDiPasswordScrittoDaUnaRigaRicevuta) {
  Progetto p;
  Json utente{{"user_uid", "mrossi"}, {"display_name", "Mario"}, {"active", 1}, {"password_hash", "<redatto>"}};
  ASSERT_TRUE(p.applica({riga("user_profile", "u-1", utente)}));
  EXPECT_EQ(valore(p.file, "SELECT password_hash IS NULL FROM user_profile WHERE global_uid = 'u-1'"), "1");
  {
    Db db = apri(p.file);
    ASSERT_TRUE(db.exec("UPDATE user_profile SET password_hash = 'hash-locale' WHERE global_uid = 'u-1'"));
  }
  utente["display_name"] = "Mario Rossi";
  ASSERT_TRUE(p.applica({riga("user_profile", "u-1", utente, "modifica")}));
  EXPECT_EQ(valore(p.file, "SELECT display_name || '|' || password_hash FROM user_profile WHERE global_uid = 'u-1'"),
            "Mario Rossi|hash-locale");
}

TEST(ApplicaRighe, UnaBaselineBloccataNonVieneToccata) {
  Progetto p;
  Json b{{"name", "Base"}, {"kind", "stima"}, {"created_at", "2026-01-01T00:00:00Z"}, {"locked", 1}, {"archiviata", 0}};
  Json t = task("1", "T");
  Json bt{{"baseline_id", "b-1"}, {"task_id", "t-1"}, {"cost", 100.0}};
  // A new locked baseline arrives with its rows: all of it is written.
  auto e = p.applica({riga("baseline", "b-1", b), riga("task", "t-1", t), riga("baseline_task", "bt-1", bt)});
  ASSERT_TRUE(e) << e.error();
  EXPECT_EQ(valore(p.file, "SELECT COUNT(*) FROM baseline_task"), "1");
  // Later rows would unlock it, rewrite one of its rows or delete it: each is skipped with a note.
  Json sblocca = b;
  sblocca["locked"] = 0;
  Json bt2 = bt;
  bt2["cost"] = 5.0;
  // (A list that ends deleting a row keeps only that deletion, so the deletion comes in a list of its own.)
  auto dopo = p.applica({riga("baseline", "b-1", sblocca, "modifica"), riga("baseline_task", "bt-1", bt2, "modifica")});
  ASSERT_TRUE(dopo) << dopo.error();
  EXPECT_EQ(dopo->note.size(), 2u);
  auto via = p.applica({riga("baseline", "b-1", nullptr, "elimina")});
  ASSERT_TRUE(via) << via.error();
  EXPECT_EQ(via->note.size(), 1u);
  EXPECT_EQ(valore(p.file, "SELECT locked FROM baseline"), "1");
  EXPECT_EQ(valore(p.file, "SELECT cost FROM baseline_task"), "100.0");
}

// Several packages pulled at once, where one deleted a WBS node and a later one wrote it again (a copy kept it): the
// node stands, but what hung from it went with the deletion where the packages were applied one by one, the child
// node (CASCADE) and the task's reference (SET NULL). Pulled together they must end the same, whether those rows
// come in the same list or are already in the file; rows with changes of this file not pushed yet stay.
TEST(ApplicaRighe, EliminatoEPoiRiscrittoPortaViaCioCheNePendeva) {
  Json nodo{{"code", "1"}, {"name", "Opere"}, {"parent_id", nullptr}};
  Json figlio{{"code", "1.1"}, {"name", "Scavi"}, {"parent_id", "w-1"}};
  const std::vector<RigaPackage> primo{riga("wbs", "w-1", nodo), riga("wbs", "w-2", figlio),
                                       riga("task", "t-1", task("1", "Scavo", "w-1"))};
  const std::vector<RigaPackage> secondo{riga("wbs", "w-1", nullptr, "elimina")};
  const std::vector<RigaPackage> terzo{riga("wbs", "w-1", nodo, "modifica")};
  auto in_fila = [](std::initializer_list<const std::vector<RigaPackage>*> pacchetti) {
    std::vector<RigaPackage> out;
    for (const auto* p : pacchetti) out.insert(out.end(), p->begin(), p->end());
    return out;
  };
  auto stato = [](const std::string& file) {
    return valore(file, "SELECT group_concat(code, ',') FROM (SELECT code FROM wbs ORDER BY code)") + "|" +
           valore(file, "SELECT COALESCE(wbs_id, 'null') FROM task WHERE global_uid = 't-1'");
  };
  auto applica = [](const std::string& file, std::vector<RigaPackage> righe, sincro::OpzioniApplicazione o = {}) {
    Db db = apri(file);
    auto tx = Transaction::begin(db);
    auto e = sincro::applica_righe(db, sincro::prepara_applicazione(std::move(righe)), o);
    ASSERT_TRUE(e) << e.error();
    ASSERT_TRUE(tx->commit());
  };

  Progetto uno_per_uno;
  for (const auto* p : {&primo, &secondo, &terzo}) applica(uno_per_uno.file, *p);
  EXPECT_EQ(stato(uno_per_uno.file), "1|null");

  Progetto insieme;
  applica(insieme.file, in_fila({&primo, &secondo, &terzo}));
  EXPECT_EQ(stato(insieme.file), stato(uno_per_uno.file));

  Progetto gia_presenti;
  applica(gia_presenti.file, primo);
  applica(gia_presenti.file, in_fila({&secondo, &terzo}));
  EXPECT_EQ(stato(gia_presenti.file), stato(uno_per_uno.file));

  Progetto con_modifiche_proprie;
  applica(con_modifiche_proprie.file, primo);
  sincro::OpzioniApplicazione o;
  o.proprie = {{"wbs", "w-2"}, {"task", "t-1"}};
  applica(con_modifiche_proprie.file, in_fila({&secondo, &terzo}), o);
  EXPECT_EQ(stato(con_modifiche_proprie.file), "1,1.1|" + valore(con_modifiche_proprie.file, "SELECT id FROM wbs WHERE code = '1'"));
}

// The same, one level further down: a node written by an earlier package, under a child that the later package
// writes again with the deleted node. The deletion took the grandchild with the child where the packages were applied
// one by one, and the later package does not bring it back (the copy that kept the node never held it): pulled
// together, it must not stay either.
TEST(ApplicaRighe, IlNipoteScrittoPrimaDellEliminazioneNonRestaColFiglioRiscritto) {
  Json nodo{{"code", "1"}, {"name", "Opere"}, {"parent_id", nullptr}};
  Json figlio{{"code", "1.1"}, {"name", "Scavi"}, {"parent_id", "w-1"}};
  Json nipote{{"code", "1.1.1"}, {"name", "Sbancamento"}, {"parent_id", "w-2"}};
  const std::vector<std::vector<RigaPackage>> pacchetti{
      {riga("wbs", "w-1", nodo), riga("wbs", "w-2", figlio)},
      {riga("wbs", "w-3", nipote)},
      {riga("wbs", "w-1", nullptr, "elimina")},
      {riga("wbs", "w-1", nodo), riga("wbs", "w-2", figlio)}};
  auto codici = [](const std::string& file) {
    return valore(file, "SELECT group_concat(code, ',') FROM (SELECT code FROM wbs ORDER BY code)");
  };
  auto applica = [](const std::string& file, std::vector<RigaPackage> righe) {
    Db db = apri(file);
    auto tx = Transaction::begin(db);
    auto e = sincro::applica_righe(db, sincro::prepara_applicazione(std::move(righe)));
    ASSERT_TRUE(e) << e.error();
    ASSERT_TRUE(tx->commit());
  };
  Progetto uno_per_uno;
  for (const auto& p : pacchetti) applica(uno_per_uno.file, p);
  EXPECT_EQ(codici(uno_per_uno.file), "1,1.1");
  for (std::size_t gia = 0; gia < 3; ++gia) {
    SCOPED_TRACE("packages already applied: " + std::to_string(gia));
    Progetto insieme;
    std::vector<RigaPackage> resto;
    for (std::size_t i = 0; i < pacchetti.size(); ++i) {
      if (i < gia) applica(insieme.file, pacchetti[i]);
      else resto.insert(resto.end(), pacchetti[i].begin(), pacchetti[i].end());
    }
    applica(insieme.file, resto);
    EXPECT_EQ(codici(insieme.file), "1,1.1");
  }
}

// How a pull names rows to a person, on copies of one project around one hub folder through the real commands: the
// rows it leaves unapplied, the members its preview lists, and the rows it takes away from this copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "evm-sync/etichette.h"
#include "tests/sync/rete_copie.h"

using namespace prova_sync;

namespace {

void tre_task(const std::string& a) {
  ok("crea_wbs", {{"percorso", a}, {"codice", "1"}, {"nome", "Opere"}});
  for (const char* nome : {"Scavo", "Getto", "Varo"}) {
    ok("crea_task", {{"percorso", a}, {"input", {{"nome", nome}, {"codiceWbs", "1"}, {"durataGiorni", 5}}}});
  }
  ok("daily_report_crea_campo", {{"percorso", a}, {"nome", "Meteo"}, {"tipo", "text"}});
}

Json applica(const std::string& f, const Json& escludi = Json::array()) {
  return ok("sync_applica_pull", {{"percorso", f}, {"risoluzioni", Json::array()}, {"escludi", escludi}});
}

const Json* riga_anteprima(const Json& anteprima, const std::string& entity, const std::string& nome) {
  for (const Json& r : anteprima["righe"]) {
    if (r["entity"] == entity && r["etichetta"].value("nome", "") == nome) return &r;
  }
  return nullptr;
}

}  // namespace

// The site copy renames a task, links another to its predecessor and records progress; the office copy leaves the
// renamed task out of its pull. Each row not applied is named by its task's UID and name, the progress entry by its
// task and day, never by a global id or by the local id the row had on the copy that sent it.
TEST(NomiRighe, RigheNonApplicateNominateComeLeSchermate) {
  CopieInRete r(3, tre_task);
  const auto& b = r.copie[1];
  const auto& c = r.copie[2];
  ok("task_imposta_nome", {{"percorso", b}, {"id", id_task(b, "Getto")}, {"nome", "Getto plinti"}});
  ok("task_imposta_predecessori", {{"percorso", b}, {"id", id_task(b, "Varo")}, {"predecessori", "2"}});
  ok("registra_avanzamento", {{"percorso", b}, {"uid", "1"}, {"pct", 40}});
  salva_versione(b);
  ok("sync_push", {{"percorso", b}});
  const std::string giorno = valore(b, "SELECT substr(entered_at, 1, 10) FROM progress_entry");
  ASSERT_EQ(giorno.size(), 10u);

  Json anteprima = ok("sync_anteprima_pull", {{"percorso", c}});
  // The row of the predecessor list is the task's own: it reads as the task.
  bool vista = false;
  for (const Json& riga : anteprima["righe"]) {
    if (riga["entity"] == "task" && riga["etichetta"].value("nome", "") == "Varo") {
      EXPECT_EQ(riga["etichetta"].value("codice", ""), "3") << riga.dump();
      vista = true;
    }
  }
  EXPECT_TRUE(vista) << anteprima.dump();
  const Json* getto = riga_anteprima(anteprima, "task", "Getto plinti");
  ASSERT_NE(getto, nullptr) << anteprima.dump();
  Json esito = applica(c, Json::array({{{"entity", "task"}, {"entityGlobalUid", (*getto)["entityGlobalUid"]}}}));

  struct Caso {
    const char* nome;
    std::string frase;
  };
  const Caso casi[] = {
      {"escluso", "task 2 «Getto plinti»: escluso da questo pull"},
      {"predecessori", "task 3 «Varo»: azione «imposta_predecessori» non applicabile a riga intera"},
      {"avanzamento", "avanzamento del task 1 del " + giorno + ": non applicabile, snapshot_id non è syncabile"},
  };
  const Json& frasi = esito["nonApplicate"];
  EXPECT_EQ(frasi.size(), std::size(casi)) << frasi.dump();
  for (const auto& k : casi) {
    SCOPED_TRACE(k.nome);
    EXPECT_TRUE(std::find(frasi.begin(), frasi.end(), Json(k.frase)) != frasi.end()) << k.frase << "\n" << frasi.dump();
  }
}

// A row that arrives new lists what a person reads and sees change: no global id, no redacted password, no empty
// public key, no member empty on both sides.
TEST(NomiRighe, AnteprimaDiUnaRigaNuovaSenzaRumore) {
  CopieInRete r(2, tre_task);
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  const int64_t admin = std::stoll(valore(a, "SELECT id FROM user_profile WHERE user_uid = 'admin'"));
  ok("crea_utente", {{"percorso", a}, {"attoreId", admin}, {"uid", "mrossi"}, {"nome", "Mario Rossi"},
                     {"password", "chiave-segreta"}, {"ruoli", {"supervisore"}}});
  ok("crea_task", {{"percorso", a}, {"input", {{"nome", "Collaudo"}, {"codiceWbs", "1"}, {"durataGiorni", 2}}}});
  salva_versione(a);
  ok("sync_push", {{"percorso", a}});

  Json anteprima = ok("sync_anteprima_pull", {{"percorso", b}});
  struct Caso {
    const char* nome;
    const char* entity;
    const char* etichetta;
    const char* letto;  // a member that must be listed
  };
  const Caso casi[] = {
      {"utente", "user_profile", "Mario Rossi", "display_name"},
      {"task", "task", "Collaudo", "name"},
  };
  for (const auto& k : casi) {
    SCOPED_TRACE(k.nome);
    const Json* riga = riga_anteprima(anteprima, k.entity, k.etichetta);
    ASSERT_NE(riga, nullptr) << anteprima.dump();
    EXPECT_TRUE((*riga)["eNuova"].get<bool>());
    bool letto = false;
    for (const Json& campo : (*riga)["campi"]) {
      const std::string nome = campo["campo"];
      if (nome == k.letto) letto = true;
      for (const char* rumore : {"global_uid", "password_hash", "public_key", "uid_import"}) {
        EXPECT_NE(nome, rumore) << riga->dump();
      }
      EXPECT_FALSE(campo["valorePrima"].is_null() && campo["valoreDopo"].is_null()) << campo.dump();
    }
    EXPECT_TRUE(letto) << riga->dump();
  }
}

// A plan imported on one copy, and that copy's first edits of it: the imported rows have no earlier change of their
// own, so the incoming rows bring no row before. The other copy's preview lists only the members the pull changes
// here, each with this copy's value as the value before.
TEST(NomiRighe, AnteprimaDiUnPianoImportatoElencaSoloCioCheCambiaQui) {
  Cartella c;
  const std::string piano = c.file("piano.csv");
  {
    std::ofstream f(piano);
    f << "UID,Nome,Inizio,Fine,Costo,WBS\n1,Scavo,2026-03-02,2026-03-06,8400,1\n2,Getto,2026-03-09,2026-03-13,5000,1\n";
  }
  const std::string a = c.file("a.evmproj"), b = c.file("b.evmproj"), hub = c.file("hub");
  ok("commit_plan_import", {{"origine", piano}, {"destinazione", a}, {"nome", "Pila"}, {"opzioni", Json::object()}});
  salva_versione(a);
  ok("sync_configura_hub", {{"percorso", a}, {"cartella", hub}});
  ok("sync_push", {{"percorso", a}});
  std::filesystem::copy_file(std::filesystem::path(hub) / "hub.evmproj", b);
  ok("sync_configura_hub", {{"percorso", b}, {"cartella", hub}});

  ok("task_imposta_nome", {{"percorso", a}, {"id", id_task(a, "Scavo")}, {"nome", "Scavo fondazioni"}});
  ok("imposta_budget_wbs", {{"percorso", a}, {"codice", "1"}, {"budget", 9000}});
  salva_versione(a);
  ok("sync_push", {{"percorso", a}});
  // This copy holds a budget of its own already: the value before is that one.
  {
    Db db = apri(b);
    auto st = db.prepare("UPDATE wbs SET bac = 8400 WHERE code = '1'");
    ASSERT_TRUE(st) << st.error();
    ASSERT_TRUE(st->execute());
  }

  Json anteprima = ok("sync_anteprima_pull", {{"percorso", b}});
  std::map<std::string, std::string> campi;
  for (const Json& riga : anteprima["righe"]) {
    Json elenco = Json::array();
    for (const Json& x : riga["campi"]) elenco.push_back({x["campo"], x["valorePrima"], x["valoreDopo"]});
    campi[riga["entity"]] = elenco.dump();
  }
  EXPECT_EQ(campi, (std::map<std::string, std::string>{{"task", R"([["name","Scavo","Scavo fondazioni"]])"},
                                                       {"wbs", R"([["bac",8400.0,9000.0]])"}}))
      << anteprima.dump();
}

// Two copies write the report of the same day; the one that pulls second keeps its own. The copy whose report gave
// way sees, in the preview, which of the two reports is its own and what it holds, and after the pull the report and
// its field value are announced as removed, with what they held. A third copy that only held that report is told too.
TEST(NomiRighe, UnGiornoSostituitoAltroveEAnnunciato) {
  CopieInRete r(3, tre_task);
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  const auto& c = r.copie[2];
  auto giornata = [](const std::string& f, const std::string& nota, const std::string& meteo) {
    ok("daily_report_crea_giorno", {{"percorso", f}, {"data", "2026-12-16"}, {"nota", nota}});
    ok("daily_report_imposta_valore_campo",
       {{"percorso", f},
        {"giornoId", std::stoll(valore(f, "SELECT id FROM daily_report"))},
        {"campoId", std::stoll(valore(f, "SELECT id FROM daily_report_field_def"))},
        {"valore", meteo}});
    salva_versione(f);
  };
  giornata(a, "Getto pila 2 completato", "sereno");
  ok("sync_push", {{"percorso", a}});
  applica(c);
  giornata(b, "Fermo per pioggia", "pioggia");
  Json scelta = pull_con_scelta(b, [](const Json&) { return std::string("mio"); });
  ASSERT_FALSE(scelta.contains("errore")) << scelta.dump();
  // The copy that kept its own report is told what its choice took from the others: the other copy's report and its
  // field, which never were here, each with its own reason.
  {
    std::map<std::string, std::string> motivi;
    for (const Json& x : scelta["rimosse"]) motivi[x["entity"]] = x["motivo"];
    EXPECT_EQ(motivi, (std::map<std::string, std::string>{{"daily_report", "chiaveTenuta"},
                                                           {"daily_report_field_value", "conChiaveTenuta"}}))
        << scelta.dump();
  }
  ok("sync_push", {{"percorso", b}});

  struct Caso {
    const char* nome;
    std::string copia;
    bool di_questa_copia;
  };
  const Caso casi[] = {{"chi_lo_aveva_fatto", a, true}, {"chi_lo_aveva_ricevuto", c, false}};
  for (const auto& k : casi) {
    SCOPED_TRACE(k.nome);
    Json anteprima = ok("sync_anteprima_pull", {{"percorso", k.copia}});
    int nuovi = 0, eliminati = 0;
    for (const Json& riga : anteprima["righe"]) {
      if (riga["entity"] != "daily_report") continue;
      if (riga["eNuova"] == true) {
        ++nuovi;
        EXPECT_EQ(riga["diQuestaCopia"], false) << riga.dump();
      }
      if (riga["eliminata"] == true) {
        ++eliminati;
        EXPECT_EQ(riga["diQuestaCopia"], k.di_questa_copia) << riga.dump();
        EXPECT_EQ(riga["contenuto"].dump(), R"({"campo":"note","valore":"Getto pila 2 completato"})") << riga.dump();
      }
    }
    EXPECT_EQ(nuovi, 1) << anteprima.dump();
    EXPECT_EQ(eliminati, 1) << anteprima.dump();

    // The preview names each row by itself: what a left-out row takes with it is the apply's to work out. Leaving out
    // the deletion of this copy's report keeps the day here, so the other report and its field cannot come in either.
    for (const Json& riga : anteprima["righe"]) {
      EXPECT_FALSE(riga.contains("esclusiConQuesta")) << riga.dump();
      if (!riga["escludibile"].get<bool>()) continue;
      const bool giorno_tenuto = riga["entity"] == "daily_report" && riga["eliminata"] == true;
      const std::string prova = k.copia + ".esclusione";
      std::filesystem::remove(prova);
      copia_coerente(k.copia, prova);
      Json esito = applica(prova, Json::array({{{"entity", riga["entity"]}, {"entityGlobalUid", riga["entityGlobalUid"]}}}));
      const auto esclusi = std::count_if(esito["nonApplicate"].begin(), esito["nonApplicate"].end(), [](const Json& n) {
        return n.get<std::string>().ends_with(": escluso da questo pull");
      });
      if (giorno_tenuto) {
        EXPECT_EQ(esclusi, 3) << riga.dump() << "\n" << esito.dump();
      } else {
        EXPECT_GE(esclusi, 1) << riga.dump() << "\n" << esito.dump();
      }
    }

    Json esito = applica(k.copia);
    EXPECT_EQ(valore(k.copia, "SELECT note FROM daily_report"), "Fermo per pioggia");
    std::map<std::string, Json> rimosse;
    for (const Json& x : esito["rimosse"]) rimosse[x["entity"]] = x;
    ASSERT_TRUE(rimosse.count("daily_report")) << esito.dump();
    EXPECT_EQ(rimosse["daily_report"]["motivo"], "chiaveCedutaAltrove");
    EXPECT_EQ(rimosse["daily_report"]["etichetta"].dump(), R"({"codice":"2026-12-16"})");
    EXPECT_EQ(rimosse["daily_report"]["contenuto"].dump(), R"({"campo":"note","valore":"Getto pila 2 completato"})");
    ASSERT_TRUE(rimosse.count("daily_report_field_value")) << esito.dump();
    EXPECT_EQ(rimosse["daily_report_field_value"]["motivo"], "eliminataAltrove");
    EXPECT_EQ(rimosse["daily_report_field_value"]["contenuto"].dump(), R"({"campo":"value","valore":"sereno"})");
    EXPECT_EQ(esito["rimosse"].size(), 2u) << esito.dump();
  }
  r.sincronizza();
  r.convergono();
}

// The sentence name of each shape of label, and what is left when the label holds nothing.
TEST(NomiRighe, NomeInFraseDaOgniEtichetta) {
  struct Caso {
    const char* nome;
    const char* tabella;
    const char* etichetta;
    std::optional<std::string> gid;
    const char* atteso;
  };
  const Caso casi[] = {
      {"task", "task", R"({"codice":"3","nome":"Varo"})", "g", "task 3 «Varo»"},
      {"task_solo_uid", "task", R"({"codice":"3"})", "g", "task 3"},
      {"avanzamento", "progress_entry", R"({"task":"1","data":"2026-12-16T08:00:00Z"})", "g",
       "avanzamento del task 1 del 2026-12-16"},
      {"valore_di_campo", "daily_report_field_value", R"({"nome":"Meteo","data":"2026-12-16"})", "g",
       "campo «Meteo» del daily report del 2026-12-16"},
      {"giorno", "daily_report", R"({"codice":"2026-12-16"})", "g", "daily report del 2026-12-16"},
      {"colonna", "kanban_column", R"({"nome":"Da fare","lavagna":"Cantiere"})", "g",
       "colonna «Da fare» della lavagna «Cantiere»"},
      {"voce_di_baseline", "baseline_task", R"({"task":"3","baseline":"Startup"})", "g",
       "task 3 nella baseline «Startup»"},
      {"utente", "user_profile", R"({"codice":"mrossi","nome":"Mario Rossi"})", "g", "utente mrossi (Mario Rossi)"},
      {"etichetta_vuota", "kanban_subtask", "{}", "01a27c03", "kanban_subtask (global_uid 01a27c03)"},
      {"membri_di_altre_tabelle", "kanban_column", R"({"codice":"x"})", "01a27c03",
       "kanban_column (global_uid 01a27c03)"},
      {"senza_global_id", "task", "{}", std::nullopt, "task #42"},
  };
  for (const auto& k : casi) {
    SCOPED_TRACE(k.nome);
    EXPECT_EQ(sincro::nome_in_frase(k.tabella, Json::parse(k.etichetta), k.gid, 42), k.atteso);
  }
}

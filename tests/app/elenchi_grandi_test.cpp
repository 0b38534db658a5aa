// The list replies of a generated project: tasks made in UID order are read straight in id order, any other order
// is sorted; both roads must give the same rows in the same order, written in the JSON library's own forms, and
// the text reserved ahead must never show in the reply.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/comandi/dispatcher.h"
#include "evm-db/apertura.h"
#include "evm-db/generatore/progetto_generato.h"
#include "evm-db/pianificazione/predecessori.h"
#include "evm-db/sqlite.h"

namespace fs = std::filesystem;

namespace {

struct Cartella {
  fs::path p;
  Cartella() {
    std::string modello = (fs::temp_directory_path() / "orvana-elenchi-XXXXXX").string();
    p = mkdtemp(modello.data());
  }
  ~Cartella() {
    std::error_code ec;
    fs::remove_all(p, ec);
  }
};

std::string risposta(const std::string& comando, const std::string& percorso) {
  auto r = smista_comando_json(comando, Json{{"percorso", percorso}});
  EXPECT_TRUE(r && *r) << comando << ": " << (r && !*r ? r->error() : "");
  return r && *r ? **r : std::string();
}

void esegui(const std::string& percorso, const std::string& sql) {
  auto db = apri_database(percorso, ModoApertura::esistente);
  ASSERT_TRUE(db.has_value()) << db.error();
  auto r = db->exec(sql);
  ASSERT_TRUE(r.has_value()) << r.error();
}

// The UIDs in the order every task list must follow, straight from SQL.
std::vector<std::string> uid_in_ordine(const std::string& percorso) {
  auto db = apri_database(percorso, ModoApertura::esistente);
  EXPECT_TRUE(db.has_value());
  auto st = db->prepare("SELECT uid_source FROM task ORDER BY CAST(uid_source AS INTEGER), uid_source");
  EXPECT_TRUE(st.has_value());
  std::vector<std::string> out;
  for (;;) {
    auto r = st->step();
    if (!r || !*r) break;
    out.push_back(st->col_text(0));
  }
  return out;
}

// The list (or the `task` member of the monitoring object) without the task of UID `uid`.
Json senza(Json j, const std::string& uid, const char* chiave_lista) {
  Json& lista = chiave_lista ? j[chiave_lista] : j;
  Json tenuti = Json::array();
  for (auto& r : lista) {
    if (r.value("uid", std::string()) != uid) tenuti.push_back(std::move(r));
  }
  lista = std::move(tenuti);
  return j;
}

const std::string& progetto_generato(const Cartella& c) {
  static std::string percorso;
  percorso = (c.p / "generato.evmproj").string();
  auto p = smista_comando_json("nuovo_progetto", Json{{"percorso", percorso}, {"nome", "Generato"}});
  EXPECT_TRUE(p && *p);
  auto conn = apri_connessione(percorso);
  EXPECT_TRUE(conn.has_value());
  auto e = genera_progetto_massivo(conn->db, conn->project_id, OpzioniGenerazione{.task = 420, .snapshot = 6, .seme = 5});
  EXPECT_TRUE(e.has_value()) << (e ? "" : e.error());
  return percorso;
}

}  // namespace

TEST(ElenchiGrandi, InOrdineDiIdOOrdinatiLeRigheSonoLeStesse) {
  struct Comando {
    const char* nome;
    const char* lista;  // the member that holds the task rows; null: the reply is the list
  };
  const Comando comandi[] = {
      {"elenca_task", nullptr},         {"gantt_elenco", nullptr},        {"task_evm_elenco", nullptr},
      {"avanzamento_elenco", nullptr},  {"assegnazioni_elenco", nullptr}, {"dati_monitoraggio", "task"},
  };
  struct Caso {
    const char* nome;
    const char* uid;  // of the task added out of order
  };
  // Each added task has no links, assignments or snapshot rows: taken out of the reply, the rows are those of the
  // project as generated.
  const Caso casi[] = {
      {"UID minore dell'ultimo id", "0"},
      {"stesso numero di un altro UID", "01"},
      {"UID senza numero", "zeta"},
  };
  Cartella c;
  const std::string& base = progetto_generato(c);
  for (const Comando& k : comandi) {
    SCOPED_TRACE(k.nome);
    const std::string in_ordine = risposta(k.nome, base);
    ASSERT_FALSE(in_ordine.empty());
    // Written as the JSON library writes the same values.
    EXPECT_EQ(codifica_risposta(Json::parse(in_ordine)), in_ordine);
    for (const Caso& caso : casi) {
      SCOPED_TRACE(caso.nome);
      const std::string copia = (c.p / (std::string(caso.uid) + ".evmproj")).string();
      fs::copy_file(base, copia, fs::copy_options::overwrite_existing);
      esegui(copia, std::string("INSERT INTO task (project_id, uid_source, name, is_summary, is_milestone, "
                                "start_planned, finish_planned, duration_planned_days, global_uid) VALUES (1, '") +
                        caso.uid + "', 'Aggiunto', 0, 0, '2025-01-06', '2025-01-06', 1, uuid_v7())");
      const std::string ordinato = risposta(k.nome, copia);
      const Json j = Json::parse(ordinato);
      EXPECT_EQ(codifica_risposta(senza(j, caso.uid, k.lista)), in_ordine);
      if (std::string(k.nome) == "elenca_task") {
        std::vector<std::string> uid;
        for (const auto& r : j) uid.push_back(r["uid"].get<std::string>());
        EXPECT_EQ(uid, uid_in_ordine(copia));
      }
    }
  }
}

// A screen shows the first page of a long list while the whole list is read: the page must be the list's own first
// rows with the whole list's length, whatever the order road, with each task's latest progress taken from older
// snapshots where the newest has no row, and its links and level as in the whole list. The progress grid leaves the
// summary tasks out (the first task of the plan is one), and names each task's latest entry; a limit below one is
// refused in the same words for every list.
TEST(ElenchiGrandi, LaPrimaPaginaSonoLePrimeRigheDellElenco) {
  Cartella c;
  const std::string& base = progetto_generato(c);
  const std::string disordinato = (c.p / "disordinato.evmproj").string();
  fs::copy_file(base, disordinato, fs::copy_options::overwrite_existing);
  // Out of id order (the sort road); the newest snapshot without some early tasks' rows; a progress left empty.
  esegui(disordinato,
         "INSERT INTO task (project_id, uid_source, name, is_summary, is_milestone, start_planned, finish_planned, "
         "duration_planned_days, global_uid) VALUES (1, '0', 'Aggiunto', 0, 0, '2025-01-06', '2025-01-06', 1, "
         "uuid_v7());"
         "DELETE FROM snapshot_task WHERE snapshot_id = (SELECT id FROM status_snapshot ORDER BY status_date DESC, "
         "id DESC LIMIT 1) AND task_id IN (SELECT id FROM task ORDER BY id LIMIT 12 OFFSET 3);"
         "UPDATE snapshot_task SET pct_complete = NULL WHERE task_id = (SELECT id FROM task ORDER BY id LIMIT 1 "
         "OFFSET 20);"
         // Progress entries: the latest one of each task is the one its row names.
         "INSERT INTO progress_entry (snapshot_id, task_id, entered_at, pct_complete, state, note) SELECT "
         "(SELECT MIN(id) FROM status_snapshot), id, '2025-01-06', 0.5, 'respinto', 'troppo' FROM task WHERE id % 3 "
         "= 0 AND id < 80;"
         "INSERT INTO progress_entry (snapshot_id, task_id, entered_at, pct_complete, state) SELECT "
         "(SELECT MIN(id) FROM status_snapshot), id, '2025-01-07', 0.6, 'inviato' FROM task WHERE id % 2 = 0 AND "
         "id < 80;");
  for (const std::string& percorso : {base, disordinato}) {
    for (const char* comando : {"task_evm_elenco", "gantt_elenco", "avanzamento_elenco"}) {
      SCOPED_TRACE(percorso + " " + comando);
      const Json tutto = Json::parse(risposta(comando, percorso));
      ASSERT_GT(tutto.size(), 60u);
      for (int64_t limite : {int64_t{1}, int64_t{37}, static_cast<int64_t>(tutto.size()), int64_t{100000}}) {
        SCOPED_TRACE(limite);
        auto r = smista_comando_json(comando, Json{{"percorso", percorso}, {"limite", limite}});
        ASSERT_TRUE(r && *r) << (r && !*r ? r->error() : "");
        const auto n = std::min<std::size_t>(static_cast<std::size_t>(limite), tutto.size());
        Json pagina = Json::object();
        pagina["righe"] = Json(std::vector<Json>(tutto.begin(), tutto.begin() + n));
        pagina["totale"] = tutto.size();
        EXPECT_EQ(**r, codifica_risposta(pagina));
      }
      for (int64_t limite : {int64_t{0}, int64_t{-3}}) {
        auto r = smista_comando_json(comando, Json{{"percorso", percorso}, {"limite", limite}});
        ASSERT_TRUE(r && !*r);
        EXPECT_EQ(r->error(), "il limite deve essere un numero intero positivo");
      }
    }
  }
}

namespace {

// Every piece an output receives, in order.
class UscitaRaccolta : public UscitaJson {
 public:
  void scrivi(std::string_view pezzo) override { pezzi.emplace_back(pezzo); }
  std::vector<std::string> pezzi;
};

}  // namespace

// A reply sent to an output piece by piece (as `invoke` prints it) must be, joined, byte for byte the reply made whole
// in memory (as the window takes it): for the lists written row by row, on both order roads and as first pages, and
// for a reply made whole by its handler. A list long enough goes out in several pieces, each ending after a row.
TEST(ElenchiGrandi, LaRispostaInviataAPezziELaRispostaIntera) {
  Cartella c;
  const std::string& base = progetto_generato(c);
  const std::string disordinato = (c.p / "disordinato-pezzi.evmproj").string();
  fs::copy_file(base, disordinato, fs::copy_options::overwrite_existing);
  esegui(disordinato,
         "INSERT INTO task (project_id, uid_source, name, is_summary, is_milestone, start_planned, finish_planned, "
         "duration_planned_days, global_uid) VALUES (1, '0', 'Aggiunto \"àè\"', 0, 0, '2025-01-06', '2025-01-06', 1, "
         "uuid_v7())");
  struct Caso {
    const char* comando;
    Json extra;        // arguments besides the file
    bool in_piu_pezzi;  // long enough to go out in more than one piece
  };
  const Caso casi[] = {
      {"task_evm_elenco", Json::object(), true},
      {"task_evm_elenco", Json{{"limite", 37}}, false},
      {"gantt_elenco", Json::object(), true},
      {"gantt_elenco", Json{{"limite", 5}}, false},
      {"elenca_task", Json::object(), true},
      {"assegnazioni_elenco", Json::object(), false},
      {"avanzamento_elenco", Json::object(), false},
      {"avanzamento_elenco", Json{{"limite", 7}}, false},
      {"dati_monitoraggio", Json::object(), false},
      {"dati_monitoraggio", Json{{"soloData", true}}, false},
      {"wbs_elenco", Json::object(), false},
      {"dashboard", Json::object(), false},
  };
  for (const std::string& percorso : {base, disordinato}) {
    for (const Caso& k : casi) {
      Json args = k.extra;
      args["percorso"] = percorso;
      SCOPED_TRACE(percorso + " " + k.comando + " " + k.extra.dump());
      auto intera = smista_comando_json(k.comando, args);
      ASSERT_TRUE(intera && *intera) << (intera && !*intera ? intera->error() : "");
      UscitaRaccolta uscita;
      auto inviata = smista_comando_json(k.comando, args, &uscita);
      ASSERT_TRUE(inviata && *inviata) << (inviata && !*inviata ? inviata->error() : "");
      EXPECT_EQ(**inviata, "");
      std::string unita;
      for (const std::string& pezzo : uscita.pezzi) unita += pezzo;
      EXPECT_EQ(unita, **intera);
      if (k.in_piu_pezzi) {
        EXPECT_GT(uscita.pezzi.size(), 1u);
      }
      for (std::size_t i = 0; i + 1 < uscita.pezzi.size(); ++i) EXPECT_EQ(uscita.pezzi[i].back(), '}');
    }
  }
  // A refused argument sends nothing.
  UscitaRaccolta uscita;
  auto r = smista_comando_json("task_evm_elenco", Json{{"percorso", base}, {"limite", 0}}, &uscita);
  ASSERT_TRUE(r && !*r);
  EXPECT_TRUE(uscita.pezzi.empty());
}

// The command-line runner prints such a list as it is read: what it prints, with the arguments on its command line or
// on its standard input, is the reply made whole and a newline.
TEST(ElenchiGrandi, InvokeStampaLaRispostaIntera) {
  Cartella c;
  const std::string& base = progetto_generato(c);
  const Json args{{"percorso", base}};
  const std::string intera = risposta("task_evm_elenco", base);
  const std::string file_args = (c.p / "args.json").string();
  {
    std::FILE* f = std::fopen(file_args.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string testo = args.dump();
    ASSERT_EQ(std::fwrite(testo.data(), 1, testo.size(), f), testo.size());
    std::fclose(f);
  }
  const std::string invoke = std::string(ORVANA_DIR_BUILD) + "/invoke";
  for (const std::string& comando : {"'" + invoke + "' task_evm_elenco '" + args.dump() + "'",
                                     "'" + invoke + "' task_evm_elenco - < '" + file_args + "'"}) {
    SCOPED_TRACE(comando);
    std::FILE* p = ::popen(comando.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string stampato;
    char buf[1 << 16];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) stampato.append(buf, n);
    EXPECT_EQ(::pclose(p), 0);
    EXPECT_TRUE(stampato == intera + "\n") << stampato.size() << " " << intera.size();
  }
}

namespace {

// The task EVM list read in id order takes each task's links from a cursor walking alongside the tasks: its texts
// must be those of the map of every task's text, with links added whose UIDs sort differently as numbers and as
// text, several per task, with lags, and a task whose only link comes from a task listed after it.
TEST(ElenchiGrandi, IPredecessoriLettiInsiemeAiTaskSonoQuelliDellaMappa) {
  Cartella c;
  const std::string& base = progetto_generato(c);
  esegui(base,
         "INSERT INTO task (project_id, uid_source, name, is_summary, is_milestone, start_planned, finish_planned, "
         "duration_planned_days, global_uid) VALUES "
         "(1, '100000', 'Nove', 0, 0, '2025-01-06', '2025-01-06', 1, uuid_v7()),"
         "(1, '100001', 'Dieci', 0, 0, '2025-01-06', '2025-01-06', 1, uuid_v7()),"
         "(1, '100002', 'Ultimo', 0, 0, '2025-01-06', '2025-01-06', 1, uuid_v7());"
         "INSERT INTO dependency (pred_id, succ_id, type, lag_minutes) SELECT p.id, s.id, 'SS', 100 FROM task p, "
         "task s WHERE p.uid_source = '100002' AND s.uid_source = '100000';"
         "INSERT INTO dependency (pred_id, succ_id, type, lag_minutes) SELECT p.id, s.id, 'FS', 0 FROM task p, "
         "task s WHERE p.uid_source = '100002' AND s.uid_source = '100001';"
         "INSERT INTO dependency (pred_id, succ_id, type, lag_minutes) SELECT p.id, s.id, 'FF', -240 FROM task p, "
         "task s WHERE p.uid_source = '100000' AND s.uid_source = '100001';");
  const Json righe = Json::parse(risposta("task_evm_elenco", base));
  auto conn = apri_connessione(base);
  ASSERT_TRUE(conn.has_value());
  auto testi = testi_predecessori(conn->db, conn->project_id);
  ASSERT_TRUE(testi.has_value()) << testi.error();
  std::size_t con_legami = 0;
  for (const auto& r : righe) {
    const int64_t id = r["id"].get<int64_t>();
    SCOPED_TRACE(id);
    const std::string atteso = testi->contains(id) ? testi->at(id) : std::string();
    EXPECT_EQ(r["predecessori"].get<std::string>(), atteso);
    if (atteso.find(", ") != std::string::npos) ++con_legami;
  }
  EXPECT_EQ(righe.size(), uid_in_ordine(base).size());
  EXPECT_GT(con_legami, 0u);
}

}  // namespace

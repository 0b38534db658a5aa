// Two processes write and save versions on one file at the same time, through tools/invoke: no change is lost.
// Every successful edit ends up in exactly one version or is still waiting for the next one.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "evm-db/apertura.h"
#include "tests/db/aiuto_db.h"

namespace {

const std::string kInvoke = std::string(ORVANA_DIR_BUILD) + "/invoke";

Json chiamata(const std::string& cmd, Json args) { return Json{{"cmd", cmd}, {"args", std::move(args)}}; }

std::string scrivi_lotto(const CartellaTemporanea& c, const std::string& nome, const std::vector<Json>& chiamate) {
  const std::string file = c.file(nome);
  std::ofstream f(file);
  for (const Json& ch : chiamate) f << ch.dump() << "\n";
  return file;
}

std::vector<Json> leggi_risposte(FILE* p) {
  std::string testo;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p)) testo.append(buffer, n);
  EXPECT_EQ(::pclose(p), 0);
  std::vector<Json> out;
  std::istringstream righe(testo);
  for (std::string riga; std::getline(righe, riga);) out.push_back(Json::parse(riga));
  return out;
}

FILE* avvia(const std::string& ingresso) {
  return ::popen(("'" + kInvoke + "' --batch < '" + ingresso + "'").c_str(), "r");
}

// The whole value of a commit side, or of the current row, as the test compares it.
std::string nome_in(const std::string& json) {
  if (json.empty()) return {};
  Json j = Json::parse(json);
  return j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : std::string();
}

TEST(VersioniTraProcessi, NessunaModificaPersa) {
  ASSERT_TRUE(std::filesystem::exists(kInvoke)) << "build the invoke target first";
  CartellaTemporanea c;
  const std::string p = c.file("condiviso.evmproj");

  // Twenty tasks per writer, committed by a first version: the renames below are then modifications.
  constexpr int kTask = 20;
  std::vector<Json> preparazione{chiamata("nuovo_progetto", {{"percorso", p}, {"nome", "Condiviso"}})};
  for (int i = 0; i < 2 * kTask; ++i) {
    preparazione.push_back(chiamata("crea_task", {{"percorso", p}, {"input", {{"nome", "T" + std::to_string(i)}}}}));
  }
  preparazione.push_back(chiamata("salva_versione", {{"percorso", p}}));
  auto pronto = leggi_risposte(avvia(scrivi_lotto(c, "preparazione.jsonl", preparazione)));
  ASSERT_EQ(pronto.size(), preparazione.size());
  for (const Json& r : pronto) ASSERT_TRUE(r.contains("ok")) << r;
  const int64_t commit_iniziali = 2 * kTask;

  // Each writer renames all its tasks, then renames them all again, saving a version every few edits of the second
  // round. A save then finds many rows marked, among them rows that the other writer is renaming for the second and
  // last time: a change lost there would stay lost. New tasks are created along the way.
  struct Modifica {
    int64_t task_id;  // 0: a creation, whose id comes from the reply; -1: a save
    std::string nome;
  };
  std::vector<std::vector<Json>> lotti(2);
  std::vector<std::vector<Modifica>> attese(2);
  for (int w = 0; w < 2; ++w) {
    for (const char* giro : {"a", "b"}) {
      for (int k = 0; k < kTask; ++k) {
        const int64_t id = 1 + w * kTask + k;  // the tasks made above
        const std::string nome = "W" + std::to_string(w) + "-" + std::to_string(k) + giro;
        lotti[w].push_back(chiamata("task_imposta_nome", {{"percorso", p}, {"id", id}, {"nome", nome}}));
        attese[w].push_back({id, nome});
        if (giro[0] == 'b' && k % 4 == 3) {
          lotti[w].push_back(chiamata("salva_versione", {{"percorso", p}}));
          attese[w].push_back({-1, ""});
        }
        if (k % 5 == 4) {
          const std::string nuovo = "W" + std::to_string(w) + "-N" + std::to_string(k) + giro;
          lotti[w].push_back(chiamata("crea_task", {{"percorso", p}, {"input", {{"nome", nuovo}}}}));
          attese[w].push_back({0, nuovo});
        }
      }
    }
  }
  FILE* a = avvia(scrivi_lotto(c, "w0.jsonl", lotti[0]));
  FILE* b = avvia(scrivi_lotto(c, "w1.jsonl", lotti[1]));
  ASSERT_TRUE(a && b);
  std::vector<std::vector<Json>> risposte{leggi_risposte(a), leggi_risposte(b)};

  // The last successful edit of each row, by task id. A write may lose its turn (SQLite's "database is locked" after
  // the wait); it then changed nothing and is no edit.
  std::map<int64_t, std::string> ultime;
  int riuscite = 0, salvataggi = 0;
  for (int w = 0; w < 2; ++w) {
    ASSERT_EQ(risposte[w].size(), lotti[w].size());
    for (std::size_t i = 0; i < risposte[w].size(); ++i) {
      const Json& r = risposte[w][i];
      if (!r.contains("ok")) {
        EXPECT_EQ(r["errore"], kDatabaseBloccato) << lotti[w][i];
        continue;
      }
      const Modifica& m = attese[w][i];
      if (m.task_id < 0) {
        ++salvataggi;
        continue;
      }
      ++riuscite;
      ultime[m.task_id == 0 ? r["ok"]["id"].get<int64_t>() : m.task_id] = m.nome;
    }
  }
  EXPECT_GE(riuscite, kTask) << "too few edits went through to test anything";
  EXPECT_GT(salvataggi, 0);

  // Every row holds its last edit, and that edit is in exactly one version after the first, or is still marked.
  auto verifica = [&](bool tutto_salvato) {
    auto db = apri_database(p, ModoApertura::esistente);
    ASSERT_TRUE(db.has_value()) << db.error();
    for (const auto& [id, nome] : ultime) {
      SCOPED_TRACE(nome);
      const std::string sid = std::to_string(id);
      EXPECT_EQ(valore(*db, "SELECT name FROM task WHERE id = " + sid), nome);
      auto st = db->prepare("SELECT after_json FROM audit_log WHERE entity = 'task' AND entity_id = ?1 AND local_seq > ?2");
      ASSERT_TRUE(st.has_value());
      st->bind_int64(1, id);
      st->bind_int64(2, commit_iniziali);
      int volte = 0;
      for (auto r = st->step(); r && *r; r = st->step()) volte += nome_in(st->col_text(0)) == nome ? 1 : 0;
      const bool in_attesa =
          valore(*db, "SELECT COUNT(*) FROM dirty_entity WHERE entity = 'task' AND entity_id = " + sid) == "1";
      EXPECT_EQ(volte + (in_attesa ? 1 : 0), 1) << "in versions " << volte << " times, pending " << in_attesa;
      if (tutto_salvato) {
        EXPECT_FALSE(in_attesa);
      }
    }
    // Only edited rows are marked, and every local_seq is used once, from 1 on without a gap.
    EXPECT_EQ(valore(*db, "SELECT COUNT(*) FROM dirty_entity WHERE entity <> 'task'"), "0");
    EXPECT_EQ(valore(*db, "SELECT COUNT(*) || ' ' || MAX(local_seq) FROM audit_log"),
              valore(*db, "SELECT COUNT(DISTINCT local_seq) || ' ' || COUNT(*) FROM audit_log"));
  };
  verifica(false);

  // The last edits of each writer may still wait: one more version takes them all.
  auto ultima = leggi_risposte(avvia(scrivi_lotto(c, "fine.jsonl", {chiamata("salva_versione", {{"percorso", p}})})));
  ASSERT_EQ(ultima.size(), 1u);
  ASSERT_TRUE(ultima[0].contains("ok")) << ultima[0];
  verifica(true);
}

}  // namespace

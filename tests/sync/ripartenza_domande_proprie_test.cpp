// A question a re-join leaves belongs to the copy that re-joined and leaves with its answer: founding a hub from that
// copy keeps it there and puts none into hub.evmproj, and a copy made from a hub file (even one an older version
// founded with its founder's questions in it) never asks another copy's question.
#include <gtest/gtest.h>

#include "evm-sync/trasporto.h"
#include "tests/sync/rete_copie.h"

using namespace prova_sync;
namespace fs = std::filesystem;

namespace {

constexpr const char* kUltimoPull =
    "SELECT warnings_json FROM import_log WHERE kind = 'pacchetto' ORDER BY id DESC LIMIT 1";

// c1 renames task 1 and its package is lost from the folder after c0 and c2 took c2's rename of it: c1's re-join
// leaves it the question on the task's name.
struct Squadra {
  CopieInRete r{3, con_task({"Scavo", "Getto"})};
  const std::string& c0 = r.copie[0];
  const std::string& c1 = r.copie[1];
  const std::string& c2 = r.copie[2];

  Squadra() {
    rinomina(c1, "Scavo", "Scavo c1");
    rinomina(c2, "Scavo", "Scavo c2");
    EXPECT_TRUE(ok("sync_push", {{"percorso", c2}})["inviato"].get<bool>());
    ok("sync_pull", {{"percorso", c0}});
    auto elenco = sincro::elenca_applied(r.hub);
    EXPECT_TRUE(elenco && elenco->size() == 2u);
    if (elenco && elenco->size() == 2u) fs::remove(fs::path(r.hub) / "applied" / (*elenco)[1].nome);
    EXPECT_EQ(ok("sync_riparti_da_hub", {{"percorso", c1}})["domande"].size(), 1u);
  }

  [[nodiscard]] static std::string nome(const std::string& f) {
    return valore(f, "SELECT name FROM task WHERE uid_source = 1");
  }

  // A new computer joins the hub in `cartella` by copying its hub file, as the README tells it to.
  [[nodiscard]] std::string unisci_copia(const std::string& cartella, const std::string& nome_file) const {
    const std::string f = r.c.file(nome_file);
    fs::copy_file(fs::path(cartella) / "hub.evmproj", f);
    EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", f}, {"cartella", cartella}}).is_null());
    return f;
  }
};

size_t domande(const std::string& f) { return ok("sync_anteprima_pull", {{"percorso", f}})["conflitti"].size(); }

}  // namespace

// The copy with a question founds a new hub: the question stays with it, the hub file has none, a copy that joins
// by copying the hub file asks nothing, and the answer reaches it as a plain change.
TEST(RipartenzaDomandeProprie, FondareUnHubNonPortaLaDomandaNelFileDellHub) {
  Squadra s;
  const std::string nuovo = s.r.c.file("hub-nuovo");
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.c1}, {"cartella", nuovo}}).is_null());
  const std::string nel_hub = valore((fs::path(nuovo) / "hub.evmproj").string(), kUltimoPull);
  EXPECT_EQ(nel_hub.find("domanda della ripartenza"), std::string::npos) << nel_hub;
  const std::string d = s.unisci_copia(nuovo, "d.evmproj");
  EXPECT_EQ(domande(d), 0u);
  EXPECT_EQ(domande(s.c1), 1u);
  Json esito = pull_con_scelta(s.c1, [](const Json&) { return std::string("mio"); });
  EXPECT_FALSE(esito.contains("errore")) << esito.dump();
  ok("sync_push", {{"percorso", s.c1}});
  ok("sync_pull", {{"percorso", d}});
  EXPECT_EQ(Squadra::nome(d), "Scavo c1");
  EXPECT_EQ(domande(d), 0u);
}

// A hub file that holds another copy's question, as an older version left it when that copy founded the hub: a copy
// made from it does not ask it, neither before nor after its first push, and nor does a copy that re-joins from it.
TEST(RipartenzaDomandeProprie, UnaCopiaDelFileDellHubNonEreditaLeDomandeAltrui) {
  Squadra s;
  {
    // The founder's record of its last pull, questions and all, in the hub file.
    const std::string note = valore(s.c1, kUltimoPull);
    ASSERT_NE(note.find("domanda della ripartenza"), std::string::npos) << note;
    Db hub = apri(s.r.file_hub());
    auto st = hub.prepare(
        "INSERT INTO import_log (kind, file, timestamp, warnings_json) VALUES ('pacchetto', ?1, '2026-01-01T00:00:00Z', ?2)");
    ASSERT_TRUE(st.has_value());
    st->bind_text(1, s.r.hub);
    st->bind_text(2, note);
    ASSERT_TRUE(st->execute().has_value());
  }
  const std::string d = s.unisci_copia(s.r.hub, "d.evmproj");
  EXPECT_EQ(domande(d), 0u);
  ok("task_imposta_nome", {{"percorso", d}, {"id", id_task(d, "Getto")}, {"nome", "Getto d"}});
  salva_versione(d);
  EXPECT_TRUE(ok("sync_push", {{"percorso", d}})["inviato"].get<bool>());
  EXPECT_EQ(domande(d), 0u);
  Json r = ok("sync_riparti_da_hub", {{"percorso", s.c0}});
  EXPECT_EQ(r["domande"].size(), 0u) << r.dump();
  EXPECT_EQ(domande(s.c0), 0u);
  // The copy the question belongs to still asks it.
  EXPECT_EQ(domande(s.c1), 1u);
}

// Several copies and one hub folder driven through separate processes of the command runner, as several windows and
// computers would. The test build of the runner ends itself at a named step of a push or a pull when asked, so every
// crash point is tried; afterwards the copies and the hub must hold the same rows, the hub's revisions must be
// exactly 1..N, and every edit of the script must be there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <thread>
#include <random>

#include "evm-sync/trasporto.h"
#include "tests/sync/aiuto_processi.h"
#include "tests/sync/aiuto_sync.h"

using namespace prova_sync;
namespace fs = std::filesystem;

namespace {

struct Rete {
  Cartella c;
  std::string hub = c.file("hub");
  std::vector<std::string> copie;

  explicit Rete(int n) {
    const std::string a = c.file("c0.evmproj");
    ok_p("nuovo_progetto", {{"percorso", a}, {"nome", "Rete"}});
    ok_p("crea_wbs", {{"percorso", a}, {"codice", "1"}, {"nome", "Opere"}});
    for (int i = 1; i <= 4; ++i) {
      ok_p("crea_task", {{"percorso", a}, {"input", {{"nome", "T" + std::to_string(i)}, {"codiceWbs", "1"}}}});
    }
    ok_p("salva_versione", {{"percorso", a}});
    ok_p("sync_configura_hub", {{"percorso", a}, {"cartella", hub}});
    EXPECT_EQ(ok_p("sync_push", {{"percorso", a}})["nuovaRevisione"], 1);
    copie.push_back(a);
    for (int i = 1; i < n; ++i) {
      const std::string f = c.file("c" + std::to_string(i) + ".evmproj");
      fs::copy_file(fs::path(hub) / "hub.evmproj", f);
      ok_p("sync_configura_hub", {{"percorso", f}, {"cartella", hub}});
      copie.push_back(f);
    }
  }

  std::string id_task(const std::string& f, const std::string& uid) {
    return valore(f, "SELECT id FROM task WHERE uid_source = '" + uid + "'");
  }

  Uscita rinomina(const std::string& f, const std::string& uid, const std::string& nome) {
    const std::string id = id_task(f, uid);
    if (id.empty()) return {};
    return invoca("task_imposta_nome", {{"percorso", f}, {"id", std::stoll(id)}, {"nome", nome}});
  }

  // A user who waited out a lock left by a crashed push.
  void invecchia_lock() {
    const fs::path lock = fs::path(hub) / "hub.lock";
    if (!fs::exists(lock)) return;
    fs::last_write_time(lock, fs::file_time_type::clock::now() - std::chrono::seconds(121));
  }

  // Pull with every conflict kept "mine", as a user who knows their edits are the newest would.
  Uscita pull(const std::string& f, const std::string& guasto = "") {
    Uscita a = invoca("sync_anteprima_pull", {{"percorso", f}});
    if (a.codice != 0) return a;
    Json ris = Json::array();
    for (const auto& k : a.risposta["conflitti"]) {
      Json campo = k["tipo"]["tipo"] == "campoDiverso" ? k["tipo"]["campo"] : Json(nullptr);
      ris.push_back({{"entity", k["entity"]}, {"entityGlobalUid", k["entityGlobalUid"]}, {"campo", campo}, {"lato", "mio"}});
    }
    return invoca("sync_applica_pull", {{"percorso", f}, {"risoluzioni", ris}, {"escludi", Json::array()}}, guasto);
  }

  // Save, pull and push on every copy until nothing moves, then a closing edit that every copy receives (the next
  // push is also what brings the hub file forward after a crash between filing and committing).
  void sincronizza_tutto() {
    for (int giro = 0; giro < 4; ++giro) {
      bool mosso = false;
      for (const auto& f : copie) {
        invecchia_lock();
        ok_p("salva_versione", {{"percorso", f}});
        Uscita p = pull(f);
        EXPECT_EQ(p.codice, 0) << p.risposta.dump();
        if (p.codice == 0 && p.risposta["pacchettiApplicati"] != 0) mosso = true;
        Uscita s = invoca("sync_push", {{"percorso", f}});
        EXPECT_EQ(s.codice, 0) << s.risposta.dump();
        if (s.codice == 0 && s.risposta["inviato"] == true) mosso = true;
      }
      if (!mosso) break;
    }
    const std::string nota = "chiusura " + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    rinomina(copie[0], "4", nota);
    ok_p("salva_versione", {{"percorso", copie[0]}});
    EXPECT_EQ(pull(copie[0]).codice, 0);
    EXPECT_EQ(ok_p("sync_push", {{"percorso", copie[0]}})["inviato"], true);
    for (const auto& f : copie) EXPECT_EQ(pull(f).codice, 0);
  }

  void verifica_invarianti() {
    auto elenco = sincro::elenca_applied(hub);
    ASSERT_TRUE(elenco) << elenco.error();
    for (std::size_t i = 0; i < elenco->size(); ++i) {
      EXPECT_EQ((*elenco)[i].revisione, static_cast<int64_t>(i + 1)) << (*elenco)[i].nome;
    }
    auto stato = sincro::leggi_stato_hub(hub);
    ASSERT_TRUE(stato) << stato.error();
    EXPECT_EQ(stato->revision, static_cast<int64_t>(elenco->size()));
    const std::string hub_db = (fs::path(hub) / "hub.evmproj").string();
    EXPECT_EQ(valore(hub_db, "SELECT last_known_hub_revision FROM hub_sync_state"), std::to_string(elenco->size()));
    const std::string atteso = impronta_task(hub_db);
    for (const auto& f : copie) {
      EXPECT_EQ(impronta_task(f), atteso) << f;
      EXPECT_EQ(valore(f, "SELECT last_known_hub_revision FROM hub_sync_state"), std::to_string(elenco->size()));
      EXPECT_EQ(valore(f, "SELECT COUNT(*) FROM audit_log WHERE pushed_in_package IS NULL"), "0") << f;
    }
  }

  std::string nome(const std::string& f, const std::string& uid) {
    return valore(f, "SELECT name FROM task WHERE uid_source = '" + uid + "'");
  }
};

}  // namespace

// One test per crash point: each point plays a network of copies of its own through many processes, so all the
// points in one test ran for minutes on a loaded machine; apart, each stays far below the limit and names its point.
namespace {

std::string nome_punto(const testing::TestParamInfo<std::string>& i) {
  std::string n = i.param;
  std::replace(n.begin(), n.end(), '.', '_');
  return n;
}

}  // namespace

class CrashInOgniPuntoDelPush : public testing::TestWithParam<std::string> {};

TEST_P(CrashInOgniPuntoDelPush, LeCopieConvergono) {
  const std::string& punto = GetParam();
  Rete r(2);
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  r.rinomina(a, "1", "A " + punto);
  ok_p("salva_versione", {{"percorso", a}});
  Uscita crash = invoca("sync_push", {{"percorso", a}}, punto);
  EXPECT_EQ(crash.codice, 86);
  r.rinomina(b, "2", "B " + punto);
  r.sincronizza_tutto();
  r.verifica_invarianti();
  for (const auto& f : r.copie) {
    EXPECT_EQ(r.nome(f, "1"), "A " + punto);
    EXPECT_EQ(r.nome(f, "2"), "B " + punto);
  }
}

INSTANTIATE_TEST_SUITE_P(SyncMultiprocesso, CrashInOgniPuntoDelPush, testing::ValuesIn(kPuntiPush), nome_punto);

class CrashInOgniPuntoDelPullLasciaLaCopiaComEra : public testing::TestWithParam<std::string> {};

TEST_P(CrashInOgniPuntoDelPullLasciaLaCopiaComEra, LeCopieConvergono) {
  const std::string& punto = GetParam();
  Rete r(2);
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  r.rinomina(a, "1", "A " + punto);
  ok_p("salva_versione", {{"percorso", a}});
  ok_p("sync_push", {{"percorso", a}});
  r.rinomina(b, "1", "B " + punto);  // a conflict kept "mine"
  r.rinomina(b, "3", "B3 " + punto);
  ok_p("salva_versione", {{"percorso", b}});
  const std::string prima = leggi_tutto(b);
  EXPECT_EQ(r.pull(b, punto).codice, 86);
  EXPECT_EQ(leggi_tutto(b), prima);
  r.sincronizza_tutto();
  r.verifica_invarianti();
  for (const auto& f : r.copie) {
    EXPECT_EQ(r.nome(f, "1"), "B " + punto);
    EXPECT_EQ(r.nome(f, "3"), "B3 " + punto);
  }
}

INSTANTIATE_TEST_SUITE_P(SyncMultiprocesso, CrashInOgniPuntoDelPullLasciaLaCopiaComEra, testing::ValuesIn(kPuntiPull),
                         nome_punto);

TEST(SyncMultiprocesso, DuePusherInsiemeELockScaduto) {
  Rete r(3);
  for (int i = 0; i < 3; ++i) {
    r.rinomina(r.copie[static_cast<std::size_t>(i)], std::to_string(i + 1), "P" + std::to_string(i));
    ok_p("salva_versione", {{"percorso", r.copie[static_cast<std::size_t>(i)]}});
  }
  std::vector<std::future<Uscita>> insieme;
  for (const auto& f : r.copie) {
    insieme.push_back(std::async(std::launch::async, [f] { return invoca("sync_push", {{"percorso", f}}); }));
  }
  int accettati = 0;
  for (auto& u : insieme) {
    Uscita x = u.get();
    if (x.codice == 0) {
      ++accettati;
    } else {
      const std::string m = x.risposta.is_string() ? x.risposta.get<std::string>() : x.risposta.dump();
      EXPECT_TRUE(m.starts_with("push rifiutato: costruito sulla revisione 1") ||
                  m.starts_with("hub occupato da un altro push: riprova più tardi"))
          << m;
    }
  }
  EXPECT_EQ(accettati, 1);

  // A live lock (5 seconds old) makes a push give up, saying when the lock will count as abandoned, and leaves the lock
  // alone; one older than 120 seconds is broken.
  const fs::path lock = fs::path(r.hub) / "hub.lock";
  { std::ofstream(lock) << "altro"; }
  fs::last_write_time(lock, fs::file_time_type::clock::now() - std::chrono::seconds(5));
  r.rinomina(r.copie[0], "4", "dopo il lock");
  ok_p("salva_versione", {{"percorso", r.copie[0]}});
  (void)r.pull(r.copie[0]);
  Uscita occupato = invoca("sync_push", {{"percorso", r.copie[0]}});
  EXPECT_TRUE(occupato.risposta.is_string() && occupato.risposta.get<std::string>().starts_with(
      "hub occupato da un altro push: riprova più tardi (il lock sarà considerato abbandonato fra "))
      << occupato.risposta.dump();
  EXPECT_TRUE(fs::exists(lock));
  r.invecchia_lock();
  EXPECT_EQ(ok_p("sync_push", {{"percorso", r.copie[0]}})["inviato"], true);
  EXPECT_FALSE(fs::exists(lock));

  r.sincronizza_tutto();
  r.verifica_invarianti();
  for (const auto& f : r.copie) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r.nome(f, std::to_string(i + 1)), "P" + std::to_string(i));
  }
}

TEST(SyncMultiprocesso, StatoIllegibileERigheCollegateCreateInsieme) {
  Rete r(2);
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  { std::ofstream(fs::path(r.hub) / "hub_state.json") << "{non json"; }
  EXPECT_EQ(ok_p("sync_stato", {{"percorso", b}})["revisioneHub"], 1);
  // A WBS node and a task placed under it, made and pushed together.
  ok_p("crea_wbs", {{"percorso", a}, {"codice", "2"}, {"nome", "Impianti"}});
  ok_p("crea_task", {{"percorso", a}, {"input", {{"nome", "Quadro"}, {"codiceWbs", "2"}}}});
  ok_p("salva_versione", {{"percorso", a}});
  EXPECT_EQ(ok_p("sync_push", {{"percorso", a}})["nuovaRevisione"], 2);
  r.sincronizza_tutto();
  r.verifica_invarianti();
  EXPECT_EQ(valore(b, "SELECT w.code FROM task t JOIN wbs w ON w.id = t.wbs_id WHERE t.name = 'Quadro'"), "2");
}

TEST(SyncMultiprocesso, Casuale) {
  const char* env = std::getenv("ORVANA_SEME_SYNC");
  const uint32_t seme = env ? static_cast<uint32_t>(std::stoul(env)) : 20261214u;
  const int passi = env && std::getenv("ORVANA_PASSI_SYNC") ? std::atoi(std::getenv("ORVANA_PASSI_SYNC")) : 200;
  SCOPED_TRACE("seme " + std::to_string(seme) + " (ORVANA_SEME_SYNC per ripetere)");
  std::mt19937 g(seme);
  Rete r(3);
  auto caso = [&](int n) { return static_cast<int>(g() % static_cast<uint32_t>(n)); };
  for (int passo = 0; passo < passi; ++passo) {
    const auto& f = r.copie[static_cast<std::size_t>(caso(3))];
    switch (caso(6)) {
      case 0:
      case 1: r.rinomina(f, std::to_string(1 + caso(4)), "n" + std::to_string(passo)); break;
      case 2: ok_p("salva_versione", {{"percorso", f}}); break;
      case 3: {
        r.invecchia_lock();
        const bool crash = caso(3) == 0;
        Uscita u = invoca("sync_push", {{"percorso", f}}, crash ? kPuntiPush[static_cast<std::size_t>(caso(9))] : "");
        EXPECT_TRUE(u.codice == 0 || u.codice == 1 || u.codice == 86) << "passo " << passo;
        break;
      }
      default: {
        const bool crash = caso(4) == 0;
        ok_p("salva_versione", {{"percorso", f}});
        Uscita u = r.pull(f, crash ? kPuntiPull[static_cast<std::size_t>(caso(2))] : "");
        EXPECT_TRUE(u.codice == 0 || u.codice == 86) << "passo " << passo << ": " << u.risposta.dump();
      }
    }
  }
  r.sincronizza_tutto();
  r.verifica_invarianti();
}

// A pull preview run from a second window while this file's push waits for the hub writes nothing: the push is
// accepted and recorded, and its commits do not come back as a conflict with its own package.
TEST(SyncMultiprocesso, AnteprimaDuranteUnPushDelloStessoFile) {
  Rete r(2);
  const auto& a = r.copie[0];
  r.rinomina(a, "1", "durante il push");
  ok_p("salva_versione", {{"percorso", a}});
  const fs::path via = fs::path(r.c.percorso()) / "via";
  const std::string pausa =
      "ORVANA_PAUSA_SYNC=push.lock_preso ORVANA_PAUSA_FILE=" + via.string();
  auto push = std::async(std::launch::async, [&] { return invoca("sync_push", {{"percorso", a}}, "", pausa); });
  while (!fs::exists(via.string() + ".arrivato")) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::string prima = leggi_tutto(a);
  Uscita anteprima = invoca("sync_anteprima_pull", {{"percorso", a}});
  EXPECT_EQ(anteprima.codice, 0) << anteprima.risposta.dump();
  EXPECT_EQ(leggi_tutto(a), prima);
  { std::ofstream(via) << "via"; }
  Uscita u = push.get();
  ASSERT_EQ(u.codice, 0) << u.risposta.dump();
  EXPECT_EQ(u.risposta["inviato"], true);
  EXPECT_EQ(valore(a, "SELECT COUNT(*) FROM audit_log WHERE pushed_in_package IS NULL"), "0");
  Uscita dopo = invoca("sync_anteprima_pull", {{"percorso", a}});
  EXPECT_EQ(dopo.risposta["pacchetti"], 0) << dopo.risposta.dump();
  r.sincronizza_tutto();
  r.verifica_invarianti();
}

// A push killed after writing its package leaves the file in "incoming"; once it is as old as a stale lock, the next
// push removes it. A refused push takes its own file away at once.
TEST(SyncMultiprocesso, PacchettiAbbandonatiInIncoming) {
  Rete r(2);
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  const fs::path incoming = fs::path(r.hub) / "incoming";
  auto quanti = [&] {
    std::size_t n = 0;
    if (fs::exists(incoming)) {
      for (const auto& e : fs::directory_iterator(incoming)) n += e.is_regular_file() ? 1 : 0;
    }
    return n;
  };
  r.rinomina(a, "1", "ucciso");
  ok_p("salva_versione", {{"percorso", a}});
  EXPECT_EQ(invoca("sync_push", {{"percorso", a}}, "push.pacchetto_scritto").codice, 86);
  ASSERT_EQ(quanti(), 1u);
  for (const auto& e : fs::directory_iterator(incoming)) {
    fs::last_write_time(e.path(), fs::file_time_type::clock::now() - std::chrono::seconds(121));
  }
  r.rinomina(b, "2", "rifiutato");
  ok_p("salva_versione", {{"percorso", b}});
  EXPECT_EQ(ok_p("sync_push", {{"percorso", b}})["inviato"], true);
  EXPECT_EQ(quanti(), 0u);
  Uscita rifiutato = invoca("sync_push", {{"percorso", a}});
  EXPECT_EQ(rifiutato.codice, 1);
  EXPECT_EQ(quanti(), 0u);
  r.sincronizza_tutto();
  r.verifica_invarianti();
  EXPECT_EQ(quanti(), 0u);
}

namespace {

// A command of its own process, held at the step `punto` until released: it waits there once, and goes on when
// `rilascia` is called. Answers its outcome through `esito`.
class InPausa {
 public:
  InPausa(const Cartella& c, const std::string& nome, const std::string& comando, const Json& args,
          const std::string& punto)
      : via_(c.file("via-" + nome)) {
    const std::string ambiente = "ORVANA_PAUSA_SYNC=" + punto + " ORVANA_PAUSA_FILE=" + via_;
    esito_ = std::async(std::launch::async, [=] { return invoca(comando, args, "", ambiente); });
  }
  // True once the process has reached the step (false if it ended without reaching it).
  bool arrivato() {
    for (;;) {
      if (fs::exists(via_ + ".arrivato")) return true;
      if (esito_.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready) return false;
    }
  }
  InPausa(const InPausa&) = delete;
  InPausa& operator=(const InPausa&) = delete;
  // A test that stops early lets the process go on, so that waiting for it cannot hang.
  ~InPausa() { rilascia(); }
  void rilascia() { std::ofstream(via_) << "via"; }
  Uscita esito() { return esito_.get(); }

 private:
  std::string via_;
  std::future<Uscita> esito_;
};

// Copies b and c each rename a task of their own and save it, ready to push at the same time.
std::pair<std::string, std::string> modifiche_di_b_e_c(Rete& r) {
  const auto& b = r.copie[1];
  const auto& c = r.copie[2];
  r.rinomina(b, "2", "da b");
  r.rinomina(c, "3", "da c");
  ok_p("salva_versione", {{"percorso", b}});
  ok_p("salva_versione", {{"percorso", c}});
  return {b, c};
}

// Both edits reach every copy and the hub, whichever push was refused on the way.
void b_e_c_arrivate(Rete& r) {
  r.sincronizza_tutto();
  r.verifica_invarianti();
  for (const auto& f : r.copie) {
    EXPECT_EQ(r.nome(f, "2"), "da b");
    EXPECT_EQ(r.nome(f, "3"), "da c");
  }
}

}  // namespace

// Two pushes find the same stale lock. The first breaks it and takes a fresh one; the second, which looked at the
// stale lock just before, must judge the lock it then finds by that lock's own age, not by the stale one's: it
// waits and gives up, and the first push keeps the hub to itself.
TEST(SyncMultiprocesso, LockScadutoGiudicatoSulFileCheSiLegge) {
  Rete r(3);
  const auto& [b, c] = modifiche_di_b_e_c(r);
  const fs::path lock = fs::path(r.hub) / "hub.lock";
  { std::ofstream(lock) << "lasciato da un push finito male"; }
  r.invecchia_lock();

  InPausa secondo(r.c, "c", "sync_push", {{"percorso", c}}, "push.lock_trovato");
  ASSERT_TRUE(secondo.arrivato());
  InPausa primo(r.c, "b", "sync_push", {{"percorso", b}}, "push.lock_preso");
  ASSERT_TRUE(primo.arrivato());
  secondo.rilascia();
  Uscita u2 = secondo.esito();
  EXPECT_TRUE(u2.risposta.is_string() && u2.risposta.get<std::string>().starts_with(
      "hub occupato da un altro push: riprova più tardi (il lock sarà considerato abbandonato fra "))
      << u2.risposta.dump();
  primo.rilascia();
  Uscita u1 = primo.esito();
  ASSERT_EQ(u1.codice, 0) << u1.risposta.dump();
  EXPECT_EQ(u1.risposta["nuovaRevisione"], 2);
  EXPECT_FALSE(fs::exists(lock));

  b_e_c_arrivate(r);
}

// A push stalled past the age of a stale lock, with its package read and its lock taken, while another push breaks
// that lock and is accepted: when it goes on it must see the hub as it is now, and answer a refusal it can be
// retried after, never a hub folder reported damaged.
TEST(SyncMultiprocesso, PushFermoOltreIlLockVedeLHubDiOra) {
  Rete r(3);
  const auto& [b, c] = modifiche_di_b_e_c(r);

  InPausa fermo(r.c, "c", "sync_push", {{"percorso", c}}, "push.prima_della_transazione");
  ASSERT_TRUE(fermo.arrivato());
  r.invecchia_lock();
  Uscita altro = invoca("sync_push", {{"percorso", b}});
  ASSERT_EQ(altro.codice, 0) << altro.risposta.dump();
  EXPECT_EQ(altro.risposta["nuovaRevisione"], 2);
  fermo.rilascia();
  Uscita u = fermo.esito();
  EXPECT_EQ(u.codice, 1);
  EXPECT_EQ(u.risposta, "il lock dell'hub è stato preso da un altro push: riprova più tardi");

  b_e_c_arrivate(r);
}

// Packages left in "incoming" by pushes killed before the hub took them go with the next push that holds the lock,
// however young they are; the package of a push still under way (waiting with its file written) stays, and that
// push is accepted afterwards.
TEST(SyncMultiprocesso, IncomingSiSvuotaDeiPushUccisiENonDiQuelliVivi) {
  Rete r(3);
  const auto& a = r.copie[0];
  const auto& [b, c] = modifiche_di_b_e_c(r);
  const fs::path incoming = fs::path(r.hub) / "incoming";
  auto file_in_incoming = [&] {
    std::vector<std::string> nomi;
    if (fs::exists(incoming)) {
      for (const auto& e : fs::directory_iterator(incoming)) nomi.push_back(e.path().filename().string());
    }
    return nomi;
  };
  r.rinomina(a, "1", "ucciso");
  ok_p("salva_versione", {{"percorso", a}});
  for (const char* punto : {"push.pacchetto_scritto", "push.lock_preso"}) {
    SCOPED_TRACE(punto);
    EXPECT_EQ(invoca("sync_push", {{"percorso", a}}, punto).codice, 86);
    r.invecchia_lock();
  }
  ASSERT_EQ(file_in_incoming().size(), 2u);

  InPausa vivo(r.c, "c", "sync_push", {{"percorso", c}}, "push.pacchetto_scritto");
  ASSERT_TRUE(vivo.arrivato());
  const auto del_vivo = file_in_incoming();
  ASSERT_EQ(del_vivo.size(), 3u);
  Uscita u = invoca("sync_push", {{"percorso", b}});
  ASSERT_EQ(u.codice, 0) << u.risposta.dump();
  // Only the package of the push still under way is left.
  const auto rimasti = file_in_incoming();
  ASSERT_EQ(rimasti.size(), 1u);
  vivo.rilascia();
  Uscita uv = vivo.esito();
  EXPECT_EQ(uv.codice, 1) << uv.risposta.dump();
  EXPECT_TRUE(uv.risposta.is_string() && uv.risposta.get<std::string>().starts_with("push rifiutato: costruito sulla "
                                                                                    "revisione 1, l'hub è già alla 2"))
      << uv.risposta.dump();
  EXPECT_TRUE(file_in_incoming().empty());
  r.sincronizza_tutto();
  r.verifica_invarianti();
  EXPECT_TRUE(file_in_incoming().empty());
}

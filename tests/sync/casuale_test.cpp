// A team at work, at random: a hub and three copies, a few hundred steps of every kind of edit the synchronised
// tables take (tasks, WBS, Kanban, daily reports, punch items and open points, documents, users made on two copies,
// locked baselines), saved versions, pushes and pulls with sides chosen either way and rows left out, two copies
// pushing at once, and pushes and pulls killed at random steps. No synchronisation command may ever fail but for the
// reasons a user is meant to see (an older revision, a busy hub); at the end, after every copy has saved, pulled and
// pushed until nothing moves, the copies and the hub hold the same rows, the revisions run 1..N and nothing waits to
// be pushed.
//
// Among the steps, the hub's own moves: a hub founded in a new folder by one copy, or the whole folder copied, with
// the other copies pointed at it at later steps (and pushing to the old one meanwhile); a package of applied/ deleted
// or cut short; a re-join from the hub file while another copy pushes; a writer killed inside the hub file's
// transaction, leaving its journal; the hub folder put back from an older copy of itself. A command that refuses with
// a way on is followed the way its sentence says, as a user would (re-join from the hub file, pull, found the hub
// anew); every saved edit must still reach every copy, and a marked open point saved before each push is looked for
// on every copy at the end. On a stream of their own come the moves that stray or damaged things make: two copies
// changing one field of one task, each on its own side of a hub's move; a package in the newest hub's applied/ that
// is not its own (an older hub's, another project's) or its own cut short after a push killed before the hub file
// took it; hub.evmproj cut short in place. A sentence that names a stray package and says to take it away is
// followed.
//
// ORVANA_SEME_SYNC picks one seed, ORVANA_SEMI_SYNC runs that many seeds from it, ORVANA_PASSI_SYNC sets the steps
// per seed; ORVANA_SYNC_MOSSE_HUB names the hub's moves played ("fonda,copia,pacchetto,riparti,giornale,ripristino,
// stesso_campo,estraneo,hub_troncato", "tutte" or "nessuna"; all of them when unset); a failure prints its seed and the steps before it,
// and every seed prints its figures. ORVANA_INVOKE_PROVA names a copy of build/invoke-prova for the steps a kill
// stops, so that a long run of seeds is not changed under it when the tree is rebuilt.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>

#include "evm-sync/analisi.h"
#include "evm-sync/applica.h"
#include "evm-sync/conta_applied.h"
#include "evm-sync/identita_hub.h"
#include "evm-sync/ripianifica.h"
#include "evm-sync/trasporto.h"
#include "evm-sync/uscita.h"
#include "tests/sync/aiuto_processi.h"
#include "tests/sync/aiuto_sync.h"
#include "tests/sync/oracolo_casuale.h"

using namespace prova_sync;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kMosseHub{"fonda", "copia", "pacchetto", "riparti", "giornale", "ripristino"};
const std::vector<std::string> kMosseGuasti{"stesso_campo", "estraneo", "hub_troncato"};
const std::vector<std::string> kMosseContese{"contesa"};

// The moves the game played before rows changed and deleted on two copies joined it: the seeds found then replay
// their games with them.
std::vector<std::string> mosse_senza_contese() {
  std::vector<std::string> tutte = kMosseHub;
  tutte.insert(tutte.end(), kMosseGuasti.begin(), kMosseGuasti.end());
  return tutte;
}

std::vector<std::string> tutte_le_mosse() {
  std::vector<std::string> tutte = mosse_senza_contese();
  tutte.insert(tutte.end(), kMosseContese.begin(), kMosseContese.end());
  return tutte;
}

std::vector<std::string> mosse_dall_ambiente() {
  const std::vector<std::string> tutte = tutte_le_mosse();
  // Every move unless ORVANA_SYNC_MOSSE_HUB says otherwise.
  const char* v = std::getenv("ORVANA_SYNC_MOSSE_HUB");
  const std::string scelte = v ? v : "tutte";
  if (scelte == "tutte") return tutte;
  std::vector<std::string> out;
  for (const auto& m : tutte) {
    if (("," + scelte + ",").find("," + m + ",") != std::string::npos) out.push_back(m);
  }
  return out;
}

class Squadra {
 public:
  // `mosse` names the hub's moves played (none: the team's own steps only).
  Squadra(uint32_t seme, const std::vector<std::string>& mosse)
      : g_(seme), intreccio_(seme ^ 0x9e3779b9u), mossa_(seme ^ 0x51ed270bu), guasto_(seme ^ 0x2545f491u),
        contesa_(seme ^ 0x6a09e667u), seme_(seme) {
    for (const auto& m : mosse) {
      const auto in = [&m](const std::vector<std::string>& v) { return std::find(v.begin(), v.end(), m) != v.end(); };
      (in(kMosseGuasti) ? mosse_guasti_ : in(kMosseContese) ? mosse_contese_ : mosse_).push_back(m);
    }
    const std::string a = c_.file("a.evmproj");
    ok("nuovo_progetto", {{"percorso", a}, {"nome", "Cantiere"}});
    for (const char* w : {"1", "1.1", "1.2", "2", "2.1"}) {
      ok("crea_wbs", {{"percorso", a}, {"codice", w}, {"nome", std::string("Nodo ") + w}});
    }
    const char* wbs[] = {"1.1", "1.1", "1.2", "2.1", "2", "1"};
    for (int i = 0; i < 6; ++i) {
      ok("crea_task", {{"percorso", a},
                       {"input", {{"nome", "Lavoro " + std::to_string(i + 1)}, {"codiceWbs", wbs[i]},
                                  {"durataGiorni", 2 + i}, {"inizio", "2026-03-0" + std::to_string(2 + i)}}}});
    }
    const int64_t lavagna = ok("kanban_crea_lavagna", {{"percorso", a}, {"nome", "Squadra"}});
    for (const char* col : {"Da fare", "In corso", "Fatto"}) {
      ok("kanban_crea_colonna", {{"percorso", a}, {"boardId", lavagna}, {"nome", col}, {"isDone", col[0] == 'F'}});
    }
    for (const char* uid : {"1", "2", "3"}) ok("kanban_assegna_lavagna", {{"percorso", a}, {"uid", uid}, {"boardId", lavagna}});
    ok("daily_report_crea_campo", {{"percorso", a}, {"nome", "Meteo"}, {"tipo", "text"}});
    ok("daily_report_crea_giorno", {{"percorso", a}, {"data", "2026-03-02"}, {"nota", "inizio"}});
    ok("punch_list_crea", {{"percorso", a}, {"descrizione", "Quota"}, {"gravita", "minor"}, {"taskUid", "1"}});
    ok("open_point_crea", {{"percorso", a}, {"descrizione", "Permessi"}, {"priorita", "high"}});
    ok("documento_crea", {{"percorso", a}, {"dati", {{"title", "Verbale"}}}});
    salva_versione(a);
    ok("sync_configura_hub", {{"percorso", a}, {"cartella", hub_}});
    EXPECT_EQ(ok("sync_push", {{"percorso", a}})["nuovaRevisione"], 1);
    copie_.push_back(a);
    for (const char* n : {"b.evmproj", "c.evmproj"}) {
      const std::string f = c_.file(n);
      fs::copy_file(fs::path(hub_) / "hub.evmproj", f);
      ok("sync_configura_hub", {{"percorso", f}, {"cartella", hub_}});
      copie_.push_back(f);
    }
    hub_di_.fill(hub_);
    sposta_al_.fill(-1);
    ricorda_identita(hub_);
    for (const auto& f : copie_) oracolo_.copia_vista(nome_copia(f), f, oracolo::Oracolo::Perche::inizio);
  }

  void gioca(int passi) {
    fotografa_hub(hub_);
    // ORVANA_SYNC_FERMA stops the game before that step, keeping the folder as it is then (with ORVANA_SYNC_TIENI).
    if (const char* ferma = std::getenv("ORVANA_SYNC_FERMA")) passi = std::min(passi, std::atoi(ferma));
    for (passo_ = 0; passo_ < passi && !::testing::Test::HasFailure(); ++passo_) {
      ++cifre_.passi;
      sposta_chi_tocca();
      // The hub's moves draw from a stream of their own: with none of them played, a seed plays the game it always did.
      if (!mosse_.empty() && mossa_() % 50 == 0) {
        mossa_hub();
        continue;
      }
      if (!mosse_guasti_.empty() && guasto_() % 60 == 0) {
        mossa_guasto();
        continue;
      }
      if (!mosse_contese_.empty() && contesa_() % 40 == 0) {
        contesa();
        continue;
      }
      const std::string& f = copie_[static_cast<std::size_t>(caso(3))];
      const int x = caso(100);
      if (x < 58) modifica(f);
      else if (x < 68) salva(f);
      else if (x < 80) push(f, caso(5) == 0);
      else if (x < 93) pull(f, caso(6) == 0);
      else if (x < 95) esclusa_e_modificata(f);
      else due_push_insieme();
      // ORVANA_SYNC_OGNI_PASSO checks every copy after every step (slow; for finding the step that goes wrong).
      if (std::getenv("ORVANA_SYNC_OGNI_PASSO")) {
        for (const auto& c : copie_) {
          if (valore(c, "SELECT COUNT(*) FROM dirty_entity") == "0") hub_piu_in_attesa(c);
        }
      }
    }
  }

  // Every copy saves, pulls keeping its own side and pushes until nothing moves.
  void chiudi() {
    // The team ends its move first: every copy points at the newest hub.
    for (std::size_t i = 0; i < copie_.size(); ++i) {
      if (hub_di_[i] != hub_) sposta(i);
    }
    invecchia_hub();
    for (int giro = 0; giro < (con_mosse() ? 12 : 8); ++giro) {
      bool mosso = false;
      for (const auto& f : copie_) {
        // A way on followed meanwhile may have founded a newer hub: the team follows it at once.
        if (hub_di(f) != hub_) {
          sposta(indice(f));
          mosso = true;
        }
        salva(f);
        Json p = pull_in_processo(f, false, false);
        if (p.value("pacchettiApplicati", 0) != 0 || p.contains("errore")) mosso = true;
        prima_del_push(f);
        Json s = comando("sync_push", {{"percorso", f}});
        annota(f, "sync_push", s);
        registra_spinta(f, s);
        if (s.contains("errore") && segui(f, s)) {
          mosso = true;
          continue;
        }
        EXPECT_FALSE(s.contains("errore")) << traccia() << f << ": " << s.dump();
        if (s.contains("errore")) return;
        if (s.value("inviato", false)) mosso = true;
        fotografa_hub(hub_di(f));
      }
      if (!mosso) return;
    }
    ADD_FAILURE() << traccia() << "le copie non si fermano";
  }

  void verifica() {
    for (const auto& e : estranei_) {
      EXPECT_FALSE(e.parent_path().parent_path() == fs::path(hub_)) << traccia() << "package estraneo rimasto: " << e;
    }
    auto elenco = propri(hub_);
    ASSERT_TRUE(elenco) << elenco.error();
    // The revisions run 1..N, but for the packages the game deleted.
    const std::set<int64_t>& persi = persi_[hub_];
    int64_t attesa = 1;
    for (const auto& x : *elenco) {
      while (persi.count(attesa) && attesa != x.revisione) ++attesa;
      EXPECT_EQ(x.revisione, attesa) << x.nome;
      attesa = x.revisione + 1;
    }
    while (persi.count(attesa)) ++attesa;
    auto stato = sincro::leggi_stato_hub(hub_);
    ASSERT_TRUE(stato) << stato.error();
    EXPECT_EQ(stato->revision, attesa - 1);
    const std::string file_hub = (fs::path(hub_) / "hub.evmproj").string();
    const std::string atteso = impronta_sync(file_hub);
    for (const auto& f : copie_) {
      const std::string mia = impronta_sync(f);
      EXPECT_TRUE(mia == atteso) << traccia() << f << "\n" << differenze(atteso, mia);
      EXPECT_EQ(valore(f, "SELECT COUNT(*) FROM audit_log WHERE pushed_in_package IS NULL"), "0") << f;
      EXPECT_EQ(valore(f, "SELECT last_known_hub_revision FROM hub_sync_state"), std::to_string(stato->revision)) << f;
    }
    // Every marked open point saved before a push is on the hub and on every copy.
    for (const auto& f : std::vector<std::string>{file_hub, copie_[0], copie_[1], copie_[2]}) {
      Db db = apri(f);
      for (const auto& t : testimoni_) {
        auto st = db.prepare("SELECT COUNT(*) FROM open_point WHERE description = ?1");
        ASSERT_TRUE(st);
        st->bind_text(1, t);
        ASSERT_TRUE(st->step().value_or(false));
        EXPECT_EQ(st->col_int64(0), 1) << traccia() << f << ": il punto aperto «" << t << "» salvato prima di un push";
      }
    }
    std::error_code ec;
    const bool vuota = !fs::exists(fs::path(hub_) / "incoming") || fs::is_empty(fs::path(hub_) / "incoming", ec);
    EXPECT_TRUE(vuota) << "pacchetti rimasti in incoming/";
    riporta_rilievi();
    // Which value stands: every contested member and row holds its last accepted value or a later answer's.
    const auto finale = oracolo_.giudica(oracolo::leggi_giudicato(file_hub), hub_);
    for (std::size_t i = 0; i < finale.size(); ++i) {
      ADD_FAILURE() << (i == 0 ? traccia() : std::string()) << "oracolo, alla fine: " << finale[i];
    }
    cifre_.contese = oracolo_.contese();
  }

  // The values hubs took over others unseen, as failures: the first with the steps before it, the others in a line.
  void riporta_rilievi() {
    for (std::size_t i = 0; i < rilievi_.size(); ++i) {
      ADD_FAILURE() << (i == 0 ? rilievi_[i].second : std::string()) << "oracolo: " << rilievi_[i].first;
    }
    rilievi_.clear();
  }

  void conserva(const std::string& dove) const {
    std::error_code ec;
    fs::remove_all(dove, ec);
    fs::copy(c_.percorso(), dove, fs::copy_options::recursive, ec);
  }

  [[nodiscard]] std::string traccia() const {
    std::string out = "ultimi passi:\n";
    const std::size_t da = std::getenv("ORVANA_SYNC_DIARIO") || diario_.size() <= 30 ? 0 : diario_.size() - 30;
    for (std::size_t i = da; i < diario_.size(); ++i) out += "  " + diario_[i] + "\n";
    return out;
  }

 private:
  int caso(int n) { return static_cast<int>(g_() % static_cast<uint32_t>(n)); }
  // The answers a pull gives (sides, rows left out) hang on the seed, on which pull of the game it is and on the row
  // or conflict as the screens name it, not on a stream: how many conflicts and rows a preview has can turn on the
  // clock (an edit in the same second leaves a time stamp as it was), and must move neither the steps the seed plays
  // nor any other answer.
  int scelta(const std::string& chiave, int n) {
    uint64_t h = 1469598103934665603ull ^ seme_;
    auto mescola = [&h](std::string_view s) {
      for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
      }
      h ^= 0xff;
      h *= 1099511628211ull;
    };
    mescola(std::to_string(pull_));
    mescola(chiave);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return static_cast<int>(h % static_cast<uint64_t>(n));
  }
  static std::string chiave_riga(const Json& r) { return r["entity"].get<std::string>() + r["etichetta"].dump(); }

  void annota(const std::string& f, const std::string& cosa, const Json& r) {
    std::string esito = r.is_object() && r.contains("errore") ? " ✗ " + r["errore"].get<std::string>()
                        : r.is_string()                          ? " ✗ " + r.get<std::string>()
                        : std::getenv("ORVANA_SYNC_DIARIO")      ? " → " + r.dump()
                                                                 : "";
    diario_.push_back(std::to_string(passo_) + " " + fs::path(f).stem().string() + " " + cosa + esito);
  }

  // An edit through the dispatcher; a refusal (a column that still has cards, a name taken) is part of the game.
  void edita(const std::string& f, const std::string& nome, Json args) {
    args["percorso"] = f;
    ++cifre_.modifiche;
    auto toccata = chiave_toccata(f, nome, args);
    Json r = comando(nome, args);
    annota(f, nome + " " + args.dump(), r);
    if (r.is_object() && r.contains("errore")) return;
    if (nome == "daily_report_imposta_valore_campo") {
      const std::string gid = valore(f, "SELECT global_uid FROM daily_report_field_value WHERE daily_report_id = " +
                                            args["giornoId"].dump() + " AND field_id = " + args["campoId"].dump());
      if (!gid.empty()) toccata = oracolo::Chiave{{"daily_report_field_value", gid}, "value"};
    }
    if (!toccata) {
      // A row it made (a card, a day) is seen by it from now on: its values are its own, whatever push brings them.
      oracolo_.copia_vista(nome_copia(f), f, oracolo::Oracolo::Perche::altro);
      return;
    }
    oracolo_.toccata(nome_copia(f), *toccata, passo_);
    oracolo_.copia_vista(nome_copia(f), f, oracolo::Oracolo::Perche::modifica, toccata);
    oracolo_.modificata(nome_copia(f), *toccata, passo_);
  }

  static std::string nome_copia(const std::string& f) { return fs::path(f).stem().string(); }

  // The member (or the row, for a deletion) an edit of the game changes, as the oracle names it; read before the
  // edit, since a deletion takes the row's global id with it.
  static std::optional<oracolo::Chiave> chiave_toccata(const std::string& f, const std::string& comando,
                                                      const Json& args) {
    struct Voce {
      const char* comando;
      const char* tabella;
      const char* campo;  // empty: the command deletes the row
    };
    static const Voce kVoci[] = {
        {"task_imposta_nome", "task", "name"},
        {"task_imposta_durata", "task", "duration_planned_days"},
        {"task_imposta_pianificazione", "task", "start_planned"},
        {"task_elimina", "task", ""},
        {"daily_report_modifica_nota", "daily_report", "note"},
        {"daily_report_elimina_giorno", "daily_report", ""},
        {"kanban_rinomina_colonna", "kanban_column", "name"},
        {"kanban_elimina_colonna", "kanban_column", ""},
        {"kanban_modifica_sottotask", "kanban_subtask", "name"},
        {"kanban_imposta_colore_sottotask", "kanban_subtask", "color"},
        {"kanban_sposta_sottotask", "kanban_subtask", "column_id"},
        {"kanban_elimina_sottotask", "kanban_subtask", ""},
    };
    for (const auto& v : kVoci) {
      if (comando != v.comando || !args.contains("id") || !args["id"].is_number_integer()) continue;
      const std::string gid =
          valore(f, "SELECT global_uid FROM " + std::string(v.tabella) + " WHERE id = " + args["id"].dump());
      if (gid.empty()) return std::nullopt;
      return oracolo::Chiave{{v.tabella, gid}, v.campo};
    }
    return std::nullopt;
  }

  // One id of a table of this copy, or none.
  std::optional<int64_t> uno(const std::string& f, const std::string& sql) {
    Db db = apri(f);
    auto st = db.prepare(sql);
    if (!st) return std::nullopt;
    std::vector<int64_t> ids;
    for (;;) {
      auto r = st->step();
      if (!r || !*r) break;
      ids.push_back(st->col_int64(0));
    }
    if (ids.empty()) return std::nullopt;
    return ids[static_cast<std::size_t>(caso(static_cast<int>(ids.size())))];
  }
  std::optional<std::string> uno_testo(const std::string& f, const std::string& sql) {
    Db db = apri(f);
    auto st = db.prepare(sql);
    if (!st) return std::nullopt;
    std::vector<std::string> v;
    for (;;) {
      auto r = st->step();
      if (!r || !*r) break;
      v.push_back(st->col_text(0));
    }
    if (v.empty()) return std::nullopt;
    return v[static_cast<std::size_t>(caso(static_cast<int>(v.size())))];
  }

  std::string parola() {
    static const char* kParole[] = {"scavo", "getto", "posa", "rilievo", "collaudo", "verifica", "armatura"};
    return std::string(kParole[caso(7)]) + " " + std::to_string(passo_);
  }

  void modifica(const std::string& f) {
    const int tipo = caso(30 + static_cast<int>(mosse_utenti_e_baseline().size()));
    if (tipo >= 30) return (this->*mosse_utenti_e_baseline()[static_cast<std::size_t>(tipo - 30)])(f);
    switch (tipo) {
      case 0:
        edita(f, "crea_task", {{"input", {{"nome", parola()}, {"durataGiorni", 1 + caso(9)}}}});
        break;
      case 1:
      case 2:
        if (auto t = uno(f, "SELECT id FROM task WHERE is_summary = 0")) {
          edita(f, "task_imposta_nome", {{"id", *t}, {"nome", parola()}});
        }
        break;
      case 3:
        if (auto t = uno(f, "SELECT id FROM task WHERE is_summary = 0")) {
          edita(f, "task_imposta_durata", {{"id", *t}, {"durata", 1 + caso(12)}});
        }
        break;
      case 4:
        if (auto t = uno(f, "SELECT id FROM task WHERE is_summary = 0")) {
          edita(f, "task_imposta_pianificazione",
                {{"id", *t}, {"inizio", "2026-04-" + std::string(caso(2) ? "1" : "2") + std::to_string(caso(9))}});
        }
        break;
      case 5:
        if (auto t = uno(f, "SELECT id FROM task")) edita(f, "task_elimina", {{"id", *t}});
        break;
      case 6:
        if (auto w = uno_testo(f, "SELECT code FROM wbs")) {
          edita(f, "imposta_budget_wbs", {{"codice", *w}, {"budget", 1000 * (1 + caso(50))}});
        }
        break;
      case 7:
        if (auto w = uno_testo(f, "SELECT code FROM wbs")) {
          edita(f, "crea_wbs", {{"codice", *w + "." + std::to_string(1 + caso(4))}, {"nome", parola()}});
        }
        break;
      case 8:
        if (auto w = uno_testo(f, "SELECT code FROM wbs WHERE code LIKE '%.%'")) {
          const auto punto = w->rfind('.');
          const std::string nuovo =
              caso(2) ? w->substr(0, punto + 1) + std::to_string(5 + caso(5)) : std::to_string(3 + caso(3)) + ".1";
          edita(f, "modifica_wbs", {{"codice", *w}, {"nuovoCodice", nuovo}, {"nome", parola()}});
        }
        break;
      case 9:
        if (auto l = uno(f, "SELECT id FROM kanban_board")) {
          edita(f, "kanban_crea_colonna", {{"boardId", *l}, {"nome", parola()}, {"isDone", false}});
        }
        break;
      case 10:
        if (auto col = uno(f, "SELECT id FROM kanban_column")) edita(f, "kanban_elimina_colonna", {{"id", *col}});
        break;
      case 11:
        if (auto col = uno(f, "SELECT id FROM kanban_column")) {
          edita(f, "kanban_rinomina_colonna", {{"id", *col}, {"nome", parola()}, {"isDone", caso(2) == 0}});
        }
        break;
      case 12:
        if (auto l = uno(f, "SELECT id FROM kanban_board")) {
          Db db = apri(f);
          auto st = db.prepare("SELECT id FROM kanban_column WHERE board_id = ?1 ORDER BY position");
          st->bind_int64(1, *l);
          std::vector<int64_t> ordine;
          for (;;) {
            auto r = st->step();
            if (!r || !*r) break;
            ordine.push_back(st->col_int64(0));
          }
          std::shuffle(ordine.begin(), ordine.end(), g_);
          edita(f, "kanban_riordina_colonne", {{"boardId", *l}, {"ordine", ordine}});
        }
        break;
      case 13:
      case 14:
        if (auto t = uno_testo(f, "SELECT uid_source FROM task WHERE kanban_board_id IS NOT NULL AND is_summary = 0")) {
          if (auto col = uno(f, "SELECT c.id FROM kanban_column c JOIN task t ON t.kanban_board_id = c.board_id "
                                "WHERE t.uid_source = '" + *t + "'")) {
            edita(f, "kanban_crea_sottotask", {{"taskUid", *t}, {"colonnaId", *col}, {"nome", parola()},
                                               {"puntiEffort", caso(8)}});
          }
        }
        break;
      case 15:
        if (auto k = uno(f, "SELECT id FROM kanban_subtask")) {
          edita(f, "kanban_modifica_sottotask", {{"id", *k}, {"nome", parola()}, {"puntiEffort", caso(8)}});
        }
        break;
      case 16:
        if (auto k = uno(f, "SELECT id FROM kanban_subtask")) {
          if (auto col = uno(f, "SELECT c.id FROM kanban_column c JOIN kanban_column d ON d.board_id = c.board_id "
                                "JOIN kanban_subtask k ON k.column_id = d.id WHERE k.id = " + std::to_string(*k))) {
            edita(f, "kanban_sposta_sottotask", {{"id", *k}, {"colonnaId", *col}, {"indice", caso(3)}});
          }
        }
        break;
      case 17:
        if (auto k = uno(f, "SELECT id FROM kanban_subtask")) edita(f, "kanban_elimina_sottotask", {{"id", *k}});
        break;
      case 18:
        if (auto k = uno(f, "SELECT id FROM kanban_subtask")) {
          edita(f, "kanban_crea_nota_sottotask", {{"subtaskId", *k}, {"contenuto", parola()}});
        }
        break;
      case 19:
        if (auto k = uno(f, "SELECT id FROM kanban_subtask")) {
          static const char* kColori[] = {"rosso", "verde", "blu"};
          edita(f, "kanban_imposta_colore_sottotask", {{"id", *k}, {"colore", kColori[caso(3)]}});
        }
        break;
      case 20:
      case 21:
        edita(f, "daily_report_crea_giorno", {{"data", "2026-03-0" + std::to_string(2 + caso(4))}, {"nota", parola()}});
        break;
      case 22:
        if (auto d = uno(f, "SELECT id FROM daily_report")) edita(f, "daily_report_elimina_giorno", {{"id", *d}});
        break;
      case 23:
        if (auto d = uno(f, "SELECT id FROM daily_report")) {
          edita(f, "daily_report_modifica_nota", {{"id", *d}, {"nota", parola()}});
        }
        break;
      case 24:
        if (auto d = uno(f, "SELECT id FROM daily_report")) {
          if (auto campo = uno(f, "SELECT id FROM daily_report_field_def")) {
            edita(f, "daily_report_imposta_valore_campo", {{"giornoId", *d}, {"campoId", *campo}, {"valore", parola()}});
          }
        }
        break;
      case 25:
        edita(f, "daily_report_crea_campo", {{"nome", caso(2) ? "Squadra" : "Mezzi"}, {"tipo", "text"}});
        break;
      case 26:
        if (auto t = uno_testo(f, "SELECT uid_source FROM task")) {
          edita(f, caso(2) ? "punch_list_crea" : "open_point_crea",
                {{"descrizione", parola()}, {"taskUid", *t}, {"gravita", "major"}, {"priorita", "low"}});
        }
        break;
      case 27:
        if (auto p = uno(f, "SELECT id FROM punch_item")) {
          edita(f, caso(2) ? "punch_list_avvia" : "punch_list_elimina", {{"id", *p}});
        } else if (auto o = uno(f, "SELECT id FROM open_point")) {
          edita(f, "open_point_avvia", {{"id", *o}});
        }
        break;
      case 28:
        if (auto d = uno(f, "SELECT id FROM documento")) {
          edita(f, "documento_salva", {{"id", *d}, {"dati", {{"title", parola()}}}});
        } else {
          edita(f, "documento_crea", {{"dati", {{"title", parola()}}}});
        }
        break;
      default:
        if (auto d = uno(f, "SELECT id FROM documento")) {
          edita(f, caso(3) ? "documento_duplica" : "documento_elimina", {{"id", *d}});
        }
        break;
    }
  }

  // Users made twice and locked baselines, on any copy: one user id made on two copies with rows that name it,
  // baselines locked, archived and scoped wherever a coordinator of that copy is.
  using Mossa = void (Squadra::*)(const std::string&);
  static const std::vector<Mossa>& mosse_utenti_e_baseline() {
    static const std::vector<Mossa> k{&Squadra::utente_fatto_qui, &Squadra::righe_di_un_utente,
                                      &Squadra::baseline_bloccata_qui, &Squadra::baseline_archiviata_qui,
                                      &Squadra::ambito_di_baseline_qui};
    return k;
  }

  std::optional<int64_t> amministratore(const std::string& f) {
    return uno(f, "SELECT user_profile_id FROM user_role WHERE role = 'amministratore'");
  }
  // A plan coordinator of this copy (roles stay on the copy that gave them), made when there is none.
  std::optional<int64_t> coordinatore(const std::string& f) {
    const std::string sql = "SELECT user_profile_id FROM user_role WHERE role = 'coordinatore_piano'";
    if (auto c = uno(f, sql)) return c;
    if (auto admin = amministratore(f)) {
      edita(f, "crea_utente", {{"attoreId", *admin}, {"uid", "coord_" + fs::path(f).stem().string()},
                               {"nome", parola()}, {"password", "chiave"}, {"ruoli", {"coordinatore_piano"}}});
    }
    return uno(f, sql);
  }

  // A user of a few ids, made here with roles of its own and a scope it owns: the same id may be made on another
  // copy too before either reaches the other.
  void utente_fatto_qui(const std::string& f) {
    const std::string uid = "utente" + std::to_string(caso(6));
    if (auto admin = amministratore(f)) {
      edita(f, "crea_utente", {{"attoreId", *admin}, {"uid", uid}, {"nome", parola()}, {"password", "chiave"},
                               {"ruoli", {caso(2) ? "coordinatore_piano" : "supervisore"}}});
    }
    edita(f, "crea_perimetro", {{"nome", parola()}, {"codiceWbs", "1"}, {"proprietarioUid", uid}});
  }

  // A row that names a user other than the administrator: owner, author or creator.
  void righe_di_un_utente(const std::string& f) {
    auto uid = uno_testo(f, "SELECT p.user_uid FROM user_profile p WHERE NOT EXISTS (SELECT 1 FROM user_role r "
                            "WHERE r.user_profile_id = p.id AND r.role = 'amministratore')");
    if (!uid) return;
    const int64_t id = std::stoll(valore(f, "SELECT id FROM user_profile WHERE user_uid = '" + *uid + "'"));
    switch (caso(5)) {
      case 0: edita(f, "crea_perimetro", {{"nome", parola()}, {"codiceWbs", "2"}, {"proprietarioUid", *uid}}); break;
      case 1:
        edita(f, "punch_list_crea",
              {{"attoreId", id}, {"descrizione", parola()}, {"gravita", "minor"}, {"ownerUid", *uid}});
        break;
      case 2:
        edita(f, "open_point_crea",
              {{"attoreId", id}, {"descrizione", parola()}, {"priorita", "low"}, {"ownerUid", *uid}});
        break;
      case 3: edita(f, "documento_crea", {{"attoreId", id}, {"dati", {{"title", parola()}}}}); break;
      default:
        if (auto k = uno(f, "SELECT id FROM kanban_subtask")) {
          edita(f, "kanban_crea_nota_sottotask", {{"attoreId", id}, {"subtaskId", *k}, {"contenuto", parola()}});
        }
        break;
    }
  }

  void baseline_bloccata_qui(const std::string& f) {
    if (auto w = uno_testo(f, "SELECT code FROM wbs")) {
      edita(f, "imposta_budget_wbs", {{"codice", *w}, {"budget", 1000 * (1 + caso(50))}});
    }
    if (auto c = coordinatore(f)) {
      edita(f, "blocca_baseline_budget", {{"attoreId", *c}, {"nome", parola()}, {"tipo", "stima"},
                                          {"bacIndiretto", 10 * caso(5)}, {"bacContingency", 0}});
    }
  }

  void baseline_archiviata_qui(const std::string& f) {
    auto c = coordinatore(f);
    auto b = uno(f, "SELECT id FROM baseline WHERE archiviata = 0");
    if (c && b) edita(f, "archivia_baseline", {{"attoreId", *c}, {"id", *b}});
  }

  void ambito_di_baseline_qui(const std::string& f) {
    auto c = coordinatore(f);
    auto b = uno(f, "SELECT id FROM baseline");
    auto w = uno(f, "SELECT id FROM wbs");
    if (c && b && w) {
      edita(f, "imposta_baseline_scope",
            {{"attoreId", *c}, {"baselineId", *b}, {"wbsId", *w}, {"incluso", caso(2) == 0}, {"nota", parola()}});
    }
  }

  void salva(const std::string& f) {
    Json r = comando("salva_versione", {{"percorso", f}});
    annota(f, "salva_versione", r);
    EXPECT_FALSE(r.contains("errore")) << traccia();
  }

  // A push refused for an older revision, a busy hub, or a row of this copy that takes the key of a row left out of
  // a pull (the next pull settles it) is what a user sees; nothing else may stop it.
  static bool rifiuto_ammesso(const std::string& m) {
    return m.starts_with("push rifiutato: costruito sulla revisione") ||
           (m.starts_with("push rifiutato: la riga ") &&
            m.ends_with(" lasciata fuori da un pull ha la stessa chiave di una riga di questa copia — fai un pull e "
                        "scegli un lato")) ||
           m.starts_with("hub occupato da un altro push: riprova più tardi");
  }

  void push(const std::string& f, bool uccidi) {
    invecchia_hub();
    if (uccidi) {
      const std::string punto = kPuntiPush[static_cast<std::size_t>(caso(static_cast<int>(kPuntiPush.size())))];
      prima_del_push(f);
      Uscita u = invoca("sync_push", {{"percorso", f}}, punto);
      annota(f, "sync_push ucciso a " + punto, u.risposta);
      if (u.codice == 0) registra_spinta(f, u.risposta);
      fotografa_hub(hub_di(f));
      if (u.codice == 1 && !(u.risposta.is_string() && rifiuto_ammesso(u.risposta.get<std::string>())) &&
          segui(f, u.risposta)) {
        return;
      }
      EXPECT_TRUE(u.codice == 0 || u.codice == 86 ||
                  (u.codice == 1 && u.risposta.is_string() && rifiuto_ammesso(u.risposta.get<std::string>())))
          << traccia() << "uscita " << u.codice << ": " << u.risposta.dump();
      return;
    }
    if (con_mosse()) {
      // A marked open point in every push: whatever the hub goes through, it must end on every copy.
      const std::string segno = "segno " + std::to_string(passo_) + " " + fs::path(f).stem().string();
      edita(f, "open_point_crea", {{"descrizione", segno}, {"priorita", "low"}});
      salva(f);
      testimoni_.push_back(segno);
    }
    prima_del_push(f);
    Json r = comando("sync_push", {{"percorso", f}});
    annota(f, "sync_push", r);
    registra_spinta(f, r);
    fotografa_hub(hub_di(f));
    if (r.contains("errore") && !rifiuto_ammesso(r["errore"]) && segui(f, r)) return;
    if (r.contains("errore")) {
      EXPECT_TRUE(rifiuto_ammesso(r["errore"])) << traccia();
    }
  }

  // Preview, then a side for each conflict and now and then a row left out; in process, or in a process killed at
  // a step of the pull.
  void pull(const std::string& f, bool uccidi) {
    salva(f);
    pull_in_processo(f, true, uccidi);
  }

  Json pull_in_processo(const std::string& f, bool a_caso, bool uccidi, bool una_esclusa = false) {
    esclusa_.reset();
    oracolo_.copia_vista(nome_copia(f), f, oracolo::Oracolo::Perche::altro);
    Json a = comando("sync_anteprima_pull", {{"percorso", f}});
    annota(f, "sync_anteprima_pull", a);
    if (a.contains("errore") && segui(f, a)) return a;
    EXPECT_FALSE(a.contains("errore")) << traccia();
    if (a.contains("errore")) return a;
    ++pull_;
    oracolo_.anteprima(nome_copia(f), a);
    Json ris = Json::array(), escludi = Json::array();
    std::set<std::string> esclusi;
    if (a_caso && esclusione_ > 0) {
      std::set<std::string> chiavi_contese;  // rows whose key one of this copy's rows holds cannot be left out
      for (const auto& k : a["conflitti"]) {
        if (k["tipo"]["tipo"] == "chiaveNaturale") chiavi_contese.insert(k["entityGlobalUid"].get<std::string>());
      }
      for (const auto& r : a["righe"]) {
        if (r["escludibile"] == true && scelta("escludi " + chiave_riga(r), esclusione_) == 0 && !chiavi_contese.count(r["entityGlobalUid"].get<std::string>())) {
          escludi.push_back({{"entity", r["entity"]}, {"entityGlobalUid", r["entityGlobalUid"]}});
          esclusi.insert(r["entity"].get<std::string>() + ":" + r["entityGlobalUid"].get<std::string>());
        }
      }
    }
    esclusa_.reset();
    if (una_esclusa) {
      // One row this copy has and another copy changed, to be edited here right after the pull.
      std::set<std::string> chiavi_contese;
      for (const auto& k : a["conflitti"]) {
        if (k["tipo"]["tipo"] == "chiaveNaturale") chiavi_contese.insert(k["entityGlobalUid"].get<std::string>());
      }
      std::vector<const Json*> candidate;
      for (const auto& r : a["righe"]) {
        const std::string e = r["entity"];
        if (r["escludibile"] == true && r["eNuova"] == false && r["eliminata"] == false &&
            (e == "task" || e == "kanban_subtask" || e == "daily_report" || e == "punch_item") &&
            !chiavi_contese.count(r["entityGlobalUid"].get<std::string>())) {
          candidate.push_back(&r);
        }
      }
      if (!candidate.empty()) {
        // The candidate whose draw is lowest: the same one whatever order the preview lists them in.
        const Json* presa = candidate.front();
        int minimo = INT32_MAX;
        for (const Json* c : candidate) {
          const int x = scelta("modifica " + chiave_riga(*c), INT32_MAX);
          if (x < minimo) {
            minimo = x;
            presa = c;
          }
        }
        const Json& r = *presa;
        escludi.push_back({{"entity", r["entity"]}, {"entityGlobalUid", r["entityGlobalUid"]}});
        esclusa_ = {r["entity"].get<std::string>(), r["entityGlobalUid"].get<std::string>()};
      }
    }
    for (const auto& k : a["conflitti"]) {
      Json campo = k["tipo"]["tipo"] == "campoDiverso" ? k["tipo"]["campo"] : Json(nullptr);
      ris.push_back({{"entity", k["entity"]}, {"entityGlobalUid", k["entityGlobalUid"]}, {"campo", campo},
                     {"lato", a_caso && scelta("lato " + chiave_riga(k) + k["tipo"]["tipo"].dump() + campo.dump(), 2) ? "loro" : "mio"}});
    }
    Json args{{"percorso", f}, {"risoluzioni", ris}, {"escludi", escludi}};
    // "<entity>: riga non trovata per il ripristino": a member kept "mine" on a row gone from this copy (taken with a
    // row deleted here). The user takes theirs for every such member and applies again.
    const auto senza_riga = [&](const Json& r) {
      std::string m;
      if (r.is_object() && r.contains("errore") && r["errore"].is_string()) m = r["errore"].get<std::string>();
      if (r.is_string()) m = r.get<std::string>();
      if (!m.ends_with(": riga non trovata per il ripristino")) return false;
      for (std::size_t i = 0; i < ris.size(); ++i) {
        const Json& tipo = a["conflitti"][i]["tipo"]["tipo"];
        if (ris[i]["lato"] == "mio" && (tipo == "campoDiverso" || tipo == "rigaIntera") &&
            valore(f, "SELECT COUNT(*) FROM \"" + ris[i]["entity"].get<std::string>() + "\" WHERE global_uid = '" +
                          ris[i]["entityGlobalUid"].get<std::string>() + "'") == "0") {
          ris[i]["lato"] = "loro";
        }
      }
      args["risoluzioni"] = ris;
      nota("presi i loro valori delle righe sparite da " + f);
      return true;
    };
    std::string scelte;
    if (std::getenv("ORVANA_SYNC_DIARIO")) {
      for (const auto& x : ris) scelte += " " + x["entity"].get<std::string>() + ":" + x["lato"].get<std::string>();
      for (const auto& x : escludi) scelte += " escluso " + x["entity"].get<std::string>();
    }
    if (uccidi) {
      const std::string punto = kPuntiPull[static_cast<std::size_t>(caso(static_cast<int>(kPuntiPull.size())))];
      Uscita u = invoca("sync_applica_pull", args, punto);
      if (u.codice == 1 && senza_riga(u.risposta)) u = invoca("sync_applica_pull", args, punto);
      annota(f, "sync_applica_pull ucciso a " + punto + " " + std::to_string(a["conflitti"].size()) + " conflitti" + scelte,
             u.risposta);
      if (u.codice == 0) pull_riuscito(f, a, ris, escludi);
      if (u.codice == 1 && segui(f, u.risposta)) return u.risposta;
      EXPECT_TRUE(u.codice == 0 || u.codice == 86) << traccia() << u.risposta.dump();
      return u.risposta;
    }
    Json r = comando("sync_applica_pull", args);
    if (senza_riga(r)) r = comando("sync_applica_pull", args);
    annota(f, "sync_applica_pull " + std::to_string(a["conflitti"].size()) + " conflitti, " +
                  std::to_string(escludi.size()) + " esclusi" + scelte,
           r);
    if (!r.contains("errore")) pull_riuscito(f, a, ris, escludi);
    if (r.contains("errore") && segui(f, r)) return r;
    EXPECT_FALSE(r.contains("errore")) << traccia() << r.dump();
    if (!r.contains("errore") && escludi.empty()) hub_piu_in_attesa(f);
    return r;
  }

  // The oracle takes the answers of a pull that went through, with the hub as the pull left this copy knowing it.
  void pull_riuscito(const std::string& f, const Json& anteprima, const Json& risoluzioni,
                     const Json& escluse = Json::array()) {
    std::optional<oracolo::Giudicato> sul_hub;
    for (const auto& k : anteprima["conflitti"]) {
      if (oracolo::giudicata(k["entity"].get<std::string>())) {
        sul_hub = hub_noto(f);
        break;
      }
    }
    for (const auto& x :
         oracolo_.risposte(nome_copia(f), hub_di(f), anteprima, risoluzioni, sul_hub ? &*sul_hub : nullptr, passo_,
                           escluse)) {
      rilievi_.push_back({x, traccia()});
    }
    oracolo_.copia_vista(nome_copia(f), f, oracolo::Oracolo::Perche::pull);
  }

  // The judged state of the hub this copy points at, at the revision it knows there, where the game kept it and the
  // copy counts its revisions in that hub: the package it counted at that revision is the one the folder holds there
  // (a folder copied and pushed to on both sides numbers other packages alike).
  std::optional<oracolo::Giudicato> hub_noto(const std::string& f) {
    const std::string nota = valore(f, "SELECT last_known_hub_revision FROM hub_sync_state");
    if (nota.empty()) return std::nullopt;
    const int64_t rev = std::stoll(nota);
    const auto id = identita_.find(hub_di(f));
    if (id != identita_.end() && identita_di(f) != id->second) return std::nullopt;
    if (rev > 0) {
      Db db = apri(f);
      auto contato = sincro::package_contato(db, rev);
      auto elenco = propri(hub_di(f));
      if (!contato || !elenco) return std::nullopt;
      auto qui = std::find_if(elenco->begin(), elenco->end(), [&](const auto& x) { return x.revisione == rev; });
      if (*contato && qui != elenco->end() && qui->package_uid != **contato) return std::nullopt;
    }
    auto x = istantanee_.find({hub_di(f), rev});
    if (x == istantanee_.end()) return std::nullopt;
    return oracolo::leggi_giudicato(x->second);
  }

  // Whether a pull told the copy it took rows back from a damaged hub file maybe without all that hung from them.
  static bool senza_sotto(const std::string& f) {
    Db db = apri(f);
    return !sincro::righe_senza_sotto(db).value_or(std::vector<sincro::Chiave>{}).empty();
  }

  // What a copy sends, it has seen: every value its file holds when it pushes.
  void prima_del_push(const std::string& f) { oracolo_.copia_vista(nome_copia(f), f, oracolo::Oracolo::Perche::altro); }

  // The oracle learns which copy's push a revision holds.
  void registra_spinta(const std::string& f, const Json& r) {
    if (!r.is_object() || !r.value("inviato", false) || !r.contains("nuovaRevisione") ||
        !r["nuovaRevisione"].is_number_integer()) {
      return;
    }
    oracolo_.spinta(hub_di(f), r["nuovaRevisione"].get<int64_t>(), nome_copia(f), passo_);
  }

  // What a pull must leave: this copy equals the hub at the revision it knows with this copy's pending commits
  // applied, as the hub would apply them at the next push. Checked on a copy of the hub file as it stood at that
  // revision (kept after each push), unless rows left out wait for a later pull.
  void hub_piu_in_attesa(const std::string& f) {
    const std::string nota = valore(f, "SELECT last_known_hub_revision FROM hub_sync_state");
    if (nota.empty()) return;
    auto istantanea = istantanee_.find({hub_di(f), static_cast<int64_t>(std::stoll(nota))});
    if (istantanea == istantanee_.end()) return;
    if (!sincro::leggi_esclusioni(*std::make_unique<Db>(apri(f))).value_or(std::vector<sincro::Esclusione>{}).empty()) {
      return;
    }
    // Nor when a pull told this copy it took a row back with only what the packages it counted show under it.
    if (senza_sotto(f)) return;
    const std::string prova = c_.file("prova.evmproj");
    std::error_code ec;
    fs::remove(prova, ec);
    fs::copy_file(istantanea->second, prova, ec);
    ASSERT_FALSE(ec) << ec.message();
    {
      Db copia = apri(f);
      auto pacchetto = sincro::commit_da_inviare(copia, std::nullopt, std::nullopt);
      ASSERT_TRUE(pacchetto) << pacchetto.error();
      Db h = apri(prova);
      applica_a(h, pacchetto->righe);
    }
    const std::string atteso = impronta_sync(prova), mia = impronta_sync(f);
    EXPECT_TRUE(mia == atteso) << traccia() << "la copia " << f << " non è l'hub più i suoi commit in attesa\n"
                               << differenze(atteso, mia);
  }

  // Rows applied as the hub applies a package.
  void applica_a(Db& h, const std::vector<sincro::RigaPackage>& righe) {
    auto tx = Transaction::begin(h);
    ASSERT_TRUE(tx);
    auto e = sincro::applica_righe(h, sincro::prepara_applicazione(righe));
    ASSERT_TRUE(e) << traccia() << e.error();
    auto rp = sincro::ripianifica_dopo_applicazione(h, *e);
    ASSERT_TRUE(rp) << rp.error();
    ASSERT_TRUE(tx->commit());
  }

  // The hub as it stands now, kept under its revision: the hub file brought forward from "applied", where a push
  // killed after filing its package left the file behind. The other push of a pair may still be running: the file
  // is copied whole between two of its transactions, and "applied" is listed after the copy, so that a package
  // filed meanwhile is applied to the copy instead of being taken for one that the copy already holds.
  // A hub whose packages the game deleted or cut short beyond its file, or a hub not founded yet, is not kept.
  void fotografa_hub(const std::string& hub) {
    std::error_code ec;
    if (!fs::exists(fs::path(hub) / "hub.evmproj", ec) || guasti_.count(hub)) return;
    const std::string file = c_.file("hub-in-copia.evmproj");
    fs::remove(file, ec);
    copia_coerente((fs::path(hub) / "hub.evmproj").string(), file);
    if (::testing::Test::HasFatalFailure()) return;
    auto elenco = propri(hub);
    ASSERT_TRUE(elenco);
    int64_t rev = elenco->empty() ? 0 : elenco->back().revisione;
    {
      Db h = apri(file);
      const int64_t nel_file =
          std::stoll(valore(h, "SELECT COALESCE(MAX(last_known_hub_revision), 0) FROM hub_sync_state"));
      rev = std::max(rev, nel_file);
      if (auto gia = istantanee_.find({hub, rev}); gia != istantanee_.end()) {
        hub_visto(hub, rev, gia->second);
        return;
      }
      int64_t prossima = nel_file + 1;
      for (const auto& x : *elenco) {
        if (x.revisione <= nel_file) continue;
        if (x.revisione != prossima++) return;
        auto pk = sincro::leggi_package(leggi_tutto(fs::path(hub) / "applied" / x.nome));
        if (!pk && con_mosse()) return;
        ASSERT_TRUE(pk) << pk.error();
        applica_a(h, pk->package.righe);
      }
    }
    // Named by a count of its own: a restore drops entries from the map, and a name taken from the map's size would
    // write over a state still kept under another revision.
    const std::string tenuto = c_.file("istantanea-" + std::to_string(fotografie_++) + ".evmproj");
    fs::rename(file, tenuto, ec);
    ASSERT_FALSE(ec) << ec.message();
    istantanee_[{hub, rev}] = tenuto;
    hub_visto(hub, rev, tenuto);
  }

  // The oracle sees the hub at that revision: a value taken from a copy that never saw the one it replaces is kept,
  // with the steps before it, for the end; the game goes on, so that one seed shows what else goes wrong after it.
  void hub_visto(const std::string& hub, int64_t rev, const std::string& file) {
    if (in_volo_ && in_volo_->first == hub) oracolo_.spinta_se_ignota(hub, rev, nome_copia(in_volo_->second), passo_);
    for (const auto& x : oracolo_.hub_visto(hub, rev, file, passo_)) rilievi_.push_back({x, traccia()});
  }

  // A row another copy changed, left out of a pull here and then edited here, saved and pushed: the change left out
  // must not be taken back anywhere by the whole row this copy sends.
  void esclusa_e_modificata(const std::string& f) {
    salva(f);
    pull_in_processo(f, true, false, true);
    if (!esclusa_ || ::testing::Test::HasFailure()) return;
    const auto [entita, gid] = *esclusa_;
    auto id = uno(f, "SELECT id FROM \"" + entita + "\" WHERE global_uid = '" + gid + "'");
    if (!id) return;
    if (entita == "task") {
      edita(f, "task_imposta_nome", {{"id", *id}, {"nome", parola()}});
    } else if (entita == "kanban_subtask") {
      edita(f, "kanban_modifica_sottotask", {{"id", *id}, {"nome", parola()}, {"puntiEffort", caso(8)}});
    } else if (entita == "daily_report") {
      edita(f, "daily_report_modifica_nota", {{"id", *id}, {"nota", parola()}});
    } else {
      edita(f, "punch_list_avvia", {{"id", *id}});
    }
    salva(f);
    push(f, false);
  }

  // Points of a push at which the first of two pushes waits while the second runs whole ("" : the first runs whole
  // first). The seed picks the point, so a seed always plays the same interleaving, whatever the machine's load.
  static inline const std::vector<std::string> kPuntiInsieme{
      "",                   "push.in_volo",          "push.pacchetto_scritto", "push.lock_preso",
      "push.prima_della_transazione", "push.hub_applicato", "push.archiviato", "push.hub_confermato",
      "push.stato_scritto", "push.lock_rilasciato",  "push.registrazione"};

  // A push run in a process of its own and held at `punto` (or run whole first, without one) until let go.
  struct PushFermo {
    std::future<Uscita> esito;
    std::string pausa;
    Uscita lascia_andare() {
      { std::ofstream(pausa) << "via"; }
      return esito.get();
    }
  };
  PushFermo push_fermo(const std::string& f, const std::string& punto, const std::string& nome_pausa) {
    PushFermo p;
    p.pausa = c_.file(nome_pausa);
    const std::string ambiente =
        punto.empty() ? "" : "ORVANA_PAUSA_SYNC=" + punto + " ORVANA_PAUSA_FILE=" + tra_apici(p.pausa);
    p.esito = std::async(std::launch::async,
                         [f, ambiente] { return invoca("sync_push", {{"percorso", f}}, "", ambiente); });
    std::error_code ec;
    if (!punto.empty()) {
      while (p.esito.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready &&
             !fs::exists(p.pausa + ".arrivato", ec)) {
      }
    } else {
      p.esito.wait();
    }
    return p;
  }

  void due_push_insieme() {
    const int i = caso(3);
    const std::string& x = copie_[static_cast<std::size_t>(i)];
    const std::string& y = copie_[static_cast<std::size_t>((i + 1 + caso(2)) % 3)];
    salva(x);
    salva(y);
    invecchia_hub();
    const std::string punto =
        kPuntiInsieme[static_cast<std::size_t>(intreccio_() % static_cast<uint32_t>(kPuntiInsieme.size()))];
    // The first push waits at its point (or ends without reaching it); only then the second runs, whole.
    prima_del_push(x);
    prima_del_push(y);
    PushFermo px = push_fermo(x, punto, "pausa-" + std::to_string(passo_));
    Uscita uy = invoca("sync_push", {{"percorso", y}});
    if (uy.codice == 0) registra_spinta(y, uy.risposta);
    // A push waiting inside the hub file's transaction keeps the hub file from being read whole.
    const bool dentro = punto == "push.hub_applicato" || punto == "push.archiviato";
    in_volo_ = {hub_di(x), x};
    if (!dentro) fotografa_hub(hub_di(y));
    Uscita ux = px.lascia_andare();
    in_volo_.reset();
    if (ux.codice == 0) registra_spinta(x, ux.risposta);
    annota(x, "sync_push insieme" + (punto.empty() ? std::string() : " fermo a " + punto), ux.risposta);
    annota(y, "sync_push insieme", uy.risposta);
    fotografa_hub(hub_di(x));
    fotografa_hub(hub_di(y));
    for (const auto& [f, u] : {std::pair{&x, &ux}, std::pair{&y, &uy}}) {
      if (u->codice == 1 && !(u->risposta.is_string() && rifiuto_ammesso(u->risposta.get<std::string>())) &&
          segui(*f, u->risposta)) {
        continue;
      }
      if (u->codice != 0) {
        EXPECT_TRUE(u->risposta.is_string() && rifiuto_ammesso(u->risposta.get<std::string>()))
            << traccia() << "uscita " << u->codice << ": " << u->risposta.dump();
      }
    }
  }

  // A user who waits out a lock or a package left by a killed push: in every folder a copy points at, and in the
  // team's newest hub, which no copy may point at yet (a folder copied whole brings the lock of a killed push with it).
  void invecchia_hub() {
    const auto vecchio = fs::file_time_type::clock::now() - std::chrono::seconds(121);
    std::set<std::string> cartelle(hub_di_.begin(), hub_di_.end());
    cartelle.insert(hub_);
    for (const auto& hub : cartelle) {
      std::error_code ec;
      if (fs::exists(fs::path(hub) / "hub.lock", ec)) fs::last_write_time(fs::path(hub) / "hub.lock", vecchio, ec);
      fs::directory_iterator it(fs::path(hub) / "incoming", ec);
      if (ec) continue;
      for (; it != fs::directory_iterator(); it.increment(ec)) fs::last_write_time(it->path(), vecchio, ec);
    }
  }


  // ---- The hub's moves ----

  [[nodiscard]] bool con_mosse() const { return !mosse_.empty() || !mosse_guasti_.empty(); }

  int tira(std::size_t n) { return static_cast<int>(mossa_() % static_cast<uint32_t>(n)); }

  [[nodiscard]] std::size_t indice(const std::string& f) const {
    return static_cast<std::size_t>(std::find(copie_.begin(), copie_.end(), f) - copie_.begin());
  }
  [[nodiscard]] const std::string& hub_di(const std::string& f) const { return hub_di_[indice(f)]; }

  // A copy that points at the team's newest hub, from one the stream picks.
  const std::string& sulla_nuova() {
    const int da = tira(3);
    for (int k = 0; k < 3; ++k) {
      const std::size_t i = static_cast<std::size_t>((da + k) % 3);
      if (hub_di_[i] == hub_) return copie_[i];
    }
    return copie_[static_cast<std::size_t>(da)];
  }

  void mossa_hub() {
    const std::string m = mosse_[static_cast<std::size_t>(tira(mosse_.size()))];
    if (m == "fonda") fonda(sulla_nuova(), true);
    else if (m == "copia") copia_cartella(sulla_nuova());
    else if (m == "pacchetto") pacchetto_perso();
    else if (m == "riparti") ripartenza();
    else if (m == "giornale") scrittore_ucciso();
    else ripristino();
  }

  void nota(const std::string& cosa) { diario_.push_back(std::to_string(passo_) + " " + cosa); }

  // The hub a file counts its revisions in (its newest creation record), or none when it names none or cannot be read.
  static std::optional<std::string> identita_di(const std::string& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    try {
      Db db = apri(file);
      auto id = sincro::leggi_identita_hub(db);
      if (id && *id) return (*id)->uid;
    } catch (const std::exception&) {
    }
    return std::nullopt;
  }
  // A hub folder's identity, read once while its hub file is whole: a folder copied or put back keeps it.
  void ricorda_identita(const std::string& cartella) {
    if (identita_.count(cartella)) return;
    if (auto id = identita_di((fs::path(cartella) / "hub.evmproj").string())) identita_[cartella] = *id;
  }

  // Points a copy at a folder; a refusal that names a way on is followed, then the copy is pointed again.
  void punta(const std::string& f, std::string cartella) {
    for (int volta = 0; volta < 2; ++volta) {
      Json r = comando("sync_configura_hub", {{"percorso", f}, {"cartella", cartella}});
      annota(f, "sync_configura_hub " + fs::path(cartella).filename().string(), r);
      if (!(r.is_object() && r.contains("errore"))) {
        hub_di_[indice(f)] = cartella;
        ricorda_identita(cartella);
        oracolo_.copia_vista(nome_copia(f), f, oracolo::Oracolo::Perche::altro);
        fotografa_hub(cartella);
        return;
      }
      if (volta == 0 && segui(f, r)) {
        // Told to found the hub anew, the team goes to the new one instead.
        if (guasti_.count(cartella) && cartella != hub_) {
          if (hub_di(f) == hub_) return;
          return punta(f, hub_);
        }
        continue;
      }
      ADD_FAILURE() << traccia() << f << ": " << r.dump();
      return;
    }
  }

  // The copies not on the newest hub are pointed at it at later steps, each at its own.
  void programma_spostamenti() {
    for (std::size_t i = 0; i < copie_.size(); ++i) {
      if (hub_di_[i] != hub_) sposta_al_[i] = passo_ + 1 + tira(60);
    }
  }
  void sposta(std::size_t i) {
    sposta_al_[i] = -1;
    punta(copie_[i], hub_);
  }
  void sposta_chi_tocca() {
    for (std::size_t i = 0; i < copie_.size(); ++i) {
      if (sposta_al_[i] >= 0 && passo_ >= sposta_al_[i]) sposta(i);
    }
  }

  std::string nuova_cartella(const std::string& nome) { return c_.file(nome + "-" + std::to_string(++cartelle_)); }

  // A copy brought up to date (rows may be left out on the way, as a pull of the game leaves them) founds a hub in
  // a new folder; the others follow at later steps.
  void fonda(const std::string& f, bool prima_un_pull) {
    // Its hub file damaged and another copy's new hub already there, the copy joins the newest hub, as a user told
    // to found one would on finding it done.
    if (guasti_.count(hub_di(f)) && hub_di(f) != hub_ && !guasti_.count(hub_)) return punta(f, hub_);
    // A copy that took rows back from a damaged hub file maybe without all that hung from them is refused as the one
    // to found from: another copy of its hub founds instead, and with none the move is not played.
    if (senza_sotto(f)) {
      for (const auto& c : copie_) {
        if (&c != &f && hub_di(c) == hub_di(f) && !senza_sotto(c)) return fonda(c, prima_un_pull);
      }
      return;
    }
    ++cifre_.mosse["fonda"];
    // Founding refuses changes not saved in a version.
    salva(f);
    if (prima_un_pull) {
      const std::string prima = hub_;
      pull_in_processo(f, true, false);
      if (::testing::Test::HasFailure()) return;
      // The pull's way on founded a new hub from another copy (its hub file was damaged): this copy joins it.
      if (hub_ != prima) {
        if (hub_di(f) != hub_) punta(f, hub_);
        return;
      }
    }
    const std::string nuova = nuova_cartella("hub");
    nota(fs::path(f).stem().string() + " fonda l'hub in " + fs::path(nuova).filename().string());
    oracolo_.fondato(nuova, nome_copia(f), hub_noto(f), passo_);
    hub_ = nuova;
    punta(f, nuova);
    programma_spostamenti();
  }

  // The whole folder copied to a new place while nobody pushes (incoming/ and the lock left out, or not); one copy is
  // pointed at it at once, the others later, and push to the old folder meanwhile.
  void copia_cartella(const std::string& f) {
    ++cifre_.mosse["copia"];
    const std::string vecchia = hub_, nuova = nuova_cartella("hub");
    const bool intera = tira(2) == 0;
    std::error_code ec;
    fs::create_directory(nuova, ec);
    ASSERT_FALSE(ec) << ec.message();
    for (const auto& e : fs::directory_iterator(vecchia)) {
      const std::string nome = e.path().filename().string();
      if (!intera && (nome == "incoming" || nome == "hub.lock")) continue;
      fs::copy(e.path(), fs::path(nuova) / nome, fs::copy_options::recursive, ec);
      ASSERT_FALSE(ec) << nome << ": " << ec.message();
    }
    nota("cartella " + fs::path(vecchia).filename().string() + " copiata in " + fs::path(nuova).filename().string() +
         (intera ? " intera" : " senza incoming/ e lock"));
    if (guasti_.count(vecchia)) guasti_.insert(nuova);
    for (const auto& e : std::set<fs::path>(estranei_)) {
      if (e.parent_path().parent_path() == fs::path(vecchia)) estranei_.insert(fs::path(nuova) / "applied" / e.filename());
    }
    std::vector<std::pair<std::pair<std::string, int64_t>, std::string>> stesse;
    for (const auto& [k, v] : istantanee_) {
      if (k.first == vecchia) stesse.push_back({{nuova, k.second}, v});
    }
    istantanee_.insert(stesse.begin(), stesse.end());
    persi_[nuova] = persi_[vecchia];
    oracolo_.copiato(vecchia, nuova);
    hub_ = nuova;
    punta(f, nuova);
    programma_spostamenti();
  }

  // A package of applied/ deleted, or cut short as a failed copy leaves it.
  void pacchetto_perso() {
    ++cifre_.mosse["pacchetto"];
    const std::string hub = hub_di_[static_cast<std::size_t>(tira(3))];
    auto elenco = propri(hub);
    if (!elenco || elenco->empty() || guasti_.count(hub)) return;
    const auto x = (*elenco)[static_cast<std::size_t>(tira(elenco->size()))];
    const fs::path p = fs::path(hub) / "applied" / x.nome;
    std::error_code ec;
    if (tira(2) == 0) {
      fs::remove(p, ec);
      persi_[hub].insert(x.revisione);
      nota("package della revisione " + std::to_string(x.revisione) + " eliminato da " +
           fs::path(hub).filename().string());
    } else {
      fs::resize_file(p, fs::file_size(p, ec) / 2, ec);
      nota("package della revisione " + std::to_string(x.revisione) + " troncato in " +
           fs::path(hub).filename().string());
    }
    ASSERT_FALSE(ec) << ec.message();
    // A package beyond the hub file was its revision's only record: the next push may give that number (and the ones
    // after it) to other content, so the states kept under them no longer say what the hub holds.
    const int64_t nel_file = revisione_nel_file(hub);
    if (::testing::Test::HasFatalFailure()) return;
    if (x.revisione > nel_file) dimentica_istantanee(hub, x.revisione - 1);
  }

  // A copy of the hub file of `hub`, as it stands between two transactions.
  std::string copia_del_file(const std::string& hub) {
    const std::string file = c_.file("hub-in-copia.evmproj");
    std::error_code ec;
    fs::remove(file, ec);
    copia_coerente((fs::path(hub) / "hub.evmproj").string(), file);
    return file;
  }

  // The revision the hub file of `hub` holds.
  int64_t revisione_nel_file(const std::string& hub) {
    const std::string file = copia_del_file(hub);
    if (::testing::Test::HasFatalFailure()) return 0;
    return std::stoll(valore(file, "SELECT COALESCE(MAX(last_known_hub_revision), 0) FROM hub_sync_state"));
  }

  // What the hub file of `hub` records of the packages it took.
  sincro::RegistroFileHub registro_del_file(const std::string& hub) {
    const std::string file = copia_del_file(hub);
    if (::testing::Test::HasFatalFailure()) return {};
    Db db = apri(file);
    auto r = sincro::leggi_registro_file_hub(db);
    EXPECT_TRUE(r) << (r ? "" : r.error());
    return r ? std::move(*r) : sincro::RegistroFileHub{};
  }

  // The hub states kept for a folder beyond a revision, once the folder no longer holds them.
  void dimentica_istantanee(const std::string& hub, int64_t oltre) {
    std::erase_if(istantanee_, [&](const auto& x) { return x.first.first == hub && x.first.second > oltre; });
    auto resta = istantanee_.find({hub, oltre});
    oracolo_.riportato(hub, oltre, resta == istantanee_.end() ? nullptr : &resta->second);
  }

  // A re-join from the hub file, as the way on names it; `occupato` lets a busy hub through (another push is
  // running), for the caller to try again.
  Json riparti(const std::string& f, bool occupato = false) {
    salva(f);
    Json r = comando("sync_riparti_da_hub", {{"percorso", f}});
    annota(f, "sync_riparti_da_hub", r);
    if (!r.contains("errore")) {
      ++cifre_.ripartenze;
      cifre_.riportate += r.value("righeRiportate", 0);
      oracolo_.copia_vista(nome_copia(f), f, oracolo::Oracolo::Perche::ripartenza);
      oracolo_.ripartita(nome_copia(f), passo_, r);
      hub_piu_in_attesa(f);
    } else if (!(occupato && r["errore"].get<std::string>().find("riprova") != std::string::npos) && !segui(f, r)) {
      ADD_FAILURE() << traccia() << f << ": " << r.dump();
    }
    return r;
  }

  // A re-join on its own, or while another copy of the same hub pushes (held at a point the stream picks).
  void ripartenza() {
    ++cifre_.mosse["riparti"];
    const int i = tira(3);
    const std::string& x = copie_[static_cast<std::size_t>(i)];
    const int altra = (i + 1 + tira(2)) % 3;
    const std::string& y = copie_[static_cast<std::size_t>(altra)];
    if (tira(3) == 0 || hub_di(x) != hub_di(y)) {
      riparti(x);
      return;
    }
    salva(y);
    invecchia_hub();
    const std::string punto = kPuntiInsieme[static_cast<std::size_t>(tira(kPuntiInsieme.size()))];
    prima_del_push(y);
    PushFermo py = push_fermo(y, punto, "pausa-ripartenza-" + std::to_string(passo_));
    in_volo_ = {hub_di(y), y};
    Json r = riparti(x, true);
    Uscita uy = py.lascia_andare();
    in_volo_.reset();
    annota(y, "sync_push durante la ripartenza" + (punto.empty() ? std::string() : " fermo a " + punto), uy.risposta);
    if (uy.codice == 0) registra_spinta(y, uy.risposta);
    fotografa_hub(hub_di(y));
    if (r.contains("errore") && r["errore"].get<std::string>().find("riprova") != std::string::npos) riparti(x);
    if (uy.codice == 1 && !(uy.risposta.is_string() && rifiuto_ammesso(uy.risposta.get<std::string>())) &&
        segui(y, uy.risposta)) {
      return;
    }
    if (uy.codice != 0) {
      EXPECT_TRUE(uy.risposta.is_string() && rifiuto_ammesso(uy.risposta.get<std::string>()))
          << traccia() << "uscita " << uy.codice << ": " << uy.risposta.dump();
    }
  }

  // A writer killed inside its transaction on the hub file: pages of its own already in the file (a small cache
  // spills them), and the journal that undoes them left beside it. Whatever reads the hub next must roll it back.
  void scrittore_ucciso() {
    ++cifre_.mosse["giornale"];
    const std::string hub = hub_di_[static_cast<std::size_t>(tira(3))];
    const std::string file = (fs::path(hub) / "hub.evmproj").string();
    std::error_code ec;
    if (!fs::exists(file, ec) || guasti_.count(hub)) return;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      sqlite3* db = nullptr;
      if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) ::_exit(2);
      const int rc = sqlite3_exec(db,
                                  "PRAGMA cache_size = 10; BEGIN IMMEDIATE; "
                                  "UPDATE task SET name = name || ' (scritto a metà)'; "
                                  "CREATE TABLE scrittura_a_meta (x); "
                                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                                  "INSERT INTO scrittura_a_meta SELECT zeroblob(3000) FROM n;",
                                  nullptr, nullptr, nullptr);
      ::_exit(rc == SQLITE_OK ? 0 : 3);
    }
    int stato = 0;
    ::waitpid(pid, &stato, 0);
    nota("scrittore ucciso nella transazione di " + fs::path(hub).filename().string() + "/hub.evmproj");
    EXPECT_TRUE(WIFEXITED(stato) && WEXITSTATUS(stato) == 0) << traccia() << "stato " << stato;
    EXPECT_TRUE(fs::exists(file + "-journal", ec)) << traccia();
  }

  // A copy of a hub folder kept for a later restore, with what the game knew of that folder then.
  struct Sicurezza {
    std::string hub, copia;
    std::set<int64_t> persi;
    bool guasto = false;
    std::set<fs::path> estranei;  // the stray packages of the folder then: put back with it, they are strays again
  };

  // A copy of the newest hub's folder kept while nobody pushes; later (if that copy is still there) the folder is put
  // back from it, as a restore from an older backup does.
  void ripristino() {
    if (!sicurezza_ || tira(3) == 0) {
      ++cifre_.mosse["sicurezza"];
      metti_da_parte(sicurezza_);
      return;
    }
    ++cifre_.mosse["ripristino"];
    const Sicurezza s = *sicurezza_;
    sicurezza_.reset();
    rimetti(s);
  }

  // A copy of the newest hub's folder, kept in `dove` for a later restore.
  void metti_da_parte(std::optional<Sicurezza>& dove) {
    std::error_code ec;
    const std::string copia = nuova_cartella("sicurezza");
    fs::copy(hub_, copia, fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    std::set<fs::path> estranei;
    for (const auto& e : estranei_) {
      if (e.parent_path().parent_path() == fs::path(hub_)) estranei.insert(e);
    }
    dove = Sicurezza{hub_, copia, persi_[hub_], guasti_.count(hub_) > 0, std::move(estranei)};
    nota("copia di sicurezza di " + fs::path(hub_).filename().string());
  }

  // The folder put back from that copy, as a restore from an older backup does.
  void rimetti(const Sicurezza& s) {
    std::error_code ec;
    auto stato = sincro::leggi_stato_hub(s.copia);
    const int64_t rev = stato ? stato->revision : 0;
    fs::remove_all(s.hub, ec);
    ASSERT_FALSE(ec) << ec.message();
    fs::copy(s.copia, s.hub, fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    dimentica_istantanee(s.hub, rev);
    persi_[s.hub] = s.persi;
    if (s.guasto) guasti_.insert(s.hub);
    else guasti_.erase(s.hub);
    nota(fs::path(s.hub).filename().string() + " rimesso com'era alla revisione " + std::to_string(rev));
    std::erase_if(estranei_, [](const fs::path& e) { return !fs::exists(e); });
    for (const auto& e : s.estranei) {
      if (fs::exists(e)) estranei_.insert(e);
    }
  }

  // ---- Rows changed and deleted on two copies ----

  // Two copies change one row both hold (a task's name, a day's note, a day's field value, a card's name), or one
  // changes it and the other deletes it (a value goes with its day), each saving and mostly pulling and pushing; between
  // the two, now and then, the hub is founded anew or its folder copied, or a backup of it taken before is put back
  // after. The oracle then has a contested row to judge across the hub's moves, restores and the re-joins they bring.
  // Its draws come from a stream of its own, and its values name no draw of the game's.
  void contesa() {
    ++cifre_.mosse["contesa"];
    auto pesca = [this](std::size_t n) { return static_cast<std::size_t>(contesa_() % static_cast<uint32_t>(n)); };
    const std::size_t i = pesca(3);
    std::size_t j = (i + 1 + pesca(2)) % 3;
    for (std::size_t k = 0; k < 3; ++k) {
      if (k != i && hub_di_[k] != hub_di_[i]) j = k;
    }
    const std::string& x = copie_[i];
    const std::string& y = copie_[j];
    static const char* kTabelle[] = {"task", "daily_report", "daily_report_field_value", "kanban_subtask"};
    const std::string tabella = kTabelle[pesca(4)];
    auto gid = [&](const std::string& f) {
      std::set<std::string> out;
      Db db = apri(f);
      auto st = db.prepare("SELECT global_uid FROM " + tabella + " WHERE global_uid IS NOT NULL ORDER BY global_uid");
      for (;;) {
        auto r = st->step();
        if (!r || !*r) break;
        out.insert(st->col_text(0));
      }
      return out;
    };
    std::vector<std::string> comuni;
    const auto in_x = gid(x), in_y = gid(y);
    std::set_intersection(in_x.begin(), in_x.end(), in_y.begin(), in_y.end(), std::back_inserter(comuni));
    if (comuni.empty()) return;
    const std::string riga = comuni[pesca(comuni.size())];
    const std::size_t chi_elimina = pesca(3);  // 0: y deletes, 1: x deletes, 2: nobody, both change it
    const std::size_t cornice = pesca(4);      // 1: the hub founded anew between, 2: its folder copied, 3: a restore after
    const bool spingi_x = pesca(3) != 0, spingi_y = pesca(3) != 0;
    static const char* kCornici[] = {"", ", l'hub fondato di nuovo in mezzo", ", la cartella copiata in mezzo",
                                     ", una copia di sicurezza rimessa dopo"};
    nota("contesa su " + tabella + " " + riga.substr(0, 13) + " fra " + nome_copia(x) + " e " + nome_copia(y) +
         kCornici[cornice]);
    std::optional<Sicurezza> riserva;
    if (cornice == 3 && !guasti_.count(hub_)) metti_da_parte(riserva);
    tocca_contesa(x, tabella, riga, chi_elimina != 1, spingi_x);
    if (::testing::Test::HasFailure()) return;
    if (cornice == 1) fonda(copie_[pesca(3)], pesca(2) == 0);
    else if (cornice == 2) copia_cartella(copie_[pesca(3)]);
    if (::testing::Test::HasFailure()) return;
    tocca_contesa(y, tabella, riga, chi_elimina != 0, spingi_y);
    if (::testing::Test::HasFailure()) return;
    if (riserva) rimetti(*riserva);
  }

  // One copy's side of a contest: the row changed or deleted (a value by its day), saved, then pulled and pushed.
  void tocca_contesa(const std::string& f, const std::string& tabella, const std::string& gid, bool cambia,
                     bool spingi) {
    const std::string dove = " WHERE global_uid = '" + gid + "'";
    const std::string id = valore(f, "SELECT id FROM " + tabella + dove);
    if (!id.empty()) {
      const int64_t n = std::stoll(id);
      const std::string testo = "conteso " + std::to_string(passo_) + " " + nome_copia(f);
      if (tabella == "task") {
        if (cambia) edita(f, "task_imposta_nome", {{"id", n}, {"nome", testo}});
        else edita(f, "task_elimina", {{"id", n}});
      } else if (tabella == "daily_report") {
        if (cambia) edita(f, "daily_report_modifica_nota", {{"id", n}, {"nota", testo}});
        else edita(f, "daily_report_elimina_giorno", {{"id", n}});
      } else if (tabella == "daily_report_field_value") {
        const int64_t giorno = std::stoll(valore(f, "SELECT daily_report_id FROM " + tabella + dove));
        if (cambia) {
          const int64_t campo = std::stoll(valore(f, "SELECT field_id FROM " + tabella + dove));
          edita(f, "daily_report_imposta_valore_campo", {{"giornoId", giorno}, {"campoId", campo}, {"valore", testo}});
        } else {
          edita(f, "daily_report_elimina_giorno", {{"id", giorno}});
        }
      } else if (cambia) {
        const double punti = std::stod(valore(f, "SELECT effort_points FROM " + tabella + dove));
        edita(f, "kanban_modifica_sottotask", {{"id", n}, {"nome", testo}, {"puntiEffort", punti}});
      } else {
        edita(f, "kanban_elimina_sottotask", {{"id", n}});
      }
    }
    salva(f);
    if (!spingi) return;
    pull_in_processo(f, true, false);
    if (!::testing::Test::HasFailure()) push(f, false);
  }

  // ---- Stray and damaged things ----

  // The packages of a hub's applied/ that are its own: those the game put there from elsewhere left out.
  Result<std::vector<sincro::FileApplied>> propri(const std::string& hub) const {
    auto elenco = sincro::elenca_applied(hub);
    if (!elenco) return elenco;
    std::erase_if(*elenco, [&](const sincro::FileApplied& x) {
      return estranei_.count(fs::path(hub) / "applied" / x.nome) > 0;
    });
    return elenco;
  }

  void mossa_guasto() {
    const std::string m = mosse_guasti_[static_cast<std::size_t>(guasto_() % mosse_guasti_.size())];
    ++cifre_.mosse[m];
    if (m == "stesso_campo") stesso_campo();
    else if (m == "estraneo") estraneo();
    else hub_troncato();
  }

  // Two copies give one field of one task values of their own and push, each to its hub: across a hub's move when
  // the team is split over two hubs, else to the same hub. The value the hub took later must not be put back unasked.
  void stesso_campo() {
    const std::size_t i = static_cast<std::size_t>(tira(3));
    std::size_t j = (i + 1 + static_cast<std::size_t>(tira(2))) % 3;
    for (std::size_t k = 0; k < 3; ++k) {
      if (k != i && hub_di_[k] != hub_di_[i]) j = k;
    }
    const std::string& x = copie_[i];
    const std::string& y = copie_[j];
    auto gid = uno_testo(x, "SELECT global_uid FROM task WHERE is_summary = 0 AND global_uid IS NOT NULL");
    if (!gid) return;
    const std::string dove = "SELECT id FROM task WHERE global_uid = '" + *gid + "'";
    auto in_x = uno(x, dove);
    auto in_y = uno(y, dove);
    if (!in_x || !in_y) return;
    nota("stesso campo su " + fs::path(x).stem().string() + " (" + fs::path(hub_di(x)).filename().string() + ") e " +
         fs::path(y).stem().string() + " (" + fs::path(hub_di(y)).filename().string() + ")");
    edita(x, "task_imposta_nome", {{"id", *in_x}, {"nome", "campo di " + fs::path(x).stem().string() + " " +
                                                               std::to_string(passo_)}});
    salva(x);
    push(x, false);
    if (::testing::Test::HasFailure()) return;
    edita(y, "task_imposta_nome", {{"id", *in_y}, {"nome", "campo di " + fs::path(y).stem().string() + " " +
                                                               std::to_string(passo_)}});
    salva(y);
    push(y, false);
  }

  // A package in the newest hub's applied/ that is not its own: an older hub's of the same project, beyond the
  // revisions the new hub has; another project's, at a revision the hub has or beyond it; or the hub's own, filed by
  // a push killed before the hub file took it, then cut short.
  void estraneo() {
    const fs::path applied = fs::path(hub_) / "applied";
    auto elenco = propri(hub_);
    if (!elenco || guasti_.count(hub_) || !fs::is_directory(applied)) return;
    const int64_t ultima = elenco->empty() ? 0 : elenco->back().revisione;
    const int tipo = tira(3);
    if (tipo == 0) {
      // A folder copied from this hub is the same hub (one identity): its packages beyond the copy carry on the
      // same line, and the hub rightly takes them as its own. Only a hub founded apart has packages foreign here.
      // Nor is a package of that hub numbered as this hub's next revision and unknown to this hub file: built on
      // the one before it, as every package a hub files is, it reads as this hub's own push that ended before the
      // hub file took it (a package names no hub), and the hub takes it; a user who copies one there finds it so in
      // the README. One the hub file recorded under the hub it was founded from, or one numbered further on, with
      // a revision missing before it, is told apart.
      const std::string mia = uid_del_hub(hub_);
      std::optional<sincro::RegistroFileHub> registro;
      for (const auto& altro : std::set<std::string>(hub_di_.begin(), hub_di_.end())) {
        if (altro == hub_ || guasti_.count(altro) || uid_del_hub(altro) == mia) continue;
        auto suoi = propri(altro);
        if (!suoi) continue;
        int messi = 0;
        for (const auto& x : *suoi) {
          if (x.revisione <= ultima || messi == 3) continue;
          if (!registro) registro = registro_del_file(hub_);
          if (::testing::Test::HasFailure()) return;
          if (x.revisione == std::max(ultima, registro->revisione) + 1 && !registro->di_altri_hub.count(x.package_uid)) {
            continue;
          }
          metti_estraneo(fs::path(altro) / "applied" / x.nome, applied / x.nome);
          ++messi;
        }
        if (messi > 0) return;
      }
    } else if (tipo == 1) {
      auto pacchetto = pacchetto_di_un_altro_progetto();
      if (!pacchetto) return;
      const int64_t rev = tira(2) == 0 && ultima > 0 ? ultima : ultima + 1;
      metti_estraneo(fs::path(*altro_hub_) / "applied" / pacchetto->nome,
                     applied / sincro::nome_applied(rev, pacchetto->package_uid));
    } else {
      const std::string& f = sulla_nuova();
      if (hub_di(f) != hub_) return;
      edita(f, "open_point_crea", {{"descrizione", parola()}, {"priorita", "low"}});
      salva(f);
      invecchia_hub();
      Uscita u = invoca("sync_push", {{"percorso", f}}, "push.archiviato");
      annota(f, "sync_push ucciso a push.archiviato", u.risposta);
      auto dopo = propri(hub_);
      if (u.codice != 86 || !dopo || dopo->empty() || dopo->back().revisione <= ultima) return;
      const fs::path p = applied / dopo->back().nome;
      std::error_code ec;
      fs::resize_file(p, fs::file_size(p, ec) / 2, ec);
      nota("package della revisione " + std::to_string(dopo->back().revisione) + " di un push ucciso troncato in " +
           fs::path(hub_).filename().string());
      dimentica_istantanee(hub_, ultima);
    }
  }

  // The identity a hub file was created under (empty when it cannot be read).
  static std::string uid_del_hub(const std::string& hub) {
    auto db = apri_database((fs::path(hub) / "hub.evmproj").string(), ModoApertura::esistente);
    if (!db) return {};
    auto id = sincro::leggi_identita_hub(*db);
    return id && *id ? (*id)->uid : std::string{};
  }

  void metti_estraneo(const fs::path& da, const fs::path& a) {
    std::error_code ec;
    if (fs::exists(a, ec)) return;
    fs::copy_file(da, a, ec);
    ASSERT_FALSE(ec) << ec.message();
    estranei_.insert(a);
    nota("package estraneo " + a.filename().string() + " in " + a.parent_path().parent_path().filename().string());
  }

  // A package of another project, pushed to a hub of its own: made once per game.
  std::optional<sincro::FileApplied> pacchetto_di_un_altro_progetto() {
    if (!altro_hub_) {
      const std::string f = c_.file("altro.evmproj");
      altro_hub_ = c_.file("altro-hub");
      ok("nuovo_progetto", {{"percorso", f}, {"nome", "Altro"}});
      ok("crea_task", {{"percorso", f}, {"input", {{"nome", "Estraneo"}, {"durataGiorni", 3}}}});
      salva_versione(f);
      ok("sync_configura_hub", {{"percorso", f}, {"cartella", *altro_hub_}});
      ok("sync_push", {{"percorso", f}});
      ok("task_imposta_durata", {{"percorso", f}, {"id", id_task(f, "Estraneo")}, {"durata", 4}});
      salva_versione(f);
      ok("sync_push", {{"percorso", f}});
    }
    auto elenco = sincro::elenca_applied(*altro_hub_);
    if (!elenco || elenco->empty()) return std::nullopt;
    return elenco->back();
  }

  // hub.evmproj of one of the team's hubs cut short in place, as a failed copy over the network leaves it (now and
  // then emptied); the copies find it at their next command.
  void hub_troncato() {
    const std::string hub = hub_di_[static_cast<std::size_t>(tira(3))];
    const fs::path file = fs::path(hub) / "hub.evmproj";
    std::error_code ec;
    if (!fs::exists(file, ec) || guasti_.count(hub)) return;
    const auto misura = fs::file_size(file, ec);
    fs::resize_file(file, tira(4) == 0 ? 0 : misura / 2, ec);
    ASSERT_FALSE(ec) << ec.message();
    guasti_.insert(hub);
    nota(fs::path(hub).filename().string() + "/hub.evmproj troncato");
  }

  // A refusal whose sentence names a way on, followed as a user would; false for any other failure, and always in a
  // game without the hub's moves, which never meets one.
  bool segui(const std::string& f, const Json& r) {
    if (!con_mosse() || annidamento_ > 3) return false;
    const bool in_oggetto = r.is_object() && r.contains("errore") && r["errore"].is_string();
    const std::string m = in_oggetto ? r["errore"].get<std::string>() : r.is_string() ? r.get<std::string>() : "";
    const auto dice = [&m](const char* via) { return m.find(via) != std::string::npos; };
    ++annidamento_;
    bool seguita = true;
    const auto estraneo = std::find_if(estranei_.begin(), estranei_.end(), [&](const fs::path& e) {
      return dice(e.filename().string().c_str()) && (dice("rimuovi") || dice("togli") || dice("elimina") || dice("sposta"));
    });
    if (estraneo != estranei_.end()) {
      std::error_code ec;
      fs::remove(*estraneo, ec);
      nota("tolto " + estraneo->filename().string() + " da " + estraneo->parent_path().parent_path().filename().string());
      tolti_.insert(estraneo->filename().string());
      estranei_.erase(estraneo);
    } else if (std::any_of(tolti_.begin(), tolti_.end(), [&](const std::string& t) { return dice(t.c_str()); })) {
      // Another copy, refused at the same time, has taken that file away already.
    } else if (dice("riparti dal file dell'hub")) {
      riparti(f);
    } else if (dice("porta l'hub in una cartella nuova da una copia aggiornata") && hub_di(f) != hub_ &&
               !guasti_.count(hub_)) {
      // Its hub folder is damaged and the team has founded a newer hub already: the copy goes there, as one more
      // hub founded beside it would split the team.
      punta(f, hub_);
    } else if (dice("porta l'hub in una cartella nuova da una copia aggiornata")) {
      // The copy of that hub that knows the most of it; one that left rows out of a pull cannot found a hub as it
      // stands: another copy founds it (as its refusal says) or, when every copy left rows out, the copy takes them
      // first in a pull, which reads them from the packages it counted even with the hub file damaged. A copy
      // pointed at that hub that does not count its revisions there (it was told to re-join, and has not) knows
      // nothing of it: its known revision is another hub's, and only when no copy counts there is it taken.
      const std::string* aggiornata = &f;
      int64_t massima = -1;
      const bool danneggiato = guasti_.count(hub_di(f)) > 0;
      const auto nome_hub = identita_.find(hub_di(f));
      for (int tutte = 0; tutte < 2 && massima < 0; ++tutte) {
        for (const auto& c : copie_) {
          if (hub_di(c) != hub_di(f)) continue;
          if (!tutte && nome_hub != identita_.end() && identita_di(c) != nome_hub->second) continue;
          if (danneggiato && (!sincro::leggi_esclusioni(*std::make_unique<Db>(apri(c)))
                                   .value_or(std::vector<sincro::Esclusione>{})
                                   .empty() ||
                              senza_sotto(c))) {
            continue;
          }
          const std::string rev = valore(c, "SELECT last_known_hub_revision FROM hub_sync_state");
          if (!rev.empty() && std::stoll(rev) > massima) {
            massima = std::stoll(rev);
            aggiornata = &c;
          }
        }
      }
      fonda(*aggiornata, false);
    } else if (dice("fai un pull")) {
      salva(f);
      pull_in_processo(f, false, false);
    } else if (dice("riprova quando nessun altro push è in corso") ||
               dice("hub occupato da un altro push: riprova più tardi")) {
      // A lock left by a killed push: the user waits it out, then pulls again.
      invecchia_hub();
      salva(f);
      pull_in_processo(f, false, false);
    } else {
      seguita = false;
    }
    --annidamento_;
    if (seguita) ++cifre_.vie;
    return seguita;
  }

  std::mt19937 g_;
  // Which point the first of two pushes waits at: a stream of its own, so the edits a seed plays stay the same.
  std::mt19937 intreccio_;
  std::mt19937 mossa_;  // the hub's moves: a stream of their own
  std::mt19937 guasto_;  // the moves of stray and damaged things: a stream of their own
  std::mt19937 contesa_;  // rows changed and deleted on two copies: a stream of their own
  uint32_t seme_;
  std::vector<std::string> mosse_;  // the hub's moves this game plays
  std::vector<std::string> mosse_guasti_;  // the moves of stray and damaged things this game plays
  std::vector<std::string> mosse_contese_;  // rows changed and deleted on two copies, when this game plays them
  std::set<std::string> guasti_;  // hub folders whose hub file is cut short
  std::map<std::string, std::string> identita_;  // each hub folder's identity, as its hub file named it
  std::set<fs::path> estranei_;   // packages put in an applied/ folder that are not that hub's own
  std::set<std::string> tolti_;   // the names of those taken away as a refusal said
  std::optional<std::string> altro_hub_;  // another project's hub folder, made when first needed
  std::optional<Sicurezza> sicurezza_;  // a copy of a hub folder kept for a later restore
  std::array<std::string, 3> hub_di_;   // the hub each copy points at
  std::array<int, 3> sposta_al_{};      // the step at which a copy is pointed at the newest hub, or -1
  int cartelle_ = 0;
  int annidamento_ = 0;  // ways on followed inside one another
  std::map<std::string, std::set<int64_t>> persi_;  // revisions whose package the game deleted, by hub folder
  std::vector<std::string> testimoni_;  // the marked open points saved before a push
  oracolo::Oracolo oracolo_;            // which value must stand
  std::vector<std::pair<std::string, std::string>> rilievi_;  // the oracle's findings on the way, with their steps

 public:
  struct Cifre {
    int passi = 0, modifiche = 0, ripartenze = 0, vie = 0, contese = 0;
    int64_t riportate = 0;
    std::map<std::string, int> mosse;
  };
  Cifre cifre_;

 private:
  int pull_ = 0;  // pulls played so far
  std::optional<std::pair<std::string, std::string>> esclusa_;  // the row the last pull left out on purpose
  // One row in this many is left out of a pull (ORVANA_SYNC_ESCLUSIONI; 0 leaves nothing out).
  int esclusione_ = std::getenv("ORVANA_SYNC_ESCLUSIONI") ? std::atoi(std::getenv("ORVANA_SYNC_ESCLUSIONI")) : 25;
  Cartella c_;
  std::string hub_ = c_.file("hub");  // the team's newest hub
  std::vector<std::string> copie_;
  int passo_ = 0;
  std::vector<std::string> diario_;
  std::map<std::pair<std::string, int64_t>, std::string> istantanee_;  // each hub's state after each revision seen
  std::optional<std::pair<std::string, std::string>> in_volo_;  // the hub and copy of a push held at a point
  int fotografie_ = 0;  // hub states kept so far, each in a file of its own
};

// The failed checks of the running test so far.
int fallimenti() {
  const auto* r = ::testing::UnitTest::GetInstance()->current_test_info()->result();
  int n = 0;
  for (int i = 0; i < r->total_part_count(); ++i) {
    if (r->GetTestPartResult(i).failed()) ++n;
  }
  return n;
}

// A seed's figures, for the runs over many seeds to add up.
void stampa_cifre(uint32_t seme, const Squadra::Cifre& c, bool riuscito) {
  std::string mosse;
  int totale = 0;
  for (const auto& [m, n] : c.mosse) {
    mosse += " " + m + "=" + std::to_string(n);
    if (m != "sicurezza") totale += n;
  }
  std::fprintf(stderr,
               "cifre seme %u: %s passi %d modifiche %d mosse %d ripartenze %d righeRiportate %lld vie %d contese %d |%s\n",
               seme, riuscito ? "ok" : "fallito", c.passi, c.modifiche, totale, c.ripartenze,
               static_cast<long long>(c.riportate), c.vie, c.contese, mosse.c_str());
}

void gioca_semi(uint32_t primo, int semi, int passi, const std::vector<std::string>& mosse) {
  for (int i = 0; i < semi; ++i) {
    const uint32_t seme = primo + static_cast<uint32_t>(i);
    SCOPED_TRACE("seme " + std::to_string(seme) + " (ORVANA_SEME_SYNC=" + std::to_string(seme) + " per ripetere)");
    Squadra s(seme, mosse);
    s.gioca(passi);
    if (std::getenv("ORVANA_SYNC_FERMA")) {
      if (const char* dove = std::getenv("ORVANA_SYNC_TIENI")) s.conserva(dove);
      // With the full diary, the steps played so far, to hold against those of a run that failed.
      if (std::getenv("ORVANA_SYNC_DIARIO")) std::fprintf(stderr, "%s", s.traccia().c_str());
      s.riporta_rilievi();
      return;
    }
    // After a failed check the copies are still closed and compared: whether they end equal all the same tells a
    // passing divergence from lost rows.
    const int al_gioco = fallimenti();
    s.chiudi();
    s.verifica();
    stampa_cifre(seme, s.cifre_, !::testing::Test::HasFailure());
    if (::testing::Test::HasFailure()) {
      if (al_gioco > 0) {
        std::fprintf(stderr, "seme %u: dopo il controllo fallito le copie, chiuse, %s\n", seme,
                     fallimenti() == al_gioco ? "convergono" : "NON convergono");
      }
      std::fprintf(stderr, "seme %u fallito\n", seme);
      // For a person looking into it: ORVANA_SYNC_TIENI names a folder where the copies and the hub are kept.
      if (const char* dove = std::getenv("ORVANA_SYNC_TIENI")) s.conserva(dove);
      return;
    }
  }
}

int da_ambiente(const char* nome, int predefinito) {
  const char* v = std::getenv(nome);
  return v ? std::atoi(v) : predefinito;
}

}  // namespace

TEST(SyncCasuale, SquadraAlLavoro) {
  const uint32_t seme = static_cast<uint32_t>(da_ambiente("ORVANA_SEME_SYNC", 20261215));
  gioca_semi(seme, da_ambiente("ORVANA_SEMI_SYNC", 3), da_ambiente("ORVANA_PASSI_SYNC", 300), mosse_dall_ambiente());
}

// Seeds whose games once lost a row or stopped a pull: a hub file one revision behind its folder read for rows
// brought back (628), a card left out and taken later without its notes (858), a preview that did not read a push
// the hub had accepted (980). A seed plays the same game every time, so each still plays the moves that broke it
// (found before the hub's own moves joined the game, they play without them); one test per seed, so the list can
// grow without one test growing with it.
class SemiCheHannoTrovatoGuasti : public testing::TestWithParam<uint32_t> {};

TEST_P(SemiCheHannoTrovatoGuasti, GiocaDiNuovo) { gioca_semi(GetParam(), 1, 300, {}); }

INSTANTIATE_TEST_SUITE_P(SyncCasuale, SemiCheHannoTrovatoGuasti, testing::Values(628u, 858u, 980u),
                         [](const auto& i) { return "seme_" + std::to_string(i.param); });

// Seeds whose games, with the hub's moves, once stopped a copy or split the team: a re-join whose carried rows put two
// Kanban columns on one place (113), a pull that asked to take back a locked baseline's archiving (155), rows sent to
// a user that had given way (346), a copy that went on over a revision whose package was gone from applied/ (853), a
// card kept against the deletion of its task here that came back without its note (1357). Found before the moves of
// stray and damaged things joined the game, they play without them.
class SemiConLeMosseDellHub : public testing::TestWithParam<uint32_t> {};

TEST_P(SemiConLeMosseDellHub, GiocaDiNuovo) { gioca_semi(GetParam(), 1, 300, kMosseHub); }

INSTANTIATE_TEST_SUITE_P(SyncCasuale, SemiConLeMosseDellHub, testing::Values(113u, 155u, 346u, 853u, 1357u),
                         [](const auto& i) { return "seme_" + std::to_string(i.param); });

// Seeds whose games, with every move of that time (the stray and damaged things' too, not yet the rows changed and
// deleted on two copies), once stopped a copy or split the team: a folder copied whole with a killed push's lock in
// it, which the game never let age before pointing a copy there (7020); with the hub file damaged, a day's report
// taken back against this copy's deletion without its field value (7029).
class SemiConTutteLeMosse : public testing::TestWithParam<uint32_t> {};

TEST_P(SemiConTutteLeMosse, GiocaDiNuovo) { gioca_semi(GetParam(), 1, 300, mosse_senza_contese()); }

INSTANTIATE_TEST_SUITE_P(SyncCasuale, SemiConTutteLeMosse, testing::Values(7020u, 7029u),
                         [](const auto& i) { return "seme_" + std::to_string(i.param); });

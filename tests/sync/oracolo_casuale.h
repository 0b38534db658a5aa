#pragma once
// The randomized game's oracle: which value must stand at the end of a game, and which overwrite a hub may take.
//
// It judges what people type and delete on several copies at once: a task's name, a day's report and its note, a
// day's field value, a Kanban column's and card's name, and whether each of those rows stands. Every state a hub
// folder is seen in after a push is compared with the state it was seen in before: what changed are accepted values
// (the hub took them), each with the copy whose push brought it where the game knows it. The answers of a pull
// ("mine" and "theirs" on a field, on a row deleted on one side, on a record made on two copies) are the other events.
//
// At the end, every member or row that two copies touched, or that a pull answered for, must hold the value of its
// last event: the last accepted value, or the side a later answer chose ("mine" being that copy's latest value). An
// answer on a row holds for the rows that hang from it too (a day's values with their report, a card with its task).
//
// Beside that, no hub may take from a copy a value over another one that copy never saw: every copy records the
// values its file held and its previews showed, and a push that replaces a value its copy never saw, deletes a row
// whose values it never saw, or brings back a row deleted on purpose whose deletion it never saw, loses accepted
// work without a question.
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/sync/aiuto_sync.h"

namespace prova_sync::oracolo {

struct Riga {
  std::string tabella, gid;
  auto operator<=>(const Riga&) const = default;
};

// A judged member of a row, or the row itself (standing or not) when `campo` is empty.
struct Chiave {
  Riga riga;
  std::string campo;
  auto operator<=>(const Chiave&) const = default;
};

// The judged part of a file: each row with its judged members, and the judged rows it hangs from (whose deletion
// takes it with it).
// A record that may exist only once (a day's report, a field's name, a day's value of a field) is named by that key,
// in «»: made on two copies it is one record, whichever global id keeps it (a pull asks which, a re-join keeps the
// hub's with this copy's values). Every other row is named by its global id.
struct Giudicato {
  std::map<Riga, std::map<std::string, Json>> righe;
  std::map<Riga, std::vector<Riga>> genitori;
  std::map<std::string, Riga> per_gid;  // each row's global id, and the name it is judged by
};

struct TabellaGiudicata {
  const char* tabella;
  const char* sql;                     // the name, the global id, the members, then the parents' names
  std::vector<const char*> campi;
  std::vector<const char*> genitori;   // the parents' tables, in the order of their columns
};

inline const std::vector<TabellaGiudicata>& tabelle_giudicate() {
  static const std::vector<TabellaGiudicata> k{
      {"task", "SELECT global_uid, global_uid, name FROM task WHERE global_uid IS NOT NULL", {"name"}, {}},
      {"daily_report", "SELECT '«' || report_date || '»', global_uid, note FROM daily_report", {"note"}, {}},
      {"daily_report_field_def", "SELECT '«' || name || '»', global_uid FROM daily_report_field_def", {}, {}},
      {"daily_report_field_value",
       "SELECT '«' || d.report_date || ' ' || f.name || '»', v.global_uid, v.value, '«' || d.report_date || '»', "
       "'«' || f.name || '»' FROM daily_report_field_value v "
       "JOIN daily_report d ON d.id = v.daily_report_id JOIN daily_report_field_def f ON f.id = v.field_id",
       {"value"},
       {"daily_report", "daily_report_field_def"}},
      {"kanban_column", "SELECT global_uid, global_uid, name FROM kanban_column WHERE global_uid IS NOT NULL",
       {"name"}, {}},
      {"kanban_subtask",
       "SELECT k.global_uid, k.global_uid, k.name, t.global_uid, c.global_uid FROM kanban_subtask k "
       "JOIN task t ON t.id = k.task_id JOIN kanban_column c ON c.id = k.column_id WHERE k.global_uid IS NOT NULL",
       {"name"},
       {"task", "kanban_column"}},
  };
  return k;
}

inline bool giudicata(std::string_view tabella) {
  const auto& t = tabelle_giudicate();
  return std::any_of(t.begin(), t.end(), [&](const TabellaGiudicata& x) { return tabella == x.tabella; });
}
inline bool campo_giudicato(std::string_view tabella, std::string_view campo) {
  for (const auto& t : tabelle_giudicate()) {
    if (tabella != t.tabella) continue;
    return std::any_of(t.campi.begin(), t.campi.end(), [&](const char* c) { return campo == c; });
  }
  return false;
}

inline Json valore_colonna(const Statement& st, int i) {
  switch (st.col_type(i)) {
    case SQLITE_NULL: return nullptr;
    case SQLITE_INTEGER: return st.col_int64(i);
    case SQLITE_FLOAT: return st.col_double(i);
    default: return st.col_text(i);
  }
}

inline Giudicato leggi_giudicato(Db& db) {
  Giudicato g;
  for (const auto& t : tabelle_giudicate()) {
    auto st = db.prepare(t.sql);
    EXPECT_TRUE(st.has_value()) << (st ? "" : st.error());
    if (!st) return g;
    for (;;) {
      auto r = st->step();
      EXPECT_TRUE(r.has_value()) << (r ? "" : r.error());
      if (!r || !*r) break;
      const Riga riga{t.tabella, st->col_text(0)};
      g.per_gid[st->col_text(1)] = riga;
      auto& campi = g.righe[riga];
      int i = 2;
      for (const char* c : t.campi) campi[c] = valore_colonna(*st, i++);
      for (const char* p : t.genitori) g.genitori[riga].push_back({p, st->col_text(i++)});
    }
  }
  return g;
}

inline Giudicato leggi_giudicato(const std::string& file) {
  Db db = apri(file);
  return leggi_giudicato(db);
}

// The rows of `g` that hang from `r`, through the rows that hang from them in turn.
inline std::vector<Riga> discendenti(const Giudicato& g, const Riga& r) {
  std::vector<Riga> out;
  std::set<Riga> visti{r};
  std::vector<Riga> coda{r};
  while (!coda.empty()) {
    const Riga x = coda.back();
    coda.pop_back();
    for (const auto& [figlio, genitori] : g.genitori) {
      if (std::find(genitori.begin(), genitori.end(), x) == genitori.end() || !visti.insert(figlio).second) continue;
      out.push_back(figlio);
      coda.push_back(figlio);
    }
  }
  return out;
}

// A global id cut to its first groups; a record's key («…») whole.
inline std::string breve(const std::string& gid) {
  if (gid.starts_with("«")) return gid;
  return gid.substr(0, std::min<std::size_t>(gid.size(), 13));
}
inline std::string nome_chiave(const Chiave& k) {
  return k.riga.tabella + " " + breve(k.riga.gid) + (k.campo.empty() ? " (la riga)" : "." + k.campo);
}
inline std::string testo_valore(const Chiave& k, const Json& v) {
  if (k.campo.empty()) return v == true ? "c'è" : "non c'è";
  return v.is_string() ? "«" + v.get<std::string>() + "»" : v.dump();
}

class Oracolo {
 public:
  enum class Perche { inizio, modifica, pull, ripartenza, altro };

  // ---- Hubs ----

  // The push of `copia` was accepted as revision `rev` of the folder `hub`.
  void spinta(const std::string& hub, int64_t rev, const std::string& copia, int passo) {
    spinte_[{hub, rev}] = {copia, passo};
  }
  // A revision of `hub` that no answered push claims, seen while `copia`'s push was held at a point past the hub's
  // acceptance: that push's.
  void spinta_se_ignota(const std::string& hub, int64_t rev, const std::string& copia, int passo) {
    spinte_.try_emplace({hub, rev}, copia, passo);
  }
  // `copia` founds a hub in `hub`, from its own file; `base` is the state of the hub that copy counted in, where the
  // game kept it: what the new hub holds otherwise is that copy's, accepted with its founding.
  void fondato(const std::string& hub, const std::string& copia, std::optional<Giudicato> base, int passo) {
    auto& h = hub_[hub];
    h = StatoHub{};
    h.base = std::move(base);
    h.fondatore = {copia, passo};
  }
  // The folder `da` copied whole to `a`: the same hub, seen as `da` was seen last. From here on the two folders go
  // their own ways: each goes on with a line of its own, whose past is the line they shared.
  void copiato(const std::string& da, const std::string& a) {
    hub_[a] = hub_[da];
    const std::string comune = hub_[da].linea;
    if (comune.empty()) return;
    for (const std::string& cartella : {da, a}) {
      const std::string propria = comune + " > " + nome_cartella(cartella) + " " + std::to_string(++rami_);
      padre_[propria] = comune;
      hub_[cartella].linea = propria;
    }
  }
  // The folder `hub` holds again what it held at revision `rev` (put back from a backup, or a package beyond its file
  // lost): its state is that kept in `file` then, or, without one, the next one seen.
  void riportato(const std::string& hub, int64_t rev, const std::string* file) {
    auto& h = hub_[hub];
    if (h.rev && *h.rev <= rev) return;
    if (file) {
      h.rev = rev;
      h.g = leggi_giudicato(*file);
    } else {
      h.rev.reset();
    }
    h.base.reset();
    // What the revisions beyond it deleted is no longer deleted there.
    std::erase_if(h.eliminate, [&](const auto& x) { return x.second > rev; });
    std::erase_if(spinte_, [&](const auto& x) { return x.first.first == hub && x.first.second > rev; });
  }

  // The folder `hub` seen at revision `rev`, its state kept in `file`: the accepted values, and the findings of values
  // a hub took over others from a copy that never saw them.
  std::vector<std::string> hub_visto(const std::string& hub, int64_t rev, const std::string& file, int passo) {
    auto& h = hub_[hub];
    if (h.rev && rev <= *h.rev) return {};
    Giudicato nuovo = leggi_giudicato(file);
    impara(nuovo);
    std::vector<std::string> rilievi;
    const std::string dove = nome_cartella(hub) + " alla revisione " + std::to_string(rev);
    // A hub founded (or the first one) starts a line of its own; a folder copied goes on with its source's.
    if (h.linea.empty()) h.linea = nome_cartella(hub);
    linea_ = h.linea;
    if (!h.rev) {
      if (h.base) {
        rilievi = differenza(h, *h.base, nuovo, h.fondatore,
                             "accettato con la fondazione di " + dove + " da " + h.fondatore->first + " al passo " +
                                 std::to_string(h.fondatore->second),
                             rev);
      } else if (primo_) {
        for (const auto& [riga, campi] : nuovo.righe) {
          evento({riga, ""}, true, "stato iniziale");
          for (const auto& [c, v] : campi) evento({riga, c}, v, "stato iniziale");
        }
      }
      primo_ = false;
      h.base.reset();
      h.rev = rev;
      h.g = std::move(nuovo);
      linea_.clear();
      return rilievi;
    }
    std::optional<std::pair<std::string, int>> chi;
    if (rev == *h.rev + 1) {
      if (auto s = spinte_.find({hub, rev}); s != spinte_.end()) chi = s->second;
    }
    const std::string motivo = "accettato da " + dove +
                               (chi ? " (push di " + chi->first + " al passo " + std::to_string(chi->second) + ")"
                                    : " (visto al passo " + std::to_string(passo) + ")");
    rilievi = differenza(h, h.g, nuovo, chi, motivo, rev);
    h.rev = rev;
    h.g = std::move(nuovo);
    linea_.clear();
    return rilievi;
  }

  // ---- Copies ----

  // `copia` re-joined from the hub file at `passo`: what its next push takes over others' values was carried by the
  // re-join, and the findings say so.
  // `risposta` is the re-join's reply: the rows its questions on rows the hub deleted keep under them, as this copy
  // holds them, wait there until the copy answers.
  void ripartita(const std::string& copia, int passo, const Json& risposta = Json()) {
    auto& c = copie_[copia];
    c.ripartita_al = passo;
    c.sotto_domanda.clear();
    if (!risposta.is_object()) return;
    for (const auto& d : risposta.value("domande", Json::array())) {
      const Json& t = d.value("tipo", Json::object());
      if (t.value("tipo", "") != "eliminaVsModifica" || t.value("latoElimina", "") != "loro") continue;
      const Riga radice = riga_di(d.value("entity", ""), d.value("entityGlobalUid", ""));
      for (const auto& x : t.value("dipendenti", Json::array())) {
        c.sotto_domanda[riga_di(x.value("entity", ""), x.value("entityGlobalUid", ""))] = radice;
      }
    }
  }

  // The copy's file as it stands now: what it holds is seen by it; `perche` says whether its values become "its
  // latest" (an edit of `toccata`, a pull, the rows a re-join brings that it never had).
  void copia_vista(const std::string& copia, const std::string& file, Perche perche,
                   const std::optional<Chiave>& toccata = {}) {
    std::optional<Giudicato> g;
    try {
      g = leggi_giudicato(file);
    } catch (const std::exception&) {
      return;
    }
    impara(*g);
    auto& c = copie_[copia];
    for (const auto& [riga, campi] : g->righe) {
      // Back in the file (an answer brought it back): no longer a row this copy deleted on its own.
      c.eliminate_qui.erase(riga);
      c.visti[{riga, ""}].insert(Json(true).dump());
      for (const auto& [n, v] : campi) c.visti[{riga, n}].insert(v.dump());
    }
    std::vector<Riga> tolte;
    if (c.ultimo) {
      for (const auto& [riga, campi] : c.ultimo->righe) {
        if (!g->righe.count(riga)) tolte.push_back(riga);
      }
    }
    for (const auto& r : tolte) c.visti[{r, ""}].insert(Json(false).dump());
    auto valore_qui = [&](const Chiave& k) -> std::optional<Json> {
      auto r = g->righe.find(k.riga);
      if (k.campo.empty()) return Json(r != g->righe.end());
      if (r == g->righe.end()) return std::nullopt;
      auto v = r->second.find(k.campo);
      return v == r->second.end() ? std::nullopt : std::optional<Json>(v->second);
    };
    if (perche == Perche::inizio || perche == Perche::pull || perche == Perche::ripartenza) {
      for (const auto& [riga, campi] : g->righe) {
        for (const auto& [n, v] : campi) {
          if (perche != Perche::ripartenza || !c.mio.count({riga, n})) c.mio[{riga, n}] = v;
        }
      }
    } else if (perche == Perche::modifica && toccata) {
      // The game names the row by its global id; the file's rows are named as the oracle judges them.
      const Chiave k{riga_di(toccata->riga.tabella, toccata->riga.gid), toccata->campo};
      if (auto v = valore_qui(k)) c.mio[k] = *v;
    }
    c.ultimo = std::move(g);
  }

  // The game's own edit of `k` on `copia` (a row's deletion when `k.campo` is empty), before it is read again: a
  // member or row edited on two copies is judged at the end, and the edit is an event of its own (a copy that keeps
  // its change against a deletion and then deletes the row itself wants it gone, whatever the hub shows of it).
  void toccata(const std::string& copia, const Chiave& toccata_qui, int passo) {
    const Chiave k{riga_di(toccata_qui.riga.tabella, toccata_qui.riga.gid), toccata_qui.campo};
    tocchi_[k].insert(copia);
    tocchi_[{k.riga, ""}].insert(copia);
    if (!k.campo.empty()) return;
    auto& c = copie_[copia];
    c.eliminate_qui.insert(k.riga);
    const std::string motivo = "eliminata da " + copia + " al passo " + std::to_string(passo);
    evento({k.riga, ""}, false, motivo);
    std::vector<Riga> con_la_riga;
    if (c.ultimo) con_la_riga = discendenti(*c.ultimo, k.riga);
    // A row under it that stood last by this copy's own word (its answer «mine», or its push a hub accepted), set aside
    // by a re-join's question and so not in its file, is given up with it: deleting the row it hangs from is this
    // copy's newer word (whatever another copy answered since on a hub the team may have left).
    for (const auto& d : discendenti(genitori_noti_, k.riga)) {
      const Evento* e = nullptr;
      if (auto st = storia_.find({d, ""}); st != storia_.end()) {
        for (auto x = st->second.rbegin(); x != st->second.rend() && !e; ++x) {
          if (x->valore == true) e = &*x;
        }
      }
      const bool sua = e && (e->motivo.starts_with("risposta «mine» di " + copia + " ") ||
                             (e->motivo.starts_with("accettato da ") &&
                              e->motivo.find("(push di " + copia + " al passo") != std::string::npos));
      // Not one that an open question of the re-join keeps under another row: this copy holds it there.
      if (auto q = c.sotto_domanda.find(d); q != c.sotto_domanda.end() && q->second != k.riga) continue;
      // Nor one its file holds under another row (a card it moved out of the column before deleting the column).
      if (c.ultimo && c.ultimo->righe.count(d)) continue;
      if (sua &&
          std::find(con_la_riga.begin(), con_la_riga.end(), d) == con_la_riga.end()) {
        con_la_riga.push_back(d);
      }
    }
    for (const auto& d : con_la_riga) {
      tocchi_[{d, ""}].insert(copia);
      evento({d, ""}, false, motivo + ", con " + k.riga.tabella + " " + breve(k.riga.gid));
    }
  }
  // The member `k` the game's edit on `copia` set, as its file now holds it. An edit of a row whose last event is this
  // same copy's deletion (made, kept by its answer, or accepted from its push and lost since with a hub put back: a
  // re-join asked it whether to delete the row, and it edits the row instead) is its newer word: the row stands,
  // until a later answer or deletion says otherwise. Any other edit is no such word: only an answer keeps a row
  // against another copy's accepted deletion.
  void modificata(const std::string& copia, const Chiave& toccata_qui, int passo) {
    const Chiave k{riga_di(toccata_qui.riga.tabella, toccata_qui.riga.gid), toccata_qui.campo};
    auto c = copie_.find(copia);
    if (k.campo.empty() || c == copie_.end() || !c->second.ultimo) return;
    auto r = c->second.ultimo->righe.find(k.riga);
    if (r == c->second.ultimo->righe.end()) return;
    const std::string motivo = "scritto da " + copia + " al passo " + std::to_string(passo);
    // A member not judged (a card's colour or column, a task's dates) says no value, but it is this copy's word on the
    // row all the same.
    if (r->second.count(k.campo)) evento(k, r->second.at(k.campo), motivo);
    const Evento* riga = ultimo_evento({k.riga, ""});
    // The deletion is this copy's when one of the events that have kept the row away since it last stood is: another
    // copy's answer that took that deletion on does not make it theirs.
    auto di_questa_copia = [&](const Evento& e) {
      return e.motivo.starts_with("eliminata da " + copia + " ") ||
             e.motivo.starts_with("risposta «mine» di " + copia + " ") ||
             (e.motivo.starts_with("accettato da ") &&
              e.motivo.find("(push di " + copia + " al passo") != std::string::npos);
    };
    bool sua = false;
    if (auto s = storia_.find({k.riga, ""}); s != storia_.end()) {
      for (auto e = s->second.rbegin(); e != s->second.rend() && e->valore != true && !sua; ++e) {
        sua = di_questa_copia(*e);
      }
    }
    // A card taken away only with its column elsewhere, that this copy (which never took that deletion) moves to a
    // column that stands, goes on there: the move is its word on where the card is.
    if (riga && riga->valore != true && !sua && k.campo == "column_id" &&
        (riga->motivo.find(", con kanban_column ") != std::string::npos ||
         riga->motivo.ends_with(", con la riga da cui dipende"))) {
      bool stanno = true;
      if (auto g = c->second.ultimo->genitori.find(k.riga); g != c->second.ultimo->genitori.end()) {
        for (const auto& p : g->second) {
          const Evento* e = ultimo_evento({p, ""});
          stanno = stanno && (!e || e->valore == true);
        }
      }
      if (stanno) {
        evento({k.riga, ""}, true, "spostata da " + copia + " al passo " + std::to_string(passo) + " in una colonna che c'è");
        return;
      }
    }
    if (riga && riga->valore != true && sua) {
      const std::string m = "modificata da " + copia + " al passo " + std::to_string(passo);
      for (const auto& x : prese_con(copia, k.riga, *c->second.ultimo)) {
        evento({x, ""}, true, m + ", con " + k.riga.tabella + " " + breve(k.riga.gid));
      }
      evento({k.riga, ""}, true, m);
    }
  }

  // The rows kept away since they last stood by `copia`'s deletion of `riga` taking them along, that `g` holds: a copy that gives up
  // that deletion (an answer, or a newer word of its own on the row) gives up what it took with it, where the rows
  // still are.
  [[nodiscard]] std::vector<Riga> prese_con(const std::string& copia, const Riga& riga, const Giudicato& g) const {
    std::vector<Riga> out;
    const std::string con = ", con " + riga.tabella + " " + breve(riga.gid);
    const auto sotto = discendenti(genitori_noti_, riga);
    for (const auto& [ch, eventi] : storia_) {
      if (!ch.campo.empty() || eventi.empty() || ch.riga == riga || !g.righe.count(ch.riga)) continue;
      // Answers of other copies that took the deletion on since do not make it theirs; another copy's own deletion of
      // the row since does: the row stays away by that copy's word.
      for (auto e = eventi.rbegin(); e != eventi.rend() && e->valore == false; ++e) {
        // Taken along by this copy's deletion of the row, or by its «mine» keeping that deletion.
        if ((e->motivo.starts_with("eliminata da " + copia + " ") ||
             e->motivo.starts_with("risposta «mine» di " + copia + " ")) &&
            e->motivo.ends_with(con)) {
          out.push_back(ch.riga);
          break;
        }
        // This copy's own answer kept the row (a card it had deleted and then took back with «theirs»), and only the
        // deletion of the row it hangs from kept it away: that row standing again, the answer holds.
        if (e->motivo.starts_with("risposta «") && e->motivo.find("» di " + copia + " al passo ") != std::string::npos &&
            e->motivo.ends_with(", ma va con la riga da cui dipende") &&
            std::find(sotto.begin(), sotto.end(), ch.riga) != sotto.end()) {
          out.push_back(ch.riga);
          break;
        }
        if (e->motivo.starts_with("eliminata da ") && !e->motivo.starts_with("eliminata da " + copia + " ") &&
            e->motivo.find(", con ") == std::string::npos) {
          break;
        }
      }
    }
    return out;
  }

  // What a preview showed this copy: the incoming values and deletions are seen, whatever it answers.
  void anteprima(const std::string& copia, const Json& a) {
    auto& c = copie_[copia];
    for (const auto& r : a.value("righe", Json::array())) impara_da_anteprima(r);
    for (const auto& r : a.value("righe", Json::array())) {
      const Riga riga = riga_di(r.value("entity", ""), r.value("entityGlobalUid", ""));
      if (!giudicata(riga.tabella)) continue;
      if (r.value("eliminata", false)) {
        c.visti[{riga, ""}].insert(Json(false).dump());
        continue;
      }
      c.visti[{riga, ""}].insert(Json(true).dump());
      for (const auto& x : r.value("campi", Json::array())) {
        const std::string n = x.value("campo", "");
        if (campo_giudicato(riga.tabella, n)) c.visti[{riga, n}].insert(x.value("valoreDopo", Json()).dump());
      }
    }
    for (const auto& k : a.value("conflitti", Json::array())) {
      const Riga riga = riga_di(k.value("entity", ""), k.value("entityGlobalUid", ""));
      const Json& t = k["tipo"];
      if (t["tipo"] == "campoDiverso" && campo_giudicato(riga.tabella, t.value("campo", ""))) {
        c.visti[{riga, t["campo"].get<std::string>()}].insert(t.value("valoreLoro", Json()).dump());
      } else if (t["tipo"] == "eliminaVsModifica" && t["latoElimina"] == "loro") {
        c.visti[{riga, ""}].insert(Json(false).dump());
      }
    }
  }

  // The sides a successful pull of `copia` took, `risoluzioni` in the order of the preview's conflicts. The rows that
  // hang from a row an answer keeps or gives up are read in the copy's file before the pull (as copia_vista last read
  // it) or in `sul_hub_dopo`, the hub's state at the revision the pull reached (where the game kept it); a row this
  // copy deleted on its own stays deleted when the row it hung from comes back. "Theirs" on a member is the hub's
  // value there; a question that shows another one as theirs is a finding.
  // An answer on a row left out of the pull (`escluse`, as the pull's "escludi") says nothing: the row waits.
  std::vector<std::string> risposte(const std::string& copia, const std::string& hub, const Json& a,
                                    const Json& risoluzioni, const Giudicato* sul_hub_dopo, int passo,
                                    const Json& escluse = Json::array()) {
    std::vector<std::string> rilievi;
    const auto& conflitti = a.value("conflitti", Json::array());
    auto& c = copie_[copia];
    const std::map<Riga, Riga> sotto_domanda = std::move(c.sotto_domanda);
    c.sotto_domanda.clear();
    const Giudicato vuoto;
    const Giudicato& prima = c.ultimo ? *c.ultimo : vuoto;
    const Giudicato& sul_hub = sul_hub_dopo ? *sul_hub_dopo : vuoto;
    // An answer belongs to the line of the hub the copy pulled from.
    linea_ = hub_[hub].linea;
    std::vector<Decisione> decisioni;
    for (std::size_t i = 0; i < conflitti.size() && i < risoluzioni.size(); ++i) {
      const Json& k = conflitti[i];
      const Riga riga = riga_di(k.value("entity", ""), k.value("entityGlobalUid", ""));
      if (!giudicata(riga.tabella)) continue;
      if (std::any_of(escluse.begin(), escluse.end(), [&](const Json& x) {
            return x.value("entity", "") == k.value("entity", "") &&
                   x.value("entityGlobalUid", "") == k.value("entityGlobalUid", "");
          })) {
        continue;
      }
      const Json& t = k["tipo"];
      const std::string lato = risoluzioni[i].value("lato", "");
      const std::string chi = "risposta «" + std::string(lato == "mio" ? "mine" : "theirs") + "» di " + copia +
                              " al passo " + std::to_string(passo);
      if (t["tipo"] == "campoDiverso") {
        const std::string n = t.value("campo", "");
        if (!campo_giudicato(riga.tabella, n)) continue;
        const Chiave ch{riga, n};
        Json v = t.value("valoreLoro", Json());
        if (sul_hub_dopo) {
          if (auto h = sul_hub_dopo->righe.find(riga); h != sul_hub_dopo->righe.end() && h->second.count(n)) {
            if (h->second.at(n) != v) {
              rilievi.push_back("la domanda di " + copia + " al passo " + std::to_string(passo) + " su " +
                                nome_chiave(ch) + " mostra come theirs " + testo_valore(ch, v) + ", ma l'hub ha " +
                                testo_valore(ch, h->second.at(n)) + " (" + perche_vale(ch, h->second.at(n)) + ")");
            }
            v = h->second.at(n);
          }
        }
        if (lato == "mio") {
          auto m = c.mio.find(ch);
          v = m != c.mio.end() ? m->second : t.value("valoreMio", Json());
        }
        risposte_.insert(ch);
        evento(ch, v, chi + " (mine " + testo_valore(ch, t.value("valoreMio", Json())) + ", theirs " +
                          testo_valore(ch, t.value("valoreLoro", Json())) + ")");
      } else if (t["tipo"] == "eliminaVsModifica") {
        const bool qui_eliminata = t["latoElimina"] == "mio";
        bool resta = qui_eliminata == (lato == "loro");
        // A record deleted here under one global id while this copy holds another of the same key (a day's report
        // made again): the record stands, as this copy's.
        if (!resta && riga.gid.starts_with("«") && prima.righe.count(riga)) continue;
        const std::string motivo = chi + (qui_eliminata ? " (eliminata qui, modificata altrove)"
                                                        : " (modificata qui, eliminata altrove)");
        // Giving up this copy's deletion brings the row back with what hangs from it on the hub; keeping this
        // copy's change of a row deleted elsewhere keeps that row, and what went with it there is not asked about.
        // The rows the question names as going with the row, or staying with it, follow the answer too, where
        // neither file read shows them under it (rows a re-join set aside with the question).
        std::vector<Riga> nominate;
        for (const auto& d : t.value("dipendenti", Json::array())) {
          const Riga x = riga_di(d.value("entity", ""), d.value("entityGlobalUid", ""));
          if (giudicata(x.tabella)) nominate.push_back(x);
        }
        std::vector<Riga> riprese;
        // Kept against a deletion elsewhere, the row stands with this copy's latest values (a member a re-join's
        // question holds open keeps this copy's side of it, not what its file shows meanwhile).
        if (resta && !qui_eliminata) {
          if (auto r = prima.righe.find(riga); r != prima.righe.end()) {
            for (const auto& [n, v] : r->second) {
              auto m = c.mio.find({riga, n});
              evento({riga, n}, m != c.mio.end() ? m->second : v, motivo + ", con i valori di questa copia");
            }
          }
        }
        if (resta && qui_eliminata && sul_hub_dopo) {
          riprese = prese_con(copia, riga, *sul_hub_dopo);
          // The row given back is the hub's row: its members stand as the hub holds them, over what this copy had
          // written before deleting it (the answer is the later word on them).
          std::vector<Riga> con_i_valori_dell_hub = riprese;
          con_i_valori_dell_hub.push_back(riga);
          for (const auto& x : con_i_valori_dell_hub) {
            auto h = sul_hub_dopo->righe.find(x);
            if (h == sul_hub_dopo->righe.end()) continue;
            for (const auto& [n, v] : h->second) evento({x, n}, v, motivo + ", con i valori dell'hub");
          }
        }
        decisioni.push_back({riga, resta, motivo,
                             resta ? (qui_eliminata ? sul_hub : vuoto) : unione(prima, sul_hub),
                             resta ? &c.eliminate_qui : nullptr, std::move(nominate), std::move(riprese),
                             !resta && qui_eliminata ? &prima : nullptr, &sotto_domanda});
      } else if (t["tipo"] == "chiaveNaturale") {
        const Riga locale = riga_di(riga.tabella, t.value("globalUidLocale", ""));
        const std::string motivo = chi + " (un record fatto su due copie)";
        // Named by its key, the record stands whichever side keeps it, with that side's members: theirs as the hub
        // holds the record, mine as this copy held it.
        if (locale == riga) {
          decisioni.push_back({riga, true, motivo, vuoto, nullptr});
          const Giudicato* lato_tenuto = lato == "mio" ? &prima : sul_hub_dopo;
          if (!lato_tenuto) continue;
          if (auto r = lato_tenuto->righe.find(riga); r != lato_tenuto->righe.end()) {
            for (const auto& [n, v] : r->second) {
              risposte_.insert({riga, n});
              evento({riga, n}, v, motivo);
            }
          }
          continue;
        }
        decisioni.push_back({riga, lato == "loro", motivo, sul_hub, nullptr});
        decisioni.push_back({locale, lato == "mio", motivo, prima, nullptr});
      }
    }
    decidi_righe(decisioni, sul_hub);
    linea_.clear();
    return rilievi;
  }

  // ---- The end ----

  // Every judged member and row of `finale` (the hub folder `hub` the copies end on) whose last event says otherwise.
  // A value accepted on a hub the team then left is marked so: only the re-join of the copy that pushed it takes it on.
  std::vector<std::string> giudica(const Giudicato& finale, const std::string& hub) {
    const std::string linea_finale = hub_[hub].linea;
    std::set<Chiave> contese = risposte_;
    for (const auto& [k, chi] : tocchi_) {
      if (chi.size() >= 2) contese.insert(k);
    }
    contese_ = 0;
    std::vector<std::string> out;
    for (const auto& k : contese) {
      const Evento* ultimo = decisivo(k, linea_finale);
      if (!ultimo) continue;
      // Whether a record that may exist once stands is the key's own rule (one of two made on two copies gives way,
      // under whichever global id): the convergence of the copies judges it, the oracle judges its members.
      if (k.campo.empty() && per_chiave(k.riga)) continue;
      ++contese_;
      auto r = finale.righe.find(k.riga);
      Json trovato;
      if (k.campo.empty()) {
        trovato = r != finale.righe.end();
      } else {
        // A member is judged on a row that stands where it should.
        const Evento* riga = ultimo_evento({k.riga, ""});
        if (r == finale.righe.end() || (riga && riga->valore != true)) continue;
        // A row taken back after it went (an answer that keeps it against a deletion) comes back with one side's
        // members, whichever values were written before it went: those are judged from its return on only.
        if (riga && riga->ordine > ultimo->ordine && tornata(k.riga)) continue;
        trovato = r->second.count(k.campo) ? r->second.at(k.campo) : Json();
      }
      if (trovato == ultimo->valore) continue;
      const bool lasciato = !ultimo->linea.empty() && !sulla_linea(ultimo->linea, linea_finale);
      out.push_back(nome_chiave(k) + ": atteso " + testo_valore(k, ultimo->valore) + " (" + ultimo->motivo + ")" +
                    (lasciato ? " [su un hub che la squadra ha lasciato]" : "") + ", trovato " +
                    testo_valore(k, trovato) + "\n" + storia(k));
    }
    return out;
  }
  [[nodiscard]] int contese() const { return contese_; }

 private:
  struct Evento {
    int64_t ordine;
    Json valore;  // a member's value; for a row, true (it stands) or false
    std::string motivo;
    std::string linea;  // an accepted value's hub line (the hub it was founded as); none for an answer
  };
  struct StatoHub {
    std::string linea;  // the hub this folder's line was founded as
    std::optional<int64_t> rev;
    Giudicato g;
    std::map<Riga, int64_t> eliminate;  // rows this hub's history deleted on purpose (at that revision), not taken again
    std::optional<Giudicato> base;
    std::optional<std::pair<std::string, int>> fondatore;
  };
  struct StatoCopia {
    std::optional<Giudicato> ultimo;
    std::map<Chiave, std::set<std::string>> visti;  // the values (as JSON text) the copy held or was shown
    std::map<Chiave, Json> mio;                     // the copy's latest value of each member
    std::optional<int> ripartita_al;                // the step of a re-join whose push is still to come
    std::set<Riga> eliminate_qui;                   // the rows the game deleted on this copy
    std::map<Riga, Riga> sotto_domanda;             // rows a re-join's open question keeps, and the row it is on
  };

  static std::string nome_cartella(const std::string& hub) {
    return std::filesystem::path(hub).filename().string();
  }
  static bool per_chiave(const Riga& r) { return r.gid.starts_with("«"); }

  // The name a row of `tabella` is judged by, from its global id as the files read so far gave it.
  [[nodiscard]] Riga riga_di(const std::string& tabella, const std::string& gid) const {
    if (auto a = alias_.find(gid); a != alias_.end()) return a->second;
    return {tabella, gid};
  }
  // A record that may exist once, new in a preview, is named by its key as the preview shows it.
  void impara_da_anteprima(const Json& r) {
    const std::string tabella = r.value("entity", ""), gid = r.value("entityGlobalUid", "");
    if (alias_.count(gid)) return;
    static const Json kNessuno = Json::array();
    const Json& campi = r.contains("campi") && r["campi"].is_array() ? r["campi"] : kNessuno;
    auto valore_di = [&](const char* campo) -> const Json* {
      for (const auto& x : campi) {
        if (x.value("campo", "") == campo) return &x;
      }
      return nullptr;
    };
    auto testo = [](const Json* x, const char* membro) -> std::string {
      if (!x || !x->contains(membro) || !(*x)[membro].is_string()) return {};
      return (*x)[membro].get<std::string>();
    };
    auto etichetta = [](const Json* x, const char* membro) -> std::string {
      if (!x || !x->contains("riferimentoDopo")) return {};
      const Json& e = (*x)["riferimentoDopo"].value("etichetta", Json::object());
      return e.contains(membro) && e[membro].is_string() ? e[membro].get<std::string>() : std::string();
    };
    std::string chiave;
    if (tabella == "daily_report") chiave = testo(valore_di("report_date"), "valoreDopo");
    else if (tabella == "daily_report_field_def") chiave = testo(valore_di("name"), "valoreDopo");
    else if (tabella == "daily_report_field_value") {
      const std::string giorno = etichetta(valore_di("daily_report_id"), "codice");
      const std::string campo = etichetta(valore_di("field_id"), "nome");
      if (!giorno.empty() && !campo.empty()) chiave = giorno + " " + campo;
    }
    if (!chiave.empty()) alias_[gid] = {tabella, "«" + chiave + "»"};
  }

  void impara(const Giudicato& g) {
    for (const auto& [gid, r] : g.per_gid) alias_[gid] = r;
    for (const auto& [r, p] : g.genitori) genitori_noti_.genitori[r] = p;
  }

  static Giudicato unione(const Giudicato& a, const Giudicato& b) {
    Giudicato u = a;
    for (const auto& [r, c] : b.righe) u.righe.emplace(r, c);
    for (const auto& [r, p] : b.genitori) u.genitori.emplace(r, p);
    return u;
  }

  void evento(const Chiave& k, Json v, std::string motivo) {
    storia_[k].push_back({ordine_++, std::move(v), std::move(motivo), linea_});
  }
  // Whether the row's last event brought it back after an event that took it away.
  [[nodiscard]] bool tornata(const Riga& riga) const {
    auto s = storia_.find({riga, ""});
    if (s == storia_.end() || s->second.size() < 2) return false;
    return s->second.back().valore == true && s->second[s->second.size() - 2].valore == false;
  }
  // Whether the line `l` is `finale` or a past it goes on from (the line two folders shared before one was copied).
  [[nodiscard]] bool sulla_linea(const std::string& l, const std::string& finale) const {
    for (std::string x = finale;;) {
      if (x == l) return true;
      auto p = padre_.find(x);
      if (p == padre_.end()) return false;
      x = p->second;
    }
  }
  [[nodiscard]] const Evento* ultimo_evento(const Chiave& k) const {
    auto s = storia_.find(k);
    return s == storia_.end() || s->second.empty() ? nullptr : &s->second.back();
  }
  // The event that decides `k` for copies that end on the line `linea_finale`: the last one, but for an event on a hub
  // of another line that only takes up what was there before: a «theirs» given there (it takes what that hub held,
  // which the team has moved on from), or a push there of a member's value replaced since it last stood. Neither is a word
  // against what was accepted or chosen before it elsewhere (taking it over that would bring back an older value
  // without asking whose newer one it overwrites), unless what it gives up is the copy's own.
  [[nodiscard]] const Evento* decisivo(const Chiave& k, const std::string& linea_finale) const {
    auto s = storia_.find(k);
    if (s == storia_.end() || s->second.empty()) return nullptr;
    const auto& eventi = s->second;
    auto di_chi = [](const std::string& motivo) -> std::string {
      const std::string theirs = "risposta «theirs» di ";
      if (motivo.starts_with(theirs)) {
        return motivo.substr(theirs.size(), motivo.find(' ', theirs.size()) - theirs.size());
      }
      if (motivo.starts_with("accettato da ")) {
        const std::string push = "(push di ";
        if (auto p = motivo.find(push); p != std::string::npos) {
          return motivo.substr(p + push.size(), motivo.find(' ', p + push.size()) - p - push.size());
        }
      }
      return {};
    };
    // A «theirs» at `i` gives up the copy's own value, but does not bring back an older accepted value over a newer
    // one another copy's push brought after the value it takes last stood accepted: that one stands.
    auto nuovo_dopo = [&](std::size_t i, const std::string& copia) -> std::size_t {
      if (!eventi[i].motivo.starts_with("risposta «theirs» di ")) return i;
      // The value it takes last stood on a hub: accepted there, or found there by another «theirs».
      std::optional<std::size_t> ultimo_preso;
      for (std::size_t x = 0; x < i; ++x) {
        if (eventi[x].valore == eventi[i].valore &&
            (eventi[x].motivo.starts_with("accettato") || eventi[x].motivo.starts_with("risposta «theirs» di "))) {
          ultimo_preso = x;
        }
      }
      if (!ultimo_preso) return i;
      // Only a push or a founding whose copy is known, and is another one.
      for (std::size_t x = i; x-- > *ultimo_preso + 1;) {
        const Evento& e = eventi[x];
        const bool di_altra = (e.motivo.find("(push di ") != std::string::npos ||
                               e.motivo.starts_with("accettato con la fondazione di ")) &&
                              e.motivo.starts_with("accettato") && !di_copia(e, copia);
        if (e.valore != eventi[i].valore && di_altra) return x;
      }
      return i;
    };
    std::function<std::size_t(std::size_t)> decide = [&](std::size_t i) -> std::size_t {
      const Evento& e = eventi[i];
      if (i == 0 || e.linea.empty() || sulla_linea(e.linea, linea_finale)) return i;
      const std::string copia = di_chi(e.motivo);
      if (copia.empty()) return i;
      if (e.motivo.starts_with("accettato da ")) {
        // A row a push brings back is that copy's word on it (a row kept, or carried by a re-join).
        if (k.campo.empty()) return i;
        // Only a value that stood before and was replaced since (on a hub or by an answer: an edit not yet sent
        // replaces nothing, and neither does a «theirs», which takes what a hub held already).
        bool c_era = false;
        bool sostituito = false;
        for (std::size_t x = 0; x < i; ++x) {
          if (eventi[x].motivo.starts_with("scritto da ")) continue;
          if (eventi[x].valore == e.valore) {
            c_era = true;
            sostituito = false;
          } else if (c_era && !eventi[x].motivo.starts_with("risposta «theirs» di ")) {
            sostituito = true;
          }
        }
        if (!sostituito) return i;
      }
      const std::size_t prima = decide(i - 1);
      // The value it gives up is the copy's own when the last word that gave it (an edit, a deletion, an answer, a
      // push or a founding whose copy is known) is the copy's: another copy's word since that gave the same value (its
      // deletion of the row, or of one the row hangs from) is the one the answer gives up.
      for (std::size_t x = prima + 1; x-- > 0;) {
        if (eventi[x].valore != eventi[prima].valore) continue;
        if (tenuta_poi_da(eventi[x], copia)) continue;
        // Another copy's «theirs» only took up the value: the word behind it is the one that gave it.
        if (eventi[x].motivo.starts_with("risposta «theirs» di ") && !di_copia(eventi[x], copia)) continue;
        if (di_copia(eventi[x], copia)) return nuovo_dopo(i, copia);
        // Another copy's word, unless that copy took it back itself later (its deletion, then its «theirs» that
        // brought the row back).
        auto ripresa = [&](const std::string& altra) {
          for (std::size_t y = x + 1; y < i; ++y) {
            if (eventi[y].valore != eventi[x].valore && di_copia(eventi[y], altra)) return true;
          }
          return false;
        };
        if (std::any_of(copie_.begin(), copie_.end(), [&](const auto& c) {
              return c.first != copia && di_copia(eventi[x], c.first) && !ripresa(c.first);
            })) {
          break;
        }
      }
      return prima;
    };
    return &eventi[decide(eventi.size() - 1)];
  }
  // Whether `e` took its row away with the row it hangs from (", con …") and `copia` kept that row later by its own
  // word (its «mine» against that deletion): the deletion is no word on the row any more.
  [[nodiscard]] bool tenuta_poi_da(const Evento& e, const std::string& copia) const {
    const auto p = e.motivo.rfind(", con ");
    if (e.valore != false || p == std::string::npos) return false;
    const std::string radice = e.motivo.substr(p + 6);
    for (const auto& [k, eventi] : storia_) {
      if (!k.campo.empty() || k.riga.tabella + " " + breve(k.riga.gid) != radice) continue;
      return std::any_of(eventi.begin(), eventi.end(), [&](const Evento& r) {
        return r.ordine > e.ordine && r.valore == true && r.motivo.starts_with("risposta «mine» di " + copia + " ");
      });
    }
    return false;
  }
  // Whether `e` is `copia`'s own word: its edit or deletion (a row it edited again after its own deletion, or a card
  // it moved into a column that stands, included), its answer, its push or its founding of a hub.
  [[nodiscard]] static bool di_copia(const Evento& e, const std::string& copia) {
    return e.motivo.starts_with("scritto da " + copia + " ") || e.motivo.starts_with("eliminata da " + copia + " ") ||
           e.motivo.starts_with("spostata da " + copia + " ") || e.motivo.starts_with("modificata da " + copia + " ") ||
           e.motivo.starts_with("risposta «mine» di " + copia + " ") ||
           e.motivo.starts_with("risposta «theirs» di " + copia + " ") ||
           e.motivo.find("(push di " + copia + " al passo") != std::string::npos ||
           (e.motivo.starts_with("accettato con la fondazione di ") &&
            e.motivo.find(" da " + copia + " al passo") != std::string::npos);
  }
  // Whether `v` stood on the member before and another value came after it last did.
  [[nodiscard]] bool superato(const Chiave& k, const Json& v) const {
    auto s = storia_.find(k);
    if (s == storia_.end()) return false;
    bool dopo_altro = false;
    bool c_era = false;
    for (const auto& e : s->second) {
      if (e.valore == v) {
        c_era = true;
        dopo_altro = false;
      } else if (c_era) {
        dopo_altro = true;
      }
    }
    return c_era && dopo_altro;
  }
  // Whether `nuovo` was accepted on some hub (or chosen by an answer) after `vecchio` last stood: a push that carries
  // it over `vecchio` brings the later accepted value from a hub the team left, not a stale edit of its own.
  [[nodiscard]] bool accettato_dopo(const Chiave& k, const Json& nuovo, const Json& vecchio) const {
    auto s = storia_.find(k);
    if (s == storia_.end()) return false;
    std::optional<int64_t> ultimo_vecchio, ultimo_nuovo;
    for (const auto& e : s->second) {
      if (e.valore == vecchio) ultimo_vecchio = e.ordine;
      if (e.valore == nuovo && (e.motivo.starts_with("accettato") || e.motivo.starts_with("risposta"))) {
        ultimo_nuovo = e.ordine;
      }
    }
    return ultimo_nuovo && (!ultimo_vecchio || *ultimo_nuovo > *ultimo_vecchio);
  }
  // The event that last gave `k` the value `v`, for a finding's reason.
  [[nodiscard]] std::string perche_vale(const Chiave& k, const Json& v) const {
    auto s = storia_.find(k);
    if (s == storia_.end()) return "mai visto accettare";
    for (auto e = s->second.rbegin(); e != s->second.rend(); ++e) {
      if (e->valore == v) return e->motivo;
    }
    return "mai visto accettare";
  }
  [[nodiscard]] std::string storia(const Chiave& k) const {
    std::string out;
    auto s = storia_.find(k);
    if (s == storia_.end()) return out;
    const std::size_t da = s->second.size() > 8 ? s->second.size() - 8 : 0;
    for (std::size_t i = da; i < s->second.size(); ++i) {
      out += "    " + testo_valore(k, s->second[i].valore) + ": " + s->second[i].motivo + "\n";
    }
    if (auto c = tocchi_.find(k); c != tocchi_.end()) {
      out += "    toccata da:";
      for (const auto& x : c->second) out += " " + x;
      out += "\n";
    }
    return out;
  }
  [[nodiscard]] bool visto(const std::optional<std::pair<std::string, int>>& chi, const Chiave& k,
                           const Json& v) const {
    if (!chi) return true;
    auto c = copie_.find(chi->first);
    if (c == copie_.end()) return true;
    auto x = c->second.visti.find(k);
    return x != c->second.visti.end() && x->second.count(v.dump());
  }

  // An answer on a row: it stands or not, and so do the rows that hang from it in `sotto`, but for those this copy
  // deleted itself (`restano_eliminate`) when the row comes back.
  struct Decisione {
    Riga riga;
    bool resta;
    std::string motivo;
    Giudicato sotto;
    const std::set<Riga>* restano_eliminate;
    std::vector<Riga> nominate = {};  // rows the question names with it
    std::vector<Riga> riprese = {};   // rows this copy's deletion took along, that the answer gives back
    const Giudicato* qui = nullptr;   // for this copy's deletion kept: its file, where a row under another one stays
    const std::map<Riga, Riga>* sotto_domanda = nullptr;  // and the rows a re-join's open question held under a row
  };
  // The answers of one pull on rows: a row that hangs from a row that goes goes too, whatever the answer on it or on
  // another row it hangs from (a card kept against its deletion elsewhere, whose task this copy deleted and keeps
  // deleted; a card of a column kept and of a task deleted). What hangs from what is read in every file seen so far.
  void decidi_righe(const std::vector<Decisione>& decisioni, const Giudicato& sul_hub) {
    auto sotto = [&](const Decisione& d) {
      std::vector<Riga> out = discendenti(d.sotto, d.riga);
      for (const auto& x : d.nominate) {
        if (x != d.riga && std::find(out.begin(), out.end(), x) == out.end()) out.push_back(x);
      }
      return out;
    };
    // What hangs from a row on the hub as the pull left it: a row the hub holds elsewhere (a card moved out of the
    // column there) does not go with it, whatever the files read before showed.
    std::map<Riga, std::set<Riga>> sotto_sul_hub;
    for (const auto& d : decisioni) {
      if (d.resta) continue;
      auto& s = sotto_sul_hub[d.riga];
      s.insert(d.riga);
      for (const auto& x : discendenti(sul_hub, d.riga)) s.insert(x);
    }
    auto altrove = [&](const Riga& x, const Riga& da) {
      return sul_hub.righe.count(x) && !sotto_sul_hub[da].count(x);
    };
    // A row this copy's file holds under another row than the one it keeps deleted (a card it moved out of the
    // column, then deleted the column), or that a re-join's open question held under another row of its kind, was
    // never in that deletion.
    auto tenuta_qui = [&](const Decisione& d, const Riga& x) {
      if (!d.qui) return false;
      if (d.sotto_domanda) {
        // Held under another row of the same kind (another column): a card still goes with its task.
        if (auto q = d.sotto_domanda->find(x); q != d.sotto_domanda->end() && q->second.tabella == d.riga.tabella) {
          return q->second != d.riga;
        }
      }
      if (!d.qui->righe.count(x)) return false;
      const auto sotto_qui = discendenti(*d.qui, d.riga);
      return std::find(sotto_qui.begin(), sotto_qui.end(), x) == sotto_qui.end();
    };
    std::set<Riga> vanno;
    std::set<Riga> vanno_sul_hub;  // rows given back with a deletion given up go only with what they hang from there
    for (const auto& d : decisioni) {
      if (d.resta) continue;
      vanno.insert(d.riga);
      for (const auto& x : sotto(d)) {
        if (!altrove(x, d.riga) && !tenuta_qui(d, x)) vanno.insert(x);
      }
      for (const auto& x : discendenti(genitori_noti_, d.riga)) {
        if (!altrove(x, d.riga) && !tenuta_qui(d, x)) vanno.insert(x);
      }
      vanno_sul_hub.insert(sotto_sul_hub[d.riga].begin(), sotto_sul_hub[d.riga].end());
    }
    for (const auto& d : decisioni) {
      risposte_.insert({d.riga, ""});
      if (d.resta && vanno.count(d.riga)) {
        evento({d.riga, ""}, false, d.motivo + ", ma va con la riga da cui dipende");
        continue;
      }
      evento({d.riga, ""}, d.resta, d.motivo);
      for (const auto& x : d.riprese) {
        if (vanno_sul_hub.count(x)) continue;
        risposte_.insert({x, ""});
        evento({x, ""}, true, d.motivo + ", con " + d.riga.tabella + " " + breve(d.riga.gid));
      }
      for (const auto& x : sotto(d)) {
        if (d.resta && ((d.restano_eliminate && d.restano_eliminate->count(x)) || vanno.count(x))) continue;
        if (!d.resta && (altrove(x, d.riga) || tenuta_qui(d, x))) continue;
        risposte_.insert({x, ""});
        evento({x, ""}, d.resta, d.motivo + ", con " + d.riga.tabella + " " + breve(d.riga.gid));
      }
    }
  }

  // The events from the state `prima` of a hub to `dopo`, brought by `chi` where known; the findings of what `chi`
  // overwrote without having seen it.
  std::vector<std::string> differenza(StatoHub& h, const Giudicato& prima, const Giudicato& dopo,
                                      const std::optional<std::pair<std::string, int>>& chi,
                                      const std::string& motivo, int64_t rev) {
    std::vector<std::string> rilievi;
    const std::string da = chi ? chi->first : "?";
    std::string chi_fa = da;
    if (chi) {
      if (auto c = copie_.find(chi->first); c != copie_.end() && c->second.ripartita_al) {
        chi_fa += " (ripartita dal file dell'hub al passo " + std::to_string(*c->second.ripartita_al) +
                  ", è il suo primo push da allora)";
        c->second.ripartita_al.reset();
      }
    }
    for (const auto& [riga, campi] : prima.righe) {
      if (dopo.righe.count(riga)) continue;
      // Deleted on purpose unless a row it hangs from went too.
      bool con_il_genitore = false;
      if (auto g = prima.genitori.find(riga); g != prima.genitori.end()) {
        for (const auto& p : g->second) con_il_genitore = con_il_genitore || !dopo.righe.count(p);
      }
      // Deleted and accepted on another hub after it last stood: this push carries that deletion on.
      const bool gia_accettata = accettato_dopo({riga, ""}, false, true);
      evento({riga, ""}, false, motivo + (con_il_genitore ? ", con la riga da cui dipende" : ""));
      if (con_il_genitore || per_chiave(riga)) continue;
      h.eliminate[riga] = rev;
      for (const auto& [n, v] : campi) {
        if (!visto(chi, {riga, n}, v) && !gia_accettata) {
          rilievi.push_back(motivo + ": " + chi_fa + " elimina " + nome_chiave({riga, ""}) + " quando " + n + " era " +
                            testo_valore({riga, n}, v) + " (" + perche_vale({riga, n}, v) + "), che " + da +
                            " non aveva mai visto");
        }
      }
    }
    for (const auto& [riga, campi] : dopo.righe) {
      auto p = prima.righe.find(riga);
      if (p == prima.righe.end()) {
        if (h.eliminate.count(riga) && !per_chiave(riga) && !visto(chi, {riga, ""}, false) &&
            !accettato_dopo({riga, ""}, true, false)) {
          rilievi.push_back(motivo + ": " + chi_fa + " riporta " + nome_chiave({riga, ""}) + ", eliminata su quell'hub (" +
                            perche_vale({riga, ""}, false) + "), senza averne mai vista l'eliminazione");
        }
        h.eliminate.erase(riga);
        // Only a row taken away since it last stood comes back here; any other row new to this state of the hub (a
        // hub founded from a copy, a record made again) brings its members as accepted values.
        const Evento* prima_di_tornare = ultimo_evento({riga, ""});
        const bool tornata = prima_di_tornare && prima_di_tornare->valore == false;
        evento({riga, ""}, true, motivo);
        // A row brought back (a deletion given up, a hub that never had the deletion) carries its members as they
        // were: a value that stood before and was replaced since is no newer word on the member.
        for (const auto& [n, v] : campi) {
          if (tornata && superato({riga, n}, v)) continue;
          evento({riga, n}, v, motivo);
        }
        continue;
      }
      for (const auto& [n, v] : campi) {
        auto vecchio = p->second.find(n);
        if (vecchio == p->second.end() || vecchio->second == v) continue;
        if (!visto(chi, {riga, n}, vecchio->second) && !accettato_dopo({riga, n}, v, vecchio->second)) {
          rilievi.push_back(motivo + ": " + chi_fa + " scrive " + testo_valore({riga, n}, v) + " in " +
                            nome_chiave({riga, n}) + " sopra " + testo_valore({riga, n}, vecchio->second) + " (" +
                            perche_vale({riga, n}, vecchio->second) + "), che " + da + " non aveva mai visto");
        }
        evento({riga, n}, v, motivo);
      }
    }
    return rilievi;
  }

  std::map<std::string, StatoHub> hub_;
  std::map<std::string, StatoCopia> copie_;
  std::map<std::pair<std::string, int64_t>, std::pair<std::string, int>> spinte_;
  std::map<Chiave, std::vector<Evento>> storia_;
  std::map<Chiave, std::set<std::string>> tocchi_;
  std::set<Chiave> risposte_;
  int64_t ordine_ = 0;
  std::string linea_;  // the line of the hub whose acceptances are being recorded
  std::map<std::string, std::string> padre_;  // each line a folder's copy started, and the line it went on from
  int rami_ = 0;
  std::map<std::string, Riga> alias_;  // global id → the name a row is judged by
  Giudicato genitori_noti_;            // the rows each row hung from when last seen, in any file
  bool primo_ = true;
  int contese_ = 0;
};

}  // namespace prova_sync::oracolo

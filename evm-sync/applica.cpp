// One long file on purpose: every step of a row (references, locks, numbers, users that gave way) reads
// and feeds one state of the application. The order a list is applied in is worked out in applica_ordine.cpp; the
// applier relies on it (parents written before their children, deletions after the writes, except those that free
// a key a written row takes).
#include "evm-sync/applica.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>

#include "base/data_ora.h"
#include "evm-db/apertura.h"
#include "evm-db/disco_pieno.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"
#include "evm-sync/etichette.h"
#include "evm-sync/uscita.h"
#include "evm-sync/utenti_uniti.h"

namespace sincro {

namespace {

// Tables that carry the project column: every written row gets this file's project id.
bool ha_colonna_progetto(std::string_view t) {
  static constexpr std::string_view kTabelle[] = {
      "wbs",          "task",         "scope",          "resource",       "baseline",
      "documento",    "punch_item",   "open_point",     "kanban_board",   "daily_report",
      "kanban_column", "kanban_subtask", "kanban_subtask_note", "daily_report_field_def",
      "daily_report_field_value"};
  return std::find(std::begin(kTabelle), std::end(kTabelle), t) != std::end(kTabelle);
}

std::string quota(std::string_view nome) { return "\"" + std::string(nome) + "\""; }

bool e_baseline(std::string_view t) {
  return t == "baseline" || t == "baseline_task" || t == "baseline_scope" || t == "baseline_timephased";
}

// The columns of a task that place it in time: a row that changes none of them moves no other task.
bool colonna_di_pianificazione(std::string_view c) {
  return c == "start_planned" || c == "finish_planned" || c == "duration_planned_days" || c == "parent_task_id" ||
         c == "is_summary" || c == "is_milestone";
}

}  // namespace

namespace {

// A numbering key written in the second pass: the row got a placeholder first.
struct NumeroDaScrivere {
  std::string tabella;
  std::string gid;
  std::string colonna;
  ValoreSql valore;
};

struct Applicatore {
  Applicatore(Db& d, int64_t progetto, const SchemaSync& s, std::set<Chiave> e)
      : db(d), project_id(progetto), schema(s), eliminate(std::move(e)) {}

  Db& db;
  int64_t project_id;
  const SchemaSync& schema;
  std::set<Chiave> eliminate;
  std::set<Chiave> in_lista;  // every row the list writes
  const ListaDaApplicare* lista = nullptr;
  const std::set<Chiave>* proprie = nullptr;
  const std::map<Chiave, std::map<std::string, Json>>* tenuti_qui = nullptr;
  CercaRighe cerca{db};
  std::map<std::string, std::set<std::string, std::less<>>, std::less<>> colonne;
  std::map<std::string, Statement, std::less<>> istruzioni;
  std::vector<NumeroDaScrivere> numeri;
  std::set<std::string> baseline_nuove;  // baselines inserted by this call: their rows may still arrive
  std::map<std::string, std::string> utenti_uniti;  // user → the user with the same user id that stays
  std::set<Chiave> scritte_viste;
  std::set<std::string> da_ripianificare_visti;
  int64_t segnaposto = 0;
  EsitoApplicazione esito;
  std::optional<Etichettatore> etichette;  // made at the first note: a list applied without notes names nothing

  // A row left unapplied, named as people know it: from this file's row, else from the row in hand (a progress
  // entry is never here). A label that cannot be read leaves the table and global id.
  std::string nome(const RigaPackage& r) {
    Json e = Json::object();
    if (!etichette) etichette.emplace(db, nullptr, nullptr);
    if (r.entity_global_uid) {
      auto qui = etichette->di({r.entity, *r.entity_global_uid});
      if (qui) e = std::move(*qui);
    }
    const Json* dopo = r.dopo();
    if (e.empty() && dopo && dopo->is_object()) {
      auto in_mano = etichette->da_riga(r.entity, *dopo);
      if (in_mano) e = std::move(*in_mano);
    }
    return nome_in_frase(r.entity, e, r.entity_global_uid, r.entity_id);
  }

  Result<Statement*> istruzione(const std::string& sql) {
    auto it = istruzioni.find(sql);
    if (it == istruzioni.end()) {
      auto st = db.prepare(sql);
      if (!st) return errore(st.error());
      it = istruzioni.emplace(sql, std::move(*st)).first;
    }
    it->second.reset();
    return &it->second;
  }

  void scritta(const std::string& entita, const std::string& gid) {
    if (scritte_viste.insert({entita, gid}).second) esito.scritte.emplace_back(entita, gid);
  }

  Result<const std::set<std::string, std::less<>>*> colonne_di(const std::string& t) {
    auto it = colonne.find(t);
    if (it != colonne.end()) return &it->second;
    auto c = colonne_tabella(db, t);
    if (!c) return errore(c.error());
    return &colonne.emplace(t, std::set<std::string, std::less<>>(c->begin(), c->end())).first->second;
  }

  // Which of the columns `nomi` (global_uid aside) hold, in the row at `rowid`, something else than `valori`: only
  // those are written, so that a row the package leaves as this file has it costs a read, not a write.
  Result<std::vector<std::size_t>> colonne_cambiate(const std::string& tabella, int64_t rowid,
                                                    const std::vector<std::string_view>& nomi,
                                                    const std::vector<ValoreSql>& valori) {
    std::vector<std::size_t> indici;
    std::string sql = "SELECT ";
    for (std::size_t k = 0; k < nomi.size(); ++k) {
      if (nomi[k] == "global_uid") continue;
      if (!indici.empty()) sql += ", ";
      sql += quota(nomi[k]);
      indici.push_back(k);
    }
    if (indici.empty()) return indici;
    sql += " FROM " + quota(tabella) + " WHERE rowid = ?1";
    auto st = istruzione(sql);
    if (!st) return errore(st.error());
    (*st)->bind_int64(1, rowid);
    auto r = (*st)->step();
    if (!r) return errore(r.error());
    if (!*r) return indici;
    std::vector<std::size_t> cambiate;
    for (std::size_t c = 0; c < indici.size(); ++c) {
      const ValoreSql& v = valori[indici[c]];
      const int i = static_cast<int>(c);
      bool uguale = false;
      switch ((*st)->col_type(i)) {
        case SQLITE_INTEGER:
          uguale = std::holds_alternative<int64_t>(v) && std::get<int64_t>(v) == (*st)->col_int64(i);
          break;
        case SQLITE_FLOAT:
          uguale = std::holds_alternative<double>(v) && std::get<double>(v) == (*st)->col_double(i);
          break;
        case SQLITE_TEXT:
          uguale = std::holds_alternative<std::string>(v) && std::get<std::string>(v) == (*st)->col_text(i);
          break;
        case SQLITE_NULL: uguale = std::holds_alternative<std::monostate>(v); break;
        default: break;
      }
      if (!uguale) cambiate.push_back(indici[c]);
    }
    (*st)->reset();
    return cambiate;
  }

  // Whether a baseline of this file is locked and was here before this application.
  Result<bool> baseline_bloccata_per_id(int64_t id) {
    auto st = istruzione("SELECT locked, global_uid FROM baseline WHERE id = ?1");
    if (!st) return errore(st.error());
    (*st)->bind_int64(1, id);
    auto r = (*st)->step();
    if (!r) return errore(r.error());
    if (!*r) return false;
    const bool bloccata = (*st)->col_int64(0) == 1;
    auto gid = (*st)->col_opt_text(1);
    return bloccata && !(gid && baseline_nuove.count(*gid));
  }

  // What the lock of a baseline forbids to every command, it forbids to a package: a locked baseline is never
  // removed, and changes only by being archived; the rows of its tasks never change. What a command may do (archive
  // it, set its scope) arrives as it does everywhere else. `nomi` and `valori`: the row to write (none for a
  // deletion).
  Result<bool> tocca_baseline_bloccata(const RigaPackage& r, std::optional<int64_t> rowid,
                                       const std::optional<int64_t>& baseline_in_arrivo,
                                       const std::vector<std::string_view>* nomi = nullptr,
                                       const std::vector<ValoreSql>* valori = nullptr) {
    if (!e_baseline(r.entity) || r.entity == "baseline_scope") return false;
    if (r.entity == "baseline") {
      if (!rowid) return false;
      auto bloccata = baseline_bloccata_per_id(*rowid);
      if (!bloccata || !*bloccata || !nomi || !valori) return bloccata;
      auto cambiate = colonne_cambiate(r.entity, *rowid, *nomi, *valori);
      if (!cambiate) return errore(cambiate.error());
      for (std::size_t k : *cambiate) {
        const ValoreSql& v = (*valori)[k];
        const bool archivia = (*nomi)[k] == "archiviata" && std::holds_alternative<int64_t>(v) &&
                              std::get<int64_t>(v) == 1;
        if (!archivia) return true;
      }
      return false;
    }
    std::optional<int64_t> baseline_locale;
    if (rowid) {
      auto st = istruzione("SELECT baseline_id FROM " + quota(r.entity) + " WHERE rowid = ?1");
      if (!st) return errore(st.error());
      (*st)->bind_int64(1, *rowid);
      auto x = (*st)->step();
      if (!x) return errore(x.error());
      if (*x) baseline_locale = (*st)->col_opt_int64(0);
    }
    for (auto id : {baseline_locale, baseline_in_arrivo}) {
      if (!id) continue;
      auto b = baseline_bloccata_per_id(*id);
      if (!b) return errore(b.error());
      if (*b) return true;
    }
    return false;
  }

  // The user a user id settles on: a user may have given way to one that gave way in turn (the same id made on
  // three copies).
  std::string utente_che_resta(std::string gid) const {
    for (std::size_t passi = 0; passi <= utenti_uniti.size(); ++passi) {
      auto u = utenti_uniti.find(gid);
      if (u == utenti_uniti.end() || u->second == gid) break;
      gid = u->second;
    }
    return gid;
  }

  void salta(const RigaPackage& r) {
    if (r.entity_global_uid) esito.saltate.emplace_back(r.entity, *r.entity_global_uid);
  }

  void nota_baseline(const RigaPackage& r) {
    salta(r);
    esito.note.push_back(nome(r) + ": baseline bloccata su questa copia, riga non applicata");
  }

  // The numbering key this file holds now for the row (for a row that exists), to tell whether the incoming value
  // changes it: only a changed number goes through the placeholder and the second pass.
  Result<std::optional<ValoreSql>> numero_attuale(const ChiaveNaturale& k, int64_t rowid) {
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < k.colonne.size(); ++i) sql += (i ? ", " : "") + quota(k.colonne[i]);
    sql += " FROM " + quota(k.tabella) + " WHERE rowid = ?1";
    auto st = istruzione(sql);
    if (!st) return errore(st.error());
    (*st)->bind_int64(1, rowid);
    auto r = (*st)->step();
    if (!r) return errore(r.error());
    if (!*r) return std::optional<ValoreSql>{};
    // The key is one value only when every column but the numbered one is the same: callers compare all of them.
    const int n = static_cast<int>(k.colonne.size());
    switch ((*st)->col_type(n - 1)) {
      case SQLITE_INTEGER: return std::optional<ValoreSql>((*st)->col_int64(n - 1));
      case SQLITE_FLOAT: return std::optional<ValoreSql>((*st)->col_double(n - 1));
      case SQLITE_TEXT: return std::optional<ValoreSql>((*st)->col_text(n - 1));
      default: return std::optional<ValoreSql>(ValoreSql{});
    }
  }

  Result<void> riga(const RigaPackage& r) {
    auto e = verifica_entita_syncabile(r.entity);
    if (!e) return e;
    if (r.entity == "progress_entry") {
      salta(r);
      esito.note.push_back(nome(r) + ": non applicabile, snapshot_id non è syncabile");
      return {};
    }
    if (r.entity == "task" && r.action == "imposta_predecessori") {
      salta(r);
      esito.note.push_back(nome(r) + ": azione «" + r.action + "» non applicabile a riga intera");
      return {};
    }
    if (!r.entity_global_uid) {
      esito.note.push_back(nome(r) + ": entità non correlabile (global_uid non risolto)");
      return {};
    }
    const std::string& gid = *r.entity_global_uid;
    const std::string chi = r.entity + " (global_uid " + gid + ")";

    auto esistente = cerca.rowid(r.entity, gid);
    if (!esistente) return errore(riferito_a(chi, esistente.error()));

    if (r.action == "elimina" && r.entity == "user_profile") {
      if (utenti_uniti.count(gid)) {
        auto unito = unisci_utente(db, gid, utente_che_resta(gid));
        if (!unito) return errore(unito.error());
        if (*unito) esito.utenti_uniti.emplace_back(r.entity, gid);
        ++esito.applicate;
        return {};
      }
    }
    if (r.action == "elimina") {
      auto b = tocca_baseline_bloccata(r, *esistente, std::nullopt);
      if (!b) return errore(b.error());
      if (*b) {
        nota_baseline(r);
        return {};
      }
      if (*esistente) {
        auto st = istruzione("DELETE FROM " + quota(r.entity) + " WHERE global_uid = ?1");
        if (!st) return errore(st.error());
        (*st)->bind_text(1, gid);
        auto x = (*st)->execute();
        if (!x) return errore(riferito_a(chi, x.error()));
        if (r.entity == "task") esito.task_eliminati = true;
        esito.eliminate.emplace_back(r.entity, gid);
      }
      ++esito.applicate;
      return {};
    }
    if (!r.after_json) {
      salta(r);
      esito.note.push_back(nome(r) + ": azione «" + r.action + "» senza after_json, nulla da applicare");
      return {};
    }
    const Json* letta = r.dopo();
    if (!letta) {
      try {
        const Json prova = Json::parse(*r.after_json);
      } catch (const Json::exception& ex) {
        return errore(chi + ": " + ex.what());
      }
      salta(r);
      esito.note.push_back(nome(r) + ": after_json non è la riga di una tabella");
      return {};
    }
    const Json& dopo = *letta;

    // Member names are checked against the table's real columns before any of them enters a statement.
    auto cols = colonne_di(r.entity);
    if (!cols) return errore(cols.error());
    std::vector<std::pair<std::string_view, const Json*>> membri;
    membri.reserve(dopo.size() + 2);
    const bool con_progetto = ha_colonna_progetto(r.entity);
    if (con_progetto) membri.emplace_back("project_id", nullptr);
    for (auto it = dopo.begin(); it != dopo.end(); ++it) {
      if (it.key() == "id" || it.key() == "project_id") continue;
      // The redacted placeholder is no hash: an update keeps the hash stored here, an insert gets none.
      if (r.entity == "user_profile" && it.key() == "password_hash") continue;
      if (it.key() == "global_uid") continue;
      membri.emplace_back(it.key(), &*it);
    }
    // The row is the one its package names: its own global id member, if any, cannot point it elsewhere.
    membri.emplace_back("global_uid", nullptr);
    std::sort(membri.begin() + (con_progetto ? 1 : 0), membri.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string_view> nomi;
    nomi.reserve(membri.size());
    for (const auto& m : membri) nomi.push_back(m.first);
    for (const auto& n : nomi) {
      if (!(*cols)->count(n)) {
        salta(r);
        esito.note.push_back(nome(r) + ": riga in un formato non riconosciuto (campo «" + std::string(n) +
                             "» non esiste nello schema attuale di «" + r.entity +
                             "») — probabilmente un commit registrato da una versione precedente dell'app, prima che "
                             "il log dei commit portasse la riga intera");
        return {};
      }
    }

    std::vector<ValoreSql> valori;
    valori.reserve(nomi.size());
    std::optional<int64_t> baseline_in_arrivo;
    bool annullata = false;
    for (const auto& [n, valore] : membri) {
      if (!valore && n == "project_id") {
        valori.emplace_back(project_id);
        continue;
      }
      if (!valore) {
        valori.emplace_back(gid);
        continue;
      }
      const Json& v = *valore;
      if (auto rif = schema.riferimento(r.entity, n)) {
        if (!v.is_string()) {
          valori.emplace_back();
          continue;
        }
        std::string g = v.get<std::string>();
        if (rif->riferita == "user_profile") g = utente_che_resta(g);
        auto sara_eliminata = eliminata_qui(*rif, g);
        if (!sara_eliminata) return errore(sara_eliminata.error());
        if (*sara_eliminata || staccata_da_ricreata({r.entity, gid}, *rif, g)) {
          if (rif->azione == AllaCancellazione::cascata) {
            auto qui = riferimento_tenuto_qui(r.entity, gid, n, *rif, *esistente);
            if (!qui) return errore(riferito_a(chi, qui.error()));
            if (*qui) {
              valori.emplace_back(**qui);
              continue;
            }
            // Its row is deleted here: the schema takes this row with it, so it is not written at all, and its own
            // rows follow it.
            return cade(r, *esistente);
          }
          valori.emplace_back();
          annullata = true;
          continue;
        }
        auto id = cerca.rowid(rif->riferita, g);
        if (!id) return errore(riferito_a(chi, id.error()));
        if (!*id && rif->azione != AllaCancellazione::blocca && !in_lista.count({std::string(rif->riferita), g})) {
          // A row that refers to a row this file does not have, and that the list does not bring, refers to one
          // deleted here: it goes the way the schema takes the rows of a deleted row, as it went where it was sent.
          if (rif->azione == AllaCancellazione::cascata) {
            auto qui = riferimento_tenuto_qui(r.entity, gid, n, *rif, *esistente);
            if (!qui) return errore(riferito_a(chi, qui.error()));
            if (*qui) {
              valori.emplace_back(**qui);
              continue;
            }
            return cade(r, *esistente);
          }
          valori.emplace_back();
          annullata = true;
          continue;
        }
        if (!*id) {
          return errore(chi + ": " + r.entity + "." + std::string(n) + ": nessuna riga in «" +
                        std::string(rif->riferita) +
                        "» con global_uid «" + g + "» — l'entità referenziata non è ancora arrivata su questo database");
        }
        if (n == "baseline_id") baseline_in_arrivo = **id;
        valori.emplace_back(**id);
        continue;
      }
      auto x = valore_sql_da_json(v);
      if (!x) return errore(r.entity + "." + std::string(n) + ": " + x.error());
      valori.push_back(std::move(*x));
    }

    auto b = tocca_baseline_bloccata(r, *esistente, baseline_in_arrivo, &nomi, &valori);
    if (!b) return errore(b.error());
    if (*b) {
      nota_baseline(r);
      return {};
    }

    // A numbering key that changes is written as a placeholder now and for real in the second pass.
    if (const ChiaveNaturale* k = chiave_naturale_di(r.entity); k && k->numera) {
      const std::string colonna(k->colonne.back());
      auto pos = std::find(nomi.begin(), nomi.end(), colonna);
      if (pos != nomi.end()) {
        const std::size_t i = static_cast<std::size_t>(pos - nomi.begin());
        bool uguale = false;
        if (*esistente && k->colonne.size() == 1) {
          auto attuale = numero_attuale(*k, **esistente);
          if (!attuale) return errore(attuale.error());
          uguale = *attuale && **attuale == valori[i];
        }
        if (!uguale) {
          // One number per row: a later row of the same entity replaces the number an earlier one set aside.
          auto gia = std::find_if(numeri.begin(), numeri.end(), [&](const NumeroDaScrivere& x) {
            return x.tabella == r.entity && x.gid == gid;
          });
          if (gia != numeri.end()) gia->valore = valori[i];
          else numeri.push_back({r.entity, gid, colonna, valori[i]});
          if (r.entity == "task") valori[i] = std::string("~sync~") + gid;
          else valori[i] = int64_t{-1000000000} - ++segnaposto;
        }
      }
    }

    bool pianificazione = !*esistente;
    if (*esistente) {
      auto cambiate = colonne_cambiate(r.entity, **esistente, nomi, valori);
      if (!cambiate) return errore(riferito_a(chi, cambiate.error()));
      std::string sql = "UPDATE " + quota(r.entity) + " SET ";
      int n = 0;
      std::vector<const ValoreSql*> legati;
      for (std::size_t k : *cambiate) {
        if (n) sql += ", ";
        sql += quota(nomi[k]) + " = ?" + std::to_string(++n);
        legati.push_back(&valori[k]);
        if (colonna_di_pianificazione(nomi[k])) pianificazione = true;
      }
      if (n == 0) {
        if (annullata) esito.annullate.emplace_back(r.entity, gid);
        if (r.entity == "wbs") esito.wbs_scritte.push_back(gid);
        scritta(r.entity, gid);
        ++esito.applicate;
        return {};
      }
      sql += " WHERE global_uid = ?" + std::to_string(n + 1);
      auto st = istruzione(sql);
      if (!st) return errore(st.error());
      for (int k = 0; k < n; ++k) lega_valore(**st, k + 1, *legati[static_cast<std::size_t>(k)]);
      (*st)->bind_text(n + 1, gid);
      auto x = (*st)->execute();
      if (!x) return errore(riferito_a(chi, x.error()));
    } else {
      std::string sql = "INSERT INTO " + quota(r.entity) + " (";
      std::string segnaposti;
      for (std::size_t k = 0; k < nomi.size(); ++k) {
        if (k) {
          sql += ", ";
          segnaposti += ", ";
        }
        sql += quota(nomi[k]);
        segnaposti += "?" + std::to_string(k + 1);
      }
      sql += ") VALUES (" + segnaposti + ")";
      auto st = istruzione(sql);
      if (!st) return errore(st.error());
      for (std::size_t k = 0; k < valori.size(); ++k) lega_valore(**st, static_cast<int>(k + 1), valori[k]);
      auto x = (*st)->execute();
      if (!x) return errore(riferito_a(chi, x.error()));
      if (r.entity == "baseline") baseline_nuove.insert(gid);
    }
    if (annullata) esito.annullate.emplace_back(r.entity, gid);
    if (r.entity == "task" && pianificazione) segna_pianificazione(gid);
    if (r.entity == "wbs") esito.wbs_scritte.push_back(gid);
    scritta(r.entity, gid);
    ++esito.applicate;
    return {};
  }

  // A row that belongs to a row deleted here goes with it, as the schema takes it: not written, and taken away when
  // this file still has it (a card moved into a column that was deleted meanwhile). Its own rows follow it.
  Result<void> cade(const RigaPackage& r, std::optional<int64_t> esistente) {
    const std::string& gid = *r.entity_global_uid;
    eliminate.insert({r.entity, gid});
    esito.cadute.emplace_back(r.entity, gid);
    if (!esistente) return {};
    auto st = istruzione("DELETE FROM " + quota(r.entity) + " WHERE global_uid = ?1");
    if (!st) return errore(st.error());
    (*st)->bind_text(1, gid);
    auto x = (*st)->execute();
    if (!x) return errore(riferito_a(r.entity + " (global_uid " + gid + ")", x.error()));
    if (r.entity == "task") esito.task_eliminati = true;
    return {};
  }

  // Whether the row `riga` hung from `g` when `g` was deleted, its own last row coming before the deletion, and `g`
  // was written again later: the deletion took the row (or emptied the reference) where it was applied.
  // The same for a row under `g` where `g` itself went with such a deletion, hanging from the deleted entity through
  // rows that take theirs with them, and was written again after it (a note under a card, the card's task deleted
  // and written again with the card).
  bool staccata_da_ricreata(const Chiave& riga, const RiferimentoSchema& rif, const std::string& g) const {
    if (!lista || rif.azione == AllaCancellazione::blocca) return false;
    const Chiave su{std::string(rif.riferita), g};
    auto x = lista->ricreate.find(su);
    std::size_t eliminata_a = 0;
    if (x != lista->ricreate.end()) {
      eliminata_a = x->second;
    } else if (auto y = prese_con_ricreate.find(su); y != prese_con_ricreate.end()) {
      eliminata_a = y->second;
    } else {
      return false;
    }
    auto p = lista->posizioni.find(riga);
    return p != lista->posizioni.end() && p->second < eliminata_a;
  }

  // The rows each entity deleted and written again took with it where its deletion was applied, down the references
  // that take a row with them: a row hung from another at that point by its last row before the deletion, or, when
  // the list wrote none, as this file holds it. Each with the place of the latest such deletion.
  std::map<Chiave, std::size_t> prese_con_ricreate;

  Result<void> trova_prese_con_ricreate() {
    if (!lista || lista->ricreate.empty()) return {};
    // The rows of the list under each entity, by the references that take a row with them: (row, place, column).
    struct Figlia {
      Chiave k;
      std::size_t posto;
      std::string colonna;
    };
    std::map<Chiave, std::vector<Figlia>> sotto;
    for (const auto& [k, righe] : lista->storia) {
      for (const auto& rif : schema.riferimenti_di(k.first)) {
        if (rif.azione != AllaCancellazione::cascata) continue;
        for (const auto& [posto, testo] : righe) {
          const Json* o = testo.oggetto();
          if (!o) continue;
          auto v = o->find(std::string(rif.colonna));
          if (v == o->end() || !v->is_string()) continue;
          sotto[{std::string(rif.riferita), v->get<std::string>()}].push_back({k, posto, std::string(rif.colonna)});
        }
      }
    }
    // The row `k` as the list last wrote it before `prima_di`: none when the list wrote nothing before.
    auto ultima_prima = [&](const Chiave& k, std::size_t prima_di) -> const std::pair<std::size_t, TestoRiga>* {
      auto s = lista->storia.find(k);
      if (s == lista->storia.end()) return nullptr;
      const std::pair<std::size_t, TestoRiga>* out = nullptr;
      for (const auto& e : s->second) {
        if (e.first >= prima_di) break;
        out = &e;
      }
      return out;
    };
    for (const auto& [x, eliminata_a] : lista->ricreate) {
      std::vector<Chiave> coda{x};
      std::set<Chiave> viste{x};
      for (std::size_t i = 0; i < coda.size(); ++i) {
        const Chiave k = coda[i];
        auto prendi = [&](const Chiave& y) {
          if (!viste.insert(y).second) return;
          coda.push_back(y);
          auto& d = prese_con_ricreate[y];
          d = std::max(d, eliminata_a);
        };
        if (auto f = sotto.find(k); f != sotto.end()) {
          for (const auto& figlia : f->second) {
            if (figlia.posto >= eliminata_a || viste.count(figlia.k)) continue;
            const auto* u = ultima_prima(figlia.k, eliminata_a);
            const Json* o = u ? u->second.oggetto() : nullptr;
            if (!o) continue;
            auto v = o->find(figlia.colonna);
            if (v != o->end() && v->is_string() && v->get<std::string>() == k.second) prendi(figlia.k);
          }
        }
        auto id = cerca.rowid(k.first, k.second);
        if (!id) return errore(id.error());
        if (!*id) continue;
        for (const auto& rif : schema.riferimenti_verso(k.first)) {
          if (rif.azione != AllaCancellazione::cascata) continue;
          auto st = istruzione("SELECT global_uid FROM " + quota(rif.tabella) + " WHERE " + quota(rif.colonna) +
                               " = ?1 AND global_uid IS NOT NULL");
          if (!st) return errore(st.error());
          (*st)->bind_int64(1, **id);
          std::vector<std::string> figli;
          for (;;) {
            auto r = (*st)->step();
            if (!r) return errore(r.error());
            if (!*r) break;
            figli.push_back((*st)->col_text(0));
          }
          for (auto& g : figli) {
            Chiave y{std::string(rif.tabella), std::move(g)};
            if (!ultima_prima(y, eliminata_a)) prendi(y);
          }
        }
      }
    }
    return {};
  }

  // This file's rows under an entity deleted and written again by the list, that the list itself does not write:
  // they go the way the deletion took them where it was applied (the schema's ON DELETE). Rows with changes of this
  // file not pushed yet stay: they reach the hub after the row stands again. A row the list writes again after that
  // deletion, that hung from the entity through a cascade, went with it there too: the rows under it that the list
  // does not write go as well (the notes of a card whose task was deleted and brought back).
  Result<void> stacca_sotto_ricreate() {
    if (!lista) return {};
    auto t = trova_prese_con_ricreate();
    if (!t) return t;
    std::vector<std::pair<Chiave, std::size_t>> da_vedere(lista->ricreate.begin(), lista->ricreate.end());
    std::set<Chiave> visti;
    for (const auto& [x, posizione] : da_vedere) visti.insert(x);
    for (std::size_t i = 0; i < da_vedere.size(); ++i) {
      const Chiave x = da_vedere[i].first;
      const std::size_t eliminata_a = da_vedere[i].second;
      auto id = cerca.rowid(x.first, x.second);
      if (!id) return errore(id.error());
      if (!*id) continue;
      for (const auto& rif : schema.riferimenti_verso(x.first)) {
        if (rif.azione == AllaCancellazione::blocca) continue;
        std::vector<std::string> figli;
        {
          auto st = istruzione("SELECT global_uid FROM " + quota(rif.tabella) + " WHERE " + quota(rif.colonna) +
                               " = ?1 AND global_uid IS NOT NULL");
          if (!st) return errore(st.error());
          (*st)->bind_int64(1, **id);
          for (;;) {
            auto r = (*st)->step();
            if (!r) return errore(r.error());
            if (!*r) break;
            figli.push_back((*st)->col_text(0));
          }
        }
        for (const auto& g : figli) {
          const Chiave c{std::string(rif.tabella), g};
          if (auto p = lista->posizioni.find(c); p != lista->posizioni.end()) {
            if (rif.azione == AllaCancellazione::cascata && p->second > eliminata_a && visti.insert(c).second) {
              da_vedere.push_back({c, eliminata_a});
            }
            continue;
          }
          if (proprie && proprie->count(c)) continue;
          const std::string chi = c.first + " (global_uid " + g + ")";
          if (rif.azione == AllaCancellazione::cascata) {
            auto st = istruzione("DELETE FROM " + quota(rif.tabella) + " WHERE global_uid = ?1");
            if (!st) return errore(st.error());
            (*st)->bind_text(1, g);
            auto d = (*st)->execute();
            if (!d) return errore(riferito_a(chi, d.error()));
            if (c.first == "task") esito.task_eliminati = true;
            eliminate.insert(c);
            esito.eliminate.push_back(c);
          } else {
            auto st = istruzione("UPDATE " + quota(rif.tabella) + " SET " + quota(rif.colonna) +
                                 " = NULL WHERE global_uid = ?1");
            if (!st) return errore(st.error());
            (*st)->bind_text(1, g);
            auto u = (*st)->execute();
            if (!u) return errore(riferito_a(chi, u.error()));
            esito.annullate.push_back(c);
            scritta(c.first, g);
          }
        }
      }
    }
    return {};
  }

  // Whether the row a reference names goes away here, so that the referring row follows the schema's ON DELETE:
  // a row deleted in the end that is not a locked baseline (whose deletion is refused here, rows and all).
  // The reference this file keeps on the row over the incoming one, when the row it names stands after the list.
  // The row is then one the deletion took where it was applied.
  Result<std::optional<int64_t>> riferimento_tenuto_qui(const std::string& entita, const std::string& gid,
                                                       std::string_view membro, const RiferimentoSchema& rif,
                                                       const std::optional<int64_t>& esistente) {
    if (!tenuti_qui || !esistente) return std::optional<int64_t>{};
    auto riga = tenuti_qui->find({entita, gid});
    if (riga == tenuti_qui->end()) return std::optional<int64_t>{};
    auto v = riga->second.find(std::string(membro));
    if (v == riga->second.end() || !v->second.is_number_integer()) return std::optional<int64_t>{};
    const int64_t id = v->second.get<int64_t>();
    auto g = cerca.global_uid(rif.riferita, id);
    if (!g) return errore(g.error());
    if (!*g) return std::optional<int64_t>{};
    auto via = eliminata_qui(rif, **g);
    if (!via) return errore(via.error());
    if (*via) return std::optional<int64_t>{};
    auto gia = std::find(esito.tenute_qui.begin(), esito.tenute_qui.end(), Chiave{entita, gid});
    if (gia == esito.tenute_qui.end()) esito.tenute_qui.push_back({entita, gid});
    return std::optional<int64_t>(id);
  }

  Result<bool> eliminata_qui(const RiferimentoSchema& rif, const std::string& g) {
    if (rif.azione == AllaCancellazione::blocca || !eliminate.count({std::string(rif.riferita), g})) return false;
    if (rif.riferita != "baseline") return true;
    auto id = cerca.rowid("baseline", g);
    if (!id) return errore(id.error());
    if (!*id) return true;
    auto b = baseline_bloccata_per_id(**id);
    if (!b) return errore(b.error());
    return !*b;
  }

  // A task whose row arrives new, or with a member that places it in time other than this file had it.
  void segna_pianificazione(const std::string& gid) {
    if (da_ripianificare_visti.insert(gid).second) esito.task_da_ripianificare.push_back(gid);
  }

  // The numbers set aside, written for real once every row of the list is in place.
  Result<void> scrivi_numeri() {
    for (const auto& n : numeri) {
      auto id = cerca.rowid(n.tabella, n.gid);
      if (!id) return errore(id.error());
      if (!*id) continue;
      auto st = istruzione("UPDATE " + quota(n.tabella) + " SET " + quota(n.colonna) + " = ?2 WHERE global_uid = ?1");
      if (!st) return errore(st.error());
      (*st)->bind_text(1, n.gid);
      lega_valore(**st, 2, n.valore);
      auto x = (*st)->execute();
      if (!x) {
        const std::string testo = std::holds_alternative<std::string>(n.valore)
                                      ? std::get<std::string>(n.valore)
                                      : std::holds_alternative<int64_t>(n.valore)
                                            ? std::to_string(std::get<int64_t>(n.valore))
                                            : "?";
        if (n.tabella == "task") {
          return errore("il task con UID " + testo +
                        " esiste già in questo progetto: un altro utente ha creato o riordinato i task in parallelo (" +
                        x.error() + ")");
        }
        return errore("la colonna in posizione " + testo +
                      " esiste già in questa lavagna: un altro utente ha creato o riordinato le colonne in parallelo (" +
                      x.error() + ")");
      }
    }
    return {};
  }
};

// The entities whose last row in the list deletes them.
std::set<Chiave> eliminate_alla_fine(const std::vector<RigaPackage>& righe) {
  std::map<Chiave, bool> ultimo;
  for (const auto& r : righe) {
    if (r.entity_global_uid) ultimo[{r.entity, *r.entity_global_uid}] = r.action == "elimina";
  }
  std::set<Chiave> out;
  for (const auto& [k, eliminata] : ultimo) {
    if (eliminata) out.insert(k);
  }
  return out;
}

}  // namespace

namespace {

Result<EsitoApplicazione> applica(Db& db, const std::vector<RigaPackage>& righe, const OpzioniApplicazione& opzioni,
                                  const ListaDaApplicare* lista) {
  auto h = leggi_intestazione_progetto(db);
  if (!h) return errore(h.error());
  if (righe.empty()) return EsitoApplicazione{};
  auto schema = SchemaSync::leggi(db);
  if (!schema) return errore(schema.error());
  Applicatore a(db, h->id, *schema, opzioni.eliminate);
  a.lista = lista;
  a.proprie = &opzioni.proprie;
  a.tenuti_qui = &opzioni.tenuti_qui;
  a.utenti_uniti = opzioni.utenti_uniti;
  for (auto& [da, verso] : lista ? lista->utenti_uniti : utenti_uniti_nella_lista(righe)) {
    a.utenti_uniti.emplace(da, verso);
  }
  for (const auto& k : eliminate_alla_fine(righe)) a.eliminate.insert(k);
  for (const auto& r : righe) {
    if (r.entity_global_uid && r.action != "elimina") a.in_lista.insert({r.entity, *r.entity_global_uid});
  }
  auto s = a.stacca_sotto_ricreate();
  if (!s) return errore(s.error());
  for (const auto& r : righe) {
    auto x = a.riga(r);
    if (!x) return errore(x.error());
  }
  auto u = a.scrivi_numeri();
  if (!u) return errore(u.error());
  return std::move(a.esito);
}

}  // namespace

Result<EsitoApplicazione> applica_righe(Db& db, const ListaDaApplicare& lista, const OpzioniApplicazione& opzioni) {
  return applica(db, lista.righe, opzioni, &lista);
}

Result<EsitoApplicazione> applica_righe(Db& db, const std::vector<RigaPackage>& righe,
                                        const OpzioniApplicazione& opzioni) {
  return applica(db, righe, opzioni, nullptr);
}

Result<void> registra_basi(Db& db, const std::vector<Chiave>& scritte, const std::string& package_uid) {
  if (scritte.empty()) return {};
  auto ins = db.prepare(
      "INSERT INTO audit_log (ts, user, entity, entity_id, action, before_json, after_json, local_seq, "
      "pushed_in_package) VALUES (?1, 'locale', ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  if (!ins) return errore(ins.error());
  auto ultima = db.prepare(
      "SELECT after_json FROM audit_log WHERE entity = ?1 AND entity_id = ?2 AND NOT (entity = 'task' AND action = "
      "'imposta_predecessori') ORDER BY local_seq DESC LIMIT 1");
  if (!ultima) return errore(ultima.error());
  auto seq = db.prepare("SELECT COALESCE(MAX(local_seq), 0) FROM audit_log");
  if (!seq) return errore(seq.error());
  auto s = seq->step();
  if (!s) return errore(s.error());
  int64_t numero = seq->col_int64(0);
  const std::string adesso = adesso_iso();
  CercaRighe cerca(db);
  for (const auto& [entita, gid] : scritte) {
    auto id = cerca.rowid(entita, gid);
    if (!id) return errore(id.error());
    if (!*id) continue;
    auto riga = testo_riga_completa(db, entita, **id);
    if (!riga) return errore(riga.error());
    if (!*riga) continue;
    ultima->reset();
    ultima->bind_text(1, entita);
    ultima->bind_int64(2, **id);
    auto u = ultima->step();
    if (!u) return errore(u.error());
    std::optional<std::string> prima;
    if (*u) prima = ultima->col_opt_text(0);
    const std::string& dopo = **riga;
    if (prima && *prima == dopo) continue;
    ins->reset();
    ins->bind_text(1, adesso);
    ins->bind_text(2, entita);
    ins->bind_int64(3, **id);
    ins->bind_text(4, prima ? "modifica" : "crea");
    ins->bind_opt_text(5, prima);
    ins->bind_text(6, dopo);
    ins->bind_int64(7, ++numero);
    ins->bind_text(8, package_uid);
    auto x = ins->execute();
    if (!x) return errore(x.error());
  }
  return {};
}

Result<std::map<Chiave, std::string>> righe_da_eliminare(Db& db, const std::vector<RigaPackage>& righe) {
  std::map<Chiave, std::string> out;
  CercaRighe cerca(db);
  for (const auto& r : righe) {
    if (r.action != "elimina" || !r.entity_global_uid) continue;
    const Chiave k{r.entity, *r.entity_global_uid};
    if (out.count(k)) continue;
    auto id = cerca.rowid(k.first, k.second);
    if (!id) return errore(id.error());
    if (!*id) continue;
    auto riga = testo_riga_completa(db, k.first, **id);
    if (!riga) return errore(riga.error());
    if (*riga) out.emplace(k, std::move(**riga));
  }
  return out;
}

Result<void> registra_eliminazioni(Db& db, const std::map<Chiave, std::string>& prima,
                                   const std::vector<Chiave>& eliminate, const std::string& package_uid) {
  if (prima.empty()) return {};
  auto ins = db.prepare(
      "INSERT INTO audit_log (ts, user, entity, entity_id, action, before_json, after_json, local_seq, "
      "pushed_in_package) VALUES (?1, 'locale', ?2, 0, 'elimina', ?3, NULL, "
      "(SELECT COALESCE(MAX(local_seq), 0) + 1 FROM audit_log), ?4)");
  if (!ins) return errore(ins.error());
  const std::string adesso = adesso_iso();
  for (const auto& k : eliminate) {
    auto r = prima.find(k);
    if (r == prima.end()) continue;
    ins->reset();
    ins->bind_text(1, adesso);
    ins->bind_text(2, k.first);
    ins->bind_text(3, r->second);
    ins->bind_text(4, package_uid);
    auto x = ins->execute();
    if (!x) return errore(x.error());
  }
  return {};
}

Result<EsitoApplicazione> applica_in_transazione(Db& db, const std::vector<RigaPackage>& righe) {
  auto tx = Transaction::begin(db);
  if (!tx) return errore(tx.error());
  auto e = applica_righe(db, righe);
  if (!e) return e;
  auto k = tx->commit();
  if (!k) return errore(k.error());
  return e;
}

}  // namespace sincro

#include "evm-sync/pull_chiavi.h"

#include <algorithm>

#include "evm-db/sqlite.h"
#include "evm-sync/pull_in_attesa.h"
#include "evm-sync/uscita.h"
#include "evm-sync/utenti_uniti.h"

namespace sincro {

// This copy's rows that give their natural key up to the other copy's rows. A user is the same person: its row
// becomes the other copy's user, keeping this copy's password, roles and every row that names it.
Result<void> cedi(Db& db, const Piano& p, std::vector<RigaRimossa>& rimosse) {
  for (const auto& k : p.cedi) {
    if (auto u = p.utenti_ceduti.find(k); u != p.utenti_ceduti.end()) {
      auto unito = unisci_utente(db, k.second, u->second);
      if (!unito) return errore(unito.error());
      rimosse.push_back({k.first, k.second, "utenteUnito", Json::object(), Json(nullptr)});
      continue;
    }
    auto st = db.prepare("DELETE FROM \"" + k.first + "\" WHERE global_uid = ?1");
    if (!st) return errore(st.error());
    st->bind_text(1, k.second);
    auto x = st->execute();
    if (!x) return errore(k.first + " (global_uid " + k.second + "): " + x.error());
    rimosse.push_back({k.first, k.second, "chiaveCeduta", Json::object(), Json(nullptr)});
  }
  return {};
}

// This file's rows that the incoming rows delete while one of their rows takes the same natural key (a day's
// report, a field's name): another copy kept its own row over this one. Read before anything is applied, with
// the rows under them, as they are here: once applied they are gone, and the reply still says what each held.
Result<Sostituite> leggi_sostituite(Db& db, CercaRighe& cerca, const SchemaSync& schema, const Analisi& a) {
  Sostituite out;
  std::vector<Chiave> candidate;
  for (const auto& k : a.ordine) {
    const ChiaveNaturale* cn = chiave_naturale_di(k.first);
    if (!cn || cn->numera || k.first == "user_profile" || a.finale.at(k)) continue;
    candidate.push_back(k);
  }
  if (candidate.empty()) return out;
  // The keys the incoming rows hold at the end, per table, as text of their values in outgoing form.
  auto testo_chiave = [](const ChiaveNaturale& cn, const Json& riga) -> std::optional<std::string> {
    Json valori = Json::array();
    for (auto col : cn.colonne) {
      auto v = riga.find(std::string(col));
      if (v == riga.end() || v->is_null()) return std::nullopt;
      valori.push_back(*v);
    }
    return json_compatto(valori);
  };
  std::set<std::pair<std::string, std::string>> prese;
  for (const auto& k : a.ordine) {
    const auto& f = a.finale.at(k);
    const ChiaveNaturale* cn = chiave_naturale_di(k.first);
    if (!f || !cn || cn->numera) continue;
    if (auto t = testo_chiave(*cn, *f)) prese.insert({k.first, *t});
  }
  RigheInUscita uscita(db);
  for (const auto& k : candidate) {
    auto id = cerca.rowid(k.first, k.second);
    if (!id) return errore(id.error());
    if (!*id) continue;
    auto qui = uscita.riga(k.first, **id);
    if (!qui) return errore(qui.error());
    if (!*qui) continue;
    auto t = testo_chiave(*chiave_naturale_di(k.first), **qui);
    if (!t || !prese.count({k.first, *t})) continue;
    auto chiusura = righe_sotto(db, cerca, schema, k);
    if (!chiusura) return errore(chiusura.error());
    for (const auto& f : *chiusura) {
      auto fid = cerca.rowid(f.first, f.second);
      if (!fid) return errore(fid.error());
      if (!*fid) continue;
      auto riga = uscita.riga(f.first, **fid);
      if (!riga) return errore(riga.error());
      if (*riga) out.immagini.emplace(f, std::move(**riga));
    }
    out.righe.push_back({k, std::move(*chiusura)});
  }
  return out;
}

// Each of those rows that the pull took away gets its entry, and so does every row that went with it.
Result<void> annuncia_sostituite(CercaRighe& cerca, const Sostituite& sostituite,
                                 std::vector<RigaRimossa>& rimosse) {
  for (const auto& [radice, chiusura] : sostituite.righe) {
    for (const auto& k : chiusura) {
      auto id = cerca.rowid(k.first, k.second);
      if (!id) return errore(id.error());
      if (*id) continue;
      const std::string motivo = k == radice ? "chiaveCedutaAltrove" : "eliminataAltrove";
      auto gia = std::find_if(rimosse.begin(), rimosse.end(), [&](const RigaRimossa& r) {
        return r.entity == k.first && r.entity_global_uid == k.second;
      });
      if (gia == rimosse.end()) rimosse.push_back({k.first, k.second, motivo, Json::object(), Json(nullptr)});
      else if (gia->motivo == "eliminataAltrove") gia->motivo = motivo;
    }
  }
  return {};
}

}  // namespace sincro

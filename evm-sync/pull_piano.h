#pragma once
// The plan of one pull: what the answers to its conflicts decide, worked out before anything is written and read by
// every later phase. Internal to the pull.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "evm-sync/analisi.h"

namespace sincro {

inline Chiave chiave_di(const ChiaveEntita& k) { return {k.entity, k.global_uid}; }

inline bool eliminata_in(const IndiceEntita& indice, const Chiave& k) {
  auto it = indice.find({k.first, k.second});
  return it != indice.end() && it->second.eliminata;
}

// The column of a natural key that numbers the row, for the tables whose key only numbers rows.
inline std::optional<std::string> colonna_numero(std::string_view tabella) {
  const ChiaveNaturale* k = chiave_naturale_di(tabella);
  if (!k || !k->numera) return std::nullopt;
  return std::string(k->colonne.back());
}

// The choices of one pull, worked out from the conflicts and the user's answers before anything is written.
struct Piano {
  std::set<Chiave> esclusi_utente;            // left out by the user (offered again at the next pull)
  std::set<Chiave> esclusi;                   // incoming rows not applied now
  std::set<Chiave> eliminate_qui;             // rows this copy holds as deleted, for the applier
  std::vector<Chiave> ripristina;             // rows deleted here brought back from the hub (their side kept)
  std::vector<Chiave> mantieni;               // rows kept here against a deletion there, sent again whole
  std::vector<Chiave> cedi;                   // rows of this copy that give their natural key up
  std::vector<Chiave> rimuovi;                // the other copy's rows that give their natural key up
  std::map<Chiave, std::set<std::string>> tenuti;  // members kept "mine" where both sides changed them
  std::map<Chiave, std::string> utenti_ceduti;  // users of this copy that become the other copy's user (its gid)
  std::map<std::string, std::string> utenti_uniti;  // users that gave way → the user with their user id here
  std::set<Chiave> risolte_mio;
  std::set<Chiave> toccate;                   // rows whose pending commits are rewritten after the pull
};

}  // namespace sincro

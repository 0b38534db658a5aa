#pragma once
// Shared plumbing of the handlers: the road of a writing command.
#include <string>
#include <string_view>

#include "base/risultato.h"
#include "evm-db/apertura.h"
#include "evm-db/sqlite.h"

// Open the project, begin the transaction, run `lavoro(ConnessioneProgetto&, Transaction&)`, commit, reply. A
// failure at any step, the commit included, rolls everything back: the file stays as it was.
template <class F>
[[nodiscard]] Result<Json> in_transazione(std::string_view percorso, F lavoro) {
  auto c = apri_connessione(percorso);
  if (!c) return errore(c.error());
  auto tx = Transaction::begin(c->db);
  if (!tx) return errore(tx.error());
  Result<Json> r = lavoro(*c, *tx);
  if (!r) return r;
  auto k = tx->commit();
  if (!k) return errore(k.error());
  return r;
}

// The same for the commands that answer null: `lavoro` answers Result<void>.
template <class F>
[[nodiscard]] Result<Json> scrivi_in_transazione(std::string_view percorso, F lavoro) {
  return in_transazione(percorso, [&](ConnessioneProgetto& c, Transaction& tx) -> Result<Json> {
    auto r = lavoro(c, tx);
    if (!r) return errore(r.error());
    return Json(nullptr);
  });
}

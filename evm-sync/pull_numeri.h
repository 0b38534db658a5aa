#pragma once
// The numbers of a pull: this copy's own numbers (a task's UID, a column's place) step aside while the incoming
// rows arrive and come back afterwards, as the next free number when another copy's row took theirs meanwhile; WBS
// codes follow their parents, and a code taken under the same parent becomes the next free one. Every row whose
// number changes here is touched, so that its pending commits are rewritten and the hub learns the new number.
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "base/risultato.h"
#include "evm-sync/analisi.h"
#include "evm-sync/applica.h"
#include "evm-sync/pull.h"
#include "evm-sync/pull_piano.h"

class Db;

namespace sincro {

// A number set aside: the row, its numbering column and the value it wants back.
struct NumeroVoluto {
  Chiave chiave;
  std::string colonna;
  Json valore;
};

// Sets aside the numbers of this copy's pending rows and of the rows kept against a deletion elsewhere, except a
// number the other copy changed that this copy does not keep. Appends to `numeri`.
[[nodiscard]] Result<void> metti_da_parte_numeri_miei(Db& db, CercaRighe& cerca, const Analisi& a, Piano& p,
                                                      std::vector<NumeroVoluto>& numeri);

// Gives the numbers set aside back to their rows; a number taken meanwhile becomes the next free one, recorded in
// `rinumerati`, and its row joins `toccate`.
[[nodiscard]] Result<void> rinumera_miei(Db& db, CercaRighe& cerca, const Analisi& a,
                                         const std::set<Chiave>& esclusi_utente,
                                         const std::vector<NumeroVoluto>& numeri, std::set<Chiave>& toccate,
                                         std::vector<Rinumerazione>& rinumerati);

// Realigns the WBS codes under the nodes written by the pull, then gives the next free code to this copy's nodes
// whose code another copy's node took under the same parent.
[[nodiscard]] Result<void> allinea_wbs(Db& db, CercaRighe& cerca, const Analisi& a, const EsitoApplicazione& applicato,
                                       std::set<Chiave>& toccate, std::vector<Rinumerazione>& rinumerati);

// A number as a row holds it: a whole number, or a text of digits (a task's UID); none for anything else.
[[nodiscard]] std::optional<int64_t> numero_intero(const Json& v);

// A node whose code another node holds takes the next free last segment among the codes that share its prefix, and
// the codes under it follow; the change is recorded in `rinumerati` and the node joins `toccate`.
[[nodiscard]] Result<void> rinumera_wbs(Db& db, const Chiave& k, int64_t progetto_id, std::set<Chiave>& toccate,
                                        std::vector<Rinumerazione>& rinumerati);

}  // namespace sincro

#pragma once
// The keys of a re-join. This copy's unpushed rows go onto a copy made from the hub file, which may hold rows of
// other copies with the same key (two people each added a task while this copy was behind). They are settled as a
// pull settles them: a key that only numbers a row (a task's UID, a Kanban column's place) becomes the next free
// number for this copy's row; a record that may exist only once (a day's daily report, a field's name, a field's
// value on a report, a user id, a node's scope note in a baseline) stays one record, the hub's, and every row of this
// copy that named this copy's record names the hub's. The record takes this copy's values where the hub's holds
// none; where both hold a value a person reads and the two differ, the hub's stays and the next pull preview asks
// which to keep, as a pull asks a field two copies changed. A WBS code taken under the same parent becomes the next
// free code there.
#include <map>
#include <string>
#include <vector>

#include "base/risultato.h"
#include "evm-sync/package.h"
#include "evm-sync/pull.h"
#include "evm-sync/riparti_domande.h"

class Db;

namespace sincro {

// What the re-join settled: this copy's rows given another number (as a pull names them), and this copy's records
// that became the hub's (entity and global id of this copy's record; motivo "chiaveUnita", or "utenteUnito" for a
// user). Labels are filled by etichetta_assestamento once the rows are in the new copy.
struct Assestamento {
  std::vector<Rinumerazione> rinumerati;
  std::vector<RigaRimossa> unite;
  std::vector<std::string> gid_unite;  // for each of `unite`, the hub's record it became
  // Members of a merged record that this copy and the hub gave different values: the hub's stays until the answer.
  std::vector<DomandaRipartenza> domande;
};

// Before the rows are applied to `nuova` (the copy made from the hub file): `righe` are rewritten where their keys
// meet the hub's, and where they name a user of this copy (`utenti_della_copia`: global id → user id) that the hub
// holds under another global id.
[[nodiscard]] Result<void> assesta_chiavi(Db& nuova, std::vector<RigaPackage>& righe,
                                          const std::map<std::string, std::string>& utenti_della_copia,
                                          Assestamento& a);

// After they are applied, in the same transaction: this copy's WBS nodes whose code a node of the hub holds take the
// next free code under the same parent.
[[nodiscard]] Result<void> assesta_codici_wbs(Db& nuova, const std::vector<RigaPackage>& righe, Assestamento& a);

// The labels of what was settled, as the screens name the rows, read from the new copy.
[[nodiscard]] Result<void> etichetta_assestamento(Db& nuova, Assestamento& a);

}  // namespace sincro

#pragma once
// Deciding a pull from the user's answers: the rows left out (with what cannot come without them), the side each
// conflict takes, the users merged into one. Only reads; what it decides is the plan every later phase follows.
#include <map>
#include <set>
#include <vector>

#include "base/risultato.h"
#include "evm-sync/analisi.h"
#include "evm-sync/applica.h"
#include "evm-sync/pull.h"
#include "evm-sync/pull_piano.h"

class Db;

namespace sincro {

// Refused when a row the user leaves out cannot be left out (its number must stay aligned with the hub, or its key
// is taken by one of this copy's rows) and when an included conflict has no answer.
[[nodiscard]] Result<Piano> decidi(Db& db, const SchemaSync& schema, const Analisi& a,
                                   const std::vector<RisoluzioneSync>& risoluzioni,
                                   const std::vector<EsclusioneSync>& escludi);

// The rows a left-out row takes out of the pull with it, directly (the rows that follow those follow in turn): the
// incoming rows that would take a natural key it keeps here, and those that refer to it while it is not here yet.
// Rows in `contesi` (a key clash, settled by a side) and rows that cannot be left out follow nothing.
[[nodiscard]] Result<std::map<Chiave, std::vector<Chiave>>> righe_che_seguono(Db& db, CercaRighe& cerca,
                                                                            const SchemaSync& schema,
                                                                            const Analisi& a,
                                                                            const std::set<Chiave>& contesi);
// The incoming rows whose natural key one of this copy's own rows took meanwhile ("chiaveNaturale" conflicts).
[[nodiscard]] std::set<Chiave> righe_contese(const Analisi& a);

}  // namespace sincro

#pragma once
// Deciding a pull from the user's answers: the rows left out (with what cannot come without them), the side each
// conflict takes, the users merged into one. Only reads; what it decides is the plan every later phase follows.
#include <vector>

#include "base/risultato.h"
#include "evm-sync/analisi.h"
#include "evm-sync/pull.h"
#include "evm-sync/pull_piano.h"

class Db;

namespace sincro {

// Refused when a row the user leaves out cannot be left out (its number must stay aligned with the hub, or its key
// is taken by one of this copy's rows) and when an included conflict has no answer.
[[nodiscard]] Result<Piano> decidi(Db& db, const SchemaSync& schema, const Analisi& a,
                                   const std::vector<RisoluzioneSync>& risoluzioni,
                                   const std::vector<EsclusioneSync>& escludi);

}  // namespace sincro

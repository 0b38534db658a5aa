#pragma once
// Applying a pull: the incoming rows and the rows brought back from the hub file, as one list, with what this copy
// holds as deleted, the users that gave way and this copy's own rows that the list must leave; then the members
// this copy keeps on rows both sides changed, written back over the incoming whole rows.
#include <map>
#include <string>
#include <vector>

#include "base/risultato.h"
#include "evm-sync/analisi.h"
#include "evm-sync/applica.h"
#include "evm-sync/hub_lettura.h"
#include "evm-sync/pull.h"
#include "evm-sync/pull_in_attesa.h"
#include "evm-sync/pull_piano.h"

class Db;

namespace sincro {

// Adds what `b` says to `a`.
void unisci(EsitoApplicazione& a, EsitoApplicazione b);

// The rows left out (`p.esclusi`) stay out. Frees the analysis' list of the incoming rows, after noting in
// `arrivano_eliminazioni` whether one deletes a row. The rows not applied, with their reasons, join
// `non_applicate`; this copy's rows the list took away join `rimosse`; the rows the list deletes, as they were before,
// join `testi_eliminate` (for registra_eliminazioni).
[[nodiscard]] Result<EsitoApplicazione> applica_in_arrivo(Db& db, CercaRighe& cerca, const SchemaSync& schema,
                                                          HubInLettura& hub_file, Analisi& a, const Piano& p,
                                                          const std::map<Chiave, CommitInAttesa>& commit_di,
                                                          const std::map<Chiave, std::map<std::string, Json>>& fusioni,
                                                          const std::vector<RigaPackage>& righe_ripristino,
                                                          bool& arrivano_eliminazioni,
                                                          std::vector<std::string>& non_applicate,
                                                          std::vector<RigaRimossa>& rimosse,
                                                          std::map<Chiave, std::string>& testi_eliminate);

// Writes `fusioni` back; numbering members are left to the renumbering. Notes in `applicato` the tasks to replan
// and the WBS nodes written.
[[nodiscard]] Result<void> scrivi_fusioni(Db& db, CercaRighe& cerca,
                                          const std::map<Chiave, std::map<std::string, Json>>& fusioni,
                                          EsitoApplicazione& applicato);

// The members a row kept "mine" against the other side's deletion takes from the other side: what they changed on
// it before deleting it, accepted on the hub, on members this copy never changed. The row goes out again whole, and
// without them it would take those changes back on the hub. Read after the incoming rows are applied, in this file's
// ids; a member naming a row this file does not hold is left as it is.
[[nodiscard]] Result<std::map<Chiave, std::map<std::string, Json>>> cambi_prima_dell_eliminazione(
    Db& db, CercaRighe& cerca, const SchemaSync& schema, const Analisi& a, const Piano& p);

}  // namespace sincro

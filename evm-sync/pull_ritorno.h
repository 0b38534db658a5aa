#pragma once
// Bringing rows back: rows deleted here whose other side was kept (restored from the hub file with what they refer
// to and what they hold), rows this copy lacks that the incoming rows change (with their children on the hub), rows
// offered again that the hub no longer holds, and this copy's pending rows that went on the hub with a row deleted
// there. A row brought back is as the hub file has it, except what this copy deleted on its own; every row it
// brings back or sends again whole is touched, so that its pending commits say how this copy differs from the hub.
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "base/risultato.h"
#include "evm-sync/analisi.h"
#include "evm-sync/applica.h"
#include "evm-sync/hub_lettura.h"
#include "evm-sync/pull_in_attesa.h"
#include "evm-sync/pull_numeri.h"
#include "evm-sync/pull_piano.h"

class Db;

namespace sincro {

// Writes into the plan (`toccate`, `cedi`, `utenti_ceduti`, `mantieni`) and the numbers set aside; the rest it keeps
// is read through its accessors.
class RigheCheTornano {
 public:
  RigheCheTornano(Db& db, CercaRighe& cerca, const SchemaSync& schema, HubInLettura& hub_file, const Analisi& a,
                  FormaLocale& forma, Piano& p, std::vector<NumeroVoluto>& numeri)
      : db_(db), cerca_(cerca), schema_(schema), hub_file_(hub_file), a_(a), forma_(forma), p_(p), numeri_(numeri) {}

  // Before anything is written: the rows this copy lacks that the incoming rows change without making them.
  [[nodiscard]] Result<void> leggi();
  // The rows deleted here whose other side was kept, read from the hub file (`righe_ripristino`); a row of this
  // copy that took the key of one of them meanwhile gives it up.
  [[nodiscard]] Result<void> ripristina();
  // Once the incoming rows are in: what the rows this copy lacked hold on the hub, applied.
  [[nodiscard]] Result<EsitoApplicazione> figli(const std::vector<Chiave>& scritte,
                                                const std::map<Chiave, CommitInAttesa>& commit_di);
  // Rows offered again that the hub no longer holds go out again as new rows (`senza_base`); those whose link the
  // hub emptied are linked again, from the hub's row (`basi_dal_hub`).
  [[nodiscard]] Result<void> riproposte_assenti_sul_hub(const std::vector<Chiave>& scritte,
                                                        const std::map<Chiave, CommitInAttesa>& commit_di,
                                                        std::set<Chiave>& senza_base,
                                                        std::map<Chiave, Json>& basi_dal_hub);
  // This copy's pending rows that went on the hub with a row deleted there go back whole (`mantieni`).
  [[nodiscard]] Result<void> proprie_assenti_sul_hub(const std::vector<Chiave>& tenute_qui, bool arrivano_eliminazioni,
                                                     const std::map<Chiave, CommitInAttesa>& commit_di,
                                                     const std::map<Chiave, std::optional<Json>>& base_nota);
  // The references emptied here by a deletion now undone, given back; rows not pending here join `ricevute`.
  [[nodiscard]] Result<void> ricollega(std::vector<Chiave>& ricevute);

  const std::vector<RigaPackage>& righe_ripristino() const { return righe_ripristino_; }
  const std::set<Chiave>& ripristinate() const { return ripristinate_; }
  // The rows brought back with only the rows that hung from them in the packages this copy counted: the hub file is
  // damaged and those packages do not reach back to the row's making, so they may not say all that hung from it.
  const std::vector<Chiave>& senza_sotto() const { return senza_sotto_; }

 private:
  [[nodiscard]] Result<void> dal_file_hub(const Chiave& k, bool radice, bool discendi, std::set<Chiave>& visti,
                                          std::vector<RigaPackage>& righe);
  [[nodiscard]] Result<void> rilega_a_righe_tenute(const Chiave& k, const Json& sul_hub,
                                                   const std::map<Chiave, CommitInAttesa>& commit_di,
                                                   std::map<Chiave, Json>& basi_dal_hub);

  Db& db_;
  CercaRighe& cerca_;
  const SchemaSync& schema_;
  HubInLettura& hub_file_;
  const Analisi& a_;
  FormaLocale& forma_;
  Piano& p_;
  std::vector<NumeroVoluto>& numeri_;
  // The rows whose deletion this copy recorded as going with a row's own (an answer "mine" that deleted a row with what
  // the schema deletes with it): they come back with that row.
  [[nodiscard]] Result<std::set<Chiave>> andate_con(const Chiave& k);

  std::set<Chiave> ripristinate_;
  std::set<Chiave> andate_con_radice_;  // of the row being brought back
  std::set<Chiave> tornano_;  // rows this copy lacks that the incoming rows change without making them
  std::vector<RigaPackage> righe_ripristino_;
  std::vector<Chiave> senza_sotto_;
  std::vector<std::pair<Chiave, Json>> presenti_;  // rows here whose hub row refers to a restored row
};

}  // namespace sincro

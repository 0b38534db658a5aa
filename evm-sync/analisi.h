#pragma once
// What the pull preview and the pull both work out before anything is written: the hub's new packages with the
// rows left out earlier and offered again, each side's changes per entity, the final state of every incoming
// entity, and every conflict a person has to settle, with the rows named as people know them.
//
// Conflicts, beyond the same member changed on both sides and a deletion against a change of the same row:
// - a row deleted here while the other copies added or changed rows under it (a card, a punch item, a note), or a
//   row deleted there while this copy added or changed rows under it: one "eliminaVsModifica" on the deleted row,
//   listing those rows;
// - a natural key that means something (one report per day, one field per name, one user per id) taken on both
//   sides by different rows: "chiaveNaturale". Keys that only number rows are no conflict: the pull renumbers.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "base/risultato.h"
#include "evm-db/sqlite.h"
#include "evm-sync/conflitti.h"
#include "evm-sync/etichette.h"
#include "evm-sync/lettura.h"
#include "evm-sync/schema_sync.h"

namespace sincro {

class HubInLettura;

// A row left out of a pull, remembered so that the next pull offers it again: the revision of its package, this
// copy's highest local_seq when it was left out, the entity and its global id.
struct Esclusione {
  int64_t revisione = 0;
  int64_t seq = 0;
  std::string entity;
  std::string gid;
};

struct Analisi {
  LetturaHub hub;                         // the incoming rows begin with the rows offered again
  std::vector<Esclusione> riproposte;     // exclusions offered again
  std::vector<RigaPackage> righe_riproposte;
  // With the hub file damaged, the rows offered again and every deletion of the packages they were read from, in
  // order: what stands in for the file reads in them what went with a deleted row.
  std::vector<RigaPackage> righe_al_posto_del_file;
  // With the hub file damaged, every row of the packages this copy counted, back from its known revision for as long
  // as each revision's package is there, readable and the one it counted: a row made in them shows, in them, what came
  // to hang from it on the hub, which the copy no longer holds once it deleted the row.
  std::vector<RigaPackage> righe_contate;
  // Users that gave way, in the packages the rows offered again were read from, to the same person's user that
  // stays: a row offered again may still name one (global id → global id).
  std::map<std::string, std::string> utenti_uniti_riproposte;
  int64_t pacchetti_riproposti = 0;
  IndiceEntita miei, loro;
  FinaleInArrivo finale;                  // every incoming entity's final state
  std::vector<Chiave> ordine;             // incoming entities in order of first appearance
  std::vector<Conflitto> conflitti;
  // This copy's deletion of a record (a day's report) whose incoming row the other side changed, while this copy
  // holds another record of the same key: not asked on its own, since the question on the key decides it ("mine":
  // this copy's record keeps the key and the deletion stands; "theirs": the incoming record comes back and takes it).
  std::map<Chiave, Conflitto> eliminazioni_nella_chiave;
  // Incoming rows that cannot be left out of a pull: a task or a column that arrives new, deleted or with another
  // number (this copy would hand out that number again meanwhile), a row whose key one of this copy's rows holds,
  // and every incoming row such a row needs.
  std::set<Chiave> non_escludibili;

  [[nodiscard]] bool niente_di_nuovo() const { return hub.pacchetti.empty() && righe_riproposte.empty(); }
  [[nodiscard]] int64_t pacchetti_letti() const {
    return static_cast<int64_t>(hub.pacchetti.size()) + pacchetti_riproposti;
  }
};

// One read transaction over work that only reads, unless the caller has a transaction open already: every lookup sees
// the file at one moment, and SQLite takes and checks its file lock once instead of once per statement (on a large
// pull that lock was most of the analysis). Ended by chiudi() or at the end of its scope; nothing is written in it.
class LetturaCoerente {
 public:
  [[nodiscard]] static Result<LetturaCoerente> apri(Db& db);
  void chiudi() { tx_.reset(); }

 private:
  std::optional<Transaction> tx_;
};

// Reads nothing but the project file and the hub folder (and, to name and trace rows this copy no longer has, the
// hub file read-only), and writes nothing.
[[nodiscard]] Result<Analisi> analizza(Db& db, const std::filesystem::path& hub, const SchemaSync& schema,
                                       HubInLettura& hub_file);

// The other rows of this file that hold the natural key `riga` (a row of `k`'s table in outgoing form) takes: the
// key's columns compared as this file stores them, references turned into local ids. None when the row lacks a
// key column or refers to a row this file does not have.
[[nodiscard]] Result<std::vector<std::string>> titolari_chiave(Db& db, CercaRighe& cerca, const SchemaSync& schema,
                                                               const ChiaveNaturale& cn, const Chiave& k,
                                                               const Json& riga);

// The notes of the record of the latest pull (an array, empty when there is none).
[[nodiscard]] Result<Json> note_ultimo_pull(Db& db);
// The exclusions recorded by the latest pull, and the record of a pull: its notes and the rows still waiting.
[[nodiscard]] Result<std::vector<Esclusione>> leggi_esclusioni(Db& db);
// Those of them still waiting: a row this copy pushed its own version of after leaving the incoming one out is
// settled, the hub holding this copy's version (the next pull does not offer it again).
[[nodiscard]] Result<std::vector<Esclusione>> esclusioni_in_attesa(Db& db);
// Ends the record of rows left out (a record of a pull with only the re-join's questions still waiting), when there
// is one: for a copy moving to a new hub, whose rows left out are settled and whose revisions count anew.
[[nodiscard]] Result<void> chiudi_esclusioni(Db& db, const std::filesystem::path& hub);
// The rows a pull brought back from a damaged hub file, maybe without all the rows that hung from them there (the
// packages this copy counted could not say): a hub founded from this copy could lack those, and so could this copy
// counted in a new hub. Every later record of a pull of this file keeps them; a re-join, which makes the copy anew from a hub
// file, leaves them behind.
[[nodiscard]] Result<std::vector<Chiave>> righe_senza_sotto(Db& db);
[[nodiscard]] Result<void> scrivi_log_pull(Db& db, const std::filesystem::path& hub,
                                           const std::vector<std::string>& note,
                                           const std::vector<Esclusione>& esclusioni,
                                           const std::vector<Chiave>& senza_sotto = {});

}  // namespace sincro

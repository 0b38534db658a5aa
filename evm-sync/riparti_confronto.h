#pragma once
// The re-join's comparison of the rows it carries over with the hub file's rows, as a pull compares the incoming rows
// with its own pending ones. The hub file lacks the revisions this copy's rows were made in, so the other side of
// each question is read from the hub file's row, and what this copy already knew of that row from its own history:
//
// - a row this copy deleted that the hub holds as this copy once knew it, with nothing under it this copy never saw,
//   goes: the deletion is carried. One the hub holds otherwise is asked ("you deleted this, they modified it");
// - a row this copy changed, or added or changed rows under, that the hub once held and no longer holds was deleted
//   there: asked ("they deleted this, you modified it"), and neither it nor the rows under it land meanwhile. A row
//   the hub never held (made where the hub lost it) is carried as a new row;
// - a field this copy changed is carried where the hub still holds the value the change was made over, or this copy's
//   value, or a state of the row this copy already knew (a hub put back to an older state is behind, not ahead);
//   otherwise the field is asked and keeps the hub's value meanwhile.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/risultato.h"
#include "evm-sync/package.h"
#include "evm-sync/riparti_domande.h"
#include "evm-sync/schema_sync.h"

class Db;

namespace sincro {

// What a file's history says of its rows, read by global id: the states it committed or received, and whether it
// ever recorded a row.
class StoriaRighe {
 public:
  explicit StoriaRighe(Db& db) : db_(db) {}
  // Whether the file recorded the row at all (before the commit `prima_di`, when given). Each table's records are
  // read once, on the first question about one of its rows.
  [[nodiscard]] Result<bool> registrata(const Chiave& k, int64_t prima_di = 0);
  // The states of the row the file recorded, in outgoing form. `rowid` narrows the search to one local id (its own,
  // or the one its commits name); without it every record of the table is looked into.
  [[nodiscard]] Result<std::vector<Json>> stati(const Chiave& k, std::optional<int64_t> rowid);

 private:
  Db& db_;
  // Per table: each recorded global id with the first commit that records it.
  std::map<std::string, std::map<std::string, int64_t>, std::less<>> prime_;
};

// Whether the hub once held a row it does not hold now, so that its absence is a deletion: its file recorded the row,
// or this copy's row came with the file the lineage started from (this copy recorded it nowhere before `prima_di`).
[[nodiscard]] Result<bool> tolta_dal_hub(StoriaRighe& nel_hub, StoriaRighe& nella_copia, const Chiave& k,
                                         int64_t prima_di = 0);

struct ConfrontoRipartenza {
  std::vector<DomandaRipartenza> domande;
  // Rows the hub deleted that this copy's carried rows name: for the applier, as rows deleted here (what hangs from
  // them is not written, references to them are written empty).
  std::set<Chiave> eliminate_sul_hub;
};

// Within the re-join, before the rows land: `copia` is the old copy (read only), `nuova` the copy made from the hub
// file. Rows that become questions leave `righe`; a contested field keeps the hub's value in them.
[[nodiscard]] Result<ConfrontoRipartenza> confronta_con_il_hub(Db& copia, Db& nuova, std::vector<RigaPackage>& righe);

// The questions an earlier re-join left `copia` and no pull answered, read against the copy made from the hub file
// before this copy's rows land: "mine" is this copy's latest side, "theirs" the hub's now. A row the hub deleted since
// turns a field's question into the question on the deletion; a row a question on the hub's deletion kept that this
// hub holds turns it into questions on the fields this copy changed where the hub holds other values.
// `tenute_in_attesa` receives the rows the questions on the hub's deletions keep: a deletion of one among the carried
// rows is the one asked about, taken with the hub file, not this copy's.
[[nodiscard]] Result<std::vector<DomandaRipartenza>> riprendi_domande(Db& copia, Db& nuova,
                                                                      std::set<Chiave>* tenute_in_attesa = nullptr);

// This re-join's questions with the earlier ones: one question per field and per row, this re-join's first; an earlier
// question on this copy's deletion of a row stands over this re-join's field questions on that row.
[[nodiscard]] std::vector<DomandaRipartenza> unisci_domande(std::vector<DomandaRipartenza> nuove,
                                                            std::vector<DomandaRipartenza> riprese);

// The users that the rows a question keeps name and the copy made from the hub file lacks (another copy's user this
// copy took in revisions the hub lost): "mine" could not write those rows without them, so each goes along with the
// question's rows, as `copia` holds it.
[[nodiscard]] Result<void> aggiungi_utenti_delle_domande(Db& copia, Db& nuova, std::vector<DomandaRipartenza>& domande);

}  // namespace sincro

#pragma once
// The hub file read as it stands, without the hub lock and without writing: when this copy keeps a row it had
// deleted (the user chose the other copies' side), the rows it no longer has come from the hub file, which holds
// every accepted package. Opened only when needed, in one read transaction, so all reads see one moment.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"
#include "evm-db/sqlite.h"
#include "evm-sync/schema_sync.h"
#include "evm-sync/uscita.h"

namespace sincro {

class HubInLettura {
 public:
  // `segreto`, the project's synchronisation secret, checks the accepted packages the hub file may lag behind (a
  // push killed after filing its package leaves the file one revision back until the next push): their rows are
  // read over the file's, so the rows given are those of the hub's last revision. Without it the file is read as
  // it stands.
  explicit HubInLettura(std::filesystem::path hub, std::string segreto = {})
      : hub_(std::move(hub)), segreto_(std::move(segreto)) {}
  HubInLettura(const HubInLettura&) = delete;
  HubInLettura& operator=(const HubInLettura&) = delete;
  ~HubInLettura();

  // The row with that global id in outgoing form (references as global ids), or none when the hub has no such row.
  [[nodiscard]] Result<std::optional<Json>> riga(std::string_view tabella, std::string_view gid);
  // The rows of the hub that refer to it, as (table, global id).
  [[nodiscard]] Result<std::vector<Chiave>> dipendenti(std::string_view tabella, std::string_view gid);

  // The hub file damaged, what this copy knows of the hub stands in for it: the rows of `attese` as the rows
  // `righe` (read again, in order, from the packages this copy counted) leave them, every other row as this copy's
  // file `copia` holds it. A deletion among `righe` takes with it, as the hub's schema did, those rows that hung
  // from the row deleted. A row `copia` no longer holds (deleted here, or gone with a row deleted here) is as the rows
  // `contate` (every row of the packages it counted, in order) leave it, and so are the rows that hang from it there.
  [[nodiscard]] Result<void> al_posto_del_file(Db& copia, const std::vector<RigaPackage>& righe,
                                               const std::set<Chiave>& attese,
                                               const std::vector<RigaPackage>& contate = {});
  // Whether the rows that hang from `k` on the hub are known: always with the hub file whole; with it damaged, only
  // for a row made in the packages this copy counted (every row that came to hang from it came in them too).
  [[nodiscard]] bool conosce_righe_sotto(const Chiave& k) const { return !copia_ || nate_.count(k) > 0; }

 private:
  Result<Db*> apri();
  Result<void> leggi_arretrate(Db& db);
  // Each row's last state in `righe` (in order) over the file's.
  void segna_arretrate(const std::vector<RigaPackage>& righe);
  // The rows of `righe` that hang from the deleted row `k`, through the rows that go with it in turn: gone, or kept
  // with the reference emptied, as the schema says.
  void togli_sotto(std::map<Chiave, std::optional<Json>>& righe, const Chiave& k);

  std::filesystem::path hub_;
  std::string segreto_;
  // The last state of each row the accepted packages beyond the hub file's revision write (none: deleted).
  std::map<Chiave, std::optional<Json>> arretrate_;
  // With the hub file damaged: the last state of each row in the packages this copy counted, and the rows made there.
  std::map<Chiave, std::optional<Json>> contate_;
  std::set<Chiave> nate_;
  std::unique_ptr<Db> db_;
  Db* copia_ = nullptr;  // the stand-in for a damaged hub file, not ours to close
  std::optional<Transaction> tx_;
  std::optional<SchemaSync> schema_;
  std::optional<RigheInUscita> uscita_;
};

}  // namespace sincro

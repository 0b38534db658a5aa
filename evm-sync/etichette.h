#pragma once
// How people know a synchronised row: a task by its UID and name, a card by its board and column, a daily report by
// its date. The pull preview, its conflicts and the pull's reply name rows this way instead of by global id.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/risultato.h"
#include "evm-sync/applica.h"
#include "evm-sync/schema_sync.h"

class Db;

namespace sincro {

class HubInLettura;

// The final state of the incoming rows of a pull: each entity's last row in outgoing form, or null when the
// incoming rows end with its deletion. The rows are those the incoming rows read (RigaPackage::dopo), not copies:
// they live as long as any copy of their row.
using FinaleInArrivo = std::map<Chiave, const Json*>;

// A label is an object with the members that apply to the row's table, each a string or absent:
// `codice` (a task's UID, a WBS code, a report's date, a user id, a document code), `nome` (name, title,
// description or content), `lavagna` and `colonna` (a card's or a column's board and column), `task` (the UID of
// the task a row belongs to), `baseline`, `risorsa`, `data` (the report of a field value, a progress entry's date).
class Etichettatore {
 public:
  // Rows are looked for in this file first, then among the incoming rows, then (when given) in the hub file.
  Etichettatore(Db& db, const FinaleInArrivo* in_arrivo, HubInLettura* hub)
      : db_(db), cerca_(db), in_arrivo_(in_arrivo), hub_(hub) {}

  [[nodiscard]] Result<Json> di(const Chiave& k);
  // The same from a row already in hand (outgoing form), for rows that are nowhere else yet.
  [[nodiscard]] Result<Json> da_riga(std::string_view tabella, const Json& riga);
  // What a value of `colonna` of `tabella` names when the column is a reference: {entity, entityGlobalUid,
  // etichetta} of the row it points at, so a changed card column reads "Column «Doing»" and not a global id; null
  // for any other column, or a value that names no row.
  [[nodiscard]] Result<Json> riferimento(const SchemaSync& schema, std::string_view tabella, std::string_view colonna,
                                         const Json& valore);
  // A row as it was before it went away (an incoming deletion's row before, this copy's last commit of it), in
  // outgoing form: looked at only where the row is nowhere else, so a row a pull removed is still named as people
  // knew it. The row must outlive the labeller.
  void ricorda(const Chiave& k, const Json* riga_prima) { immagini_.emplace(k, riga_prima); }
  // From now on a row found nowhere else is also looked for in this copy's own history: the last commit that wrote
  // it (for rows made or changed here and gone since).
  void cerca_anche_nella_storia(const SchemaSync& schema);
  // The row the label is read from, in outgoing form, wherever it was found; none when it is nowhere.
  [[nodiscard]] Result<std::optional<Json>> riga_di(const Chiave& k) { return riga(k); }

 private:
  Result<std::optional<Json>> riga(const Chiave& k);
  // The row among the incoming rows, where the lookup starts; read where it is, never copied.
  [[nodiscard]] const Json* in_arrivo(const Chiave& k) const;
  Result<std::optional<Json>> dalla_storia(const Chiave& k);
  Result<std::optional<std::string>> membro_di(std::string_view tabella, const Json& riga, std::string_view colonna,
                                               std::string_view membro);

  Db& db_;
  CercaRighe cerca_;
  const FinaleInArrivo* in_arrivo_;
  HubInLettura* hub_;
  std::map<Chiave, std::optional<Json>> memoria_;
  std::map<Chiave, const Json*> immagini_;
  bool storia_ = false;
  const SchemaSync* schema_ = nullptr;
};

// A row as a sentence of this system names it, from its label: "task 3 «Varo»", "daily report del 2026-03-02",
// "avanzamento del task 3 del 2026-03-02". When the label holds nothing the row is named by its table and global id
// or, without one, by the id `id_mittente` it had on the copy that sent it.
[[nodiscard]] std::string nome_in_frase(std::string_view tabella, const Json& etichetta,
                                        const std::optional<std::string>& gid, int64_t id_mittente = 0);

// Whether people read a member of a row on some screen: a global id, a password hash (travelling redacted), a public
// key, an import's own UID or a plan's hash are the system's business, never news in a pull preview.
[[nodiscard]] bool membro_leggibile(std::string_view tabella, std::string_view membro);

// Members a file rewrites on its own, with no commit of anyone's (a plan's dates and summaries after a reschedule,
// WBS codes after a recode, the places of cards and columns another move renumbered): two files that hold the same
// row may differ there, and it says nothing of what a person did to the row. `riga` is the row they belong to.
[[nodiscard]] bool membro_derivato(std::string_view tabella, std::string_view membro, const Json& riga);

// What a row held that a person wrote and its label does not show (a daily report's note, a field's value):
// {campo, valore}, or none when the table has no such member or the row leaves it empty.
[[nodiscard]] std::optional<Json> contenuto_riga(std::string_view tabella, const Json& riga);

// Whether the row `rowid` of `tabella` was made on this copy: it holds a creation of it that this copy wrote itself
// (pending, or pushed in a package this copy filed), not one recorded when the row was received.
[[nodiscard]] Result<bool> fatta_su_questa_copia(Db& db, std::string_view tabella, int64_t rowid);

}  // namespace sincro

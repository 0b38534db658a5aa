#pragma once
// What synchronisation needs to know of the synchronised tables beyond their names: what the schema does to a row
// when the row it refers to is deleted, and which columns make a row's natural key.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/risultato.h"

class Db;

namespace sincro {

// One synchronised row, named as every copy names it: its table and its global id.
using Chiave = std::pair<std::string, std::string>;

// The schema's ON DELETE of a reference: the row goes with the one it refers to, keeps itself with the reference
// emptied, or stops the deletion.
enum class AllaCancellazione { cascata, annulla, blocca };

// A reference column of a synchronised table, with its ON DELETE read from the file's own schema.
struct RiferimentoSchema {
  std::string_view tabella;
  std::string_view colonna;
  std::string_view riferita;
  AllaCancellazione azione = AllaCancellazione::blocca;
};

class SchemaSync {
 public:
  // Reads the foreign keys of the synchronised tables once.
  [[nodiscard]] static Result<SchemaSync> leggi(Db& db);

  // The reference columns of a table (those that travel as global ids).
  [[nodiscard]] const std::vector<RiferimentoSchema>& riferimenti_di(std::string_view tabella) const;
  // The reference columns of every table that point at `riferita`.
  [[nodiscard]] const std::vector<RiferimentoSchema>& riferimenti_verso(std::string_view riferita) const;
  [[nodiscard]] std::optional<RiferimentoSchema> riferimento(std::string_view tabella, std::string_view colonna) const;

 private:
  std::map<std::string, std::vector<RiferimentoSchema>, std::less<>> di_, verso_;
};

// A natural key: the columns that no two rows of one project may share. A key that only numbers a row (a task's
// UID, a column's position on its board) is given a new number by the copy that made it when another copy took the
// same one; a key that means something (one report per day, one field per name, one user per user id) becomes a
// conflict for a person to settle.
struct ChiaveNaturale {
  std::string_view tabella;
  std::vector<std::string_view> colonne;  // the numbered column is the last
  bool numera = false;
};

[[nodiscard]] const std::vector<ChiaveNaturale>& chiavi_naturali();
[[nodiscard]] const ChiaveNaturale* chiave_naturale_di(std::string_view tabella);

}  // namespace sincro

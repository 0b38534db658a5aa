#pragma once
// What a saved version records for one changed row, and in which order a version's rows are written. Pure
// functions over snapshots: no database here, so every rule can be checked case by case.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/risultato.h"

// Equality of two JSON values as the change tracking reads them: objects by their members whatever their order,
// arrays element by element, numbers only within their kind (an integer never equals a real: 2 differs from 2.0,
// while the parser's unsigned and the snapshot's signed integers are one kind), strings, booleans and null as
// themselves.
[[nodiscard]] bool json_uguali(const Json& a, const Json& b);

enum class AzioneVersione { crea, modifica, elimina };

[[nodiscard]] std::string_view nome_azione(AzioneVersione a);

// The net effect of a row since its last commit: `prima` is its last committed state (none: never committed, or
// deleted), `dopo` its snapshot now (none: no such row). None when nothing is to be recorded: a row created and
// deleted again, or changed and changed back.
[[nodiscard]] std::optional<AzioneVersione> effetto_netto(const std::optional<Json>& prima,
                                                          const std::optional<Json>& dopo);

// One row of a version before it is written.
struct RigaVersione {
  std::string entita;
  int64_t entita_id = 0;
  AzioneVersione azione = AzioneVersione::modifica;
  std::optional<Json> prima;
  std::optional<Json> dopo;
};

// The foreign keys between synchronised tables: for each table, its (column, referenced table) pairs.
using RiferimentiTabelle = std::map<std::string, std::vector<std::pair<std::string, std::string>>, std::less<>>;

// The order in which a version's rows are written, as positions into `righe` (which come in the order their rows
// were first marked). A row that refers to a row created in the same version comes after that creation; a row
// deleted, or changed so that it no longer refers to a row, comes before the deletion of the row it referred to.
// Applying the version in this order therefore never meets a missing parent. Otherwise the marking order is kept;
// a cycle of references (which the schema's checks make impossible) falls back to that order rather than failing.
[[nodiscard]] std::vector<std::size_t> ordina_righe_versione(const std::vector<RigaVersione>& righe,
                                                             const RiferimentiTabelle& riferimenti);

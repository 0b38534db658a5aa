#pragma once
// Pull: bring the hub's new packages into this copy, with a side for every conflict and the rows the user leaves
// out, in one transaction with the hub revision reached.
//
// What a pull leaves behind is this copy's state and, as pending commits, exactly what this copy holds differently
// from the hub at the revision reached: the hub applying those commits reaches this copy's state, so copies that
// keep saving, pushing and pulling end equal. Whenever a choice or a clash changes a row of this copy beyond what
// its pending commits say (a row kept against a deletion elsewhere, a number given up, a row that went with a row
// deleted there), the pull replaces that row's pending commits with one commit from the hub's row to this copy's.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/risultato.h"
#include "evm-sync/conflitti.h"

class Db;

namespace sincro {

struct RisoluzioneSync {
  std::string entity;
  std::string entity_global_uid;
  std::optional<std::string> campo;
  std::string lato;  // "mio" or "loro"
};

struct EsclusioneSync {
  std::string entity;
  std::string entity_global_uid;
};

// A row of this copy whose number another copy took first: it keeps its place with the next free number.
struct Rinumerazione {
  std::string entity;
  std::string entity_global_uid;
  std::string campo;
  Json valore_prima, valore_dopo;
  Json etichetta = Json::object();
};

// A row that this pull took away from this copy, and why: "eliminataQui" (it belonged to a row deleted here that
// stays deleted), "eliminataAltrove" (it belonged to a row deleted on another copy), "chiaveCeduta" (this copy's row
// gave its key to the other copy's), "chiaveTenuta" (the other copy's row gave its key to this copy's),
// "chiaveCedutaAltrove" (another copy chose its own row with the same key over this one, the same day's report),
// "utenteUnito" (the same user id made on another copy: one user now), "chiaveTenuta" (another copy's row gave its
// key to this copy's: gone on every copy), "conChiaveTenuta" (it came under such a row and never was here).
struct RigaRimossa {
  std::string entity;
  std::string entity_global_uid;
  std::string motivo;
  Json etichetta = Json::object();
  Json contenuto = nullptr;  // what it held that its label does not say (contenuto_riga), or null
};

struct EsitoPull {
  int64_t pacchetti_applicati = 0;
  std::optional<int64_t> nuova_revisione;
  std::vector<Conflitto> conflitti;
  std::vector<std::string> non_applicate;  // the rows left unapplied, each named with its reason
  std::vector<Rinumerazione> rinumerati;
  std::vector<RigaRimossa> rimosse;
};

// The first resolution that matches the conflict: same entity and global id, and for a field conflict the same
// field (a resolution without a field matches only the whole-row kinds).
[[nodiscard]] const RisoluzioneSync* trova_risoluzione(const Conflitto& c, const std::vector<RisoluzioneSync>& r);

// Without resolutions (`sync_pull`) any conflict stops the pull and is answered; with them every included conflict
// needs one. Refused while this copy has changes not saved in a version. The application, the values this copy
// keeps, its renumbered rows, the commits that say how it now differs from the hub and the new known revision are
// one transaction: a pull interrupted at any point leaves the copy as it was.
[[nodiscard]] Result<EsitoPull> esegui_pull(Db& db, const std::filesystem::path& hub,
                                            const std::vector<RisoluzioneSync>* risoluzioni,
                                            const std::vector<EsclusioneSync>& escludi);

// The pull preview: the incoming entities with their changed fields and the conflicts, nothing written.
struct AnteprimaPull {
  int64_t pacchetti = 0;
  std::vector<RigaAnteprima> righe;
  std::vector<Conflitto> conflitti;
};
[[nodiscard]] Result<AnteprimaPull> anteprima_pull(Db& db, const std::filesystem::path& hub);

}  // namespace sincro

#pragma once
// What a re-join leaves to the user, and what it took without a word before.
//
// A field this copy changed over a value the hub file no longer holds (another copy changed it since, in revisions
// this copy never took: a package it could not read, a hub moved or put back) is not carried over: the new copy
// holds the hub's value, and its next pull preview asks mine / theirs, as a pull asks where both sides changed one
// field. "Mine" writes this copy's value with a commit of its own, so the next push sends it on purpose; "theirs"
// leaves the hub's. The questions wait in the record of the last pull (import_log) until a pull answers them.
//
// The rows this copy had left out of its pulls, which the new copy holds as the hub has them, are named with what
// changed on them.
#include <filesystem>
#include <string>
#include <vector>

#include "base/risultato.h"
#include "evm-sync/conflitti.h"
#include "evm-sync/pull.h"

class Db;

namespace sincro {

struct DomandaRipartenza {
  std::string entity;
  std::string entity_global_uid;
  std::string campo;
  Json mio;    // this copy's value, in outgoing form
  Json base;   // the value this copy's change was made over
  Json loro;   // the hub file's value at the re-join
  Json etichetta = Json::object();
};

// Within the re-join: the carried rows of `righe` (outgoing form, rows of one entity building on one another) lose
// every member whose hub value in `nuova` is neither the value this copy's first change of it was made over nor this
// copy's last value; each such member becomes a question.
[[nodiscard]] Result<std::vector<DomandaRipartenza>> togli_membri_contesi(Db& nuova, std::vector<RigaPackage>& righe);

// The questions written as the record of a pull of `hub` (none written when there are none).
[[nodiscard]] Result<void> registra_domande(Db& db, const std::filesystem::path& hub,
                                            const std::vector<DomandaRipartenza>& domande);
[[nodiscard]] Result<std::vector<DomandaRipartenza>> domande_in_attesa(Db& db);

// The waiting questions as field conflicts, "theirs" being the value this copy holds now (the hub's), named as the
// preview names rows. A question whose row is gone, or whose value is this copy's already, is no question.
[[nodiscard]] Result<std::vector<Conflitto>> conflitti_della_ripartenza(Db& db);

// The answers inside the pull's transaction: "mio" writes this copy's value over the row and records the commit that
// sends it. A missing answer is refused before anything is written (verifica_risposte).
[[nodiscard]] Result<void> verifica_risposte(const std::vector<Conflitto>& domande,
                                             const std::vector<RisoluzioneSync>& risoluzioni);
[[nodiscard]] Result<void> applica_risposte(Db& db, const std::vector<Conflitto>& domande,
                                            const std::vector<RisoluzioneSync>& risoluzioni);

// Read from the old copy before the re-join: its rows left out of pulls and still waiting, as it holds them
// (outgoing form; null for a row it does not hold).
struct RigaLasciataFuori {
  std::string entity;
  std::string entity_global_uid;
  Json riga;
};
[[nodiscard]] Result<std::vector<RigaLasciataFuori>> leggi_lasciate_fuori(Db& copia);
// What the new copy holds differently on those rows: one preview line each (a row this copy had and the hub deleted
// is `eliminata`, one only the hub holds `e_nuova`), none for a row that holds the same.
[[nodiscard]] Result<std::vector<RigaAnteprima>> prese_dal_hub(Db& nuova, const std::vector<RigaLasciataFuori>& righe);

}  // namespace sincro

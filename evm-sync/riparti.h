#pragma once
// The way on for a copy that cannot read a package of the hub (a truncated or damaged file in "applied" stops every
// pull, preview and push below that revision, and nobody can write it again). The hub file holds the state those
// packages built: the copy is made anew from it, as a second computer joins, and the versions this copy saved and
// never pushed are carried over as one new version of the new copy, so its next push sends them. The old file is
// kept beside it, whole, for what does not travel (predecessor lists, progress entries).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"
#include "evm-sync/pull.h"

namespace sincro {

struct EsitoRipartenza {
  std::string copia_precedente;  // where the old file is kept
  // Rows carried over: this copy's unpushed versions, and what it pushed in revisions the hub no longer
  // holds (a hub folder put back to an older state, a hub founded anew from an earlier revision), with the rows it
  // took in revisions of an older hub beyond the one the hub was founded from, that the hub never had.
  int64_t righe_riportate = 0;
  int64_t revisione = 0;         // the hub revision the new copy knows
  // This copy's rows whose number a row of the hub held (given the next free one), and this copy's records that may
  // exist once and that the hub held too (now the hub's record; a value both filled differently is asked):
  // riparti_chiavi.h.
  std::vector<Rinumerazione> rinumerati;
  std::vector<RigaRimossa> unite;
  // What a pull would ask about this copy's carried rows and the hub's (riparti_domande.h): a field the hub holds
  // otherwise, a row deleted on one side and changed on the other. Not decided: the hub's side stays until this
  // copy's next pull preview asks mine / theirs.
  std::vector<Conflitto> domande;
  // The commits the new copy holds for its next push: none when every carried change became a question, or was on
  // the hub already.
  int64_t da_inviare = 0;
  // The rows this copy had left out of its pulls, now as the hub file holds them: what changed on each.
  std::vector<RigaAnteprima> prese_dal_hub;
};

// Refused while the copy has changes not saved in a version. Any failure leaves the copy as it was.
[[nodiscard]] Result<EsitoRipartenza> riparti_da_hub(const std::string& percorso);

// A sentence about a hub package this copy cannot read, with the way on.
[[nodiscard]] std::string con_via_d_uscita(std::string frase);

// A sentence about a revision that neither its package nor hub.evmproj can give any more, with the way on: the hub
// folder itself is damaged, and the team goes on from a new one.
[[nodiscard]] std::string con_hub_danneggiato(std::string frase);
// Whether a refusal is one of those sentences.
[[nodiscard]] bool dice_cartella_hub_danneggiata(std::string_view frase);

// The package of `revisione` is not in the hub's "applied" folder (deleted, or lost with a folder copied in part):
// a copy below it can only go on from the hub file, which holds it.
[[nodiscard]] std::string package_mancante(int64_t revisione);

}  // namespace sincro

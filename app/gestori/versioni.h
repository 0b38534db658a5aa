#pragma once
// Saved versions and the local history: saving a version, listing this copy's commits, counting the changes not
// yet saved.
#include "app/comandi/dispatcher.h"
#include "evm-db/sync/versioni.h"

using ArgsSalvaVersione = SoloPercorso;
struct ArgsCronologiaLocale {
  std::string percorso;
  std::optional<int64_t> limite;
};
inline auto dichiarazione(std::type_identity<ArgsCronologiaLocale>) {
  using A = ArgsCronologiaLocale;
  return dichiara("ArgsCronologiaLocale", campo("percorso", &A::percorso, tipo::testo),
                  campo("limite", &A::limite, tipo::intero_opz));
}
using ArgsModificheNonSalvate = SoloPercorso;

// {entitaVersionate, entitaSenzaModificheNette}
[[nodiscard]] Result<Json> salva_versione(const ArgsSalvaVersione&);
// [{id, localSeq, ts, utente, entity, entityId, action, prima, dopo}], newest first
[[nodiscard]] Result<Json> cronologia_locale(const ArgsCronologiaLocale&);
// the number of rows changed since the last saved version
[[nodiscard]] Result<Json> modifiche_non_salvate(const ArgsModificheNonSalvate&);

[[nodiscard]] Json voce_cronologia_json(const VoceCronologia& v);

#pragma once
// Synchronisation through the hub folder: status, hub folder, push, pull preview and pull. Each command opens the
// file without requiring a project row, so a file that has none shows an empty state instead of an error.
#include "app/comandi/dispatcher.h"
#include "app/comandi/record.h"

using ArgsSyncStato = SoloPercorso;
struct ArgsSyncConfiguraHub {
  std::string percorso;
  std::string cartella;
};
inline auto dichiarazione(std::type_identity<ArgsSyncConfiguraHub>) {
  using A = ArgsSyncConfiguraHub;
  return dichiara("ArgsSyncConfiguraHub", campo("percorso", &A::percorso, tipo::testo),
                  campo("cartella", &A::cartella, tipo::testo));
}
using ArgsSyncPush = SoloPercorso;
using ArgsSyncPull = SoloPercorso;
using ArgsSyncAnteprimaPull = SoloPercorso;
using ArgsSyncRipartiDaHub = SoloPercorso;
struct ArgsSyncApplicaPull {
  std::string percorso;
  std::vector<Risoluzione> risoluzioni;
  std::vector<EntitaEsclusa> escludi;
};
inline auto dichiarazione(std::type_identity<ArgsSyncApplicaPull>) {
  using A = ArgsSyncApplicaPull;
  return dichiara("ArgsSyncApplicaPull", campo("percorso", &A::percorso, tipo::testo),
                  campo("risoluzioni", &A::risoluzioni, tipo::lista_record<Risoluzione>),
                  campo("escludi", &A::escludi, tipo::lista_record<EntitaEsclusa>));
}


// {hubConfigurato, cartella, commitLocaliInAttesa, modificheNonSalvate, revisioneNota, revisioneHub, ultimoPush,
// ultimoPull}
[[nodiscard]] Result<Json> sync_stato(const ArgsSyncStato&);
// null
[[nodiscard]] Result<Json> sync_configura_hub(const ArgsSyncConfiguraHub&);
// {inviato, nuovaRevisione}
[[nodiscard]] Result<Json> sync_push(const ArgsSyncPush&);
// {pacchettiApplicati, nuovaRevisione, conflitti, nonApplicate}
[[nodiscard]] Result<Json> sync_pull(const ArgsSyncPull&);
// {pacchetti, righe, conflitti}
[[nodiscard]] Result<Json> sync_anteprima_pull(const ArgsSyncAnteprimaPull&);
// {pacchettiApplicati, nuovaRevisione, conflitti, nonApplicate}
[[nodiscard]] Result<Json> sync_applica_pull(const ArgsSyncApplicaPull&);

// The way on when a hub package cannot be read: the copy made anew from the hub file with its unpushed versions
// carried over, the old file kept beside it. {copiaPrecedente, righeRiportate, revisione, rinumerati, unite,
// domande (field conflicts the next pull preview asks), preseDalHub (rows left out of pulls, as preview rows)}
[[nodiscard]] Result<Json> sync_riparti_da_hub(const ArgsSyncRipartiDaHub&);

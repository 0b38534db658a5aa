#include "evm-sync/lettura.h"

#include "evm-db/sqlite.h"
#include "evm-sync/stato_copia.h"
#include "evm-sync/trasporto.h"
#include "evm-sync/uscita.h"

namespace fs = std::filesystem;

namespace sincro {

Result<LetturaHub> leggi_pacchetti_hub(Db& db, const fs::path& hub) {
  auto segreto = leggi_sync_secret(db);
  if (!segreto) return errore(segreto.error());
  auto nota = revisione_nota(db);
  if (!nota) return errore(nota.error());
  auto r = verifica_hub_raggiungibile(hub);
  if (!r) return errore(r.error());
  auto elenco = elenca_applied(hub);
  if (!elenco) return errore(elenco.error());

  LetturaHub out;
  out.revisione_nota = *nota;
  int64_t attesa = *nota + 1;
  for (const auto& f : *elenco) {
    if (f.revisione <= *nota) continue;
    if (f.revisione < attesa) {
      return errore("due package con la revisione " + std::to_string(f.revisione) +
                    " nella cartella applied/ dell'hub: il pull non può continuare finché uno dei due non viene "
                    "rimosso");
    }
    if (f.revisione > attesa) {
      return errore("manca il package della revisione " + std::to_string(attesa) +
                    " nella cartella applied/ dell'hub: il pull non può continuare");
    }
    ++attesa;
    auto testo = leggi_file(hub / kCartellaApplied / f.nome);
    if (!testo) return errore("lettura di " + f.nome + ": " + testo.error());
    auto p = leggi_package(*testo);
    if (!p) return errore(f.nome + ": package malformato: " + p.error());
    auto v = verifica_completa(*p, *segreto);
    if (!v) return errore(f.nome + ": " + v.error());
    out.pacchetti.push_back({f.revisione, std::move(*p)});
  }
  auto locali = commit_da_inviare(db, std::nullopt, std::nullopt);
  if (!locali) return errore(locali.error());
  out.righe_locali = std::move(locali->righe);
  for (const auto& p : out.pacchetti) {
    out.righe_in_arrivo.insert(out.righe_in_arrivo.end(), p.firmato.package.righe.begin(),
                               p.firmato.package.righe.end());
  }
  return out;
}

}  // namespace sincro

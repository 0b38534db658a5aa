#include "evm-sync/lettura.h"

#include <algorithm>
#include <map>

#include "evm-db/sqlite.h"
#include "evm-sync/conta_applied.h"
#include "evm-sync/identita_hub.h"
#include "evm-sync/riparti.h"
#include "evm-sync/stato_copia.h"
#include "evm-sync/trasporto.h"
#include "evm-sync/uscita.h"

namespace fs = std::filesystem;

namespace sincro {

namespace {

// The packages this copy pushed, by uid: true while the push is not recorded as accepted yet.
Result<std::map<std::string, bool>> pacchetti_propri(Db& db) {
  std::map<std::string, bool> out;
  auto st = db.prepare("SELECT package_uid, hub_revision IS NULL FROM progress_package");
  if (!st) return errore(st.error());
  for (;;) {
    auto r = st->step();
    if (!r) return errore(r.error());
    if (!*r) break;
    out[st->col_text(0)] = st->col_int64(1) != 0;
  }
  return out;
}

// This copy's commits that were already history when the hub file it was made from was created (stamped with the
// hub's creation record, revision 0). The copy that created the hub still has them to send, and its first push
// carries them: here they are not incoming rows, this copy holds them already.
class StoriaDiCreazione {
 public:
  explicit StoriaDiCreazione(Db& db) : db_(db) {}

  Result<bool> contiene(const RigaPackage& r) {
    if (!letta_) {
      auto l = leggi();
      if (!l) return errore(l.error());
      letta_ = true;
    }
    auto it = righe_.find(r.local_seq);
    if (it == righe_.end()) return false;
    const Riga& mia = it->second;
    if (mia.entita != r.entity || mia.id != r.entity_id || mia.azione != r.action) return false;
    auto dopo = traduci_riferimenti_in_uscita(db_, mia.entita, mia.dopo);
    if (!dopo) return errore(dopo.error());
    return *dopo == r.after_json;
  }

 private:
  struct Riga {
    std::string entita;
    int64_t id = 0;
    std::string azione;
    std::optional<std::string> dopo;
  };

  Result<void> leggi() {
    auto st = db_.prepare(
        "SELECT a.local_seq, a.entity, a.entity_id, a.action, a.after_json FROM audit_log a "
        "JOIN progress_package p ON p.package_uid = a.pushed_in_package WHERE p.hub_revision = 0");
    if (!st) return errore(st.error());
    for (;;) {
      auto r = st->step();
      if (!r) return errore(r.error());
      if (!*r) break;
      righe_[st->col_int64(0)] = {st->col_text(1), st->col_int64(2), st->col_text(3), st->col_opt_text(4)};
    }
    return {};
  }

  Db& db_;
  bool letta_ = false;
  std::map<int64_t, Riga> righe_;
};

}  // namespace

Result<PackageFirmato> leggi_applied(const fs::path& hub, const FileApplied& f, std::string_view segreto,
                                     std::optional<std::string_view> impronta, std::optional<int64_t> nel_file_hub) {
  const bool oltre_il_file = nel_file_hub && f.revisione > *nel_file_hub;
  auto via = [&](std::string frase) {
    return oltre_il_file ? con_hub_danneggiato(std::move(frase)) : con_via_d_uscita(std::move(frase));
  };
  auto testo = leggi_file(hub / kCartellaApplied / f.nome);
  if (!testo) return errore(via("lettura di " + f.nome + ": " + testo.error()));
  auto p = leggi_package(*testo);
  if (!p) return errore(via(f.nome + ": package malformato: " + p.error()));
  if (impronta && p->package.meta.project_fingerprint != *impronta) {
    return errore(f.nome + ": il package non appartiene a questo hub (fingerprint di progetto diverso)");
  }
  auto v = verifica_completa(*p, segreto);
  if (!v) return errore(via(f.nome + ": " + v.error()));
  return std::move(*p);
}

Result<LetturaHub> leggi_pacchetti_hub(Db& db, const fs::path& hub) {
  auto segreto = leggi_sync_secret(db);
  if (!segreto) return errore(segreto.error());
  auto impronta = leggi_sync_fingerprint(db);
  if (!impronta) return errore(impronta.error());
  auto nota = revisione_nota(db);
  if (!nota) return errore(nota.error());
  auto r = verifica_hub_raggiungibile(hub);
  if (!r) return errore(r.error());
  // Read before the listing: every revision the hub file holds was filed in "applied" before it was committed there.
  auto nel_file_hub = revisione_del_file_hub(db, hub);
  if (!nel_file_hub) return errore(nel_file_hub.error());
  auto contata = verifica_revisione_contata(db, hub);
  if (!contata) return errore(contata.error());
  auto elenco = applied_dell_hub(hub, *impronta, *nota);
  if (!elenco) return errore(elenco.error());
  auto propri = pacchetti_propri(db);
  if (!propri) return errore(propri.error());

  LetturaHub out;
  StoriaDiCreazione storia(db);
  out.revisione_nota = *nota;
  int64_t attesa = *nota + 1;
  int64_t propri_fino_a = 0;  // the highest local sequence carried by an accepted push not recorded yet
  for (const auto& f : *elenco) {
    if (f.revisione <= *nota) continue;
    if (f.revisione < attesa) {
      return errore("due package con la revisione " + std::to_string(f.revisione) +
                    " nella cartella applied/ dell'hub: il pull non può continuare finché uno dei due non viene "
                    "rimosso");
    }
    if (f.revisione > attesa) {
      // A revision missing beyond what the hub file holds is in no file at all: a re-join starts from that hub file
      // and would find the same gap at once. The hub folder itself is damaged, as the push says.
      if (attesa > *nel_file_hub) {
        return errore(con_hub_danneggiato("manca il package della revisione " + std::to_string(attesa) +
                                          " nella cartella applied/ dell'hub: il pull non può continuare"));
      }
      return errore(package_mancante(attesa));
    }
    ++attesa;
    out.revisione_massima = f.revisione;
    auto proprio = propri->find(f.package_uid);
    auto p = leggi_applied(hub, f, *segreto, *impronta, *nel_file_hub);
    if (!p) return errore(p.error());
    if (proprio != propri->end() && p->package.meta.package_uid == f.package_uid) {
      ++out.pacchetti_propri;
      if (proprio->second) {
        for (const auto& riga : p->package.righe) propri_fino_a = std::max(propri_fino_a, riga.local_seq);
      }
      continue;
    }
    // The first push of the copy that made the hub is built on no revision: what of it this copy already holds as
    // its own history does not come again.
    if (p->package.meta.base_revision.value_or(0) == 0) {
      auto& righe = p->package.righe;
      std::vector<RigaPackage> tenute;
      tenute.reserve(righe.size());
      for (auto& riga : righe) {
        auto gia = storia.contiene(riga);
        if (!gia) return errore(gia.error());
        if (!*gia) tenute.push_back(std::move(riga));
      }
      righe = std::move(tenute);
    }
    out.pacchetti.push_back({f.revisione, std::move(*p)});
  }
  // The last packages lost from "applied" would otherwise end the pull quietly below the hub's revision.
  if (attesa <= *nel_file_hub) return errore(package_mancante(attesa));
  auto locali = commit_da_inviare(db, std::nullopt, std::nullopt);
  if (!locali) return errore(locali.error());
  for (auto& riga : locali->righe) {
    if (riga.local_seq > propri_fino_a) out.righe_locali.push_back(std::move(riga));
  }
  for (const auto& p : out.pacchetti) {
    // Read once here: the copies below, and the ones the pull makes of the packages' rows, share what was read.
    // The package is checked, so from here on the rows are read as objects and their texts can go.
    for (const auto& riga : p.firmato.package.righe) {
      riga.after_json.tieni_solo_oggetto();
      riga.before_json.tieni_solo_oggetto();
    }
    out.righe_in_arrivo.insert(out.righe_in_arrivo.end(), p.firmato.package.righe.begin(),
                               p.firmato.package.righe.end());
  }
  return out;
}

Result<LetturaHub> leggi_senza_file_hub(Db& db) {
  auto nota = revisione_nota(db);
  if (!nota) return errore(nota.error());
  auto locali = commit_da_inviare(db, std::nullopt, std::nullopt);
  if (!locali) return errore(locali.error());
  LetturaHub out;
  out.revisione_nota = *nota;
  out.righe_locali = std::move(locali->righe);
  out.file_hub_danneggiato = true;
  return out;
}

}  // namespace sincro

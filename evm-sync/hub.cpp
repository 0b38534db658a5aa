#include "evm-sync/hub.h"

#include <algorithm>
#include <map>

#include "base/data_ora.h"
#include "evm-db/disco_pieno.h"
#include "evm-db/sqlite.h"
#include "evm-sync/applica.h"
#include "evm-sync/conta_applied.h"
#include "evm-sync/guasti.h"
#include "evm-sync/package.h"
#include "evm-sync/riparti.h"
#include "evm-sync/ripianifica.h"
#include "evm-sync/stato_copia.h"
#include "file/lettura.h"

namespace fs = std::filesystem;

namespace sincro {

namespace {

// BEGIN IMMEDIATE: the hub file's write lock is taken before its revision is read, so two pushers that both got
// past a broken lock still cannot both build on the same revision.
class TransazioneHub {
 public:
  explicit TransazioneHub(Db& db) : db_(db) {}
  ~TransazioneHub() {
    if (aperta_ && db_.in_transaction()) (void)db_.exec("ROLLBACK");
  }
  Result<void> inizia() {
    auto r = db_.exec("BEGIN IMMEDIATE");
    if (r) aperta_ = true;
    return r;
  }
  Result<void> conferma() {
    auto r = db_.exec("COMMIT");
    if (r) aperta_ = false;
    return r;
  }

 private:
  Db& db_;
  bool aperta_ = false;
};

// The hub's own record of an accepted package, and the received state of its rows as commits stamped with it:
// a copy made from the hub file later measures its own edits against them.
// The rows it deleted are recorded as deletions stamped with it.
Result<void> registra_sul_hub(Db& db, const PackageFirmato& f, int64_t revisione, const EsitoApplicazione& esito,
                              const std::map<Chiave, std::string>& eliminande) {
  auto x = registra_package_accettato(db, f, revisione);
  if (!x) return x;
  x = registra_basi(db, esito.scritte, f.package.meta.package_uid);
  if (!x) return x;
  return registra_eliminazioni(db, eliminande, esito.eliminate, f.package.meta.package_uid);
}

Result<PackageFirmato> leggi_e_verifica(const CartellaAperta& applied, const std::string& nome,
                                        std::string_view segreto) {
  auto testo = leggi_file_in(applied, nome, kMassimoPackage);
  if (!testo) return errore("lettura di " + nome + ": " + testo.error());
  auto f = leggi_package(*testo);
  if (!f) return errore(nome + ": package malformato: " + f.error());
  auto v = verifica_completa(*f, segreto);
  if (!v) return errore(nome + ": " + v.error());
  return f;
}

}  // namespace

Result<void> registra_package_accettato(Db& db, const PackageFirmato& f, int64_t revisione) {
  auto st = db.prepare(
      "INSERT OR IGNORE INTO progress_package (package_uid, project_id, base_revision, project_fingerprint, "
      "created_at, content_hash, signature, applied_at, hub_revision) "
      "VALUES (?1, (SELECT MIN(id) FROM project), ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  if (!st) return errore(st.error());
  st->bind_text(1, f.package.meta.package_uid);
  st->bind_opt_int64(2, f.package.meta.base_revision);
  st->bind_text(3, f.package.meta.project_fingerprint);
  st->bind_text(4, f.package.meta.created_at);
  st->bind_text(5, f.content_hash);
  st->bind_text(6, f.signature);
  st->bind_text(7, adesso_iso());
  st->bind_int64(8, revisione);
  return st->execute();
}


Result<AccettazioneHub> applica_push(const CartelleHub& cartelle, std::string_view package_uid, BloccoHub& blocco,
                                     int64_t* rifiutato_alla) {
  const std::string uid(package_uid);
  // Everything the hub's side reads or writes goes through the folders the push opened: the hub folder swapped for
  // a link meanwhile cannot make it read another folder's packages or write another folder's hub file.
  Result<PackageFirmato> firmato = errore(std::string());
  {
    // The text is let go once parsed: the rows are what the hub applies, and on a large push the two together were
    // the most this push held at once.
    auto testo = leggi_file_in(cartelle.incoming, uid + ".json", kMassimoPackage);
    if (!testo) return errore("package " + uid + " non trovato in incoming/: " + testo.error());
    firmato = leggi_package(*testo);
  }
  if (!firmato) return errore("package " + uid + " malformato: " + firmato.error());

  auto db = apri_file_hub(cartelle.hub);
  if (!db) return errore(db.error());
  // A copy of another project is told so before its signature is looked at: its key is another project's, which
  // the signature check would report as a damaged or tampered file.
  auto fp = leggi_sync_fingerprint(*db);
  if (!fp) return errore(fp.error());
  if (*fp != firmato->package.meta.project_fingerprint) {
    return errore("il package non appartiene a questo hub (fingerprint di progetto diverso)");
  }
  // The hub trusts its own key only: a package signed with any other key never enters "applied", where it would
  // stop every other copy's pull.
  auto segreto = leggi_sync_secret(*db);
  if (!segreto) return errore(segreto.error());
  auto v = verifica_completa(*firmato, *segreto);
  if (!v) return errore(v.error());

  TransazioneHub tx(*db);
  punto_di_guasto("push.prima_della_transazione");
  auto b = tx.inizia();
  if (!b) return errore(b.error());
  // The hub is looked at only now, with the hub file's write lock held: the hub lock must still be this push's, and
  // the accepted packages are listed. Listed before, by a push that stalled past a stale lock's age while another one
  // broke it and was accepted, they would be behind the hub file and the folder would look damaged.
  auto r = blocco.rinnova();
  if (!r) return errore(r.error());
  auto applied = apri_applied(cartelle.hub);
  if (!applied) return errore(applied.error());
  std::vector<FileApplied> vuoto;
  Result<std::vector<FileApplied>> elenco = *applied ? elenca_applied(**applied) : Result<std::vector<FileApplied>>(vuoto);
  if (!elenco) return errore(elenco.error());
  // Only this hub's packages count: a file another hub or another project filed is named, and the push waits until
  // it is taken away, as every pull does.
  {
    auto registro = leggi_registro_file_hub(*db);
    if (!registro) return errore(registro.error());
    auto conto = conta_applied(*elenco, &*registro, *fp, 0, [&](const FileApplied& f) {
      return leggi_file_in(**applied, f.nome, kMassimoPackage);
    });
    if (!conto.estranei.empty()) return errore(frase_estranei(conto.estranei, (*applied)->percorso()));
    *elenco = std::move(conto.propri);
  }
  // Two files of one revision cannot both be the record; a revision with no file is a package lost from the folder,
  // which the hub file already holds when it is at or beyond it: the copies below it are told to start again from
  // the hub file, and the others go on pushing.
  std::map<int64_t, const FileApplied*> per_revisione;
  for (std::size_t i = 0; i < elenco->size(); ++i) {
    const auto& f = (*elenco)[i];
    if (f.revisione < 1 || !per_revisione.emplace(f.revisione, &f).second) {
      return errore("cartella applied/ dell'hub incoerente: attesa la revisione " +
                    std::to_string(per_revisione.empty() ? 1 : per_revisione.rbegin()->first + 1) + ", trovato " +
                    f.nome);
    }
  }
  auto nel_db = revisione_nota(*db);
  if (!nel_db) return errore(nel_db.error());
  const int64_t ultima = std::max(*nel_db, per_revisione.empty() ? int64_t{0} : per_revisione.rbegin()->first);
  // A push that crashed after filing its package and before committing the hub file: bring the file forward.
  RipianificazioneInSerie ripianifica_recupero(*db);
  for (int64_t rev = *nel_db + 1; rev <= ultima; ++rev) {
    auto trovato = per_revisione.find(rev);
    if (trovato == per_revisione.end()) {
      return errore("manca il package della revisione " + std::to_string(rev) +
                    " nella cartella applied/ dell'hub e hub.evmproj non lo contiene: la cartella dell'hub è "
                    "danneggiata — per andare avanti, porta l'hub in una cartella nuova da una copia aggiornata");
    }
    const auto& f = *trovato->second;
    auto p = leggi_e_verifica(**applied, f.nome, *segreto);
    // Cut short or damaged, it cannot be written again, and the hub file does not hold it either.
    if (!p) {
      return errore(con_hub_danneggiato("recupero della revisione " + std::to_string(rev) + " sull'hub: " + p.error()));
    }
    auto via = righe_da_eliminare(*db, p->package.righe);
    if (!via) return errore(via.error());
    auto a = applica_righe(*db, prepara_applicazione(p->package.righe));
    if (!a) return errore("recupero della revisione " + std::to_string(rev) + " sull'hub: " + a.error());
    auto rb = registra_sul_hub(*db, *p, rev, *a, *via);
    if (!rb) return errore(rb.error());
    auto rp = ripianifica_recupero.dopo(*a);
    if (!rp) return errore("recupero della revisione " + std::to_string(rev) + " sull'hub: " + rp.error());
  }

  const int64_t base = firmato->package.meta.base_revision.value_or(0);
  if (base != ultima) {
    if (rifiutato_alla) *rifiutato_alla = ultima;
    return errore("push rifiutato: costruito sulla revisione " + std::to_string(base) + ", l'hub è già alla " +
                  std::to_string(ultima) + " — fai un pull e riprova");
  }
  auto eliminande = righe_da_eliminare(*db, firmato->package.righe);
  if (!eliminande) return errore(eliminande.error());
  auto applicato = applica_righe(*db, prepara_applicazione(firmato->package.righe));
  if (!applicato) return errore(riferito_a("l'hub rifiuta il package", applicato.error()));
  const int64_t nuova = ultima + 1;
  auto rb = registra_sul_hub(*db, *firmato, nuova, *applicato, *eliminande);
  if (!rb) return errore(rb.error());
  // The hub file is a copy like any other: the consequences of the received edits are computed here too, so that a
  // copy made from it, or checked against it, finds the same dates.
  auto rp = ripianifica_dopo_applicazione(*db, *applicato);
  if (!rp) return errore(riferito_a("l'hub rifiuta il package", rp.error()));
  auto s = salva_stato_sync_hub(*db, *fp, nuova, false, false);
  if (!s) return errore(s.error());
  punto_di_guasto("push.hub_applicato");

  r = blocco.rinnova();
  if (!r) return errore(r.error());
  auto archiviato = archivia_package(cartelle, uid, nuova);
  if (!archiviato) return errore(archiviato.error());
  punto_di_guasto("push.archiviato");
  // From here the package is accepted: a failed commit is made good by the next push's catch-up.
  (void)tx.conferma();
  punto_di_guasto("push.hub_confermato");
  (void)scrivi_stato_hub(cartelle.hub, StatoHub{nuova, adesso_iso()});
  punto_di_guasto("push.stato_scritto");
  return AccettazioneHub{nuova, std::move(applicato->note)};
}

}  // namespace sincro

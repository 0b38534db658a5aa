#include "evm-sync/identita_hub.h"

#include <algorithm>

#include "base/data_ora.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/stato_hub.h"
#include "evm-sync/analisi.h"
#include "evm-sync/conta_applied.h"
#include "evm-sync/stato_copia.h"
#include "evm-sync/trasporto.h"

namespace fs = std::filesystem;

namespace sincro {

Result<std::vector<IdentitaHub>> leggi_storia_hub(Db& db) {
  auto st = db.prepare(
      "SELECT package_uid, from_user_global_uid, COALESCE(base_revision, 0) FROM progress_package "
      "WHERE hub_revision = 0 AND content_hash = '' ORDER BY id DESC");
  if (!st) return errore(st.error());
  std::vector<IdentitaHub> out;
  for (;;) {
    auto r = st->step();
    if (!r) return errore(r.error());
    if (!*r) break;
    out.push_back(IdentitaHub{st->col_text(0), st->col_opt_text(1), st->col_int64(2)});
  }
  return out;
}

Result<std::optional<IdentitaHub>> leggi_identita_hub(Db& db) {
  auto storia = leggi_storia_hub(db);
  if (!storia) return errore(storia.error());
  if (storia->empty()) return std::optional<IdentitaHub>{};
  return std::optional<IdentitaHub>(std::move(storia->front()));
}

Result<void> scrivi_identita_hub(Db& db, const IdentitaHub& id) {
  auto st = db.prepare(
      "INSERT OR IGNORE INTO progress_package (package_uid, project_id, base_revision, project_fingerprint, "
      "from_user_global_uid, created_at, content_hash, signature, applied_at, hub_revision) "
      "SELECT ?1, id, ?2, sync_fingerprint, ?3, ?4, '', '', ?4, 0 FROM project ORDER BY id LIMIT 1");
  if (!st) return errore(st.error());
  st->bind_text(1, id.uid);
  st->bind_int64(2, id.revisione_origine);
  st->bind_opt_text(3, id.origine);
  st->bind_text(4, adesso_iso());
  return st->execute();
}

namespace {

std::string frase_altro_hub(const fs::path& cartella) {
  return "l'hub della cartella " + cartella.string() +
         " non è quello in cui questa copia ha contato le sue revisioni: per andare avanti, riparti dal file "
         "dell'hub (le versioni salvate e non ancora inviate passano nella nuova copia)";
}

}  // namespace

Result<void> stesso_hub(Db& copia, Db& file_hub, const fs::path& cartella) {
  auto mio = leggi_identita_hub(copia);
  if (!mio) return errore(mio.error());
  auto suo = leggi_identita_hub(file_hub);
  if (!suo) return errore(suo.error());
  if (!*mio || !*suo || (*mio)->uid == (*suo)->uid) return {};
  return errore(frase_altro_hub(cartella));
}

Result<int64_t> revisione_del_file_hub(Db& copia, const fs::path& cartella) {
  // The hub file damaged stops every command alike, with its ways on: the revision it lost is not to be guessed from
  // the packages beside it.
  auto danneggiato = [&](const std::string& frase) -> Result<int64_t> {
    if (dice_file_hub_danneggiato(frase)) return errore(frase_file_hub_danneggiato(cartella));
    return 0;
  };
  auto hub = apri_file_hub_in_lettura(cartella);
  if (!hub) {
    if (dice_file_hub_danneggiato(hub.error())) return errore(hub.error());
    // A journal left beside it that could not be rolled back hides the hub's revision: the pull cannot tell whether
    // it ends below it, and says why.
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(cartella / (std::string(kFileHub) + "-journal"), ec))) {
      return errore(hub.error());
    }
    return 0;
  }
  auto tx = Transaction::begin(*hub, ModoTransazione::lettura);
  if (!tx) return danneggiato(tx.error());
  auto stesso = stesso_hub(copia, *hub, cartella);
  if (!stesso) return dice_file_hub_danneggiato(stesso.error()) ? danneggiato(stesso.error()) : errore(stesso.error());
  auto r = revisione_nota(*hub);
  if (!r) return danneggiato(r.error());
  return *r;
}

Result<std::optional<std::string>> package_contato(Db& db, int64_t revisione) {
  // Only the records made since this copy counts in its present hub: an earlier hub numbered its own revisions.
  auto st = db.prepare(
      "SELECT package_uid FROM progress_package WHERE hub_revision = ?1 AND content_hash <> '' AND id > "
      "(SELECT COALESCE(MAX(id), 0) FROM progress_package WHERE hub_revision = 0 AND content_hash = '') "
      "ORDER BY id DESC LIMIT 1");
  if (!st) return errore(st.error());
  st->bind_int64(1, revisione);
  auto r = st->step();
  if (!r) return errore(r.error());
  if (!*r) return std::optional<std::string>{};
  return std::optional<std::string>(st->col_text(0));
}

Result<std::optional<std::string>> package_contato_nell_hub(Db& db, const std::string& hub, int64_t revisione) {
  // The records between that hub's creation record and the next one.
  auto st = db.prepare(
      "WITH inizio AS (SELECT MAX(id) AS id FROM progress_package WHERE package_uid = ?1 AND hub_revision = 0 AND "
      "content_hash = ''), fine AS (SELECT COALESCE(MIN(id), 9223372036854775807) AS id FROM progress_package "
      "WHERE hub_revision = 0 AND content_hash = '' AND id > (SELECT id FROM inizio)) "
      "SELECT package_uid FROM progress_package WHERE hub_revision = ?2 AND content_hash <> '' AND "
      "id > (SELECT id FROM inizio) AND id < (SELECT id FROM fine) ORDER BY id DESC LIMIT 1");
  if (!st) return errore(st.error());
  st->bind_text(1, hub);
  st->bind_int64(2, revisione);
  auto r = st->step();
  if (!r) return errore(r.error());
  if (!*r) return std::optional<std::string>{};
  return std::optional<std::string>(st->col_text(0));
}

namespace {

// The package the hub file in `cartella` counted at `revisione`, as its own record says; none when the file cannot be
// opened or records none there.
Result<std::optional<std::string>> package_del_file_hub(const fs::path& cartella, int64_t revisione) {
  auto hub = apri_file_hub_in_lettura(cartella);
  if (!hub) return std::optional<std::string>{};
  auto tx = Transaction::begin(*hub, ModoTransazione::lettura);
  if (!tx) return errore(tx.error());
  auto id = leggi_identita_hub(*hub);
  if (!id) return errore(id.error());
  if (!*id) return std::optional<std::string>{};
  return package_contato_nell_hub(*hub, (**id).uid, revisione);
}

}  // namespace

Result<void> verifica_revisione_contata(Db& copia, const fs::path& cartella) {
  auto nota = revisione_nota(copia);
  if (!nota) return errore(nota.error());
  if (*nota == 0) return {};
  auto nel_file = revisione_del_file_hub(copia, cartella);
  if (!nel_file) return errore(nel_file.error());
  auto impronta = leggi_sync_fingerprint(copia);
  if (!impronta) return errore(impronta.error());
  // This hub's packages only: a file another hub or project filed there is named, and takes no revision's place.
  auto elenco = applied_dell_hub(cartella, *impronta, *nota);
  if (!elenco) return errore(elenco.error());
  const int64_t hub = std::max(*nel_file, elenco->empty() ? int64_t{0} : elenco->back().revisione);
  const std::string via =
      " — per andare avanti, riparti dal file dell'hub (le versioni salvate e non ancora inviate, e quello che "
      "questa copia ha inviato nelle revisioni che l'hub non ha più, passano nella nuova copia e il push le riporta "
      "all'hub)";
  if (*nota > hub) {
    return errore("l'hub della cartella " + cartella.string() + " è alla revisione " + std::to_string(hub) +
                  ", ma questa copia ne ha già contata la " + std::to_string(*nota) +
                  ": la cartella è tornata a uno stato più vecchio (ripristinata, o copiata prima degli ultimi push)" +
                  via);
  }
  auto mio = package_contato(copia, *nota);
  if (!mio) return errore(mio.error());
  if (!*mio) return {};
  auto f = std::find_if(elenco->begin(), elenco->end(), [&](const FileApplied& x) { return x.revisione == *nota; });
  std::optional<std::string> suo;
  if (f != elenco->end()) {
    suo = f->package_uid;
  } else if (*nota <= *nel_file) {
    // Its package gone from applied/, the revision is still the one the hub file counted.
    auto nel_file_hub = package_del_file_hub(cartella, *nota);
    if (!nel_file_hub) return errore(nel_file_hub.error());
    suo = std::move(*nel_file_hub);
  }
  if (!suo || *suo == **mio) return {};
  return errore("la revisione " + std::to_string(*nota) + " dell'hub della cartella " + cartella.string() +
                " non è quella che questa copia ha contato: la cartella è tornata a uno stato più vecchio e da lì "
                "altre copie sono andate avanti" +
                via);
}

Result<void> unisciti_al_hub(Db& copia, Db& file_hub, const fs::path& cartella) {
  auto mia = leggi_sync_fingerprint(copia);
  if (!mia) return errore(mia.error());
  auto sua = leggi_sync_fingerprint(file_hub);
  if (!sua) return errore(sua.error());
  if (*mia != *sua) {
    return errore("la cartella " + cartella.string() +
                  " contiene l'hub di un altro progetto (fingerprint di progetto diverso)");
  }
  auto hub = leggi_identita_hub(file_hub);
  if (!hub) return errore(hub.error());
  auto mio = leggi_identita_hub(copia);
  if (!mio) return errore(mio.error());
  if (!*hub || (*mio && (*mio)->uid == (**hub).uid)) return {};
  const IdentitaHub& nuovo = **hub;
  auto stato = leggi_stato_sync_hub(copia);
  if (!stato) return errore(stato.error());
  const int64_t nota = *stato ? (*stato)->last_known_hub_revision : 0;
  // A copy that names no hub is taken at its word: it may be the one that created its hub before hubs were named.
  const bool stessa_origine = !*mio || (nuovo.origine && (*mio)->uid == *nuovo.origine);
  auto esclusioni = esclusioni_in_attesa(copia);
  if (!esclusioni) return errore(esclusioni.error());
  // Rows taken back without what hung from them: the new hub holds those, and only a re-join brings them here.
  auto senza_sotto = righe_senza_sotto(copia);
  if (!senza_sotto) return errore(senza_sotto.error());
  if (!stessa_origine || nota != nuovo.revisione_origine || !esclusioni->empty() || !senza_sotto->empty()) return {};
  // The same number may name another package: a hub folder copied, and pushed to on both sides.
  if (*mio && nota > 0) {
    auto qui = package_contato(copia, nota);
    if (!qui) return errore(qui.error());
    auto la = package_contato_nell_hub(file_hub, (*mio)->uid, nota);
    if (!la) return errore(la.error());
    if (*qui && *la && **qui != **la) return {};
  }
  // The versions the founding copy had not pushed to the old hub are in the new hub file from the start, stamped
  // with its creation record; founding files them at once as revision 1, but a hub left at revision 0 with such rows
  // (its founder's push never filed) still lacks a package for them. A copy at the same revision would lack them too
  // (its next task would take the founder's UID, and be refused with no way on): it goes on through the re-join.
  auto rev = revisione_nota(file_hub);
  if (!rev) return errore(rev.error());
  if (*rev == 0) {
    auto oltre = file_hub.prepare("SELECT EXISTS (SELECT 1 FROM audit_log WHERE pushed_in_package = ?1)");
    if (!oltre) return errore(oltre.error());
    oltre->bind_text(1, nuovo.uid);
    auto r = oltre->step();
    if (!r) return errore(r.error());
    if (*r && oltre->col_int64(0) != 0) return {};
  }
  auto scritta = scrivi_identita_hub(copia, nuovo);
  if (!scritta) return errore(scritta.error());
  // Rows left out and settled since by this copy's own push are not recorded under the new hub's revisions.
  auto chiuse = chiudi_esclusioni(copia, cartella);
  if (!chiuse) return errore(chiuse.error());
  if (*stato) {
    auto s = salva_stato_sync_hub(copia, (*stato)->project_fingerprint, 0, false, false);
    if (!s) return errore(s.error());
  }
  return {};
}

}  // namespace sincro

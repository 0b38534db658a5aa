#include "evm-sync/push.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <set>

#include "base/data_ora.h"
#include "evm-db/identita.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/versioni.h"
#include "evm-sync/analisi.h"
#include "evm-sync/conta_applied.h"
#include "evm-sync/guasti.h"
#include "evm-sync/hub.h"
#include "evm-sync/hub_lettura.h"
#include "evm-sync/identita_hub.h"
#include "evm-sync/lettura.h"
#include "evm-sync/package.h"
#include "evm-sync/riparti.h"
#include "evm-sync/riparti_domande.h"
#include "evm-sync/stato_copia.h"
#include "evm-sync/trasporto.h"
#include "evm-sync/uscita.h"
#include "file/creazione.h"
#include "file/lettura.h"

namespace fs = std::filesystem;

namespace sincro {

namespace {

Result<void> marca_commit_inviati(Db& db, const std::string& package_uid, int64_t fino_a) {
  auto st = db.prepare("UPDATE audit_log SET pushed_in_package = ?1 WHERE pushed_in_package IS NULL AND local_seq <= ?2");
  if (!st) return errore(st.error());
  st->bind_text(1, package_uid);
  st->bind_int64(2, fino_a);
  return st->execute();
}

// What a push writes down of itself before it touches the hub: its package, without a revision yet.
struct PushInVolo {
  std::string uid;
  std::optional<int64_t> base;
  std::string impronta, creato, hash, firma;
};

Result<void> scrivi_in_volo(Db& db, const PushInVolo& p) {
  auto st = db.prepare(
      "INSERT OR IGNORE INTO progress_package (package_uid, project_id, base_revision, project_fingerprint, "
      "created_at, content_hash, signature) VALUES (?1, (SELECT MIN(id) FROM project), ?2, ?3, ?4, ?5, ?6)");
  if (!st) return errore(st.error());
  st->bind_text(1, p.uid);
  st->bind_opt_int64(2, p.base);
  st->bind_text(3, p.impronta);
  st->bind_text(4, p.creato);
  st->bind_text(5, p.hash);
  st->bind_text(6, p.firma);
  return st->execute();
}

// Acceptance recorded in one transaction: the push row gets its revision (written again first, should another
// window have taken it away meanwhile), the commits it carried stop being pending, the known revision moves on
// (only when the package was built on it).
Result<void> registra_accettazione(Db& db, const fs::path& hub, const PushInVolo* volo, const std::string& uid,
                                   std::optional<int64_t> base, int64_t revisione, int64_t fino_a) {
  auto tx = Transaction::begin(db);
  if (!tx) return errore(tx.error());
  // The first push of a file that never synchronised on its own: a question in its record of a pull came with the
  // file it was copied from (a hub file an older version founded with its founder's questions in it), and is not
  // this copy's to answer.
  auto mai = mai_sincronizzata(db);
  if (!mai) return errore(mai.error());
  if (*mai) {
    auto altrui = note_di_domande(db);
    if (!altrui) return errore(altrui.error());
    if (!altrui->empty()) {
      auto chiuse = scrivi_log_pull(db, hub, {}, {});
      if (!chiuse) return chiuse;
    }
  }
  if (volo) {
    auto v = scrivi_in_volo(db, *volo);
    if (!v) return errore(v.error());
  }
  auto st = db.prepare("UPDATE progress_package SET applied_at = ?2, hub_revision = ?3 WHERE package_uid = ?1");
  if (!st) return errore(st.error());
  st->bind_text(1, uid);
  st->bind_text(2, adesso_iso());
  st->bind_int64(3, revisione);
  auto u = st->execute();
  if (!u) return errore(u.error());
  auto m = marca_commit_inviati(db, uid, fino_a);
  if (!m) return errore(m.error());
  auto nota = revisione_nota(db);
  if (!nota) return errore(nota.error());
  if (*nota == base.value_or(0)) {
    auto fp = leggi_sync_fingerprint(db);
    if (!fp) return errore(fp.error());
    auto s = salva_stato_sync_hub(db, *fp, revisione, true, false);
    if (!s) return errore(s.error());
  }
  punto_di_guasto("push.registrazione");
  return tx->commit();
}

int64_t seq_massima(const Package& p) {
  int64_t m = 0;
  for (const auto& r : p.righe) m = std::max(m, r.local_seq);
  return m;
}

Result<void> dimentica_push(Db& db, const std::string& uid) {
  auto st = db.prepare("DELETE FROM progress_package WHERE package_uid = ?1 AND hub_revision IS NULL");
  if (!st) return errore(st.error());
  st->bind_text(1, uid);
  return st->execute();
}

// Seconds since the epoch of an instant "YYYY-MM-DDTHH:MM:SSZ", or none.
std::optional<int64_t> secondi_da_istante(std::string_view t) {
  if (t.size() != 20 || t[10] != 'T' || t[19] != 'Z') return std::nullopt;
  auto giorno = giorno_da_testo(t.substr(0, 10));
  auto h = leggi_intero_cifre(t.substr(11, 2));
  auto m = leggi_intero_cifre(t.substr(14, 2));
  auto sec = leggi_intero_cifre(t.substr(17, 2));
  if (!giorno || !h || !m || !sec) return std::nullopt;
  return *giorno * 86400 + *h * 3600 + *m * 60 + *sec;
}

void rimuovi_da_incoming(const CartellaAperta& incoming, std::string_view uid) {
  ::unlinkat(incoming.fd(), (std::string(uid) + ".json").c_str(), 0);
  ::unlinkat(incoming.fd(), (std::string(uid) + ".tmp").c_str(), 0);
}

// Rows left out of a pull are rows that the hub holds and this copy lacks, or holds otherwise. A row that this copy
// made meanwhile with the same meaningful key (the report of that day, the field of that name, that field's value on
// that day) would stop the hub's application on its constraint, with nothing to tell the user what to do: such a
// push is refused before the hub is touched. The next pull offers the left-out row again, with the clash as a
// conflict to settle. Keys that only number rows cannot clash here: those rows are never left out.
Result<void> verifica_chiavi_delle_escluse(Db& db, const fs::path& hub) {
  auto esclusioni = leggi_esclusioni(db);
  if (!esclusioni) return errore(esclusioni.error());
  if (esclusioni->empty()) return {};
  auto schema = SchemaSync::leggi(db);
  if (!schema) return errore(schema.error());
  auto segreto = leggi_sync_secret(db);
  if (!segreto) return errore(segreto.error());
  HubInLettura hub_file(hub, *segreto);
  auto a = analizza(db, hub, *schema, hub_file);
  if (!a) return errore(a.error());
  std::set<Chiave> in_attesa;
  for (const auto& e : a->riproposte) in_attesa.insert({e.entity, e.gid});
  for (const auto& c : a->conflitti) {
    if (c.tipo != TipoConflitto::chiave_naturale || !in_attesa.count({c.entity, c.entity_global_uid})) continue;
    return errore("push rifiutato: la riga " + c.entity + " (global_uid " + c.entity_global_uid +
                  ") lasciata fuori da un pull ha la stessa chiave di una riga di questa copia — fai un pull e "
                  "scegli un lato");
  }
  return {};
}

// A push built on `base` was refused by a hub at `revisione`: the pull it is told to make must be able to take every
// package in between. A package missing from "applied", or one this copy cannot read, is said with the way on
// instead, since no pull would ever get past it.
Result<void> pull_possibile(Db& db, const fs::path& hub, int64_t base, int64_t revisione) {
  auto segreto = leggi_sync_secret(db);
  if (!segreto) return errore(segreto.error());
  auto impronta = leggi_sync_fingerprint(db);
  if (!impronta) return errore(impronta.error());
  auto elenco = applied_dell_hub(hub, *impronta, base);
  if (!elenco) return errore(elenco.error());
  auto nel_file = revisione_del_file_hub(db, hub);
  if (!nel_file) return errore(nel_file.error());
  int64_t attesa = base + 1;
  for (const auto& f : *elenco) {
    if (f.revisione < attesa) continue;
    if (f.revisione > attesa || attesa > revisione) break;
    auto p = leggi_applied(hub, f, *segreto, *impronta, *nel_file);
    if (!p) return errore(p.error());
    ++attesa;
  }
  if (attesa <= revisione) return errore(package_mancante(attesa));
  return {};
}

// This copy's own package `f`, filed in "applied" by a push that ended before the hub file took it, and cut short or
// damaged since: no copy can read it, and no push can bring the hub past it. Provably this copy's (its uid is the
// push this copy recorded as under way) and not the hub's (the hub file, looked at with its write lock and the hub
// lock held, is below its revision), it is withdrawn, so the push files this copy's commits again. False, and nothing
// touched, when things are no longer so: the hub file took the revision, or the file reads whole now.
Result<bool> ritira_package_proprio(const fs::path& hub, const FileApplied& f, std::string_view segreto) {
  auto cartella = apri_cartella_hub(hub);
  if (!cartella) return errore(cartella.error());
  auto blocco = prendi_lock(*cartella);
  if (!blocco) return errore(blocco.error());
  auto file_hub = apri_file_hub(*cartella);
  if (!file_hub) return errore(file_hub.error());
  auto b = file_hub->exec("BEGIN IMMEDIATE");
  if (!b) return errore(b.error());
  auto esito = [&]() -> Result<bool> {
    auto nel_file = revisione_nota(*file_hub);
    if (!nel_file) return errore(nel_file.error());
    if (*nel_file >= f.revisione) return false;
    auto applied = apri_applied(*cartella);
    if (!applied) return errore(applied.error());
    if (!*applied) return false;
    auto testo = leggi_file_in(**applied, f.nome, kMassimoPackage);
    if (testo) {
      auto p = leggi_package(*testo);
      if (p && verifica_completa(*p, segreto)) return false;
    }
    punto_di_guasto("push.ritiro");
    if (::unlinkat((*applied)->fd(), f.nome.c_str(), 0) != 0 && errno != ENOENT) {
      return errore("rimozione di " + (*applied)->percorso_di(f.nome) + ": " + testo_errore_os(errno));
    }
    (*applied)->sincronizza();
    return true;
  }();
  (void)file_hub->exec("ROLLBACK");
  blocco->rilascia();
  return esito;
}

}  // namespace

Result<void> riconcilia_push_in_volo(Db& db, const fs::path& hub) {
  struct InVolo {
    std::string uid;
    std::optional<int64_t> base;
    std::string creato;
  };
  std::vector<InVolo> in_volo;
  {
    auto st = db.prepare(
        "SELECT package_uid, base_revision, created_at FROM progress_package WHERE hub_revision IS NULL");
    if (!st) return errore(st.error());
    for (;;) {
      auto r = st->step();
      if (!r) return errore(r.error());
      if (!*r) break;
      in_volo.push_back({st->col_text(0), st->col_opt_int64(1), st->col_text(2)});
    }
  }
  if (in_volo.empty()) return {};
  auto segreto = leggi_sync_secret(db);
  if (!segreto) return errore(segreto.error());
  auto elenco = elenca_applied(hub);
  if (!elenco) return errore(elenco.error());
  for (const auto& p : in_volo) {
    auto it = std::find_if(elenco->begin(), elenco->end(), [&](const FileApplied& f) { return f.package_uid == p.uid; });
    if (it == elenco->end()) {
      // Forgotten only once it can no longer be under way: no file of it left in "incoming" and made longer ago
      // than a stale lock. A push of another window still running keeps its record.
      std::error_code ec;
      const bool file = fs::exists(hub / kCartellaIncoming / (p.uid + ".json"), ec) ||
                        fs::exists(hub / kCartellaIncoming / (p.uid + ".tmp"), ec);
      auto quando = secondi_da_istante(p.creato);
      const auto adesso = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
      const bool vecchio = !quando || adesso - *quando > kEtaLockScaduto.count();
      if (!file && vecchio) {
        auto d = dimentica_push(db, p.uid);
        if (!d) return d;
      }
      continue;
    }
    auto testo = leggi_file(hub / kCartellaApplied / it->nome);
    if (!testo) return errore("lettura di " + it->nome + ": " + testo.error());
    auto f = leggi_package(*testo);
    const bool verificato = f && verifica_completa(*f, *segreto).has_value();
    if (!verificato) {
      // This copy's own push, filed and then cut short or damaged in "applied" before this copy recorded it: which
      // of its commits it carried cannot be read back. When the hub file holds the revision, starting again from it
      // keeps those commits as versions to push. When it does not, the hub never took it: the file is withdrawn and
      // its commits, still waiting here, go with this push.
      auto nel_file = revisione_del_file_hub(db, hub);
      if (!nel_file) return errore(nel_file.error());
      if (*nel_file < it->revisione) {
        auto ritirato = ritira_package_proprio(hub, *it, *segreto);
        if (!ritirato) return errore(ritirato.error());
        if (*ritirato) {
          auto d = dimentica_push(db, p.uid);
          if (!d) return d;
          continue;
        }
      }
      if (f) {
        // Read, but not as signed: the hub file holds the revision, and the rows it carried are those recorded.
        auto r = registra_accettazione(db, hub, nullptr, p.uid, p.base, it->revisione, seq_massima(f->package));
        if (!r) return r;
        continue;
      }
      const std::string frase = it->nome + ": package malformato: " + f.error();
      return errore(*nel_file >= it->revisione ? con_via_d_uscita(frase) : con_hub_danneggiato(frase));
    }
    auto r = registra_accettazione(db, hub, nullptr, p.uid, p.base, it->revisione, seq_massima(f->package));
    if (!r) return r;
  }
  return {};
}

Result<EsitoPush> esegui_push(Db& db, const fs::path& hub) {
  auto segreto = leggi_sync_secret(db);
  if (!segreto) return errore(segreto.error());
  auto raggiungibile = verifica_hub_raggiungibile(hub);
  if (raggiungibile) {
    auto r = riconcilia_push_in_volo(db, hub);
    if (!r) return errore(r.error());
  }
  auto stato = leggi_stato_sync_hub(db);
  if (!stato) return errore(stato.error());
  std::optional<int64_t> base;
  if (*stato) base = (*stato)->last_known_hub_revision;

  auto package = commit_da_inviare(db, base, std::nullopt);
  if (!package) return errore(package.error());
  if (package->righe.empty()) return EsitoPush{false, std::nullopt, {}};
  if (!raggiungibile) return errore(raggiungibile.error());
  {
    auto cartella = verifica_cartella_hub(hub);
    if (!cartella) return errore(cartella.error());
  }
  {
    // A copy that counts its revisions in another hub would have its base read as a revision of this one.
    auto file_hub = apri_file_hub_in_lettura(hub);
    if (!file_hub) return errore(file_hub.error());
    auto stesso = stesso_hub(db, *file_hub, hub);
    if (!stesso) return errore(stesso.error());
  }
  {
    auto contata = verifica_revisione_contata(db, hub);
    if (!contata) return errore(contata.error());
  }
  {
    auto chiavi = verifica_chiavi_delle_escluse(db, hub);
    if (!chiavi) return errore(chiavi.error());
  }

  const int64_t fino_a = seq_massima(*package);
  // The push keeps of its package only the file's text: the rows and their signed form are let go here, and the
  // text once it is on disk, before the hub reads and parses the same package again (on a large push these were
  // most of the memory held at once).
  std::string testo;
  PushInVolo volo;
  {
    PackageFirmato firmato = firma_package(std::move(*package), *segreto);
    package = Package{};
    volo = PushInVolo{firmato.package.meta.package_uid,
                      base,
                      firmato.package.meta.project_fingerprint,
                      firmato.package.meta.created_at,
                      firmato.content_hash,
                      firmato.signature};
    testo = package_in_file(firmato);
  }
  const std::string uid = volo.uid;
  {
    auto x = scrivi_in_volo(db, volo);
    if (!x) return errore(x.error());
  }
  punto_di_guasto("push.in_volo");

  // A push that fails before the hub accepts it leaves nothing behind: not its record, not its file.
  std::optional<CartelleHub> cartelle;
  auto fallito = [&](std::string m) -> Result<EsitoPush> {
    if (cartelle) rimuovi_da_incoming(cartelle->incoming, uid);
    (void)dimentica_push(db, uid);
    return errore(std::move(m));
  };
  {
    auto aperte = apri_cartelle_hub(hub);
    if (!aperte) return fallito(aperte.error());
    cartelle.emplace(std::move(*aperte));
  }
  punto_di_guasto("push.incoming_aperta");
  // Never larger than a pull will read: a package beyond the bound would stop every other copy's pull.
  if (testo.size() > kMassimoPackage) return fallito("package da inviare: " + file_troppo_grande(kMassimoPackage));
  // Held until the push is over: its flock tells the tidying of "incoming" that this file is not left over.
  auto w = scrivi_file_nuovo(cartelle->incoming, uid + ".json", testo);
  std::string().swap(testo);
  if (!w) return fallito(w.error());
  punto_di_guasto("push.pacchetto_scritto");

  auto blocco = prendi_lock(cartelle->hub);
  if (!blocco) return fallito(blocco.error());
  punto_di_guasto("push.lock_preso");
  pulisci_incoming(cartelle->incoming, uid);
  int64_t revisione_hub = -1;
  auto revisione = applica_push(*cartelle, uid, *blocco, &revisione_hub);
  blocco->rilascia();
  if (!revisione) {
    if (revisione_hub > base.value_or(0)) {
      auto via = pull_possibile(db, hub, base.value_or(0), revisione_hub);
      if (!via) return fallito(via.error());
    }
    return fallito(revisione.error());
  }
  punto_di_guasto("push.lock_rilasciato");

  auto reg = registra_accettazione(db, hub, &volo, uid, base, revisione->revisione, fino_a);
  if (!reg) return errore(reg.error());
  return EsitoPush{true, revisione->revisione, std::move(revisione->non_applicate)};
}

namespace {

// This copy creates the hub `identita` from its own file: its known revision counts in the new hub from now on, where
// it starts at 0 with exactly this copy's state, and rows it left out of pulls from its old hub are settled, since
// the new hub holds this copy's own version of them.
Result<void> conta_nel_nuovo_hub(Db& db, const IdentitaHub& identita, const fs::path& cartella) {
  auto scritta = scrivi_identita_hub(db, identita);
  if (!scritta) return scritta;
  auto stato = leggi_stato_sync_hub(db);
  if (!stato) return errore(stato.error());
  if (*stato) {
    auto s = salva_stato_sync_hub(db, (*stato)->project_fingerprint, 0, false, false);
    if (!s) return s;
  }
  return chiudi_esclusioni(db, cartella);
}

}  // namespace

Result<void> configura_hub(Db& db, const fs::path& cartella) {
  const std::string percorso = cartella.string();
  // The hub folder itself is never reached through a link, as a push never reaches it so: a link made by mistake,
  // or one that points nowhere, is named, and nothing is created at its target.
  // Folders made here for the hub go again if the hub is neither founded nor joined.
  // A folder that cannot be looked at (missing, or a parent that is a file) is made: its creation's failure is the
  // system's own text, the way to say why nothing could be made there.
  std::optional<CartelleCreate> create;
  struct stat st {};
  if (::lstat(percorso.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) return errore(collegamento_rifiutato(percorso));
  } else {
    auto c = CartelleCreate::crea(percorso);
    if (!c) return errore(c.error());
    create.emplace(std::move(*c));
  }
  auto aperta = apri_cartella_hub(cartella);
  if (!aperta) return errore(aperta.error());
  struct stat file {};
  if (::fstatat(aperta->fd(), kFileHub, &file, AT_SYMLINK_NOFOLLOW) == 0) {
    // Joined only as a hub file: one that is a link to another project file would have every push applied there.
    auto hub = apri_file_hub_in_lettura(*aperta);
    if (!hub) return errore(hub.error());
    auto lettura = Transaction::begin(*hub, ModoTransazione::lettura);
    if (!lettura) return errore(lettura.error());
    auto tx = Transaction::begin(db);
    if (!tx) return errore(tx.error());
    auto u = unisciti_al_hub(db, *hub, cartella);
    if (!u) return u;
    auto i = imposta_hub_folder(db, percorso);
    if (!i) return i;
    return tx->commit();
  }
  if (errno != ENOENT) {
    return errore("lettura di " + aperta->percorso_di(kFileHub) + ": " + testo_errore_os(errno));
  }
  // A hub founded from a copy that left rows of other copies out of a pull would never have them, and the copies
  // that took them, at the same revision, would join it without a word. A row this copy pushed its own version of
  // since is settled: the hub has this copy's version.
  auto esclusioni = esclusioni_in_attesa(db);
  if (!esclusioni) return errore(esclusioni.error());
  if (!esclusioni->empty()) {
    return errore("questa copia ha lasciato fuori da un pull righe che le altre copie hanno, e un hub fondato da lei "
                  "non le avrebbe: per andare avanti, fai un pull che le prenda (scegliendo, dove vuoi, il tuo lato) "
                  "e poi scegli di nuovo la cartella " + percorso + ", oppure fonda il nuovo hub da un'altra copia");
  }
  // Likewise a copy that took rows back from a damaged hub file without the rows that hung from them there.
  auto senza_sotto = righe_senza_sotto(db);
  if (!senza_sotto) return errore(senza_sotto.error());
  if (!senza_sotto->empty()) {
    return errore("questa copia ha ripreso in un pull righe forse senza tutte quelle che sull'hub ne dipendevano, e un "
                  "hub fondato da lei potrebbe non averle: per andare avanti, fonda il nuovo hub da un'altra copia, "
                  "oppure rimetti hub.evmproj dalla copia di riserva della cartella e riparti dal file dell'hub");
  }
  auto mio = leggi_identita_hub(db);
  if (!mio) return errore(mio.error());
  auto nota = revisione_nota(db);
  if (!nota) return errore(nota.error());
  std::optional<std::string> origine;
  if (*mio) {
    origine = (*mio)->uid;
  } else if (auto attuale = leggi_hub_folder(db); attuale && *attuale && fs::path(**attuale) != cartella) {
    // A copy that created its hub before hubs were named carries no name of it: the hub it is pointed at now, which
    // its known revision counts in, says which it is, so the copies made from that hub file can follow it here.
    if (auto vecchio = apri_file_hub_in_lettura(fs::path(**attuale))) {
      if (auto id = leggi_identita_hub(*vecchio); id && *id) origine = (*id)->uid;
    }
  }
  // Moving a team's hub, changes not saved in a version would be in the new hub file and in no package: the copies
  // joining at the revision it started from would never be sent them.
  if (origine) {
    auto sospese = conta_modifiche_non_salvate(db);
    if (!sospese) return errore(sospese.error());
    if (*sospese > 0) {
      return errore(frase_modifiche_non_salvate(*sospese, "prima di fondare l'hub nella cartella " + percorso));
    }
  }
  // The record of the settled ones goes before the hub file is made from this file: a copy made from it would read
  // them with the old hub's revision numbers.
  auto chiuse = chiudi_esclusioni(db, cartella);
  if (!chiuse) return chiuse;
  const IdentitaHub nuovo{identita::nuovo_global_uid(), origine, *nota};
  auto c = crea_hub(db, *aperta, nuovo, percorso);
  if (!c) return c;
  if (create) create->tieni();
  auto tx = Transaction::begin(db);
  if (!tx) return errore(tx.error());
  auto conta = conta_nel_nuovo_hub(db, nuovo, cartella);
  if (!conta) return conta;
  auto i = imposta_hub_folder(db, percorso);
  if (!i) return i;
  auto k = tx->commit();
  if (!k) return k;
  if (!origine) return {};
  // The new hub file holds this copy's saved versions not pushed yet, and the copies that join it at the revision it
  // started from never saw them: a push of theirs built on that revision would meet rows they do not know (a task
  // UID taken twice, refused by the hub with no way on). Pushed at once as revision 1, they reach those copies with
  // their first pull, and a push built on revision 0 is sent to pull first.
  auto p = esegui_push(db, cartella);
  if (!p) {
    return errore("l'hub è stato fondato nella cartella " + percorso +
                  ", ma le versioni salvate e non ancora inviate di questa copia non sono passate: " + p.error() +
                  " — per andare avanti, fai un push da questa copia prima che le altre inviino le loro");
  }
  return {};
}

}  // namespace sincro

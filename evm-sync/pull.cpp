#include "evm-sync/pull.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "base/data_ora.h"
#include "evm-db/apertura.h"
#include "evm-db/identita.h"
#include "evm-db/pianificazione/wbs.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"
#include "evm-db/sync/effetto_netto.h"
#include "evm-sync/analisi.h"
#include "evm-sync/applica.h"
#include "evm-sync/guasti.h"
#include "evm-sync/hub.h"
#include "evm-sync/hub_lettura.h"
#include "evm-sync/pull_chiavi.h"
#include "evm-sync/pull_applica.h"
#include "evm-sync/pull_decidi.h"
#include "evm-sync/pull_in_attesa.h"
#include "evm-sync/pull_numeri.h"
#include "evm-sync/pull_piano.h"
#include "evm-sync/pull_ritorno.h"
#include "evm-sync/riparti_domande.h"
#include "evm-sync/push.h"
#include "evm-sync/ripianifica.h"
#include "evm-sync/stato_copia.h"
#include "evm-sync/trasporto.h"
#include "evm-sync/uscita.h"
#include "evm-sync/utenti_uniti.h"

namespace fs = std::filesystem;

namespace sincro {

namespace {

// The rows of the packages read, as they were before each incoming row: a row gone from this file and from the hub's
// is named as people knew it.
void ricorda_pacchetti(Etichettatore& et, const std::vector<PacchettoHub>& pacchetti) {
  for (const auto& p : pacchetti) {
    for (const auto& r : p.firmato.package.righe) {
      if (r.entity_global_uid && r.prima()) et.ricorda({r.entity, *r.entity_global_uid}, r.prima());
    }
  }
}

class Pull {
 public:
  Pull(Db& db, const fs::path& hub, const SchemaSync& schema, HubInLettura& hub_file, Analisi& a, Piano piano)
      : db_(db), hub_(hub), schema_(schema), hub_file_(hub_file), a_(a), cerca_(db),
        forma_(cerca_, schema, hub_file, a), p_(std::move(piano)),
        ritorno_(db, cerca_, schema, hub_file, a, forma_, p_, numeri_voluti_) {}

  Result<void> leggi_stato_locale() {
    auto l = sincro::leggi_stato_locale(db_, cerca_, schema_, a_, p_);
    if (!l) return errore(l.error());
    commit_di_ = std::move(l->commit_di);
    base_nota_ = std::move(l->base_nota);
    fusioni_ = std::move(l->fusioni);
    return {};
  }

  Result<EsitoPull> applica() {
    auto fp = leggi_sync_fingerprint(db_);
    if (!fp) return errore(fp.error());
    const int64_t nuova = std::max(a_.hub.revisione_massima, a_.hub.revisione_nota);

    auto tx = Transaction::begin(db_);
    if (!tx) return errore(tx.error());
    uid_pull_ = identita::nuovo_global_uid();
    {
      auto st = db_.prepare(
          "INSERT INTO progress_package (package_uid, project_id, base_revision, project_fingerprint, created_at, "
          "content_hash, signature, applied_at, hub_revision) "
          "VALUES (?1, (SELECT MIN(id) FROM project), ?2, ?3, ?4, '', '', ?4, ?5)");
      if (!st) return errore(st.error());
      st->bind_text(1, uid_pull_);
      st->bind_int64(2, a_.hub.revisione_nota);
      st->bind_text(3, *fp);
      st->bind_text(4, adesso_iso());
      st->bind_int64(5, nuova);
      auto x = st->execute();
      if (!x) return errore(x.error());
    }
    // Which package each revision taken named: a hub folder put back to an older state, whose later revisions
    // name other packages, is told from the one this copy counted in.
    for (const auto& p : a_.hub.pacchetti) {
      auto x = registra_package_accettato(db_, p.firmato, p.revisione);
      if (!x) return errore(x.error());
    }
    std::vector<Chiave> ricevute;
    std::map<Chiave, std::string> testi_eliminate;
    EsitoApplicazione applicato;
    {
      auto r = ritorno_.leggi();
      if (!r) return errore(r.error());
    }
    {
      auto r = metti_da_parte_numeri_miei(db_, cerca_, a_, p_, numeri_voluti_);
      if (!r) return errore(r.error());
    }
    {
      auto r = ritorno_.ripristina();
      if (!r) return errore(r.error());
    }
    {
      auto r = cedi(db_, p_, esito_.rimosse);
      if (!r) return errore(r.error());
    }
    {
      auto r = leggi_sostituite(db_, cerca_, schema_, a_);
      if (!r) return errore(r.error());
      sostituite_ = std::move(*r);
    }
    auto in_arrivo = applica_in_arrivo(db_, cerca_, schema_, hub_file_, a_, p_, commit_di_, fusioni_,
                                       ritorno_.righe_ripristino(), arrivano_eliminazioni_, esito_.non_applicate,
                                       esito_.rimosse, testi_eliminate);
    if (!in_arrivo) return errore(in_arrivo.error());
    // The rows the incoming list deleted, recorded as the hub file records them: a re-join onto a hub that lacks
    // this pull's revisions carries them (a user gives way to the same person's, which the pull settles itself).
    std::vector<Chiave> eliminate;
    for (const auto& k : in_arrivo->eliminate) {
      if (k.first != "user_profile") eliminate.push_back(k);
    }
    {
      auto figli = ritorno_.figli(in_arrivo->scritte, commit_di_);
      if (!figli) return errore(figli.error());
      for (const auto& k : figli->utenti_uniti) rimossa(k, "utenteUnito");
      unisci(*in_arrivo, std::move(*figli));
    }
    punto_di_guasto("pull.righe_applicate");
    for (const auto& k : in_arrivo->scritte) ricevute.push_back(k);
    unisci(applicato, *in_arrivo);
    {
      auto r = ritorno_.riproposte_assenti_sul_hub(in_arrivo->scritte, commit_di_, senza_base_, basi_dal_hub_);
      if (!r) return errore(r.error());
    }
    {
      auto r =
          ritorno_.proprie_assenti_sul_hub(in_arrivo->tenute_qui, arrivano_eliminazioni_, commit_di_, base_nota_);
      if (!r) return errore(r.error());
    }
    {
      auto r = ritorno_.ricollega(ricevute);
      if (!r) return errore(r.error());
    }
    auto basi = registra_basi(db_, ricevute, uid_pull_);
    if (!basi) return errore(basi.error());
    auto via = registra_eliminazioni(db_, testi_eliminate, eliminate, uid_pull_);
    if (!via) return errore(via.error());
    {
      auto r = fotografa_basi(db_, cerca_, forma_, a_, p_, ritorno_.ripristinate(), basi_dal_hub_, ricevute,
                              applicato.saltate, basi_);
      if (!r) return errore(r.error());
    }
    {
      auto r = scrivi_fusioni(db_, cerca_, fusioni_, applicato);
      if (!r) return errore(r.error());
      auto prima = cambi_prima_dell_eliminazione(db_, cerca_, schema_, a_, p_);
      if (!prima) return errore(prima.error());
      r = scrivi_fusioni(db_, cerca_, *prima, applicato);
      if (!r) return errore(r.error());
    }
    {
      auto r = rinumera_miei(db_, cerca_, a_, p_.esclusi_utente, numeri_voluti_, p_.toccate, esito_.rinumerati);
      if (!r) return errore(r.error());
    }
    {
      auto r = allinea_wbs(db_, cerca_, a_, applicato, p_.toccate, esito_.rinumerati);
      if (!r) return errore(r.error());
    }
    {
      auto r = riscrivi_in_attesa(db_, cerca_, schema_, hub_file_, a_, forma_, p_, commit_di_, base_nota_, basi_,
                                  senza_base_, uid_pull_, esito_.rimosse);
      if (!r) return errore(r.error());
    }
    auto rp = ripianifica_dopo_applicazione(db_, applicato);
    if (!rp) return errore(rp.error());

    {
      auto r = nomina_escluse();
      if (!r) return errore(r.error());
    }
    {
      auto r = nomina_senza_sotto();
      if (!r) return errore(r.error());
    }
    std::vector<std::string> note = esito_.non_applicate;
    if (dopo_l_applicazione_) {
      auto r = dopo_l_applicazione_();
      if (!r) return errore(r.error());
      note.insert(note.end(), r->begin(), r->end());
    }
    auto log = scrivi_log_pull(db_, hub_, note, in_attesa(), ritorno_.senza_sotto());
    if (!log) return errore(log.error());
    auto s = salva_stato_sync_hub(db_, *fp, nuova, false, true);
    if (!s) return errore(s.error());
    {
      auto r = annuncia_sostituite(cerca_, sostituite_, esito_.rimosse);
      if (!r) return errore(r.error());
    }
    auto et = etichetta_esito();
    if (!et) return errore(et.error());
    punto_di_guasto("pull.prima_del_commit");
    auto k = tx->commit();
    if (!k) return errore(k.error());
    esito_.pacchetti_applicati = a_.pacchetti_letti();
    esito_.nuova_revisione = nuova;
    return std::move(esito_);
  }

  // Run inside the pull's transaction, after the incoming rows and before the record of the pull: the notes it
  // gives go into that record.
  std::function<Result<std::vector<std::string>>()> dopo_l_applicazione_;

 private:
  void rimossa(const Chiave& k, const std::string& motivo) {
    esito_.rimosse.push_back({k.first, k.second, motivo, Json::object(), Json(nullptr)});
  }

  // The rows still left out wait for the next pull.
  std::vector<Esclusione> in_attesa() {
    std::vector<Esclusione> out;
    int64_t seq = 0;
    for (const auto& r : a_.hub.righe_locali) seq = std::max(seq, r.local_seq);
    {
      auto st = db_.prepare("SELECT COALESCE(MAX(local_seq), 0) FROM audit_log");
      if (st) {
        auto r = st->step();
        if (r && *r) seq = st->col_int64(0);
      }
    }
    for (const auto& e : a_.riproposte) {
      if (p_.esclusi_utente.count({e.entity, e.gid})) out.push_back(e);
    }
    for (const auto& p : a_.hub.pacchetti) {
      for (const auto& r : p.firmato.package.righe) {
        if (!r.entity_global_uid || !p_.esclusi_utente.count({r.entity, *r.entity_global_uid})) continue;
        auto it = std::find_if(out.begin(), out.end(), [&](const Esclusione& e) {
          return e.entity == r.entity && e.gid == *r.entity_global_uid && e.revisione == p.revisione;
        });
        if (it == out.end()) out.push_back({p.revisione, seq, r.entity, *r.entity_global_uid});
      }
    }
    return out;
  }

  // The rows left out, named once this copy's numbers are back (a card of a task whose UID was set aside is named
  // with the task's number, not the placeholder), and from the incoming rows' own images when the row is nowhere
  // now (made and deleted on another copy between two pulls).
  Result<void> nomina_escluse() {
    if (p_.esclusi_utente.empty()) return {};
    Etichettatore et(db_, &a_.finale, &hub_file_);
    ricorda_immagini(et);
    et.cerca_anche_nella_storia(schema_);
    for (const auto& k : p_.esclusi_utente) {
      if (!a_.finale.count(k)) continue;
      auto e = et.di(k);
      if (!e) return errore(e.error());
      esito_.non_applicate.push_back(nome_in_frase(k.first, *e, k.second) + ": escluso da questo pull");
    }
    return {};
  }

  // The rows brought back with only what hung from them in the packages counted, each named with what that means for
  // this copy.
  Result<void> nomina_senza_sotto() {
    if (ritorno_.senza_sotto().empty()) return {};
    Etichettatore et(db_, &a_.finale, &hub_file_);
    for (const auto& k : ritorno_.senza_sotto()) {
      auto e = et.di(k);
      if (!e) return errore(e.error());
      esito_.non_applicate.push_back(
          nome_in_frase(k.first, *e, k.second) +
          ": torna con le sole righe che ne dipendevano nei package di applied/ contati da questa copia, perché "
          "hub.evmproj è danneggiato e quei package non dicono se sull'hub ce n'erano altre — questa copia non può "
          "fondare il nuovo hub: fondalo da un'altra copia, oppure rimetti hub.evmproj dalla copia di riserva della "
          "cartella e riparti dal file dell'hub");
    }
    return {};
  }

  void ricorda_immagini(Etichettatore& et) const { ricorda_pacchetti(et, a_.hub.pacchetti); }

  Result<void> etichetta_esito() {
    Etichettatore et(db_, &a_.finale, &hub_file_);
    for (auto& r : esito_.rinumerati) {
      auto e = et.di({r.entity, r.entity_global_uid});
      if (!e) return errore(e.error());
      r.etichetta = std::move(*e);
    }
    // A removed row is gone from this file, and often from the hub's: it is named from the row as it was, as an
    // incoming deletion carries it or as this copy last committed it, and so are the rows its label reads from (a
    // field value's report and field, a card's column).
    ricorda_immagini(et);
    for (const auto& [k, riga] : sostituite_.immagini) et.ricorda(k, &riga);
    et.cerca_anche_nella_storia(schema_);
    for (auto& r : esito_.rimosse) {
      auto e = et.di({r.entity, r.entity_global_uid});
      if (!e) return errore(e.error());
      r.etichetta = std::move(*e);
      // What it held, when it held something a person wrote that its name does not say.
      auto riga = et.riga_di({r.entity, r.entity_global_uid});
      if (!riga) return errore(riga.error());
      if (*riga) {
        if (auto c = contenuto_riga(r.entity, **riga)) r.contenuto = std::move(*c);
      }
    }
    return {};
  }

  Db& db_;
  const fs::path& hub_;
  const SchemaSync& schema_;
  HubInLettura& hub_file_;
  Analisi& a_;
  CercaRighe cerca_;
  FormaLocale forma_;
  Piano p_;
  EsitoPull esito_;
  std::string uid_pull_;
  std::map<Chiave, CommitInAttesa> commit_di_;
  std::map<Chiave, std::optional<Json>> base_nota_;          // each pending row as the hub had it
  std::map<Chiave, std::optional<Json>> basi_;               // rows as the hub has them at the revision reached
  std::map<Chiave, std::map<std::string, Json>> fusioni_;    // members this copy keeps on rows both changed
  std::vector<NumeroVoluto> numeri_voluti_;
  RigheCheTornano ritorno_;
  std::set<Chiave> senza_base_;  // rows written here that the hub no longer has at the revision reached
  std::map<Chiave, Json> basi_dal_hub_;  // rows written here that go back over the hub's own (a link it emptied)
  bool arrivano_eliminazioni_ = false;  // an incoming row deletes one (read before the incoming rows' list goes)
  Sostituite sostituite_;
};

}  // namespace

const RisoluzioneSync* trova_risoluzione(const Conflitto& c, const std::vector<RisoluzioneSync>& risoluzioni) {
  for (const auto& r : risoluzioni) {
    if (r.entity != c.entity || r.entity_global_uid != c.entity_global_uid) continue;
    if (c.tipo == TipoConflitto::campo_diverso) {
      if (r.campo && *r.campo == c.campo) return &r;
    } else if (!r.campo) {
      return &r;
    }
  }
  return nullptr;
}

Result<AnteprimaPull> anteprima_pull(Db& db, const fs::path& hub) {
  auto raggiungibile = verifica_hub_raggiungibile(hub);
  if (!raggiungibile) return errore(raggiungibile.error());
  // As the pull itself does first: pushes of this copy that the hub accepted without this copy recording it (the
  // push was ended right after) are recorded, so that the preview reads what the pull will read.
  auto c = riconcilia_push_in_volo(db, hub);
  if (!c) return errore(c.error());
  auto coerente = LetturaCoerente::apri(db);
  if (!coerente) return errore(coerente.error());
  auto schema = SchemaSync::leggi(db);
  if (!schema) return errore(schema.error());
  auto segreto = leggi_sync_secret(db);
  if (!segreto) return errore(segreto.error());
  HubInLettura hub_file(hub, *segreto);
  auto a = analizza(db, hub, *schema, hub_file);
  if (!a) return errore(a.error());
  // What a re-join left this copy to answer: where the pull asks about the same field or row deletion, its own
  // question is the one asked; the others come beside the pull's, on rows the incoming rows may not bring.
  auto domande = domande_aperte(db, &*a);
  if (!domande) return errore(domande.error());
  CercaRighe qui(db);
  AnteprimaPull p;
  p.pacchetti = a->pacchetti_letti();
  p.conflitti = std::move(a->conflitti);
  for (auto& d : conflitti_da_mostrare(*domande)) p.conflitti.push_back(std::move(d));
  // What each side changed per entity is in the conflicts now, and nothing below reads it: its room goes back
  // before the preview's lines are made.
  IndiceEntita().swap(a->miei);
  IndiceEntita().swap(a->loro);
  p.righe = righe_anteprima(a->hub.righe_in_arrivo, p.conflitti);
  // What this copy already holds, or pushed itself, is no news to it: a row already in the file (a copy restored from
  // an older backup of itself meets the rows it had made and pushed since), and every row of a package this copy
  // pushed, which names one of this copy's own commits. A package's rows come in the order of their commits, so the
  // first one tells: a restored copy holds the older commits of its own later packages.
  std::set<Chiave> proprie;
  {
    auto st = db.prepare(
        "SELECT 1 FROM audit_log WHERE local_seq = ?1 AND entity = ?2 AND "
        "(json_extract(after_json, '$.global_uid') = ?3 OR json_extract(before_json, '$.global_uid') = ?3) LIMIT 1");
    if (!st) return errore(st.error());
    for (const auto& pk : a->hub.pacchetti) {
      bool propria = false;
      for (const auto& r : pk.firmato.package.righe) {
        if (!r.entity_global_uid) continue;
        st->reset();
        st->bind_int64(1, r.local_seq);
        st->bind_text(2, r.entity);
        st->bind_text(3, *r.entity_global_uid);
        auto x = st->step();
        if (!x) return errore(x.error());
        propria = *x;
        break;
      }
      if (!propria) continue;
      for (const auto& r : pk.firmato.package.righe) {
        if (r.entity_global_uid) proprie.insert({r.entity, *r.entity_global_uid});
      }
    }
  }
  RigheInUscita uscita(db);
  Etichettatore et(db, &a->finale, &hub_file);
  // A row made and deleted on another copy since this copy's last pull is nowhere now: it is named as the incoming
  // deletion carries it.
  ricorda_pacchetti(et, a->hub.pacchetti);
  for (auto& r : p.righe) {
    auto id_qui = qui.rowid(r.entity, r.entity_global_uid);
    if (!id_qui) return errore(id_qui.error());
    if (r.e_nuova && (*id_qui || proprie.count({r.entity, r.entity_global_uid}))) r.e_nuova = false;
    // A member reads "before" as this copy holds it, and is listed only when the pull changes it here: an incoming
    // row with no row before (the first change of an imported row) names every member, most of them as they are.
    if (*id_qui && !r.eliminata) {
      // Only the members the row changes are read of this copy's row.
      auto mia = uscita.riga(r.entity, **id_qui, [&](std::string_view nome) {
        return std::any_of(r.campi.begin(), r.campi.end(), [&](const CampoModificato& c) { return c.campo == nome; });
      });
      if (!mia) return errore(mia.error());
      if (*mia) leggi_come_qui(r.campi, **mia);
    }
    auto e = et.di({r.entity, r.entity_global_uid});
    if (!e) return errore(e.error());
    r.etichetta = std::move(*e);
    r.escludibile = !a->non_escludibili.count({r.entity, r.entity_global_uid});
    // Only what a person reads and sees change: no global id or password hash, and no member that is empty on both
    // sides (a new row's empty public key is no news).
    std::erase_if(r.campi, [&](const CampoModificato& c) {
      return !membro_leggibile(r.entity, c.campo) || (c.valore_prima.is_null() && c.valore_dopo.is_null());
    });
    // A row the pull deletes from this file: whether this copy made it (the other row with the same day may be
    // another copy's), and what it holds, since the row shows no members.
    if (r.eliminata) {
      if (*id_qui) {
        auto mia = fatta_su_questa_copia(db, r.entity, **id_qui);
        if (!mia) return errore(mia.error());
        r.di_questa_copia = *mia;
        auto riga = et.riga_di({r.entity, r.entity_global_uid});
        if (!riga) return errore(riga.error());
        if (*riga) {
          if (auto c = contenuto_riga(r.entity, **riga)) r.contenuto = std::move(*c);
        }
      }
    }
    for (auto& c : r.campi) {
      auto prima = et.riferimento(*schema, r.entity, c.campo, c.valore_prima);
      if (!prima) return errore(prima.error());
      c.riferimento_prima = std::move(*prima);
      auto dopo = et.riferimento(*schema, r.entity, c.campo, c.valore_dopo);
      if (!dopo) return errore(dopo.error());
      c.riferimento_dopo = std::move(*dopo);
    }
  }
  return p;
}

Result<EsitoPull> esegui_pull(Db& db, const fs::path& hub, const std::vector<RisoluzioneSync>* risoluzioni,
                              const std::vector<EsclusioneSync>& escludi) {
  auto raggiungibile = verifica_hub_raggiungibile(hub);
  if (!raggiungibile) return errore(raggiungibile.error());
  // Pushes of this copy that the hub accepted are recorded first: their rows are this copy's own.
  auto c = riconcilia_push_in_volo(db, hub);
  if (!c) return errore(c.error());
  // Everything up to the application only reads; the application takes its own write transaction.
  auto coerente = LetturaCoerente::apri(db);
  if (!coerente) return errore(coerente.error());
  auto schema = SchemaSync::leggi(db);
  if (!schema) return errore(schema.error());
  auto segreto = leggi_sync_secret(db);
  if (!segreto) return errore(segreto.error());
  HubInLettura hub_file(hub, *segreto);
  auto a = analizza(db, hub, *schema, hub_file);
  if (!a) return errore(a.error());
  auto domande = domande_aperte(db, &*a);
  if (!domande) return errore(domande.error());
  EsitoPull esito;
  if (a->niente_di_nuovo() && domande->empty()) return esito;

  // Applying whole rows over changes that are not in a version would overwrite them with nothing to show for it.
  auto sospese = conta_modifiche_non_salvate(db);
  if (!sospese) return errore(sospese.error());
  if (*sospese > 0) {
    return errore(frase_modifiche_non_salvate(*sospese, "prima del pull"));
  }
  if (!risoluzioni && (!a->conflitti.empty() || !domande->empty())) {
    esito.conflitti = std::move(a->conflitti);
    for (auto& d : conflitti_da_mostrare(*domande)) esito.conflitti.push_back(std::move(d));
    return esito;
  }
  static const std::vector<RisoluzioneSync> kNessuna;
  const auto& scelte = risoluzioni ? *risoluzioni : kNessuna;
  std::set<Chiave> escluse;
  for (const auto& e : escludi) escluse.insert({e.entity, e.entity_global_uid});
  auto risposte = verifica_risposte(*domande, scelte, escluse);
  if (!risposte) return errore(risposte.error());
  if (a->niente_di_nuovo()) {
    // Only the re-join's questions: the answers and the record that closes them, in one transaction.
    coerente->chiudi();
    auto tx = Transaction::begin(db);
    if (!tx) return errore(tx.error());
    auto restano = applica_risposte(db, *domande, scelte, escluse);
    if (!restano) return errore(restano.error());
    auto log = scrivi_log_pull(db, hub, *restano, {});
    if (!log) return errore(log.error());
    auto k = tx->commit();
    if (!k) return errore(k.error());
    return esito;
  }
  auto piano = decidi(db, *schema, *a, scelte, escludi);
  if (!piano) return errore(piano.error());
  auto dove = tieni_dove_stanno_le_risposte(*domande, scelte, escluse, *schema, *a, *piano);
  if (!dove) return errore(dove.error());
  Pull p(db, hub, *schema, hub_file, *a, std::move(*piano));
  auto l = p.leggi_stato_locale();
  if (!l) return errore(l.error());
  p.dopo_l_applicazione_ = [&]() { return applica_risposte(db, *domande, scelte, escluse); };
  coerente->chiudi();
  return p.applica();
}

}  // namespace sincro

/*
 * Handlers that connect a project file with its hub folder and turn the sync core's results into
 * JSON. Apart from the restart from the hub, each opens the existing database itself; push,
 * preview and both pulls then read the hub folder stored in it and stop if none is set. The usual
 * path for a reviewed pull is preview, then sync_applica_pull with the user's answers, whereas
 * sync_pull runs without any. Both pulls share one reply builder, so their replies keep the same
 * shape.
 */
#include "app/gestori/sync.h"

#include <filesystem>

#include "evm-db/apertura.h"
#include "evm-sync/pull.h"
#include "evm-sync/push.h"
#include "evm-sync/riparti.h"
#include "evm-sync/stato_copia.h"
#include "evm-sync/trasporto.h"

namespace {

// An empty optional becomes an explicit JSON null, so the key stays in the reply.
Json opz(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }
Json opz(const std::optional<int64_t>& v) { return v ? Json(*v) : Json(nullptr); }

// Turns a missing hub folder into an error, for the commands that can't work without one.
// sync_stato calls leggi_hub_folder directly instead, since there a missing folder is a normal
// state.
Result<std::string> cartella_hub(Db& db) {
  auto h = leggi_hub_folder(db);
  if (!h) return errore(h.error());
  if (!*h) return errore("nessuna cartella di sync configurata");
  // The first star opens the Result, the second the optional inside it; both were checked above.
  return **h;
}

Json rinumerati_json(const std::vector<sincro::Rinumerazione>& v) {
  Json r = Json::array();
  for (const auto& x : v) {
    r.push_back({{"entity", x.entity}, {"entityGlobalUid", x.entity_global_uid}, {"campo", x.campo},
                 {"valorePrima", x.valore_prima}, {"valoreDopo", x.valore_dopo}, {"etichetta", x.etichetta}});
  }
  return r;
}

// Serves two reply members: `rimosse` after a pull and `unite` after a restart from the hub.
Json rimosse_json(const std::vector<sincro::RigaRimossa>& v) {
  Json m = Json::array();
  for (const auto& x : v) {
    Json riga = {{"entity", x.entity}, {"entityGlobalUid", x.entity_global_uid}, {"motivo", x.motivo},
                 {"etichetta", x.etichetta}};
    // The key is left out when there is no content, so a reader must test for its presence and not
    // for null.
    if (!x.contenuto.is_null()) riga["contenuto"] = x.contenuto;
    m.push_back(std::move(riga));
  }
  return m;
}

// The lists are present even when empty, unlike `nonApplicate` in the push reply.
Json esito_pull_json(const sincro::EsitoPull& e) {
  Json j = Json::object();
  j["pacchettiApplicati"] = e.pacchetti_applicati;
  j["nuovaRevisione"] = opz(e.nuova_revisione);
  Json c = Json::array();
  for (const auto& x : e.conflitti) c.push_back(sincro::conflitto_json(x));
  j["conflitti"] = std::move(c);
  Json n = Json::array();
  for (const auto& x : e.non_applicate) n.push_back(x);
  j["nonApplicate"] = std::move(n);
  j["rinumerati"] = rinumerati_json(e.rinumerati);
  j["rimosse"] = rimosse_json(e.rimosse);
  return j;
}

}  // namespace

// A failed local read fails the whole command, but a failed hub read does not, so the local counts
// can still be shown while the hub is away.
Result<Json> sync_stato(const ArgsSyncStato& a) {
  auto db = apri_database(a.percorso, ModoApertura::esistente);
  if (!db) return errore(db.error());
  auto hub = leggi_hub_folder(*db);
  if (!hub) return errore(hub.error());
  auto stato = leggi_stato_sync_hub(*db);
  if (!stato) return errore(stato.error());
  auto in_attesa = sincro::conta_commit_in_attesa(*db);
  if (!in_attesa) return errore(in_attesa.error());
  auto non_salvate = conta_modifiche_non_salvate(*db);
  if (!non_salvate) return errore(non_salvate.error());
  // Stays empty both when no hub is set and when its state can't be read; `hubConfigurato` in the
  // reply tells the two cases apart.
  std::optional<int64_t> rev_hub;
  if (*hub) {
    // An unreachable or unreadable hub shows as no revision ("unreachable" on the screen), never as revision 0.
    auto s = sincro::leggi_stato_hub(std::filesystem::path(**hub));
    if (s) rev_hub = s->revision;
  }
  Json j = Json::object();
  j["hubConfigurato"] = hub->has_value();
  j["cartella"] = opz(*hub);
  j["commitLocaliInAttesa"] = *in_attesa;
  j["modificheNonSalvate"] = *non_salvate;
  // Without a stored sync state this member and both timestamps are null. With one, the revision
  // is a number but either timestamp may still be null.
  j["revisioneNota"] = *stato ? Json((*stato)->last_known_hub_revision) : Json(nullptr);
  j["revisioneHub"] = opz(rev_hub);
  j["ultimoPush"] = *stato ? opz((*stato)->last_push_at) : Json(nullptr);
  j["ultimoPull"] = *stato ? opz((*stato)->last_pull_at) : Json(nullptr);
  return j;
}

Result<Json> sync_configura_hub(const ArgsSyncConfiguraHub& a) {
  auto db = apri_database(a.percorso, ModoApertura::esistente);
  if (!db) return errore(db.error());
  auto r = sincro::configura_hub(*db, std::filesystem::path(a.cartella));
  if (!r) return errore(r.error());
  return Json(nullptr);
}

Result<Json> sync_push(const ArgsSyncPush& a) {
  auto db = apri_database(a.percorso, ModoApertura::esistente);
  if (!db) return errore(db.error());
  auto hub = cartella_hub(*db);
  if (!hub) return errore(hub.error());
  auto e = sincro::esegui_push(*db, *hub);
  if (!e) return errore(e.error());
  Json j = Json::object();
  j["inviato"] = e->inviato;
  j["nuovaRevisione"] = opz(e->nuova_revisione);
  // Only a push that has something to say gets the member: the reply of every other push stays as it was.
  if (!e->non_applicate.empty()) {
    Json n = Json::array();
    for (const auto& x : e->non_applicate) n.push_back(x);
    j["nonApplicate"] = std::move(n);
  }
  return j;
}

// Pulls without a review step.
Result<Json> sync_pull(const ArgsSyncPull& a) {
  auto db = apri_database(a.percorso, ModoApertura::esistente);
  if (!db) return errore(db.error());
  auto hub = cartella_hub(*db);
  if (!hub) return errore(hub.error());
  // The null pointer means that no list of answers was given, and the empty braces exclude no row.
  auto e = sincro::esegui_pull(*db, *hub, nullptr, {});
  if (!e) return errore(e.error());
  return esito_pull_json(*e);
}

// Reports the packages, rows and conflicts of a pull; the user's decisions on them come back
// through sync_applica_pull.
Result<Json> sync_anteprima_pull(const ArgsSyncAnteprimaPull& a) {
  auto db = apri_database(a.percorso, ModoApertura::esistente);
  if (!db) return errore(db.error());
  auto hub = cartella_hub(*db);
  if (!hub) return errore(hub.error());
  auto p = sincro::anteprima_pull(*db, *hub);
  if (!p) return errore(p.error());
  Json j = Json::object();
  j["pacchetti"] = p->pacchetti;
  Json righe = Json::array();
  for (const auto& r : p->righe) righe.push_back(sincro::riga_anteprima_json(r));
  j["righe"] = std::move(righe);
  Json c = Json::array();
  for (const auto& x : p->conflitti) c.push_back(sincro::conflitto_json(x));
  j["conflitti"] = std::move(c);
  return j;
}

// The pull that carries the user's answers: which side to take for a field, and which entities to
// leave out.
Result<Json> sync_applica_pull(const ArgsSyncApplicaPull& a) {
  auto db = apri_database(a.percorso, ModoApertura::esistente);
  if (!db) return errore(db.error());
  auto hub = cartella_hub(*db);
  if (!hub) return errore(hub.error());
  std::vector<sincro::RisoluzioneSync> ris;
  // Brace initialisation goes by position, so the order of entity, uid, field and side must match
  // the members of RisoluzioneSync.
  for (const auto& r : a.risoluzioni) ris.push_back({r.entity, r.entity_global_uid, r.campo, r.lato});
  std::vector<sincro::EsclusioneSync> esc;
  for (const auto& e : a.escludi) esc.push_back({e.entity, e.entity_global_uid});
  // The address of `ris` is passed even when the list is empty, so the core can tell an empty set
  // of answers from the null of sync_pull.
  auto e = sincro::esegui_pull(*db, *hub, &ris, esc);
  if (!e) return errore(e.error());
  return esito_pull_json(*e);
}

// Passes the path and not an open database, so no connection of this handler is held on the file
// while the core replaces the copy.
Result<Json> sync_riparti_da_hub(const ArgsSyncRipartiDaHub& a) {
  auto e = sincro::riparti_da_hub(a.percorso);
  if (!e) return errore(e.error());
  Json j = Json::object();
  j["copiaPrecedente"] = e->copia_precedente;
  j["righeRiportate"] = e->righe_riportate;
  j["revisione"] = e->revisione;
  j["rinumerati"] = rinumerati_json(e->rinumerati);
  j["unite"] = rimosse_json(e->unite);
  // These questions use the same conflict format as the preview, and the rows in `preseDalHub` the
  // same format as the preview rows.
  Json domande = Json::array();
  for (const auto& c : e->domande) domande.push_back(sincro::conflitto_json(c));
  j["domande"] = std::move(domande);
  Json prese = Json::array();
  for (const auto& r : e->prese_dal_hub) prese.push_back(sincro::riga_anteprima_json(r));
  j["preseDalHub"] = std::move(prese);
  j["daInviare"] = e->da_inviare;
  return j;
}

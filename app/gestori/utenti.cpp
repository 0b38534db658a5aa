/*
 * Handlers for login and user management. Each opens a connection to the project file, makes one
 * call into the `auth` core and returns its error or a reply. No transaction is opened here,
 * unlike in the resource and task handlers. The commands that change data answer with null on
 * success.
 */
#include "app/gestori/utenti.h"

#include "app/gestori/valori_json.h"
#include "evm-db/apertura.h"
#include "evm-db/auth/accesso.h"
#include "evm-db/auth/utenti.h"

namespace {

// Starts from an explicit array, so a user without roles yields [] and not null.
Json ruoli_json(const std::vector<std::string>& ruoli) {
  Json a = Json::array();
  for (const auto& r : ruoli) a.push_back(r);
  return a;
}

template <class S>
void utente_connesso_campi(S& s, const auth::UtenteConnesso& u) {
  s.campo("id", u.id);
  s.campo("uid", u.uid);
  s.campo("nome", u.nome);
  s.campo("ruoli", ruoli_json(u.ruoli));
}

Json utente_connesso_json(const auth::UtenteConnesso& u) {
  ComponiJson componi;
  utente_connesso_campi(componi, u);
  return std::move(componi).j;
}

// The list entry adds `attivo` to the fields of the login reply; the two key lists are separate,
// so a shared key must be changed in both.
template <class S>
void voce_utente_campi(S& s, const auth::VoceUtente& v) {
  s.campo("id", v.id);
  s.campo("uid", v.uid);
  s.campo("nome", v.nome);
  s.campo("ruoli", ruoli_json(v.ruoli));
  s.campo("attivo", v.attivo);
}

}  // namespace

Result<Json> accedi(const ArgsAccedi& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  // The `auth::` qualifier is needed because this handler has the same name as the core function.
  auto u = auth::accedi(c->db, a.user_uid, a.password);
  if (!u) return errore(u.error());
  return utente_connesso_json(*u);
}

Result<TestoJson> utenti_elenco(const ArgsUtentiElenco& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto utenti = auth::elenca_utenti(c->db);
  if (!utenti) return errore(utenti.error());
  return scrivi_lista(*utenti, [](ScrittoreJson& w, const auto& r) { voce_utente_campi(w, r); });
}

Result<Json> crea_utente(const ArgsCreaUtente& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  // The braces fill the new user by position: uid, name, password, roles. The returned id is
  // checked for an error and then dropped.
  auto id = auth::inserisci_utente(c->db, a.attore_id, {a.uid, a.nome, a.password, a.ruoli});
  if (!id) return errore(id.error());
  return Json(nullptr);
}

Result<Json> cambia_password(const ArgsCambiaPassword& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  // Passes the current password along with the new one; reimposta_password passes the actor's id
  // instead.
  auto r = auth::cambia_password_utente(c->db, a.user_id, a.attuale, a.nuova);
  if (!r) return errore(r.error());
  return Json(nullptr);
}

Result<Json> reimposta_password(const ArgsReimpostaPassword& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto r = auth::reimposta_password_utente(c->db, a.attore_id, a.user_id, a.nuova);
  if (!r) return errore(r.error());
  return Json(nullptr);
}

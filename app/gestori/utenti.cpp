#include "app/gestori/utenti.h"

#include "evm-db/apertura.h"
#include "evm-db/auth/accesso.h"
#include "evm-db/auth/utenti.h"

namespace {

Json ruoli_json(const std::vector<std::string>& ruoli) {
  Json a = Json::array();
  for (const auto& r : ruoli) a.push_back(r);
  return a;
}

Json utente_connesso_json(const auth::UtenteConnesso& u) {
  Json j = Json::object();
  j["id"] = u.id;
  j["uid"] = u.uid;
  j["nome"] = u.nome;
  j["ruoli"] = ruoli_json(u.ruoli);
  return j;
}

Json voce_utente_json(const auth::VoceUtente& v) {
  Json j = Json::object();
  j["id"] = v.id;
  j["uid"] = v.uid;
  j["nome"] = v.nome;
  j["ruoli"] = ruoli_json(v.ruoli);
  j["attivo"] = v.attivo;
  return j;
}

}  // namespace

Result<Json> accedi(const ArgsAccedi& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto u = auth::accedi(c->db, a.user_uid, a.password);
  if (!u) return errore(u.error());
  return utente_connesso_json(*u);
}

Result<Json> utenti_elenco(const ArgsUtentiElenco& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto utenti = auth::elenca_utenti(c->db);
  if (!utenti) return errore(utenti.error());
  Json out = Json::array();
  for (const auto& v : *utenti) out.push_back(voce_utente_json(v));
  return out;
}

Result<Json> crea_utente(const ArgsCreaUtente& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto id = auth::inserisci_utente(c->db, a.attore_id, {a.uid, a.nome, a.password, a.ruoli});
  if (!id) return errore(id.error());
  return Json(nullptr);
}

Result<Json> cambia_password(const ArgsCambiaPassword& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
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

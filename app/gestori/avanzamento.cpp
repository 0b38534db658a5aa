/*
 * Answers the progress commands. Each handler opens the project at `percorso`, passes the
 * connection and arguments to a query function and turns the result into JSON; a failed step
 * returns its error at once. The grid is written straight into the caller's ScrittoreJson, the
 * approval queue comes back as finished text, and the other handlers build a Json value. Templated
 * field lists keep the written and the composed form of a record alike.
 */
#include "app/gestori/avanzamento.h"

#include <algorithm>

#include "app/gestori/valori_json.h"
#include "evm-db/apertura.h"
#include "evm-db/pianificazione/task.h"

namespace {

// The history entry's own fields, in reply order, into `j`.
void valori_storico_json(Json& j, const ValoriVoceStorico& v) {
  // Fills an object that the caller has already created, so both history shapes share these keys
  // and add only their own around them.
  j["id"] = v.id;
  j["statusDate"] = v.status_date;
  j["registratoIl"] = v.registrato_il;
  j["stato"] = v.stato;
  j["pct"] = v.pct;
  // Assigned without a condition, so the key is in the reply whether or not the entry has a value.
  j["inizioEffettivo"] = opz_json(v.inizio_effettivo);
  j["fineEffettiva"] = opz_json(v.fine_effettiva);
  j["ac"] = opz_json(v.ac);
  j["ore"] = opz_json(v.ore);
  j["notaAutore"] = opz_json(v.nota_autore);
  j["notaRifiuto"] = opz_json(v.nota_rifiuto);
}

// Calls `scrivi` once per row, in the order the query gave. Starting from Json::array() makes an
// empty history answer [] and not null.
template <class T, class F>
Json lista_json(const std::vector<T>& righe, F scrivi) {
  Json out = Json::array();
  for (const T& r : righe) out.push_back(scrivi(r));
  return out;
}

}  // namespace

// ---- replies ----------------------------------------------------------------------------------------------------

template <class S>
void riga_avanzamento_campi(S& s, const RigaAvanzamento& r) {
  // S is ScrittoreJson when the grid is written out and ComponiJson when one Json value is wanted;
  // a field added here reaches both.
  s.campo("uid", r.uid);
  s.campo("nome", r.nome);
  s.campo("pct", r.pct);
  s.campo("inizioEffettivo", r.inizio_effettivo);
  s.campo("fineEffettiva", r.fine_effettiva);
  s.campo("statoUltimaVoce", r.stato_ultima_voce);
  s.campo("notaUltimaVoce", r.nota_ultima_voce);
  s.campo("ac", r.ac);
}

// Taking `j` from the moved `componi` lets the return move the finished value out instead of
// copying it.
Json riga_avanzamento_json(const RigaAvanzamento& r) {
  ComponiJson componi;
  riga_avanzamento_campi(componi, r);
  return std::move(componi).j;
}

// The same arrangement for the approval queue. Note that the key `statusDate` is filled from the
// member `data_di_stato`.
template <class S>
void voce_in_attesa_campi(S& s, const VoceInAttesa& v) {
  s.campo("id", v.id);
  s.campo("uid", v.uid);
  s.campo("nome", v.nome);
  s.campo("pct", v.pct);
  s.campo("inizioEffettivo", v.inizio_effettivo);
  s.campo("fineEffettiva", v.fine_effettiva);
  s.campo("inviatoIl", v.inviato_il);
  s.campo("ac", v.ac);
  s.campo("statusDate", v.data_di_stato);
}

Json voce_in_attesa_json(const VoceInAttesa& v) {
  ComponiJson componi;
  voce_in_attesa_campi(componi, v);
  return std::move(componi).j;
}

// Carries no task keys, because the caller asked for one task by its uid.
Json voce_storico_task_json(const VoceStoricoTask& v) {
  Json j = Json::object();
  valori_storico_json(j, v.valori);
  j["allegati"] = v.allegati;
  return j;
}

// The project-wide lists mix tasks, so each entry names its own before the shared history fields.
Json voce_avanzamento_json(const VoceAvanzamento& v) {
  Json j = Json::object();
  j["taskUid"] = v.task_uid;
  j["taskNome"] = v.task_nome;
  valori_storico_json(j, v.valori);
  j["allegati"] = v.allegati;
  return j;
}

// ---- handlers ---------------------------------------------------------------------------------------------------

Result<void> avanzamento_elenco(const ArgsAvanzamentoElenco& a, ScrittoreJson& w) {
  // Checked before the file is opened, so a refused limit costs no connection.
  if (auto l = verifica_limite(a.limite); !l) return errore(l.error());
  auto c = apri_connessione_elenco(a.percorso);
  if (!c) return errore(c.error());
  // The whole list is sized by every task, summaries included, which the index counts at once; a page needs the
  // exact number of rows for its `totale`.
  auto n = a.limite ? conta_righe_avanzamento(c->db, c->project_id) : conta_task_progetto(c->db, c->project_id);
  if (!n) return errore(n.error());
  // The third argument is the number of rows to expect: with a limit of 50 it is 50 when 1200 rows
  // were counted and 12 when only 12 were. The last one becomes the page's `totale`, here 1200 or
  // 12, and stays empty for the whole list. The visiting lambda holds `c` by reference, so the
  // connection must stay open until the writing ends.
  return scrivi_visitando(
      w, [&](const auto& f) { return visita_avanzamento(c->db, c->project_id, f, a.limite); },
      [](ScrittoreJson& w, const auto& r) { riga_avanzamento_campi(w, r); },
      static_cast<std::size_t>(a.limite ? std::min(*a.limite, *n) : *n),
      a.limite ? std::optional<int64_t>(*n) : std::nullopt);
}

// Replies with the id of the inserted entry.
Result<Json> registra_avanzamento(const ArgsRegistraAvanzamento& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto id = inserisci_voce_avanzamento(c->db, c->project_id, a.voce);
  if (!id) return errore(id.error());
  return Json(*id);
}

Result<TestoJson> approvazioni_elenco(const ArgsApprovazioniElenco& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto voci = elenca_approvazioni(c->db, c->project_id);
  if (!voci) return errore(voci.error());
  // Written directly as text from the rows, with no Json tree in between.
  return scrivi_lista(*voci, [](ScrittoreJson& w, const auto& r) { voce_in_attesa_campi(w, r); });
}

Result<Json> approva_voce(const ArgsApprovaVoce& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto r = approva_voce_avanzamento(c->db, a.voce_id);
  if (!r) return errore(r.error());
  // A decision has nothing to report beyond its success, so the reply is null.
  return Json(nullptr);
}

Result<Json> respingi_voce(const ArgsRespingiVoce& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto r = respingi(c->db, a.voce_id, a.nota);
  if (!r) return errore(r.error());
  return Json(nullptr);
}

Result<Json> storico_avanzamento(const ArgsStoricoAvanzamento& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto voci = elenca_storico_task(c->db, c->project_id, a.uid);
  if (!voci) return errore(voci.error());
  return lista_json(*voci, voce_storico_task_json);
}

Result<Json> storico_avanzamento_progetto(const ArgsStoricoAvanzamentoProgetto& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto voci = elenca_storico_progetto(c->db, c->project_id);
  if (!voci) return errore(voci.error());
  return lista_json(*voci, voce_avanzamento_json);
}

Result<Json> storico_avanzamento_senza_giorno(const ArgsStoricoAvanzamentoSenzaGiorno& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  // `da` and `a` reach the query as the texts received; if it refuses them, its error is the
  // reply.
  auto voci = elenca_storico_senza_giorno(c->db, c->project_id, a.da, a.a);
  if (!voci) return errore(voci.error());
  return lista_json(*voci, voce_avanzamento_json);
}

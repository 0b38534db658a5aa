#include "app/comandi/record.h"

namespace {

std::string campo(std::string_view chiave, std::string_view motivo) {
  return "campo `" + std::string(chiave) + "`: " + std::string(motivo);
}

// A JSON object whose values are all numbers.
Result<TabellaNumeri> come_tabella(const Json& v) {
  if (!v.is_object()) return errore(LettoreArgomenti::tipo_errato(v, "una tabella di numeri"));
  TabellaNumeri t;
  t.reserve(v.size());
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (!it->is_number()) return errore("voce `" + it.key() + "`: " + LettoreArgomenti::tipo_errato(*it, "un numero"));
    t.emplace_back(it.key(), it->get<double>());
  }
  return t;
}

Result<TabellaNumeri> tabella_o_vuota(const LettoreCampi& c, std::string_view chiave) {
  const Json* v = c.valore(chiave);
  if (!v) return TabellaNumeri{};
  auto t = come_tabella(*v);
  if (!t) return errore(campo(chiave, t.error()));
  return t;
}

Result<std::vector<TabellaNumeri>> tabelle_o_vuote(const LettoreCampi& c, std::string_view chiave) {
  const Json* v = c.valore(chiave);
  if (!v) return std::vector<TabellaNumeri>{};
  if (!v->is_array()) return errore(campo(chiave, LettoreArgomenti::tipo_errato(*v, "una lista di tabelle")));
  std::vector<TabellaNumeri> out;
  for (std::size_t i = 0; i < v->size(); ++i) {
    auto t = come_tabella((*v)[i]);
    if (!t) return errore(campo(chiave, "elemento " + std::to_string(i) + ": " + t.error()));
    out.push_back(std::move(*t));
  }
  return out;
}

// A nested record with a default when absent; present, it must be a whole record of its type.
template <class T>
Result<T> record_o(const LettoreCampi& c, std::string_view chiave, T predefinito) {
  const Json* v = c.valore(chiave);
  if (!v) return predefinito;
  if (!v->is_object()) return errore(campo(chiave, LettoreArgomenti::tipo_errato(*v, "un oggetto")));
  auto r = decodifica_record(LettoreCampi(*v), std::type_identity<T>{});
  if (!r) return errore(campo(chiave, r.error()));
  return r;
}

template <class T>
Result<std::vector<T>> lista_record_o_vuota(const LettoreCampi& c, std::string_view chiave) {
  const Json* v = c.valore(chiave);
  if (!v) return std::vector<T>{};
  if (!v->is_array()) return errore(campo(chiave, LettoreArgomenti::tipo_errato(*v, "una lista")));
  std::vector<T> out;
  for (std::size_t i = 0; i < v->size(); ++i) {
    const Json& e = (*v)[i];
    if (!e.is_object()) {
      return errore(campo(chiave, "elemento " + std::to_string(i) + ": " + LettoreArgomenti::tipo_errato(e, "un oggetto")));
    }
    auto r = decodifica_record(LettoreCampi(e), std::type_identity<T>{});
    if (!r) return errore(campo(chiave, "elemento " + std::to_string(i) + ": " + r.error()));
    out.push_back(std::move(*r));
  }
  return out;
}

}  // namespace

Result<NuovoTaskInput> decodifica_record(const LettoreCampi& c, std::type_identity<NuovoTaskInput>) {
  NuovoTaskInput r;
  std::string m;
  if (!prendi(r.nome, c.testo("nome"), m) || !prendi(r.codice_wbs, c.testo_opz("codiceWbs"), m) ||
      !prendi(r.inizio, c.testo_opz("inizio"), m) || !prendi(r.fine, c.testo_opz("fine"), m) ||
      !prendi(r.durata_giorni, c.numero_opz("durataGiorni"), m) || !prendi(r.milestone, c.flag_o("milestone", false), m)) {
    return errore(m);
  }
  return r;
}

Result<BacOptions> decodifica_record(const LettoreCampi& c, std::type_identity<BacOptions>) {
  BacOptions r;
  std::string m;
  if (!prendi(r.overhead_pct, c.numero("overheadPct"), m) || !prendi(r.apply_overhead, c.flag("applyOverhead"), m) ||
      !prendi(r.contingency_pct, c.numero("contingencyPct"), m) ||
      !prendi(r.apply_contingency, c.flag("applyContingency"), m)) {
    return errore(m);
  }
  return r;
}

Result<CommitOptions> decodifica_record(const LettoreCampi& c, std::type_identity<CommitOptions>) {
  CommitOptions r;
  std::string m;
  if (!prendi(r.bac, record_o<BacOptions>(c, "bac", BacOptions{}), m) ||
      !prendi(r.baseline_kind, c.testo_o("baselineKind", "startup"), m) ||
      !prendi(r.lock_baseline, c.flag_o("lockBaseline", false), m) ||
      !prendi(r.status_date, c.testo_opz("statusDate"), m)) {
    return errore(m);
  }
  return r;
}

Result<CacheExport> decodifica_record(const LettoreCampi& c, std::type_identity<CacheExport>) {
  CacheExport r;
  std::string m;
  if (!prendi(r.righe, tabelle_o_vuote(c, "righe"), m) || !prendi(r.sintesi, tabella_o_vuota(c, "sintesi"), m) ||
      !prendi(r.checkpoint, tabelle_o_vuote(c, "checkpoint"), m) || !prendi(r.buffer, tabella_o_vuota(c, "buffer"), m)) {
    return errore(m);
  }
  return r;
}

Result<OpzioniEsportazione> decodifica_record(const LettoreCampi& c, std::type_identity<OpzioniEsportazione>) {
  OpzioniEsportazione r;
  std::string m;
  if (!prendi(r.data_di_stato, c.testo_opz("dataDiStato"), m) || !prendi(r.con_formule, c.flag_o("conFormule", true), m)) {
    return errore(m);
  }
  return r;
}

Result<NuovoProblema> decodifica_record(const LettoreCampi& c, std::type_identity<NuovoProblema>) {
  NuovoProblema r;
  std::string m;
  if (!prendi(r.code, c.testo("code"), m) || !prendi(r.severity, c.testo("severity"), m) ||
      !prendi(r.category, c.testo("category"), m) || !prendi(r.task_uid, c.testo_opz("taskUid"), m) ||
      !prendi(r.wbs_codice, c.testo_opz("wbsCodice"), m) || !prendi(r.scope_id, c.intero_opz("scopeId"), m) ||
      !prendi(r.message, c.testo("message"), m) || !prendi(r.suggestion, c.testo_opz("suggestion"), m)) {
    return errore(m);
  }
  return r;
}

Result<Firma> decodifica_record(const LettoreCampi& c, std::type_identity<Firma>) {
  Firma r;
  std::string m;
  if (!prendi(r.role, c.testo("role"), m) || !prendi(r.name, c.testo_o("name", ""), m) ||
      !prendi(r.date, c.testo_o("date", ""), m)) {
    return errore(m);
  }
  return r;
}

Result<DatiDocumento> decodifica_record(const LettoreCampi& c, std::type_identity<DatiDocumento>) {
  DatiDocumento r;
  std::string m;
  if (!prendi(r.title, c.testo("title"), m) || !prendi(r.doc_code, c.testo_opz("docCode"), m) ||
      !prendi(r.revision, c.testo_o("revision", ""), m) || !prendi(r.category, c.testo_o("category", ""), m) ||
      !prendi(r.state, c.testo_o("state", "draft"), m) || !prendi(r.body_md, c.testo_o("bodyMd", ""), m) ||
      !prendi(r.header_text, c.testo_o("headerText", ""), m) || !prendi(r.footer_text, c.testo_o("footerText", ""), m) ||
      !prendi(r.signatures, lista_record_o_vuota<Firma>(c, "signatures"), m) ||
      !prendi(r.signatures_position, c.testo_o("signaturesPosition", "end"), m) ||
      !prendi(r.logo_data_url, c.testo_opz("logoDataUrl"), m) || !prendi(r.show_logo, c.flag_o("showLogo", true), m) ||
      !prendi(r.template_key, c.testo_opz("templateKey"), m)) {
    return errore(m);
  }
  return r;
}

Result<Risoluzione> decodifica_record(const LettoreCampi& c, std::type_identity<Risoluzione>) {
  Risoluzione r;
  std::string m;
  if (!prendi(r.entity, c.testo("entity"), m) || !prendi(r.entity_global_uid, c.testo("entityGlobalUid"), m) ||
      !prendi(r.campo, c.testo_opz("campo"), m) || !prendi(r.lato, c.parola("lato", {"mio", "loro"}), m)) {
    return errore(m);
  }
  return r;
}

Result<EntitaEsclusa> decodifica_record(const LettoreCampi& c, std::type_identity<EntitaEsclusa>) {
  EntitaEsclusa r;
  std::string m;
  if (!prendi(r.entity, c.testo("entity"), m) || !prendi(r.entity_global_uid, c.testo("entityGlobalUid"), m)) {
    return errore(m);
  }
  return r;
}

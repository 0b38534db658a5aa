#include "evm-sync/etichette.h"

#include "evm-db/sync/commit_log.h"
#include "evm-sync/hub_lettura.h"
#include "evm-sync/uscita.h"

namespace sincro {

namespace {

std::optional<std::string> testo(const Json& riga, std::string_view membro, std::size_t massimo = 80) {
  auto it = riga.find(std::string(membro));
  if (it == riga.end() || it->is_null()) return std::nullopt;
  std::string s = it->is_string() ? it->get<std::string>() : json_compatto(*it);
  if (s.size() > massimo) {
    // Cut on a character boundary: never in the middle of a UTF-8 sequence.
    std::size_t n = massimo;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    s = s.substr(0, n) + "…";
  }
  return s;
}

}  // namespace

Result<std::optional<Json>> Etichettatore::riga(const Chiave& k) {
  auto m = memoria_.find(k);
  if (m != memoria_.end()) return m->second;
  std::optional<Json> trovata;
  if (in_arrivo_) {
    auto it = in_arrivo_->find(k);
    if (it != in_arrivo_->end() && it->second) trovata = it->second;
  }
  if (!trovata) {
    auto id = cerca_.rowid(k.first, k.second);
    if (!id) return errore(id.error());
    if (*id) {
      auto r = RigheInUscita(db_).riga(k.first, **id);
      if (!r) return errore(r.error());
      trovata = std::move(*r);
    }
  }
  if (!trovata && hub_) {
    // The hub file is a courtesy here: a label without it is only less complete.
    auto h = hub_->riga(k.first, k.second);
    if (h && *h) trovata = **h;
  }
  if (!trovata) {
    auto im = immagini_.find(k);
    if (im != immagini_.end() && im->second && im->second->is_object()) trovata = *im->second;
  }
  if (!trovata && storia_) {
    auto st = dalla_storia(k);
    if (!st) return errore(st.error());
    trovata = std::move(*st);
  }
  memoria_.emplace(k, trovata);
  return trovata;
}

Result<std::optional<std::string>> Etichettatore::membro_di(std::string_view tabella, const Json& riga,
                                                            std::string_view colonna, std::string_view membro) {
  auto it = riga.find(std::string(colonna));
  if (it == riga.end() || !it->is_string()) return std::optional<std::string>{};
  auto r = this->riga({std::string(tabella), it->get<std::string>()});
  if (!r) return errore(r.error());
  if (!*r) return std::optional<std::string>{};
  return testo(**r, membro);
}

Result<Json> Etichettatore::riferimento(const SchemaSync& schema, std::string_view tabella, std::string_view colonna,
                                        const Json& valore) {
  if (!valore.is_string()) return Json(nullptr);
  auto rif = schema.riferimento(tabella, colonna);
  if (!rif) return Json(nullptr);
  const Chiave k{std::string(rif->riferita), valore.get<std::string>()};
  auto e = di(k);
  if (!e) return errore(e.error());
  return Json{{"entity", k.first}, {"entityGlobalUid", k.second}, {"etichetta", std::move(*e)}};
}

void Etichettatore::cerca_anche_nella_storia(const SchemaSync& schema) {
  storia_ = true;
  schema_ = &schema;
  // What was looked for before and not found may be found now.
  std::erase_if(memoria_, [](const auto& m) { return !m.second; });
}

Result<std::optional<Json>> Etichettatore::dalla_storia(const Chiave& k) {
  // The last commit whose row, before or after, is this one: a deletion keeps the row in before_json.
  auto st = db_.prepare(
      "SELECT COALESCE(after_json, before_json) FROM audit_log WHERE entity = ?1 AND "
      "(json_extract(after_json, '$.global_uid') = ?2 OR json_extract(before_json, '$.global_uid') = ?2) "
      "ORDER BY id DESC LIMIT 1");
  if (!st) return errore(st.error());
  st->bind_text(1, k.first);
  st->bind_text(2, k.second);
  auto r = st->step();
  if (!r) return errore(r.error());
  if (!*r || st->col_is_null(0)) return std::optional<Json>{};
  const std::string locale = st->col_text(0);
  // A row that does not read is only left unnamed, as it would be without the history.
  auto u = traduci_riferimenti_in_uscita(db_, k.first, locale);
  if (!u || !*u) return std::optional<Json>{};
  Json j = Json::parse(**u, nullptr, false);
  if (!j.is_object()) return std::optional<Json>{};
  // A reference to a row that went too (a field value's report) comes out empty: the history names it by the
  // global id the referenced row had when this copy last wrote it, so its own label is found the same way.
  if (schema_) {
    const Json riga_locale = Json::parse(locale, nullptr, false);
    for (const auto& rif : schema_->riferimenti_di(k.first)) {
      const std::string colonna(rif.colonna);
      auto v = riga_locale.find(colonna);
      auto t = j.find(colonna);
      if (v == riga_locale.end() || !v->is_number_integer() || (t != j.end() && !t->is_null())) continue;
      auto g = db_.prepare(
          "SELECT json_extract(COALESCE(after_json, before_json), '$.global_uid') FROM audit_log "
          "WHERE entity = ?1 AND entity_id = ?2 ORDER BY id DESC LIMIT 1");
      if (!g) return errore(g.error());
      g->bind_text(1, rif.riferita);
      g->bind_int64(2, v->get<int64_t>());
      auto rg = g->step();
      if (!rg) return errore(rg.error());
      if (*rg && !g->col_is_null(0)) j[colonna] = g->col_text(0);
    }
  }
  return std::optional<Json>(std::move(j));
}

Result<Json> Etichettatore::di(const Chiave& k) {
  auto r = riga(k);
  if (!r) return errore(r.error());
  if (!*r) return Json::object();
  return da_riga(k.first, **r);
}

Result<Json> Etichettatore::da_riga(std::string_view t, const Json& riga) {
  Json e = Json::object();
  auto metti = [&](const char* chiave, const std::optional<std::string>& v) {
    if (v) e[chiave] = *v;
  };
  auto da = [&](const char* chiave, std::string_view tabella, std::string_view colonna,
                std::string_view membro) -> Result<void> {
    auto v = membro_di(tabella, riga, colonna, membro);
    if (!v) return errore(v.error());
    metti(chiave, *v);
    return {};
  };
  Result<void> ok;
  if (t == "task") {
    metti("codice", testo(riga, "uid_source"));
    metti("nome", testo(riga, "name"));
  } else if (t == "wbs") {
    metti("codice", testo(riga, "code"));
    metti("nome", testo(riga, "name"));
  } else if (t == "kanban_board" || t == "resource" || t == "scope" || t == "control_account" || t == "baseline" ||
             t == "daily_report_field_def") {
    metti("nome", testo(riga, "name"));
  } else if (t == "kanban_column") {
    metti("nome", testo(riga, "name"));
    ok = da("lavagna", "kanban_board", "board_id", "name");
  } else if (t == "kanban_subtask") {
    metti("nome", testo(riga, "name"));
    ok = da("task", "task", "task_id", "uid_source");
    if (ok) ok = da("colonna", "kanban_column", "column_id", "name");
    if (ok) {
      auto c = membro_di("kanban_column", riga, "column_id", "board_id");
      if (!c) return errore(c.error());
      if (*c) {
        auto b = this->riga({"kanban_board", **c});
        if (!b) return errore(b.error());
        if (*b) metti("lavagna", testo(**b, "name"));
      }
    }
  } else if (t == "kanban_subtask_note") {
    metti("nome", testo(riga, "content", 60));
    ok = da("scheda", "kanban_subtask", "subtask_id", "name");
  } else if (t == "daily_report") {
    metti("codice", testo(riga, "report_date"));
  } else if (t == "daily_report_field_value") {
    ok = da("nome", "daily_report_field_def", "field_id", "name");
    if (ok) ok = da("data", "daily_report", "daily_report_id", "report_date");
  } else if (t == "punch_item" || t == "open_point") {
    metti("nome", testo(riga, "description", 60));
    ok = da("task", "task", "task_id", "uid_source");
  } else if (t == "documento") {
    metti("codice", testo(riga, "doc_code"));
    metti("nome", testo(riga, "title"));
  } else if (t == "user_profile") {
    metti("codice", testo(riga, "user_uid"));
    metti("nome", testo(riga, "display_name"));
  } else if (t == "assignment") {
    ok = da("risorsa", "resource", "resource_id", "name");
    if (ok) ok = da("task", "task", "task_id", "uid_source");
  } else if (t == "baseline_scope") {
    ok = da("baseline", "baseline", "baseline_id", "name");
    if (ok) ok = da("codice", "wbs", "wbs_id", "code");
  } else if (t == "baseline_task" || t == "baseline_timephased") {
    ok = da("baseline", "baseline", "baseline_id", "name");
    if (ok) ok = da("task", "task", "task_id", "uid_source");
  } else if (t == "progress_entry") {
    ok = da("task", "task", "task_id", "uid_source");
    metti("data", testo(riga, "entered_at"));
  }
  if (!ok) return errore(ok.error());
  return e;
}

}  // namespace sincro

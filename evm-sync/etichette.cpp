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
      auto r = riga_completa(db_, k.first, **id);
      if (!r) return errore(r.error());
      if (*r) {
        auto u = traduci_riferimenti_in_uscita(db_, k.first, testo_fotografia(**r));
        if (!u) return errore(u.error());
        if (*u) trovata = Json::parse(**u);
      }
    }
  }
  if (!trovata && hub_) {
    // The hub file is a courtesy here: a label without it is only less complete.
    auto h = hub_->riga(k.first, k.second);
    if (h && *h) trovata = **h;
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

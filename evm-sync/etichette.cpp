/*
 * Turns a synchronised row, given by table and global id, into a small label object, and that
 * label into an Italian phrase. A label request looks for the row in a fixed order of places and
 * keeps what it finds, misses included, in a memory shared by later requests. The table then
 * decides which members are read, following references to parent rows through the same lookup.
 * Phrases are built from the label alone, with no database access. The remaining functions tell
 * which members are shown or derived, what text a row carries, and whether this copy created it.
 */
#include "evm-sync/etichette.h"

#include "evm-db/sync/commit_log.h"
#include "evm-sync/hub_lettura.h"
#include "evm-sync/uscita.h"

namespace sincro {

namespace {

// An absent or null member gives none, while an empty string is still a value. Numbers and other
// non-string values come out as compact JSON text. The limit counts bytes, not characters.
std::optional<std::string> testo(const Json& riga, std::string_view membro, std::size_t massimo = 80) {
  auto it = riga.find(std::string(membro));
  if (it == riga.end() || it->is_null()) return std::nullopt;
  std::string s = it->is_string() ? it->get<std::string>() : json_compatto(*it);
  if (s.size() > massimo) {
    // Cut on a character boundary: never in the middle of a UTF-8 sequence.
    std::size_t n = massimo;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    // With a limit of 80 and a two-byte character at bytes 79 and 80, s[80] is a continuation
    // byte, so n steps back to 79 and the whole character is dropped. The ellipsis is added beyond
    // the limit.
    s = s.substr(0, n) + "…";
  }
  return s;
}

// Whole rows carry their own global id; a partial row carries only the members its action sets.
bool riga_intera(const Json& riga) { return riga.is_object() && riga.contains("global_uid"); }

std::string tra_virgolette(const std::string& s) { return "«" + s + "»"; }

// A date or a moment as the sentences of this system write a day: its first ten characters when they are a date.
std::string giorno(const std::string& s) {
  // The length test comes first because it guards the reads at 4 and 7. Only the two dashes are
  // checked: "2026-03-02T08:15" becomes "2026-03-02", and anything else is returned as it stands.
  const bool data = s.size() >= 10 && s[4] == '-' && s[7] == '-';
  return data ? s.substr(0, 10) : s;
}

}  // namespace

// Null covers three cases the caller need not tell apart: the key is not incoming, it ends with a
// deletion, or its row is partial. In each of them the lookup goes on to the other places.
const Json* Etichettatore::in_arrivo(const Chiave& k) const {
  if (!in_arrivo_) return nullptr;
  // A partial row (a task's predecessor list) holds none of the members a label reads: the row is looked for
  // where it stands whole.
  auto it = in_arrivo_->find(k);
  return it != in_arrivo_->end() && it->second && riga_intera(*it->second) ? it->second : nullptr;
}

// The order is incoming rows, memory, this database, the hub file, remembered images, then history
// if enabled. The first place that has the row wins, so an image or an old commit never hides a
// live row.
Result<std::optional<Json>> Etichettatore::riga(const Chiave& k) {
  // An incoming row is not kept again here: a pull labels every one of them.
  if (const Json* r = in_arrivo(k)) return std::optional<Json>(*r);
  auto m = memoria_.find(k);
  // A stored miss is returned too, so a row found nowhere is searched for once. An image passed to
  // ricorda after such a miss is not seen while the miss stays in memory, so images belong before
  // the first lookup of their key.
  if (m != memoria_.end()) return m->second;
  std::optional<Json> trovata;
  {
    auto id = cerca_.rowid(k.first, k.second);
    // Two levels here: a failed query is an error and ends the lookup, while an empty id only
    // means this database lacks the row and the next place is tried.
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
    // The image may be a null pointer or not an object; either counts as not found, and the
    // history can still be asked.
    auto im = immagini_.find(k);
    if (im != immagini_.end() && im->second && im->second->is_object()) trovata = *im->second;
  }
  if (!trovata && storia_) {
    auto st = dalla_storia(k);
    if (!st) return errore(st.error());
    trovata = std::move(*st);
  }
  // Reached only when no step failed, so an error is never remembered as a miss and the next call
  // tries again.
  memoria_.emplace(k, trovata);
  return trovata;
}

// Follows one reference: `colonna` of the row in hand holds the global id of a row of `tabella`,
// whose `membro` is returned. A missing or non-string reference, or a target found nowhere, gives
// none rather than an error, so the label just lacks that member.
Result<std::optional<std::string>> Etichettatore::membro_di(std::string_view tabella, const Json& riga,
                                                            std::string_view colonna, std::string_view membro) {
  auto it = riga.find(std::string(colonna));
  if (it == riga.end() || !it->is_string()) return std::optional<std::string>{};
  const Chiave k{std::string(tabella), it->get<std::string>()};
  // Read in place: going through riga() would copy the whole incoming row to take one member from
  // it.
  if (const Json* r = in_arrivo(k)) return testo(*r, membro);
  auto r = this->riga(k);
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
  // A target found nowhere still yields the object, with an empty `etichetta`, so the caller keeps
  // the entity and global id to name it by.
  auto e = di(k);
  if (!e) return errore(e.error());
  return Json{{"entity", k.first}, {"entityGlobalUid", k.second}, {"etichetta", std::move(*e)}};
}

// The schema is kept by address and read at each later history lookup, so it must outlive the
// labeller.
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
  // The newest matching commit may have neither image; the row then counts as not found.
  if (!*r || st->col_is_null(0)) return std::optional<Json>{};
  const std::string locale = st->col_text(0);
  // A row that does not read is only left unnamed, as it would be without the history.
  auto u = traduci_riferimenti_in_uscita(db_, k.first, locale);
  if (!u || !*u) return std::optional<Json>{};
  // Parsing with exceptions off gives a discarded value on bad text, which the object test below
  // turns into a miss.
  Json j = Json::parse(**u, nullptr, false);
  if (!j.is_object()) return std::optional<Json>{};
  // A reference to a row that went too (a field value's report) comes out empty: the history names it by the
  // global id the referenced row had when this copy last wrote it, so its own label is found the same way.
  if (schema_) {
    // The stored text has local integer ids where the outgoing form has global ids, so both are
    // needed: the first tells which row was meant, the second whether translation lost it.
    const Json riga_locale = Json::parse(locale, nullptr, false);
    for (const auto& rif : schema_->riferimenti_di(k.first)) {
      const std::string colonna(rif.colonna);
      auto v = riga_locale.find(colonna);
      auto t = j.find(colonna);
      // Only a reference that had a local id and came out absent or null is filled in; one that
      // was translated is left alone.
      if (v == riga_locale.end() || !v->is_number_integer() || (t != j.end() && !t->is_null())) continue;
      // For example, a value with local field_id 7 whose definition is gone has no outgoing
      // field_id. The newest commit on entity_id 7 of the referenced table supplies the
      // global_uid, and the label can then follow it.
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

// A row found nowhere gives an empty object, not an error; nome_in_frase then falls back to the
// table and id.
Result<Json> Etichettatore::di(const Chiave& k) {
  if (const Json* r = in_arrivo(k)) return da_riga(k.first, *r);
  auto r = riga(k);
  if (!r) return errore(r.error());
  if (!*r) return Json::object();
  return da_riga(k.first, **r);
}

// A table with no branch here gets an empty label. Members with no value are left out rather than
// set to null, which is what nome_in_frase tests for.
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
  // Holds the first failed lookup. Each further `da` runs only while it is good, so an earlier
  // error is not overwritten by a later success.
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
      // The board is two references away from the card: column_id leads to the column, whose
      // board_id leads to the board. If either row is missing, only `lavagna` is left out.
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

// `testa` names the row and `resto` adds what it belongs to. A branch that lacks its essential
// members leaves `testa` empty, which selects the fallback at the end.
std::string nome_in_frase(std::string_view t, const Json& e, const std::optional<std::string>& gid,
                          int64_t id_mittente) {
  // An empty string counts as missing here, so a row with a blank name is never written as «».
  auto v = [&](const char* membro) -> std::optional<std::string> {
    auto it = e.find(membro);
    if (it == e.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
    return it->get<std::string>();
  };
  const auto codice = v("codice"), nome = v("nome"), task = v("task"), data = v("data");
  std::string testa;
  std::string resto;
  auto aggiungi = [&](const std::optional<std::string>& x, const std::string& prefisso) {
    if (x) resto += prefisso + *x;
  };
  // "tipo codice «nome»", with what is known of the two.
  auto codice_e_nome = [&](const std::string& tipo) {
    if (!codice && !nome) return;
    testa = tipo;
    if (codice) testa += " " + *codice;
    if (nome) testa += " " + tra_virgolette(*nome);
  };
  if (t == "task") {
    codice_e_nome("task");
  } else if (t == "wbs") {
    codice_e_nome("WBS");
  } else if (t == "documento") {
    codice_e_nome("documento");
  } else if (t == "user_profile") {
    if (codice) testa = "utente " + *codice + (nome ? " (" + *nome + ")" : "");
    else if (nome) testa = "utente " + tra_virgolette(*nome);
  } else if (t == "daily_report") {
    if (codice) testa = "daily report del " + giorno(*codice);
  } else if (t == "daily_report_field_value") {
    if (nome || data) {
      testa = nome ? "campo " + tra_virgolette(*nome) : "valore di un campo";
      // With nome "Meteo" and data "2026-03-02" the phrase is "campo «Meteo» del daily report del
      // 2026-03-02"; without the name it starts with "valore di un campo".
      aggiungi(data ? std::optional<std::string>(giorno(*data)) : std::nullopt, " del daily report del ");
    }
  } else if (t == "daily_report_field_def") {
    if (nome) testa = "campo " + tra_virgolette(*nome) + " dei daily report";
  } else if (t == "kanban_board") {
    if (nome) testa = "lavagna " + tra_virgolette(*nome);
  } else if (t == "kanban_column") {
    if (nome) {
      testa = "colonna " + tra_virgolette(*nome);
      if (auto l = v("lavagna")) resto = " della lavagna " + tra_virgolette(*l);
    }
  } else if (t == "kanban_subtask") {
    if (nome) {
      testa = "sotto-task " + tra_virgolette(*nome);
      aggiungi(task, " del task ");
    }
  } else if (t == "kanban_subtask_note") {
    if (nome) {
      testa = "nota " + tra_virgolette(*nome);
      if (auto s = v("scheda")) resto = " della sotto-task " + tra_virgolette(*s);
    }
  } else if (t == "punch_item" || t == "open_point") {
    if (nome) {
      testa = std::string(t == "punch_item" ? "punch item " : "open point ") + tra_virgolette(*nome);
      aggiungi(task, " del task ");
    }
  } else if (t == "assignment") {
    auto r = v("risorsa");
    if (r || task) {
      testa = "assegnazione";
      if (r) resto += " della risorsa " + tra_virgolette(*r);
      aggiungi(task, " al task ");
    }
  } else if (t == "progress_entry") {
    if (task || data) {
      testa = "avanzamento";
      aggiungi(task, " del task ");
      if (data) resto += " del " + giorno(*data);
    }
  } else if (t == "baseline_scope" || t == "baseline_task" || t == "baseline_timephased") {
    const auto b = v("baseline");
    const bool nodo = t == "baseline_scope";
    // A baseline scope row is known by its WBS code, the other two by their task's UID. With task
    // 3 and baseline "B1", a timephased row reads "valori nel tempo del task 3 nella baseline
    // «B1»".
    const auto su = nodo ? codice : task;
    if (su || b) {
      if (t == "baseline_timephased") testa = su ? "valori nel tempo del task " + *su : "valori nel tempo";
      else testa = su ? std::string(nodo ? "WBS " : "task ") + *su : std::string(nodo ? "perimetro" : "task");
      if (b) resto = " nella baseline " + tra_virgolette(*b);
    }
  } else {
    static const std::map<std::string_view, std::string_view> kTipi{
        {"resource", "risorsa"}, {"scope", "perimetro"}, {"control_account", "control account"},
        {"baseline", "baseline"}};
    auto tipo = kTipi.find(t);
    // A table not listed in kTipi is called by its own table name, provided its label has a name.
    if (nome) testa = std::string(tipo != kTipi.end() ? tipo->second : t) + " " + tra_virgolette(*nome);
  }
  if (!testa.empty()) return testa + resto;
  if (gid) return std::string(t) + " (global_uid " + *gid + ")";
  return std::string(t) + " #" + std::to_string(id_mittente);
}

// This is a list of exclusions: a column not named here counts as readable, so a new internal one
// must be added to stay out of what people see.
bool membro_leggibile(std::string_view tabella, std::string_view membro) {
  if (membro == "global_uid") return false;
  if (tabella == "user_profile") return membro != "password_hash" && membro != "public_key";
  if (tabella == "task") return membro != "uid_import";
  if (tabella == "scope") return membro != "plan_hash";
  return true;
}

bool membro_derivato(std::string_view tabella, std::string_view membro, const Json& riga) {
  if (tabella == "task") {
    if (membro == "start_planned" || membro == "finish_planned" || membro == "is_summary") return true;
    // A task's duration is derived only when the row says is_summary is the integer 1. A row
    // without that member, such as a partial one, has its duration treated as a person's edit.
    if (membro == "duration_planned_days") {
      auto s = riga.find("is_summary");
      return s != riga.end() && s->is_number_integer() && s->get<int64_t>() == 1;
    }
  }
  if (tabella == "wbs" && membro == "code") return true;
  return (tabella == "kanban_subtask" || tabella == "kanban_column") && membro == "position";
}

std::optional<Json> contenuto_riga(std::string_view tabella, const Json& riga) {
  // A card note, a punch item or an open point is named by its text already.
  static const std::map<std::string_view, std::string_view> kContenuti{
      {"daily_report", "note"},
      {"daily_report_field_value", "value"},
  };
  auto c = kContenuti.find(tabella);
  if (c == kContenuti.end() || !riga.is_object()) return std::nullopt;
  // The text is cut at 300 bytes, well above a label's limits, because here it is the content
  // itself. Null and empty text both give none.
  auto v = testo(riga, c->second, 300);
  if (!v || v->empty()) return std::nullopt;
  return Json{{"campo", std::string(c->second)}, {"valore", *v}};
}

Result<bool> fatta_su_questa_copia(Db& db, std::string_view tabella, int64_t rowid) {
  // A received row is recorded as a creation stamped with the pull that brought it (a package of no content); a row
  // made here is created by a commit still pending or pushed in a package this copy signed.
  auto st = db.prepare(
      "SELECT 1 FROM audit_log a LEFT JOIN progress_package p ON p.package_uid = a.pushed_in_package "
      "WHERE a.entity = ?1 AND a.entity_id = ?2 AND a.action = 'crea' "
      "AND (a.pushed_in_package IS NULL OR p.content_hash <> '') LIMIT 1");
  if (!st) return errore(st.error());
  st->bind_text(1, tabella);
  st->bind_int64(2, rowid);
  auto r = st->step();
  if (!r) return errore(r.error());
  // Whether a row came back is the answer. A commit stamped with a package that has no record here
  // joins to a null content_hash, which the comparison does not accept, so it does not count as
  // made here.
  return *r;
}

}  // namespace sincro

/*
 * Pairs plain structs with `dichiarazione` overloads, which tie JSON keys to members and to the
 * reader of each value. The overload is chosen by its `std::type_identity` tag, so no object is
 * needed to find it. The generic decoder walks these declarations before a handler runs. Two
 * records nest others: `CommitOptions` holds a `BacOptions`, and `DatiDocumento` holds a list of
 * `Firma`.
 */
#pragma once
// The record types that some command arguments carry, each with the declaration of its fields (dichiarazione.h)
// in the order of the command table, which is also the order of a record's array form. Decoding answers the
// reason of the first failure (missing field, wrong type inside a field, a word outside its set); the argument
// reader adds the key and the command. Fields the type does not declare are ignored.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/comandi/argomenti.h"

// Only `nome` is required. The optional members keep "not sent" apart from an empty text or a zero
// duration, so a handler must test them before use.
struct NuovoTaskInput {
  std::string nome;
  std::optional<std::string> codice_wbs;
  std::optional<std::string> inizio;
  std::optional<std::string> fine;
  std::optional<double> durata_giorni;
  bool milestone = false;
};
inline auto dichiarazione(std::type_identity<NuovoTaskInput>) {
  using R = NuovoTaskInput;
  // The order here is a contract with callers that send arrays: `durataGiorni` is the fifth item,
  // and a field inserted before it would shift the meaning of the items that follow.
  return dichiara("NuovoTaskInput", campo("nome", &R::nome, tipo::testo),
                  campo("codiceWbs", &R::codice_wbs, tipo::testo_opz), campo("inizio", &R::inizio, tipo::testo_opz),
                  campo("fine", &R::fine, tipo::testo_opz), campo("durataGiorni", &R::durata_giorni, tipo::numero_opz),
                  campo("milestone", &R::milestone, tipo::flag_o(false)));
}

// The initialisers describe a record with nothing applied. They do not make the fields optional:
// the declaration reads all four with kinds that carry no fallback.
struct BacOptions {
  double overhead_pct = 0;
  bool apply_overhead = false;
  double contingency_pct = 0;
  bool apply_contingency = false;
};
inline auto dichiarazione(std::type_identity<BacOptions>) {
  using R = BacOptions;
  // A percentage and its flag travel separately, so a handler can receive a nonzero `overheadPct`
  // with `applyOverhead` false and must look at both.
  return dichiara("BacOptions", campo("overheadPct", &R::overhead_pct, tipo::numero),
                  campo("applyOverhead", &R::apply_overhead, tipo::flag),
                  campo("contingencyPct", &R::contingency_pct, tipo::numero),
                  campo("applyContingency", &R::apply_contingency, tipo::flag));
}

// The defaults stand both here and in the declaration. Change them together, or a value built in
// C++ will differ from one decoded with the field left out.
struct CommitOptions {
  BacOptions bac;
  std::string baseline_kind = "startup";
  bool lock_baseline = false;
  std::optional<std::string> status_date;
};
inline auto dichiarazione(std::type_identity<CommitOptions>) {
  using R = CommitOptions;
  // `bac` may be left out as a whole, but once sent it is decoded as a `BacOptions`, whose own
  // fields are all required.
  return dichiara("CommitOptions", campo("bac", &R::bac, tipo::record_o<BacOptions>()),
                  campo("baselineKind", &R::baseline_kind, tipo::testo_o("startup")),
                  campo("lockBaseline", &R::lock_baseline, tipo::flag_o(false)),
                  campo("statusDate", &R::status_date, tipo::testo_opz));
}

// A table of numbers keeps the names in the order the page sent them.
using TabellaNumeri = std::vector<std::pair<std::string, double>>;

// `righe` and `checkpoint` are lists of tables, while `sintesi` and `buffer` are one table each.
// Names sit in a vector of pairs, so finding one means a linear search.
struct CacheExport {
  std::vector<TabellaNumeri> righe;
  TabellaNumeri sintesi;
  std::vector<TabellaNumeri> checkpoint;
  TabellaNumeri buffer;
};
// The kinds of the export cache's fields: absent gives an empty table or list.
[[nodiscard]] Result<TabellaNumeri> tabella_o_vuota(const LettoreCampi& c, std::string_view chiave);
[[nodiscard]] Result<std::vector<TabellaNumeri>> tabelle_o_vuote(const LettoreCampi& c, std::string_view chiave);
inline auto dichiarazione(std::type_identity<CacheExport>) {
  using R = CacheExport;
  // These fields bring their own readers, lambdas with the reader's signature that forward to the
  // two functions above. Leaving out a key gives an empty container, but a value of the wrong
  // shape is still an error.
  return dichiara(
      "CacheExport",
      campo("righe", &R::righe, [](const LettoreCampi& c, std::string_view k) { return tabelle_o_vuote(c, k); }),
      campo("sintesi", &R::sintesi, [](const LettoreCampi& c, std::string_view k) { return tabella_o_vuota(c, k); }),
      campo("checkpoint", &R::checkpoint,
            [](const LettoreCampi& c, std::string_view k) { return tabelle_o_vuote(c, k); }),
      campo("buffer", &R::buffer, [](const LettoreCampi& c, std::string_view k) { return tabella_o_vuota(c, k); }));
}

// `con_formule` starts true, so a caller that wants no formulas must send false explicitly.
struct OpzioniEsportazione {
  std::optional<std::string> data_di_stato;
  bool con_formule = true;
};
inline auto dichiarazione(std::type_identity<OpzioniEsportazione>) {
  using R = OpzioniEsportazione;
  return dichiara("OpzioniEsportazione", campo("dataDiStato", &R::data_di_stato, tipo::testo_opz),
                  campo("conFormule", &R::con_formule, tipo::flag_o(true)));
}

// `severity` and `category` are read as free text: no set of words is checked here, so a handler
// cannot rely on their values the way it can on `Risoluzione::lato`.
struct NuovoProblema {
  std::string code;
  std::string severity;
  std::string category;
  std::optional<std::string> task_uid;
  std::optional<std::string> wbs_codice;
  std::optional<int64_t> scope_id;
  std::string message;
  std::optional<std::string> suggestion;
};
inline auto dichiarazione(std::type_identity<NuovoProblema>) {
  using R = NuovoProblema;
  return dichiara("NuovoProblema", campo("code", &R::code, tipo::testo), campo("severity", &R::severity, tipo::testo),
                  campo("category", &R::category, tipo::testo), campo("taskUid", &R::task_uid, tipo::testo_opz),
                  campo("wbsCodice", &R::wbs_codice, tipo::testo_opz), campo("scopeId", &R::scope_id, tipo::intero_opz),
                  campo("message", &R::message, tipo::testo), campo("suggestion", &R::suggestion, tipo::testo_opz));
}

// Only `role` is required. A missing `name` or `date` becomes an empty text, so a handler cannot
// tell it from one sent empty.
struct Firma {
  std::string role;
  std::string name;
  std::string date;
};
inline auto dichiarazione(std::type_identity<Firma>) {
  using R = Firma;
  return dichiara("Firma", campo("role", &R::role, tipo::testo), campo("name", &R::name, tipo::testo_o("")),
                  campo("date", &R::date, tipo::testo_o("")));
}

// `title` alone is required. Members with a text default lose the difference between absent and
// default, while `doc_code`, `logo_data_url` and `template_key` keep it by being optional.
struct DatiDocumento {
  std::string title;
  std::optional<std::string> doc_code;
  std::string revision;
  std::string category;
  std::string state = "draft";
  std::string body_md;
  std::string header_text;
  std::string footer_text;
  std::vector<Firma> signatures;
  std::string signatures_position = "end";
  std::optional<std::string> logo_data_url;
  bool show_logo = true;
  std::optional<std::string> template_key;
};
inline auto dichiarazione(std::type_identity<DatiDocumento>) {
  using R = DatiDocumento;
  // `state` and `signaturesPosition` have a default but no set of allowed words, so other texts
  // pass decoding. One malformed signature refuses the whole document.
  return dichiara(
      "DatiDocumento", campo("title", &R::title, tipo::testo), campo("docCode", &R::doc_code, tipo::testo_opz),
      campo("revision", &R::revision, tipo::testo_o("")), campo("category", &R::category, tipo::testo_o("")),
      campo("state", &R::state, tipo::testo_o("draft")), campo("bodyMd", &R::body_md, tipo::testo_o("")),
      campo("headerText", &R::header_text, tipo::testo_o("")), campo("footerText", &R::footer_text, tipo::testo_o("")),
      campo("signatures", &R::signatures, tipo::lista_record_o<Firma>()),
      campo("signaturesPosition", &R::signatures_position, tipo::testo_o("end")),
      campo("logoDataUrl", &R::logo_data_url, tipo::testo_opz), campo("showLogo", &R::show_logo, tipo::flag_o(true)),
      campo("templateKey", &R::template_key, tipo::testo_opz));
}

// The member `campo` shares its name with the free function `campo`. The declaration stays outside
// the struct, where the plain name still means the function and `&R::campo` means the member.
struct Risoluzione {
  std::string entity;
  std::string entity_global_uid;
  std::optional<std::string> campo;
  std::string lato;  // "mio" or "loro"
};
inline auto dichiarazione(std::type_identity<Risoluzione>) {
  using R = Risoluzione;
  // `lato` has neither a default nor a free form: after decoding it is "mio" or "loro", so a
  // handler may branch on those two. A value built directly in C++ has no such guarantee.
  return dichiara("Risoluzione", campo("entity", &R::entity, tipo::testo),
                  campo("entityGlobalUid", &R::entity_global_uid, tipo::testo),
                  campo("campo", &R::campo, tipo::testo_opz), campo("lato", &R::lato, tipo::parola({"mio", "loro"})));
}

// Names an entity by the same two keys as `Risoluzione`, both required, with no `campo` to narrow
// it to a single field.
struct EntitaEsclusa {
  std::string entity;
  std::string entity_global_uid;
};
inline auto dichiarazione(std::type_identity<EntitaEsclusa>) {
  using R = EntitaEsclusa;
  return dichiara("EntitaEsclusa", campo("entity", &R::entity, tipo::testo),
                  campo("entityGlobalUid", &R::entity_global_uid, tipo::testo));
}

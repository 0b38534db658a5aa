// The argument decoder: every kind with good and bad values, null versus absent, which failure wins, records.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string_view>

#include "app/comandi/argomenti.h"
#include "app/comandi/record.h"

namespace {

// Reads command arguments from JSON and checks either the decoded value or the sentence that
// explains the refusal. A LettoreArgomenti is built from the JSON and a command name, and its
// readers are then asked for a key as a plain value, a list or a whole record. The simple kinds
// run from a table through leggi, while the later tests look at exact sentences, defaults and
// nested records. No project file is involved. This helper throws on malformed text, so a typing
// mistake in a test's JSON ends that test instead of passing as a refusal.
Json j(const char* testo) { return Json::parse(testo); }

// Runs one kind's reader on {"k": <valore>} (or on {} when `valore` is null) and answers "ok" or the sentence.
struct CasoTipo {
  const char* nome;
  // Must be one of the words that leggi compares. Any other gives "tipo sconosciuto", which fails
  // the test whether the row expects success or refusal, since it is not "ok" and does not name
  // the key.
  const char* tipo;
  // The text "null" is different from nullptr: the first puts a null under the key, the second
  // leaves the key out.
  const char* valore;  // JSON text of the value, nullptr for an absent key
  bool atteso_ok;
};

// Picks the reader from its name so that one table can cover them all. For the optional kinds "ok"
// means only that there was no error: an absent value and a present one give the same answer.
std::string leggi(const char* tipo, const Json& argomenti) {
  LettoreArgomenti l(argomenti, "prova");
  std::string t = tipo;
  // Generic because each reader returns a different value type, while the error is a text in all
  // of them.
  auto esito = [](const auto& r) { return r ? std::string("ok") : r.error(); };
  if (t == "testo") return esito(l.testo("k"));
  if (t == "intero") return esito(l.intero("k"));
  if (t == "numero") return esito(l.numero("k"));
  if (t == "flag") return esito(l.flag("k"));
  if (t == "testo_opz") return esito(l.testo_opz("k"));
  if (t == "intero_opz") return esito(l.intero_opz("k"));
  if (t == "numero_opz") return esito(l.numero_opz("k"));
  if (t == "posizione_opz") return esito(l.posizione_opz("k"));
  if (t == "lista_testi") return esito(l.lista_testi("k"));
  if (t == "lista_interi") return esito(l.lista_interi("k"));
  return "tipo sconosciuto";
}

class Tipi : public testing::TestWithParam<CasoTipo> {};

TEST_P(Tipi, AccettaORifiuta) {
  const auto& c = GetParam();
  Json argomenti = Json::object();
  // The key is added only when the row has a value, which leaves an empty object for the absent
  // cases.
  if (c.valore) argomenti["k"] = Json::parse(c.valore);
  std::string r = leggi(c.tipo, argomenti);
  if (c.atteso_ok) {
    EXPECT_EQ(r, "ok");
  } else {
    EXPECT_NE(r, "ok");
    // Every failure names the key and the command.
    EXPECT_NE(r.find("`k`"), std::string::npos) << r;
    EXPECT_NE(r.find("`prova`"), std::string::npos) << r;
  }
}

// Integers are judged by how the JSON is written: 2.0 and 1e3 are refused although whole, because
// they parse as floating point, and 9223372036854775808 is one above the largest int64. A "numero"
// takes both 2 and 2.5. Optional kinds accept an absent key and null but still refuse a wrong
// type, and a single bad element refuses its whole list.
INSTANTIATE_TEST_SUITE_P(
    Decodifica, Tipi,
    testing::Values(
        CasoTipo{"testo_stringa", "testo", "\"abc\"", true}, CasoTipo{"testo_vuoto", "testo", "\"\"", true},
        CasoTipo{"testo_assente", "testo", nullptr, false}, CasoTipo{"testo_null", "testo", "null", false},
        CasoTipo{"testo_numero", "testo", "3", false}, CasoTipo{"intero_ok", "intero", "-42", true},
        CasoTipo{"intero_massimo", "intero", "9223372036854775807", true},
        CasoTipo{"intero_oltre", "intero", "9223372036854775808", false},
        CasoTipo{"intero_frazione", "intero", "2.5", false}, CasoTipo{"intero_esponente", "intero", "1e3", false},
        CasoTipo{"intero_punto_zero", "intero", "2.0", false}, CasoTipo{"intero_testo", "intero", "\"2\"", false},
        CasoTipo{"intero_null", "intero", "null", false}, CasoTipo{"numero_intero", "numero", "2", true},
        CasoTipo{"numero_frazione", "numero", "2.5", true}, CasoTipo{"numero_bool", "numero", "true", false},
        CasoTipo{"flag_true", "flag", "true", true}, CasoTipo{"flag_uno", "flag", "1", false},
        CasoTipo{"flag_assente", "flag", nullptr, false}, CasoTipo{"testo_opz_assente", "testo_opz", nullptr, true},
        CasoTipo{"testo_opz_null", "testo_opz", "null", true}, CasoTipo{"testo_opz_vuoto", "testo_opz", "\"\"", true},
        CasoTipo{"testo_opz_numero", "testo_opz", "1", false}, CasoTipo{"intero_opz_null", "intero_opz", "null", true},
        CasoTipo{"intero_opz_frazione", "intero_opz", "0.5", false},
        CasoTipo{"numero_opz_testo", "numero_opz", "\"x\"", false},
        CasoTipo{"posizione_zero", "posizione_opz", "0", true},
        CasoTipo{"posizione_negativa", "posizione_opz", "-1", false},
        CasoTipo{"posizione_assente", "posizione_opz", nullptr, true},
        CasoTipo{"lista_testi_vuota", "lista_testi", "[]", true},
        CasoTipo{"lista_testi_elemento_cattivo", "lista_testi", "[\"a\", 1]", false},
        CasoTipo{"lista_testi_null", "lista_testi", "null", false},
        CasoTipo{"lista_interi_ok", "lista_interi", "[1, -2, 3]", true},
        CasoTipo{"lista_interi_frazione", "lista_interi", "[1, 2.5]", false}),
    [](const testing::TestParamInfo<CasoTipo>& i) { return std::string(i.param.nome); });

// A position arrives as an unsigned number when parsed from text, but as a signed one when a caller builds the JSON
// in code: both are read by value, for a command's argument and for a record's field alike.
TEST(Argomenti, PosizioneFirmataONonFirmataLettaPerValore) {
  struct Caso {
    const char* nome;
    Json valore;
    std::optional<uint64_t> atteso;  // none: refused as negative
  };
  // The largest uint64 is the telling case: read through a signed type it would become -1 and be
  // refused as negative. The two "firmato" extremes check the same at both ends of int64.
  const Caso casi[] = {
      {"firmato_due", Json(int64_t{2}), 2},
      {"firmato_zero", Json(int64_t{0}), 0},
      {"firmato_massimo", Json(std::numeric_limits<int64_t>::max()),
       static_cast<uint64_t>(std::numeric_limits<int64_t>::max())},
      {"non_firmato_due", Json(uint64_t{2}), 2},
      {"non_firmato_oltre_int64", Json(std::numeric_limits<uint64_t>::max()), std::numeric_limits<uint64_t>::max()},
      {"testo_due", j("2"), 2},
      {"firmato_meno_uno", Json(int64_t{-1}), std::nullopt},
      {"firmato_minimo", Json(std::numeric_limits<int64_t>::min()), std::nullopt},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    // Checks the table itself: the row's name says how the number must be stored. If the library
    // kept a signed 2 as unsigned, the signed path would go untested without anyone noticing.
    ASSERT_EQ(c.valore.is_number_unsigned(), std::string_view(c.nome).starts_with("non_firmato") ||
                                                 std::string_view(c.nome).starts_with("testo"));
    const Json argomenti = {{"indice", c.valore}};
    LettoreArgomenti l(argomenti, "kanban_sposta_sottotask");
    // The same JSON is read a second time as the fields of a record. This reader gets no command
    // name, so its error sentence is shorter.
    LettoreCampi campi(argomenti);
    auto r = l.posizione_opz("indice");
    auto rc = campi.posizione_opz("indice");
    // Tests whether a result is expected, not its value: "firmato_zero" holds 0 and still takes
    // this branch.
    if (c.atteso) {
      ASSERT_TRUE(r) << r.error();
      ASSERT_TRUE(rc) << rc.error();
      // The reader's result wraps an optional, so this comparison also fails if the key was taken
      // as absent.
      EXPECT_EQ(*r, c.atteso);
      EXPECT_EQ(*rc, c.atteso);
    } else {
      ASSERT_FALSE(r);
      // The number is quoted as it was given, so for -1 the sentence contains "il numero -1 è
      // negativo".
      EXPECT_EQ(r.error(), "argomento `indice` non valido per il comando `kanban_sposta_sottotask`: il numero " +
                               c.valore.dump() + " è negativo, atteso un numero intero non negativo");
      ASSERT_FALSE(rc);
      EXPECT_EQ(rc.error(), "campo `indice`: il numero " + c.valore.dump() +
                                " è negativo, atteso un numero intero non negativo");
    }
  }
}

// A required key that is missing and one that is null get different sentences, so a caller can
// tell a forgotten argument from an empty one. The optional readers make no such difference.
TEST(Argomenti, AssenteENullSonoDueFalliteDiverse) {
  const Json a_l = j(R"({"k": null})");
  LettoreArgomenti l(a_l, "crea_task");
  const Json a_vuoto = j("{}");
  LettoreArgomenti vuoto(a_vuoto, "crea_task");
  EXPECT_EQ(vuoto.testo("k").error(), "manca l'argomento obbligatorio `k` del comando `crea_task`");
  EXPECT_EQ(l.testo("k").error(), "argomento `k` non valido per il comando `crea_task`: trovato null, atteso un testo");
}

// Arguments that are not an object cause no error of their own: a required key is reported as a
// failure, and an optional one reads as having no value.
TEST(Argomenti, UnNonOggettoRendeAssentiTutteLeChiavi) {
  for (const char* t : {"[]", "\"x\"", "3", "null"}) {
    SCOPED_TRACE(t);
    const Json a_l = j(t);
  LettoreArgomenti l(a_l, "prova");
    EXPECT_FALSE(l.testo("percorso"));
    auto o = l.testo_opz("nota");
    // The outer result says that reading succeeded, the inner optional that there was nothing to
    // read.
    ASSERT_TRUE(o);
    EXPECT_FALSE(o->has_value());
  }
}

TEST(Argomenti, ChiaviConfrontateEsatteEIgnorateQuelleIgnote) {
  // The two spellings differ only in the capital letter, and the value "b" shows which one was
  // taken. The extra key "altro" must not cause an error.
  const Json a_l = j(R"({"Percorso": "a", "percorso": "b", "altro": 1})");
  LettoreArgomenti l(a_l, "prova");
  EXPECT_EQ(*l.testo("percorso"), "b");
}

TEST(Record, NuovoTaskInput) {
  // The unknown field "extra" lies inside the record, so unknown keys are ignored there too. Only
  // the name is given, and the other fields must come out false or empty.
  const Json a_l = j(R"({"input": {"nome": "Scavi", "extra": [1]}})");
  LettoreArgomenti l(a_l, "crea_task");
  auto r = l.record<NuovoTaskInput>("input");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->nome, "Scavi");
  EXPECT_FALSE(r->milestone);
  EXPECT_FALSE(r->codice_wbs);
  EXPECT_FALSE(r->durata_giorni);

  const Json a_senza_nome = j(R"({"input": {"milestone": true}})");
  LettoreArgomenti senza_nome(a_senza_nome, "crea_task");
  // The record's own sentence about the field is placed after the usual one about the argument, so
  // the reader of the message sees both levels.
  EXPECT_EQ(senza_nome.record<NuovoTaskInput>("input").error(),
            "argomento `input` non valido per il comando `crea_task`: manca il campo `nome`");

  // A number in quotes is not converted: "3" is refused where 3 would be accepted.
  const Json a_durata_testo = j(R"({"input": {"nome": "a", "durataGiorni": "3"}})");
  LettoreArgomenti durata_testo(a_durata_testo, "crea_task");
  EXPECT_EQ(durata_testo.record<NuovoTaskInput>("input").error(),
            "argomento `input` non valido per il comando `crea_task`: campo `durataGiorni`: trovato un testo, atteso "
            "un numero");
}

TEST(Record, CommitOptionsPredefinitiEBacCompleto) {
  // An empty object is a valid set of options, and each field checked here falls back to its
  // default, including those of the nested "bac".
  const Json a_vuoto = j(R"({"opzioni": {}})");
  LettoreArgomenti vuoto(a_vuoto, "commit_plan_import");
  auto r = vuoto.record<CommitOptions>("opzioni");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->baseline_kind, "startup");
  EXPECT_FALSE(r->lock_baseline);
  EXPECT_FALSE(r->status_date);
  EXPECT_FALSE(r->bac.apply_overhead);
  EXPECT_EQ(r->bac.overhead_pct, 0);

  // "bac" may be left out entirely, but once given it must be complete. Here three fields are
  // present and applyContingency is missing, which refuses the options instead of filling in a
  // default.
  const Json a_bac = j(R"({"opzioni": {"bac": {"overheadPct": 5, "applyOverhead": true, "contingencyPct": 3}}})");
  LettoreArgomenti bac_parziale(a_bac, "commit_plan_import");
  auto e = bac_parziale.record<CommitOptions>("opzioni");
  ASSERT_FALSE(e);
  // The message must lead from the outer argument to the nested field that is missing.
  EXPECT_NE(e.error().find("`opzioni`"), std::string::npos);
  EXPECT_NE(e.error().find("applyContingency"), std::string::npos);
}

TEST(Record, CacheEOpzioniEsportazione) {
  const Json a_l = j(R"({"cache": {}, "opzioni": {}})");
  LettoreArgomenti l(a_l, "esporta_workbook");
  auto c = l.record<CacheExport>("cache");
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->righe.empty());
  EXPECT_TRUE(c->sintesi.empty());
  auto o = l.record<OpzioniEsportazione>("opzioni");
  ASSERT_TRUE(o);
  // Formulas are on unless the caller turns them off, so an empty options object does not mean
  // that everything is false.
  EXPECT_TRUE(o->con_formule);

  const Json a_ordinata = j(R"({"cache": {"sintesi": {"bac": 10, "eac": 12.5}}})");
  LettoreArgomenti ordinata(a_ordinata, "esporta_workbook");
  auto t = ordinata.record<CacheExport>("cache");
  ASSERT_TRUE(t);
  ASSERT_EQ(t->sintesi.size(), 2u);
  // The summary is read into a sequence of name and value pairs, so entries are reached by
  // position, here in the order of the JSON text.
  EXPECT_EQ(t->sintesi[0].first, "bac");
  EXPECT_EQ(t->sintesi[1].second, 12.5);

  // The wrong type sits inside one row of a list inside the cache, and it must still refuse the
  // whole argument.
  const Json a_cattiva = j(R"({"cache": {"righe": [{"pert": "x"}]}})");
  LettoreArgomenti cattiva(a_cattiva, "esporta_workbook");
  EXPECT_FALSE(cattiva.record<CacheExport>("cache"));
}

TEST(Record, DocumentoConPredefinitiEFirme) {
  // Only the title is given. The defaults are not all empty: the state is "draft", the signatures
  // go at the "end" and the logo is shown.
  const Json a_l = j(R"({"dati": {"title": "Verbale"}})");
  LettoreArgomenti l(a_l, "documento_crea");
  auto d = l.record<DatiDocumento>("dati");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->state, "draft");
  EXPECT_EQ(d->signatures_position, "end");
  EXPECT_TRUE(d->show_logo);
  EXPECT_TRUE(d->signatures.empty());
  EXPECT_EQ(d->revision, "");

  // Within a signature the role is required and the name is not. This one has only the name and is
  // refused; the one below has only the role and gets an empty name.
  const Json a_firma_senza_ruolo = j(R"({"dati": {"title": "V", "signatures": [{"name": "Rossi"}]}})");
  LettoreArgomenti firma_senza_ruolo(a_firma_senza_ruolo, "documento_crea");
  auto e = firma_senza_ruolo.record<DatiDocumento>("dati");
  ASSERT_FALSE(e);
  EXPECT_NE(e.error().find("`role`"), std::string::npos);

  const Json a_firma_minima = j(R"({"dati": {"title": "V", "signatures": [{"role": "DL"}]}})");
  LettoreArgomenti firma_minima(a_firma_minima, "documento_crea");
  auto f = firma_minima.record<DatiDocumento>("dati");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->signatures.at(0).name, "");
}

TEST(Record, ProblemiELaParolaLato) {
  // The first element is good and the second has 1.5 where a whole number is needed. Elements are
  // counted from zero, so the message must say "elemento 1".
  const Json a_problemi = j(R"({"problemi": [{"code": "a", "severity": "s", "category": "c", "message": "m"},
                                              {"code": "b", "severity": "s", "category": "c", "message": "m", "scopeId": 1.5}]})");
  LettoreArgomenti problemi(a_problemi, "ricalcola_problemi");
  auto p = problemi.lista_record<NuovoProblema>("problemi");
  ASSERT_FALSE(p);
  EXPECT_NE(p.error().find("elemento 1"), std::string::npos) << p.error();
  EXPECT_NE(p.error().find("`scopeId`"), std::string::npos);

  for (const char* lato : {"mio", "loro"}) {
    // Json::array states that the value is a list holding one record. A bare brace list of pairs
    // that start with a text would become an object instead.
    Json a = {{"risoluzioni", Json::array({{{"entity", "task"}, {"entityGlobalUid", "u"}, {"lato", lato}}})}};
    LettoreArgomenti l(a, "sync_applica_pull");
    auto r = l.lista_record<Risoluzione>("risoluzioni");
    ASSERT_TRUE(r) << lato;
    EXPECT_EQ(r->at(0).lato, lato);
  }
  // The word must match exactly: a capital letter, an unknown word and an empty text are all
  // refused, not replaced by a default side.
  for (const char* lato : {"Mio", "nostro", ""}) {
    SCOPED_TRACE(lato);
    Json a = {{"risoluzioni", Json::array({{{"entity", "task"}, {"entityGlobalUid", "u"}, {"lato", lato}}})}};
    LettoreArgomenti l(a, "sync_applica_pull");
    auto r = l.lista_record<Risoluzione>("risoluzioni");
    ASSERT_FALSE(r);
    // Both the field and the list that contains it must be named, since the list's key alone would
    // not show which part was wrong.
    EXPECT_NE(r.error().find("`lato`"), std::string::npos);
    EXPECT_NE(r.error().find("`risoluzioni`"), std::string::npos);
  }
}

}  // namespace

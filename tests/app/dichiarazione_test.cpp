// The declared arguments: records in their array form, the "struct <Name>" of a record of the wrong JSON kind, and
// a hand-written decoder living beside the generic one.
#include <gtest/gtest.h>

#include "app/comandi/dispatcher.h"
#include "app/comandi/record.h"
#include "tests/db/aiuto_db.h"

namespace {

// Feeds JSON literals to the argument readers and compares either the decoded fields or the whole
// Italian refusal sentence. Most tests parse with `j`, build a `LettoreArgomenti` with a command
// name and ask it for a record; that name comes back inside the error text. One test instead goes
// through the dispatcher on a temporary project, and another calls the `gestore` glue directly
// with small handlers defined here.
Json j(const char* testo) { return Json::parse(testo); }

// Success becomes "ok", so a wrongly accepted argument shows up as a plain text mismatch and
// `error()` is read only on a failed result. `leggi` is generic because each caller returns a
// result of a different record type.
std::string errore_di(const Json& argomenti, const char* comando, auto leggi) {
  LettoreArgomenti l(argomenti, comando);
  auto r = leggi(l);
  return r ? std::string("ok") : r.error();
}

TEST(RecordComeLista, CampiNellOrdineDichiarato) {
  // The null in fourth place leaves `fine` absent but still takes up its position, so 4.5 and true
  // land in `durata_giorni` and `milestone`. The seventh value must not make the read fail.
  const Json a = j(R"({"input": ["Scavi", "1.2", "2025-03-03", null, 4.5, true, "ignorato"]})");
  LettoreArgomenti l(a, "crea_task");
  auto r = l.record<NuovoTaskInput>("input");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->nome, "Scavi");
  EXPECT_EQ(r->codice_wbs, "1.2");
  EXPECT_EQ(r->inizio, "2025-03-03");
  EXPECT_FALSE(r->fine);
  EXPECT_EQ(r->durata_giorni, 4.5);
  EXPECT_TRUE(r->milestone);

  // A shorter array leaves the later fields absent: their defaults, or the missing field's sentence.
  const Json corto = j(R"({"input": ["Scavi"]})");
  LettoreArgomenti lc(corto, "crea_task");
  auto c = lc.record<NuovoTaskInput>("input");
  ASSERT_TRUE(c) << c.error();
  EXPECT_FALSE(c->milestone);

  // The array form also holds one level down: the inner array fills `bac` (5, then true), and the
  // outer positions go on with "consuntivo" and true. The outer array ends there, so `status_date`
  // stays absent.
  const Json nidificato = j(R"({"opzioni": [[5, true, 3, false], "consuntivo", true]})");
  LettoreArgomenti ln(nidificato, "commit_plan_import");
  auto o = ln.record<CommitOptions>("opzioni");
  ASSERT_TRUE(o) << o.error();
  EXPECT_EQ(o->bac.overhead_pct, 5);
  EXPECT_TRUE(o->bac.apply_overhead);
  EXPECT_EQ(o->baseline_kind, "consuntivo");
  EXPECT_TRUE(o->lock_baseline);
  EXPECT_FALSE(o->status_date);
}

TEST(RecordComeLista, CreaTaskDalComando) {
  CartellaTemporanea dir;
  const std::string p = dir.file("p.evmproj");
  ASSERT_TRUE(*smista_comando_json("nuovo_progetto", {{"percorso", p}, {"nome", "P"}}));
  // Three nulls hold the places of the optional fields, so 2 is read as the fifth field and comes
  // back as `durataGiorni` 2.0.
  auto r = smista_comando_json("crea_task", {{"percorso", p}, {"input", j(R"(["Getto", null, null, null, 2])")}});
  // The dispatcher's result has two levels: `r` must be tested before `*r`, and `**r` is the reply
  // text. The message follows the same order, reading `error()` only when the inner result is
  // there and has failed.
  ASSERT_TRUE(r && *r) << (r && !*r ? r->error() : "");
  Json t = Json::parse(**r);
  EXPECT_EQ(t["nome"], "Getto");
  EXPECT_EQ(t["durataGiorni"], 2.0);
  EXPECT_EQ(t["milestone"], false);
}

TEST(RecordDiTipoErrato, LaFraseNominaLaStruct) {
  struct Caso {
    const char* nome;
    const char* argomenti;
    const char* comando;
    // A plain function pointer lets one table hold reads of different record types; the lambdas
    // convert to it only as long as they capture nothing.
    std::string (*leggi)(const Json&, const char*);
    const char* atteso;
  };
  const Caso casi[] = {
      {"Testo", R"({"input": "Scavi"})", "crea_task",
       [](const Json& a, const char* c) {
         // `l` has a deduced type here, so `template` is needed for the compiler to read `<` as
         // the start of a template argument list.
         return errore_di(a, c, [](auto& l) { return l.template record<NuovoTaskInput>("input"); });
       },
       "argomento `input` non valido per il comando `crea_task`: trovato un testo, atteso struct NuovoTaskInput"},
      {"Null", R"({"dati": null})", "documento_crea",
       [](const Json& a, const char* c) {
         // A null given for the whole record is reported as a value of the wrong kind, not as a
         // missing argument.
         return errore_di(a, c, [](auto& l) { return l.template record<DatiDocumento>("dati"); });
       },
       "argomento `dati` non valido per il comando `documento_crea`: trovato null, atteso struct DatiDocumento"},
      {"ElementoDiLista", R"({"problemi": [3]})", "ricalcola_problemi",
       [](const Json& a, const char* c) {
         return errore_di(a, c, [](auto& l) { return l.template lista_record<NuovoProblema>("problemi"); });
       },
       "argomento `problemi` non valido per il comando `ricalcola_problemi`: elemento 0: trovato un numero intero, "
       "atteso "
       "struct NuovoProblema"},
      {"Annidato", R"({"opzioni": {"bac": true}})", "commit_plan_import",
       [](const Json& a, const char* c) {
         // The expected struct is that of the nested field, `BacOptions`, not the `CommitOptions`
         // being read.
         return errore_di(a, c, [](auto& l) { return l.template record<CommitOptions>("opzioni"); });
       },
       "argomento `opzioni` non valido per il comando `commit_plan_import`: campo `bac`: trovato un valore logico, "
       "atteso "
       "struct BacOptions"},
      {"FirmaInLista", R"({"dati": {"title": "V", "signatures": ["DL"]}})", "documento_crea",
       [](const Json& a, const char* c) {
         return errore_di(a, c, [](auto& l) { return l.template record<DatiDocumento>("dati"); });
       },
       "argomento `dati` non valido per il comando `documento_crea`: campo `signatures`: elemento 0: trovato un testo, "
       "atteso struct Firma"},
      {"ListaSenzaCampoRichiesto", R"({"problemi": [["Q1", "info", "date"]]})", "ricalcola_problemi",
       [](const Json& a, const char* c) {
         // An array is an accepted form for the element, so the refusal is about the field its
         // three values do not reach.
         return errore_di(a, c, [](auto& l) { return l.template lista_record<NuovoProblema>("problemi"); });
       },
       "argomento `problemi` non valido per il comando `ricalcola_problemi`: elemento 0: manca il campo `message`"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    // The parsed temporary lives until the end of the full expression, and `leggi` returns its
    // text by value, so nothing outlives the JSON it was read from.
    EXPECT_EQ(c.leggi(Json::parse(c.argomenti), c.comando), c.atteso);
  }
}

// A command struct with a hand-written decoder, as a command written before it declared its arguments: the glue
// still picks the hand-written one, next to declared structs.
struct ArgsScrittoAMano {
  std::string percorso;
  int64_t n = 0;
};
// The `type_identity` parameter carries no data: it lets overloads that differ only in their
// result type be told apart.
[[maybe_unused]] Result<ArgsScrittoAMano> decodifica(const LettoreArgomenti& l, std::type_identity<ArgsScrittoAMano>) {
  ArgsScrittoAMano a;
  std::string m;
  // The `||` stops at the first failure, so `percorso` is reported before `n` when both are bad,
  // and `m` holds that one message.
  if (!prendi(a.percorso, l.testo("percorso"), m) || !prendi(a.n, l.intero("n"), m)) return errore(m);
  return a;
}
Result<Json> eco(const ArgsScrittoAMano& a) { return Json{{"percorso", a.percorso}, {"n", a.n}}; }
Result<Json> solo_percorso(const SoloPercorso& a) { return Json(a.percorso); }

TEST(Dichiarazione, UnDecoderScrittoAManoConviveConQuelloGenerico) {
  const Json buoni = j(R"({"percorso": "x", "n": 3})");
  auto r = gestore<ArgsScrittoAMano, eco>(LettoreArgomenti(buoni, "eco"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(Json::parse(*r)["n"], 3);
  const Json cattivi = j(R"({"n": 3})");
  auto rifiuto = gestore<ArgsScrittoAMano, eco>(LettoreArgomenti(cattivi, "eco"));
  ASSERT_FALSE(rifiuto);
  // The reader's own sentence must pass through the decoder and the glue unchanged.
  EXPECT_EQ(rifiuto.error(), "manca l'argomento obbligatorio `percorso` del comando `eco`");
  // And a declared struct through the same glue.
  auto s = gestore<SoloPercorso, solo_percorso>(LettoreArgomenti(buoni, "solo"));
  ASSERT_TRUE(s);
  // The reply is JSON text, so the string x comes back with its quotes.
  EXPECT_EQ(*s, "\"x\"");
}

// A record with a hand-written decoder and no declaration: still read from its object form.
struct RecordAMano {
  std::string nome;
};
// This decoder works on the fields of one record through `LettoreCampi`, not on the command's
// arguments, and hands the field's error on as it is.
[[maybe_unused]] Result<RecordAMano> decodifica_record(const LettoreCampi& c, std::type_identity<RecordAMano>) {
  auto n = c.testo("nome");
  if (!n) return errore(n.error());
  return RecordAMano{std::move(*n)};
}

TEST(Dichiarazione, UnRecordScrittoAManoSiLeggeDaUnOggetto) {
  const Json a = j(R"({"r": {"nome": "x"}, "s": "y"})");
  LettoreArgomenti l(a, "prova");
  auto r = l.record<RecordAMano>("r");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->nome, "x");
  // With no declaration there is no struct name to show, so the sentence asks for "un oggetto"
  // instead.
  EXPECT_EQ(l.record<RecordAMano>("s").error(),
            "argomento `s` non valido per il comando `prova`: trovato un testo, atteso un oggetto");
}

}  // namespace

// The document register through the dispatcher: validation in its order, the stored normal forms, the list order,
// duplicate and delete, the signature text that does not parse, and the dirty marks. Every refused command leaves
// the project file byte for byte as it was.
#include <gtest/gtest.h>

#include "evm-db/documenti/documento.h"
#include "tests/app/aiuto_evm.h"

namespace {

// Runs the document commands on the project prepared by the base fixture and checks their replies
// against the rows read straight from SQL. Most tests create through `crea`, which gives back the
// new id, and read the stored form through `dettaglio`. Where time or change marks matter, a test
// first rewrites the timestamps or empties `dirty_entity` by SQL, so that what it then sees can
// only come from the command under test. Queries without a WHERE count on the test having created
// a single document.
class Documenti : public ProgettoEvm {
 protected:
  void SetUp() override {
    // The base setup has to be called by hand, since this override replaces it.
    ProgettoEvm::SetUp();
    autore_ = utente("mr", "Mario Rossi", "project_engineer");
  }
  int64_t crea(Json dati, std::optional<int64_t> attore = std::nullopt) {
    Json args{{"dati", std::move(dati)}};
    // Without an actor the key is left out altogether, not sent as null; such a document has a
    // null `createdByNome`.
    if (attore) args["attoreId"] = *attore;
    return ok("documento_crea", args).get<int64_t>();
  }
  Json dettaglio(int64_t id) { return ok("documento_dettaglio", {{"id", id}}); }
  int64_t autore_ = 0;
};

TEST_F(Documenti, SoloTitoloDaIValoriPredefiniti) {
  const int64_t id = crea({{"title", "  Verbale riunione  "}}, autore_);
  const Json d = dettaglio(id);
  EXPECT_EQ(d["title"], "Verbale riunione");
  EXPECT_EQ(d["docCode"], nullptr);
  EXPECT_EQ(d["revision"], "0");
  EXPECT_EQ(d["category"], "other");
  EXPECT_EQ(d["state"], "draft");
  EXPECT_EQ(d["bodyMd"], "");
  EXPECT_EQ(d["signatures"], Json::array());
  EXPECT_EQ(d["signaturesPosition"], "end");
  EXPECT_EQ(d["logoDataUrl"], nullptr);
  EXPECT_EQ(d["showLogo"], true);
  EXPECT_EQ(d["templateKey"], nullptr);
  EXPECT_EQ(d["createdByNome"], "Mario Rossi");
  // Creation gives both timestamps the same value; a later save moves only `updated_at`.
  EXPECT_EQ(d["createdAt"], d["updatedAt"]);
  // In SQL `||` yields NULL if one operand is NULL, so this also proves that the three columns are
  // filled. 36 is the length of a UUID in text form: 32 hex digits and 4 hyphens.
  EXPECT_EQ(val("SELECT signatures_json || '|' || show_logo || '|' || length(global_uid) FROM documento"), "[]|1|36");
  // The reply's keys, in the interface's order.
  std::vector<std::string> chiavi;
  // The order seen here is the reply's own only because `Json` keeps its keys as inserted; a type
  // that sorts them would fail the comparison.
  for (auto& [k, v] : d.items()) chiavi.push_back(k);
  EXPECT_EQ(chiavi, (std::vector<std::string>{"id", "title", "docCode", "revision", "category", "state", "bodyMd",
                                              "headerText", "footerText", "signatures", "signaturesPosition",
                                              "logoDataUrl", "showLogo", "templateKey", "createdByNome", "createdAt",
                                              "updatedAt"}));
  // Filtered by entity because, unlike in the duplicate and delete tests, the table is not emptied
  // first and may hold marks of other kinds.
  EXPECT_EQ(val("SELECT group_concat(entity || ':' || entity_id) FROM dirty_entity WHERE entity = 'documento'"),
            "documento:" + std::to_string(id));
}

struct CasoRifiuto {
  const char* nome;
  Json dati;
  const char* errore;
};

TEST_F(Documenti, ValidazioneNellOrdine) {
  const std::string png = "data:image/png;base64,";
  // The second case has two faults, an empty title and an unknown state, and must report the
  // title. A no-break space counts as blank in a title. States are matched exactly, with no
  // trimming or change of case, whereas a category is trimmed. The truncated JPEG has six Base64
  // characters, not a multiple of four.
  const CasoRifiuto casi[] = {
      {"titolo_di_spazi", {{"title", " \t\u00a0 "}}, "il titolo è obbligatorio"},
      {"titolo_prima_dello_stato", {{"title", ""}, {"state", "x"}}, "il titolo è obbligatorio"},
      {"stato_maiuscolo", {{"title", "T"}, {"state", "Draft"}},
       "stato non valido: «Draft» (ammessi: draft, in_review, approved, obsolete)"},
      {"stato_con_spazio", {{"title", "T"}, {"state", " draft"}},
       "stato non valido: « draft» (ammessi: draft, in_review, approved, obsolete)"},
      {"posizione", {{"title", "T"}, {"signaturesPosition", "middle"}}, "posizione firme non valida: «middle»"},
      {"logo_gif", {{"title", "T"}, {"logoDataUrl", "data:image/gif;base64,R0lG"}},
       "il logo deve essere un'immagine PNG o JPEG"},
      {"logo_maiuscolo", {{"title", "T"}, {"logoDataUrl", "DATA:image/png;base64,AA=="}},
       "il logo deve essere un'immagine PNG o JPEG"},
      {"logo_svg_con_script", {{"title", "T"}, {"logoDataUrl", "data:image/svg+xml;base64,PHN2Zz4="}},
       "il logo deve essere un'immagine PNG o JPEG"},
      {"logo_con_markup", {{"title", "T"}, {"logoDataUrl", "data:image/png;base64,AA\"><script>x</script>"}},
       "il logo deve essere un'immagine PNG o JPEG"},
      {"logo_base64_troncato", {{"title", "T"}, {"logoDataUrl", "data:image/jpeg;base64,/9j/4A"}},
       "il logo deve essere un'immagine PNG o JPEG"},
      // The smallest valid Base64 logo over the limit: 1,400,002 characters.
      {"logo_troppo_grande", {{"title", "T"}, {"logoDataUrl", png + std::string(1'399'980, 'A')}},
       "il logo è troppo grande (massimo circa 1 MB)"},
  };
  // Saving over a document that exists shows that the refusal comes from the data, not from the
  // id.
  const int64_t esistente = crea({{"title", "Esistente"}});
  for (const CasoRifiuto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(fallisce("documento_crea", {{"dati", c.dati}}), c.errore);
    EXPECT_EQ(fallisce("documento_salva", {{"id", esistente}, {"dati", c.dati}}), c.errore);
    // A save of invalid data for a missing id reports the data, not the id.
    EXPECT_EQ(fallisce("documento_salva", {{"id", 9999}, {"dati", c.dati}}), c.errore);
  }
}

TEST_F(Documenti, ArgomentiDelTipoSbagliatoRifiutatiPrima) {
  const char* casi[][2] = {
      {"senza_titolo", R"({"revision":"1"})"},
      {"titolo_null", R"({"title":null})"},
      {"firma_senza_ruolo", R"({"title":"T","signatures":[{"name":"A"}]})"},
      {"showlogo_testo", R"({"title":"T","showLogo":"yes"})"},
  };
  for (auto& c : casi) {
    SCOPED_TRACE(c[0]);
    // Only the presence of an error is checked, not its words: these values fail while being
    // decoded into the record, before the document rules apply.
    EXPECT_FALSE(fallisce("documento_crea", {{"dati", Json::parse(c[1])}}).empty());
  }
  // Here `dati` itself is missing, not one of its fields.
  EXPECT_FALSE(fallisce("documento_crea", Json::object()).empty());
}

TEST_F(Documenti, FormeNormali) {
  const std::string png = "data:image/png;base64,";
  const int64_t id = crea({{"title", "FAT"},
                           {"docCode", "   "},
                           {"revision", "  "},
                           {"category", " fat "},
                           {"logoDataUrl", png},
                           {"headerText", "  **{{company}}**\n"},
                           {"signatures",
                            {{{"role", " "}, {"name", ""}, {"date", "2026-01-01"}},
                             {{"role", "Approvato \"QA\""}},
                             {{"role", ""}, {"name", "Solo nome"}, {"date", "x"}}}}});
  Json d = dettaglio(id);
  // A code of spaces becomes null, while a blank revision falls back to "0", the same value as
  // when it is not given.
  EXPECT_EQ(d["docCode"], nullptr);
  EXPECT_EQ(d["revision"], "0");
  EXPECT_EQ(d["category"], "fat");
  // The bare prefix with no Base64 after it is accepted and kept as it is; only an empty string,
  // further down, clears the logo.
  EXPECT_EQ(d["logoDataUrl"], png);
  // Header text is kept verbatim, outer spaces and newline included, unlike the trimmed category.
  EXPECT_EQ(d["headerText"], "  **{{company}}**\n");
  // A signature is dropped when both role and name are blank, even if it has a date, so the first
  // goes. The third stays on its name alone. Missing names and dates are stored as empty strings,
  // and the keys are written as role, name, date.
  EXPECT_EQ(val("SELECT signatures_json FROM documento"),
            R"([{"role":"Approvato \"QA\"","name":"","date":""},{"role":"","name":"Solo nome","date":"x"}])");
  // The largest valid Base64 logo within the limit (1,399,998 characters), then an empty one that removes it.
  const std::string massimo = png + std::string(1'399'976, 'A');
  Json dati = d;
  // The detail reply is reused as save data, so the keys that belong to the stored row and not to
  // the editable data are taken out first.
  for (const char* k : {"id", "createdByNome", "createdAt", "updatedAt"}) dati.erase(k);
  dati["logoDataUrl"] = massimo;
  EXPECT_EQ(ok("documento_salva", {{"id", id}, {"dati", dati}}), nullptr);
  EXPECT_EQ(dettaglio(id)["logoDataUrl"], massimo);
  dati["logoDataUrl"] = "";
  dati["showLogo"] = false;
  EXPECT_EQ(ok("documento_salva", {{"id", id}, {"dati", dati}}), nullptr);
  d = dettaglio(id);
  EXPECT_EQ(d["logoDataUrl"], nullptr);
  EXPECT_EQ(d["showLogo"], false);
}

TEST_F(Documenti, ElencoPerUltimoSalvataggio) {
  const int64_t a = crea({{"title", "A"}, {"docCode", "FAT-001"}, {"templateKey", "builtin:fat"}}, autore_);
  const int64_t b = crea({{"title", "B"}});
  const int64_t c = crea({{"title", "C"}});
  // All rows get the same instant first, then only A gets a later one. A must therefore lead
  // although its id is the lowest, and B and C are left tied.
  sql("UPDATE documento SET updated_at = '2026-01-01T00:00:00Z'");
  sql("UPDATE documento SET updated_at = '2026-02-01T00:00:00Z' WHERE id = " + std::to_string(a));
  const Json l = ok("documento_elenco");
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0]["id"], a);
  EXPECT_EQ(l[1]["id"], c);  // same instant: higher id first
  EXPECT_EQ(l[2]["id"], b);
  // Comparing the dumped text checks the key order too, and that the list row carries nothing
  // more, such as the body, the signatures or the logo.
  EXPECT_EQ(l[0].dump(), Json({{"id", a},
                               {"title", "A"},
                               {"docCode", "FAT-001"},
                               {"revision", "0"},
                               {"category", "other"},
                               {"state", "draft"},
                               {"templateKey", "builtin:fat"},
                               {"createdByNome", "Mario Rossi"},
                               {"createdAt", l[0]["createdAt"]},
                               {"updatedAt", "2026-02-01T00:00:00Z"}})
                             .dump());
  EXPECT_EQ(l[1]["createdByNome"], nullptr);
}

TEST_F(Documenti, DuplicaComeBozza) {
  const int64_t id = crea({{"title", "Protocollo"},
                           {"docCode", "FAT-001"},
                           {"state", "approved"},
                           {"signatures", {{{"role", "QA"}, {"name", "Anna"}, {"date", "2026-03-01"}}}},
                           {"logoDataUrl", "data:image/jpeg;base64,/9j/"},
                           {"showLogo", false},
                           {"signaturesPosition", "start"}});
  // Old timestamps on the original let the check on `createdAt` tell a fresh time from a copied
  // one.
  sql("UPDATE documento SET created_at = '2020-01-01T00:00:00Z', updated_at = '2020-01-01T00:00:00Z'");
  // With the marks emptied, the later check proves that the copy is marked and the original is
  // not.
  sql("DELETE FROM dirty_entity");
  const int64_t copia = ok("documento_duplica", {{"id", id}, {"attoreId", autore_}}).get<int64_t>();
  EXPECT_NE(copia, id);
  const Json o = dettaglio(id), d = dettaglio(copia);
  EXPECT_EQ(d["title"], "Protocollo (copy)");
  EXPECT_EQ(d["state"], "draft");
  // The code is copied unchanged, so two documents may share the same `docCode`.
  EXPECT_EQ(d["docCode"], "FAT-001");
  EXPECT_EQ(d["signatures"], o["signatures"]);
  EXPECT_EQ(d["logoDataUrl"], o["logoDataUrl"]);
  EXPECT_EQ(d["showLogo"], false);
  EXPECT_EQ(d["signaturesPosition"], "start");
  // The original was created without an actor, so this name can only come from the `attoreId`
  // given to the duplicate command.
  EXPECT_EQ(d["createdByNome"], "Mario Rossi");
  EXPECT_NE(d["createdAt"], "2020-01-01T00:00:00Z");
  EXPECT_EQ(val("SELECT group_concat(entity || ':' || entity_id) FROM dirty_entity"), "documento:" + std::to_string(copia));
  EXPECT_EQ(fallisce("documento_duplica", {{"id", 9999}}), "documento non trovato nel progetto");
}

TEST_F(Documenti, NonTrovatoEDoppiaEliminazione) {
  const int64_t id = crea({{"title", "X"}});
  // `id` belongs to the only document, so `id + 1` matches no row.
  EXPECT_EQ(fallisce("documento_dettaglio", {{"id", id + 1}}), "documento non trovato nel progetto");
  // The data is valid here, so the save gets past validation and reaches the check on the id.
  EXPECT_EQ(fallisce("documento_salva", {{"id", id + 1}, {"dati", {{"title", "Y"}}}}), "documento non trovato nel progetto");
  sql("DELETE FROM dirty_entity");
  EXPECT_EQ(ok("documento_elimina", {{"id", id}}), nullptr);
  // The mark must be there even though the row it names has been deleted.
  EXPECT_EQ(val("SELECT group_concat(entity || ':' || entity_id) FROM dirty_entity"), "documento:" + std::to_string(id));
  // Deleting again is refused, not quietly accepted.
  EXPECT_EQ(fallisce("documento_elimina", {{"id", id}}), "documento non trovato nel progetto");
}

TEST_F(Documenti, SalvaNonTocca_CreatoreEIdentita) {
  const int64_t id = crea({{"title", "X"}}, autore_);
  // The document is created with `autore_` because a NULL `created_by` would turn the whole
  // concatenation into NULL, and the comparison after the save would prove nothing.
  const std::string prima = val("SELECT created_by || created_at || global_uid FROM documento");
  // A save may fall in the same instant as the creation, so the time is moved far back to make its
  // refresh visible.
  sql("UPDATE documento SET updated_at = '2000-01-01T00:00:00Z'");
  EXPECT_EQ(ok("documento_salva", {{"id", id}, {"dati", {{"title", "Y"}, {"state", "obsolete"}}}}), nullptr);
  EXPECT_EQ(val("SELECT created_by || created_at || global_uid FROM documento"), prima);
  EXPECT_NE(val("SELECT updated_at FROM documento"), "2000-01-01T00:00:00Z");
  EXPECT_EQ(dettaglio(id)["state"], "obsolete");
}

struct CasoFirme {
  const char* nome;
  const char* testo;
  // The number of signatures expected after reading; 0 stands for text refused as a whole.
  std::size_t righe;
};

TEST_F(Documenti, FirmeDanneggiateSiApronoVuote) {
  const CasoFirme casi[] = {
      {"non_json", "{not json", 0},
      {"oggetto", R"({"role":"A"})", 0},
      {"elemento_senza_ruolo", R"([{"role":"A"},{"name":"B"}])", 0},
      {"ruolo_numerico", R"([{"role":1}])", 0},
      {"valido_con_chiavi_in_piu", R"([{"role":"A","x":1},{"date":"d","role":"B"}])", 2},
  };
  for (const CasoFirme& c : casi) {
    SCOPED_TRACE(c.nome);
    // One bad element empties the whole list: `[{"role":"A"},{"name":"B"}]` gives 0, not 1,
    // because the second has no role. Unknown keys and a different key order do no harm, so the
    // last case gives 2.
    EXPECT_EQ(firme_da_json(c.testo).size(), c.righe);
  }
  const int64_t id = crea({{"title", "X"}});
  sql("UPDATE documento SET signatures_json = '[{broken'");
  // Damaged text in the column must not stop the document from opening: the command still succeeds
  // and shows no signatures.
  EXPECT_EQ(dettaglio(id)["signatures"], Json::array());
}

}  // namespace

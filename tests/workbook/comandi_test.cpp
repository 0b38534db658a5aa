// The workbook commands end to end through the dispatcher: the round trip project → workbook → project, the
// import into a new file, the update of an existing project, and their refusals.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/formati/zip_prova.h"
#include "tests/workbook/aiuto_workbook.h"
#include "tests/workbook/libro_prova.h"

namespace {

namespace fs = std::filesystem;

// These tests send JSON commands through the dispatcher and check both the reply and what ends up
// in the database. Most save the sample inputs in the fixture's project, export them to a
// workbook, and feed that file to the preview, import or update command. Small workbooks written
// cell by cell cover what the export does not produce, such as a missing _meta sheet or duplicate
// IDs. The refusal tests compare the error text and also check that the files on disk are as they
// were. Inputs must be saved before the export, which reads them from the project.
class ComandiWorkbook : public ProgettoEsportato {
 protected:
  // A manual template with one activity, and `_meta` rows when given.
  std::string workbook_manuale(const std::string& nome, std::optional<double> project_id = std::nullopt,
                               bool con_rischi = false) {
    const std::string f = file(nome);
    LibroProva l(f);
    // Only the row id is written, with no lineage id, so the update has to compare this number
    // with the project's own id.
    if (project_id) l.foglio("_meta").testo("A1", "project_id").numero("B1", *project_id);
    // The overhead is a fraction here; after an update the project holds it as a percentage, 20.0.
    l.foglio("Parametri").testo("A1", "Tasso di overhead").numero("B1", 0.2);
    // Columns such as Fase and Materiali are left out on purpose of the layout: their fields must
    // come back as null.
    l.foglio("WBS e Stima Costi")
        .riga_testi("A1", {"ID", "Attivita", "CostoOrario", "O", "M", "P", "OreGiorno"})
        .testo("A2", "Z1")
        .testo("B2", "Unica")
        .numero("C2", 30)
        .numero("D2", 1)
        .numero("E2", 2)
        .numero("F2", 3)
        .numero("G2", 8);
    // The presence of this sheet decides whether an update replaces the project's risks or leaves
    // them as they are.
    if (con_rischi)
      l.foglio("Buffer e Contingency")
          .riga_testi("A1", {"Rischio", "ContingenzaStanziata"})
          .testo("A2", "Nuovo")
          .numero("B2", 50);
    return f;
  }
};

// Compares the parameters and the three lists field by field, in list order, so a changed row
// order counts as a difference. Numbers must match exactly, with no tolerance. The fields meta,
// avvisi and ha_rischi are not compared.
void uguali(const DatiWorkbook& a, const DatiWorkbook& b) {
  const auto& p = a.parametri;
  const auto& q = b.parametri;
  EXPECT_EQ(p.overhead, q.overhead);
  EXPECT_EQ(p.contingency, q.contingency);
  EXPECT_EQ(p.riserva_gestione, q.riserva_gestione);
  EXPECT_EQ(p.soglia_verde, q.soglia_verde);
  EXPECT_EQ(p.soglia_gialla, q.soglia_gialla);
  EXPECT_EQ(p.inizio, q.inizio);
  EXPECT_EQ(p.fine, q.fine);
  EXPECT_EQ(p.buffer_giorni, q.buffer_giorni);
  EXPECT_EQ(p.base_ev, q.base_ev);
  // The sizes are asserted before the loop so that b is not indexed past its end. A fatal failure
  // here leaves only this function; the calling test goes on.
  ASSERT_EQ(a.attivita.size(), b.attivita.size());
  for (std::size_t i = 0; i < a.attivita.size(); ++i) {
    SCOPED_TRACE(a.attivita[i].id);
    const auto& x = a.attivita[i];
    const auto& y = b.attivita[i];
    EXPECT_EQ(x.id, y.id);
    EXPECT_EQ(x.attivita, y.attivita);
    EXPECT_EQ(x.fase, y.fase);
    EXPECT_EQ(x.risorsa, y.risorsa);
    EXPECT_EQ(x.costo_orario, y.costo_orario);
    EXPECT_EQ(x.o, y.o);
    EXPECT_EQ(x.m, y.m);
    EXPECT_EQ(x.p, y.p);
    EXPECT_EQ(x.ore_giorno, y.ore_giorno);
    EXPECT_EQ(x.materiali, y.materiali);
    EXPECT_EQ(x.servizi_esterni, y.servizi_esterni);
    EXPECT_EQ(x.data_inizio, y.data_inizio);
    EXPECT_EQ(x.filone, y.filone);
  }
  ASSERT_EQ(a.checkpoint.size(), b.checkpoint.size());
  for (std::size_t i = 0; i < a.checkpoint.size(); ++i) {
    EXPECT_EQ(a.checkpoint[i].date, b.checkpoint[i].date);
    EXPECT_EQ(a.checkpoint[i].note, b.checkpoint[i].note);
    EXPECT_EQ(a.checkpoint[i].pct_planned, b.checkpoint[i].pct_planned);
    EXPECT_EQ(a.checkpoint[i].pct_actual, b.checkpoint[i].pct_actual);
    EXPECT_EQ(a.checkpoint[i].ac, b.checkpoint[i].ac);
  }
  ASSERT_EQ(a.rischi.size(), b.rischi.size());
  for (std::size_t i = 0; i < a.rischi.size(); ++i) {
    EXPECT_EQ(a.rischi[i].descrizione, b.rischi[i].descrizione);
    EXPECT_EQ(a.rischi[i].probabilita, b.rischi[i].probabilita);
    EXPECT_EQ(a.rischi[i].impatto, b.rischi[i].impatto);
    EXPECT_EQ(a.rischi[i].contingenza, b.rischi[i].contingenza);
    EXPECT_EQ(a.rischi[i].data_utilizzo, b.rischi[i].data_utilizzo);
    EXPECT_EQ(a.rischi[i].importo_utilizzato, b.rischi[i].importo_utilizzato);
  }
}

TEST_F(ComandiWorkbook, AndataERitorno) {
  DatiWorkbook d = workbook_di_prova();
  salva(d);
  // The cache holds the computed results that go into the workbook beside the inputs. It is kept
  // in a variable because the preview's totals are compared with it below.
  const Json cache = cache_come_il_motore(d);
  const std::string f = esporta(cache);

  // The preview reads back the cached totals and checkpoint values, and the export's own meta.
  auto r = smista_comando_json("anteprima_workbook", Json{{"percorso", f}});
  // The result has two layers, and both must be present before the reply text is read. The message
  // asks for the error only when the inner layer failed, since error() may not be called on a
  // success.
  ASSERT_TRUE(r && *r) << (r && !*r ? r->error() : "");
  Json a = Json::parse(**r);
  EXPECT_EQ(a["meta"]["schemaVersion"], 2);
  EXPECT_EQ(a["meta"]["projectId"], 1);
  EXPECT_EQ(a["meta"]["appVersion"], "0.1.0") << "the writer's fixed version";
  // The workbook carries the project's sync_fingerprint as its lineage id, which later lets an
  // update tell two projects with the same row id apart.
  EXPECT_EQ(a["meta"]["projectGlobalUid"], val("SELECT sync_fingerprint FROM project"));
  EXPECT_EQ(a["avvisi"], Json::array()) << a["avvisi"].dump();
  EXPECT_EQ(a["parametri"]["overhead"], 10.0);
  EXPECT_EQ(a["rischi"][0]["probabilita"], 30.0);
  // Each pair gives the preview's name for a total and its key in the cache's sintesi object. The
  // names differ only for sigma, which the cache calls sigmaProject.
  const std::pair<const char*, const char*> totali[] = {{"effort", "effort"},           {"sigma", "sigmaProject"},
                                                        {"diretto", "diretto"},         {"indiretto", "indiretto"},
                                                        {"contingency", "contingency"}, {"bac", "bac"},
                                                        {"riserva", "riserva"},         {"budget", "budget"}};
  for (auto [letto, scritto] : totali) {
    SCOPED_TRACE(letto);
    EXPECT_NEAR(a["cache"]["totali"][letto].get<double>(), cache["sintesi"][scritto].get<double>(), 1e-9);
  }
  ASSERT_EQ(a["cache"]["checkpoint"].size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    // These five results per checkpoint are read from the workbook's cached values, in the same
    // checkpoint order as the cache that was exported.
    for (const char* k : {"pv", "ev", "cpi", "spi", "eac"}) {
      SCOPED_TRACE(k);
      EXPECT_NEAR(a["cache"]["checkpoint"][i][k].get<double>(), cache["checkpoint"][i][k].get<double>(), 1e-9);
    }
  }

  // Imported into a new project, the stored inputs are those of the exporting project.
  const std::string nuovo = file("nuovo.evmproj");
  Json imp = ok("importa_workbook", {{"origine", f}, {"destinazione", nuovo}, {"nome", "Copia"}});
  // The project dates come from the workbook's parameters, while dataDiStato stays null because a
  // workbook import sets no status date.
  EXPECT_EQ(imp["progetto"], Json::parse(R"({"percorso":")" + nuovo +
                                         R"(","nome":"Copia","origine":"excel","dataInizio":"2025-01-06",)"
                                         R"("dataFinePrevista":"2025-06-30","dataDiStato":null})"));
  EXPECT_EQ(imp["dati"], a) << "the import answers the record the preview shows";
  // Comparing the two databases, not the replies, also covers the saving step of the import. The
  // import leaves the exporting project untouched, so carica() still returns the inputs saved at
  // the start.
  uguali(carica(), carica_da(nuovo));
}

// The workbook replies are written as they are read: their text must be the JSON library's own for the same
// values, with the record's keys in their order and absent values as null.
TEST_F(ComandiWorkbook, RisposteNellaFormaDellaLibreria) {
  salva(workbook_di_prova());
  // The export has to come before the cases run, because one of them replaces the activities of
  // this project.
  const std::string f = esporta();
  const std::string manuale = workbook_manuale("manuale.xlsx");
  const std::string nuovo = file("forma.evmproj");
  struct Caso {
    const char* comando;
    Json args;
  };
  // The order counts: aggiorna_workbook fills the project from the manual workbook, and
  // input_workbook then reads that same project. The import can run only once, as its destination
  // must not exist yet.
  const Caso casi[] = {
      {"anteprima_workbook", {{"percorso", f}}},
      {"anteprima_workbook", {{"percorso", manuale}}},
      {"importa_workbook", {{"origine", f}, {"destinazione", nuovo}, {"nome", "Forma"}}},
      {"aggiorna_workbook", {{"origine", manuale}, {"progetto", percorso()}}},
      {"input_workbook", {{"percorso", percorso()}}},
  };
  // The vectors fix the order of the keys as well as their names, so a field added to the record
  // or moved within it has to be changed here too.
  const std::vector<std::string> chiavi_dati{"meta", "parametri", "attivita", "checkpoint", "rischi", "cache",
                                             "avvisi"};
  const std::vector<std::string> chiavi_attivita{"id", "attivita", "fase", "risorsa", "costoOrario", "o", "m",
                                                 "p", "oreGiorno", "materiali", "serviziEsterni", "dataInizio",
                                                 "filone"};
  // Collects the keys in iteration order. This works as an order check because Json keeps the keys
  // as they were read instead of sorting them.
  auto chiavi = [](const Json& j) {
    std::vector<std::string> k;
    for (const auto& [nome, v] : j.items()) k.push_back(nome);
    return k;
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(std::string(c.comando) + " " + c.args.dump());
    auto r = smista_comando_json(c.comando, c.args);
    ASSERT_TRUE(r && *r) << (r && !*r ? r->error() : "");
    const Json j = Json::parse(**r);
    // Parsing the reply and encoding it again must give the same text. A number written as 10.00,
    // for example, would come back as 10.0 and fail here.
    EXPECT_EQ(codifica_risposta(j), **r);
    // Import and update wrap the record in "dati" next to "progetto"; the preview and
    // input_workbook answer the record itself.
    const Json& dati = j.contains("dati") ? j["dati"] : j;
    EXPECT_EQ(chiavi(dati), chiavi_dati);
    // Without this check an empty list would let the key comparison below pass without comparing
    // anything.
    ASSERT_FALSE(dati["attivita"].empty());
    for (const auto& a : dati["attivita"]) EXPECT_EQ(chiavi(a), chiavi_attivita);
  }
  // The unchecked double dereference relies on the loop above, where the same command on the same
  // file has already passed its ASSERT_TRUE.
  const Json m = Json::parse(**smista_comando_json("anteprima_workbook", Json{{"percorso", manuale}}));
  // The manual sheet has no Fase or Materiali column; the keys must still be there, holding null.
  EXPECT_TRUE(m["attivita"][0]["fase"].is_null());
  EXPECT_TRUE(m["attivita"][0]["materiali"].is_null());
}

TEST_F(ComandiWorkbook, ImportaCreaIlProgetto) {
  salva(workbook_di_prova());
  const std::string f = esporta();
  const std::string nuovo = file("da wb.evmproj");
  // An empty name is accepted and stored as it is, not replaced by the file name.
  Json imp = ok("importa_workbook", {{"origine", f}, {"destinazione", nuovo}, {"nome", ""}});
  EXPECT_EQ(imp["progetto"]["nome"], "");
  auto c = apri_database(nuovo, ModoApertura::esistente);
  ASSERT_TRUE(c.has_value());
  // The expected text joins one project row, source type excel, schema version 36 and the file
  // name w.xlsx without its folder. A NULL in any column would turn the whole SQL concatenation
  // into NULL, so this also proves that each one is set.
  EXPECT_EQ(valore(*c, "SELECT COUNT(*) || source_type || schema_version || source_file FROM project"),
            "1excel36w.xlsx");
  EXPECT_EQ(valore(*c, "SELECT COUNT(*) || name || is_default FROM calendar"), "1Standard1");
  // The parts are one row, an empty but not NULL hash, three tasks, 1 for a missing file_mtime,
  // and the file name. The task count is the number of workbook activities, although the task
  // table itself stays empty.
  EXPECT_EQ(valore(*c,
                   "SELECT COUNT(*) || '|' || file_hash || '|' || task_count || '|' || (file_mtime IS NULL) || "
                   "source_file FROM source_sync"),
            "1||3|1w.xlsx");
  // Workbook activities live in wbs_attivita, so the import must create no tasks, baselines or
  // snapshots, and it leaves no dirty marks or log entries either.
  EXPECT_EQ(valore(*c, "SELECT COUNT(*) FROM task"), "0");
  EXPECT_EQ(valore(*c, "SELECT COUNT(*) FROM baseline"), "0");
  EXPECT_EQ(valore(*c, "SELECT COUNT(*) FROM status_snapshot"), "0");
  EXPECT_EQ(valore(*c, "SELECT COUNT(*) FROM dirty_entity"), "0");
  EXPECT_EQ(valore(*c, "SELECT COUNT(*) FROM import_log"), "0");
  EXPECT_EQ(valore(*c, "SELECT COUNT(*) FROM risk"), "2");
}

// What another writer saved — a name of 40,000 characters, openpyxl's formulas without results — is imported as
// the export can write it back: the project made from it exports, and so does one the update fills.
TEST_F(ComandiWorkbook, ImportatoSiRiesporta) {
  // Builds a cell with its text inline, so the file needs no shared strings table. The text goes
  // in without escaping and must not contain XML special characters.
  const auto testo = [](const std::string& rif, const std::string& t) {
    return "<c r=\"" + rif + "\" t=\"inlineStr\"><is><t>" + t + "</t></is></c>";
  };
  const std::string origine = file("altro.xlsx");
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the import opens it. Cell D2 has a formula with an empty value, which must not stop the
  // import.
  std::ofstream(origine, std::ios::binary) << xlsx_prova(
      {{"Parametri", "<row r=\"1\">" + testo("A1", "Tasso di overhead") + "<c r=\"B1\"><v>0.1</v></c></row>"},
       {"WBS e Stima Costi",
        "<row r=\"1\">" + testo("A1", "ID") + testo("B1", "Attivita") + testo("C1", "O") + testo("D1", "PERT") +
            "</row><row r=\"2\">" + testo("A2", "A1") + testo("B2", std::string(40000, 'n')) +
            "<c r=\"C2\"><v>2</v></c><c r=\"D2\"><f>C2*2</f><v></v></c></row>"}});
  const std::string nuovo = file("nuovo.evmproj");
  Json imp = ok("importa_workbook", {{"origine", origine}, {"destinazione", nuovo}, {"nome", "N"}});
  bool troncato = false;
  // The code is searched for instead of comparing the whole list, because this file can give other
  // warnings as well.
  for (const auto& a : imp["dati"]["avvisi"]) troncato = troncato || a["codice"] == "XL_TEXT_LONG";
  EXPECT_TRUE(troncato) << imp["dati"]["avvisi"].dump();
  const DatiWorkbook d = carica_da(nuovo);
  ASSERT_EQ(d.attivita.size(), 1u);
  // 32,767 characters is Excel's limit for a cell. Of the 40,000 written, the import keeps the
  // first 32,767 and drops 7,233, so the stored name fits when it is exported again.
  EXPECT_EQ(d.attivita[0].attivita, std::string(32767, 'n'));
  EXPECT_EQ(d.attivita[0].o, 2);
  // An empty cache is accepted: a project fresh from an import can be exported before anything has
  // been computed.
  auto r = smista_comando_json("esporta_workbook", Json{{"percorso", nuovo},
                                                        {"destinazione", file("di nuovo.xlsx")},
                                                        {"cache", Json::object()},
                                                        {"opzioni", Json::object()}});
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(r->has_value()) << (*r ? "" : r->error());
  ok("aggiorna_workbook", {{"progetto", percorso()}, {"origine", origine}});
  esporta(Json::object(), Json::object(), "aggiornato.xlsx");
}

TEST_F(ComandiWorkbook, ImportaRifiuta) {
  DatiWorkbook doppio = workbook_di_prova();
  salva(doppio);
  const std::string buono = esporta();
  // A workbook with two activities sharing an ID: written by hand, the export could not hold it.
  const std::string duplicati = file("dup.xlsx");
  {
    LibroProva l(duplicati);
    // An ID column alone is enough for two activities. Reading accepts the repeated X, and the
    // database's unique constraint refuses it during the save.
    l.foglio("WBS e Stima Costi").riga_testi("A1", {"ID"}).testo("A2", "X").testo("A3", "X");
  }
  const std::string vuoto = file("vuoto.xlsx");
  {
    LibroProva l(vuoto);
    l.foglio("Parametri").testo("A1", "Tasso di overhead").numero("B1", 0.1);
    // The header row is recognised below the top of the sheet but has no rows under it, so the
    // sheet exists and holds no activity.
    l.foglio("WBS e Stima Costi").riga_testi("A3", {"ID", "Attivita"});
  }
  const std::string esistente = file("esiste.evmproj");
  { std::ofstream(esistente) << ""; }
  struct Caso {
    const char* nome;
    std::string origine;
    std::string destinazione;
    std::string errore;
  };
  // The first case also fixes the order of the checks: its source is missing too, yet the error is
  // about the destination, so that is looked at first. The duplicate IDs fail late, while the new
  // project is being written, which tests the cleanup.
  const std::vector<Caso> casi = {
      {"destinazione_esistente", file("manca.xlsx"), esistente,
       "il file " + esistente + " esiste già: scegli un altro nome"},
      {"nessuna_attivita", vuoto, file("a.evmproj"), "nessuna attività nel foglio WBS e Stima Costi"},
      {"illeggibile", file("manca.xlsx"), file("b.evmproj"),
       "file non leggibile come Excel (protetto da password, corrotto o non .xlsx): "},
      {"id_duplicati", duplicati, file("c.evmproj"),
       "scrittura del progetto: UNIQUE constraint failed: wbs_attivita.project_id, wbs_attivita.id_attivita"},
      {"cartella_mancante", buono, file("manca/d.evmproj"),
       "unable to open database file: " + file("manca/d.evmproj")},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    std::string e =
        fallisce("importa_workbook", {{"origine", c.origine}, {"destinazione", c.destinazione}, {"nome", "X"}});
    // Only the start is compared, because the message for an unreadable file goes on with a detail
    // from the reader.
    EXPECT_TRUE(e.starts_with(c.errore)) << e;
    if (c.destinazione != esistente) {
      // A failed import must leave neither the project nor SQLite's rollback journal, which sits
      // beside the database under the same name plus "-journal".
      EXPECT_FALSE(fs::exists(c.destinazione));
      EXPECT_FALSE(fs::exists(c.destinazione + "-journal"));
    }
  }
  EXPECT_EQ(contenuto_file(esistente), "");
  // The preview of the workbook without activities still answers its record.
  auto r = smista_comando_json("anteprima_workbook", Json{{"percorso", vuoto}});
  ASSERT_TRUE(r && *r);
}

TEST_F(ComandiWorkbook, AggiornaStessoProgetto) {
  salva(workbook_di_prova());
  // This risk is added after the save and before the export, so the workbook carries it. Its
  // status is not carried: 'mitigato' comes back as 'aperto' after the update.
  sql("INSERT INTO risk (project_id, description, status) VALUES (1, 'Dal registro rischi', 'mitigato')");
  const std::string f = esporta();
  Json r = ok("aggiorna_workbook", {{"origine", f}, {"progetto", percorso()}});
  EXPECT_EQ(r["progetto"]["percorso"], percorso());
  // Every risk is replaced by those the workbook carries, with status 'aperto'.
  EXPECT_EQ(righe("SELECT description, status FROM risk ORDER BY id"),
            (std::vector<std::string>{"Pioggia|aperto", "Ritardo forniture|aperto", "Dal registro rischi|aperto"}));

  // A manual workbook (no _meta) is accepted by any project; without a risk sheet the risks stay.
  const std::string manuale = workbook_manuale("manuale.xlsx");
  ok("aggiorna_workbook", {{"origine", manuale}, {"progetto", percorso()}});
  EXPECT_EQ(val("SELECT COUNT(*) FROM risk"), "3");
  // The activities are replaced as a whole: the three of the sample are gone and only Z1 is left.
  EXPECT_EQ(righe("SELECT id_attivita FROM wbs_attivita"), (std::vector<std::string>{"Z1"}));
  EXPECT_EQ(val("SELECT overhead_pct FROM project_params"), "20.0");
  // With a risk sheet, they are replaced.
  ok("aggiorna_workbook", {{"origine", workbook_manuale("rischi.xlsx", std::nullopt, true)}, {"progetto", percorso()}});
  EXPECT_EQ(righe("SELECT description FROM risk"), (std::vector<std::string>{"Nuovo"}));
  // A row id in _meta without a lineage id: compared with the project's id.
  ok("aggiorna_workbook", {{"origine", workbook_manuale("id1.xlsx", 1)}, {"progetto", percorso()}});
  // The project's own row id is 1, so the 2 in _meta is enough for a refusal even without a
  // lineage id.
  EXPECT_EQ(fallisce("aggiorna_workbook", {{"origine", workbook_manuale("id2.xlsx", 2)}, {"progetto", percorso()}}),
            "il workbook appartiene a un altro progetto (project_id in _meta diverso): crea un nuovo progetto");
}

TEST_F(ComandiWorkbook, AggiornaRifiutaUnAltroProgetto) {
  salva(workbook_di_prova());
  const std::string f = esporta();
  // Another project: also row id 1, but another lineage.
  const std::string altro = file("altro.evmproj");
  auto n = smista_comando_json("nuovo_progetto", Json{{"percorso", altro}, {"nome", "Altro"}});
  ASSERT_TRUE(n && *n);
  // The bytes are kept from before the attempt so that a refused update can be shown to have
  // written nothing to the file.
  const std::string prima = contenuto_file(altro);
  auto r = smista_comando_json("aggiorna_workbook", Json{{"origine", f}, {"progetto", altro}});
  ASSERT_TRUE(r && !*r);
  EXPECT_EQ(r->error(),
            "il workbook appartiene a un altro progetto (project_id in _meta diverso): crea un nuovo progetto");
  // Comparing inside EXPECT_TRUE keeps the binary contents out of the message if the check fails.
  EXPECT_TRUE(contenuto_file(altro) == prima);

  struct Caso {
    const char* nome;
    std::string origine;
    std::string progetto;
    std::string errore;
  };
  const std::string senza = file("senza_progetto.evmproj");
  {
    // Creates a database without a project row. The handle is destroyed at the end of the block,
    // before the command opens the file.
    auto db = apri_database(senza, ModoApertura::crea);
    ASSERT_TRUE(db.has_value());
  }
  // The three refusals are a path that does not exist, a database without a project, and a project
  // of another lineage. The last one gives only the beginning of its sentence, which is enough for
  // the prefix check below.
  const std::vector<Caso> casi = {
      {"progetto_mancante", f, file("manca.evmproj"), "il progetto " + file("manca.evmproj") + " non esiste"},
      {"nessun_progetto", f, senza, "il file di progetto non contiene un progetto"},
      {"altra_stirpe", f, altro, "il workbook appartiene"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    auto e = smista_comando_json("aggiorna_workbook", Json{{"origine", c.origine}, {"progetto", c.progetto}});
    ASSERT_TRUE(e && !*e);
    EXPECT_TRUE(e->error().starts_with(c.errore)) << e->error();
  }
}

}  // namespace

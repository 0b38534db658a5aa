// nuovo_progetto and apri_progetto through the dispatcher, as the web application calls them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/comandi/dispatcher.h"
#include "evm-db/progetto.h"
#include "tests/db/aiuto_db.h"

namespace {

namespace fs = std::filesystem;

// Runs one command by name. The outer result tells whether the dispatcher knows the name, the
// inner one whether the command succeeded.
RispostaComando chiama(const std::string& comando, const Json& args) {
  auto r = smista_comando_json(comando, args);
  EXPECT_TRUE(r.has_value()) << comando;
  // The check above records a failure but does not stop, so an unknown command is turned into an
  // error answer instead of reading an empty result.
  return r ? *r : RispostaComando(std::unexpected(std::string("comando sconosciuto")));
}

TEST(NuovoProgetto, CreaIlFileMinimo) {
  CartellaTemporanea c;
  const std::string p = c.file("nuovo.evmproj");
  auto r = chiama("nuovo_progetto", Json{{"percorso", p}, {"nome", "Ponte sul fiume"}});
  ASSERT_TRUE(r.has_value()) << r.error();
  // The whole answer is compared as text, which fixes the order of the fields and requires unset
  // dates to appear as null. The path is inserted as it is, so it must hold nothing that JSON
  // would escape.
  EXPECT_EQ(*r, "{\"percorso\":\"" + p + "\",\"nome\":\"Ponte sul fiume\",\"origine\":\"manuale\","
                "\"dataInizio\":null,\"dataFinePrevista\":null,\"dataDiStato\":null}");

  Db db = apri_sqlite(p, false).value();
  EXPECT_EQ(valore(db, "PRAGMA user_version"), "36");
  // One string checks the row count and the columns together. In SQL, joining with NULL gives
  // NULL, so the column expected to be empty goes through COALESCE and shows as "-".
  EXPECT_EQ(valore(db, "SELECT COUNT(*) || name || source_type || COALESCE(source_file, '-') || schema_version FROM project"),
            "1Ponte sul fiumemanuale-36");
  EXPECT_EQ(valore(db, "SELECT length(imported_at) FROM project"), "20");
  // Only the lengths of the secret and the fingerprint are checked, together with the hub folder
  // being unset.
  EXPECT_EQ(valore(db, "SELECT length(sync_secret) || ' ' || length(sync_fingerprint) || ' ' || COALESCE(hub_folder, '-')"
                       " FROM project"),
            "64 36 -");
  EXPECT_EQ(valore(db, "SELECT green_threshold || ' ' || yellow_threshold || ' ' || overhead_pct || ' ' ||"
                       " time_buffer_days || ' ' || ev_base_mode || ' ' || COALESCE(start_date, '-') FROM project_params"),
            "95.0 85.0 0.0 0.0 bac_senza_contingency -");
  // Reads as one row, the name Standard, the default flag 1 and the working days mask 31.
  EXPECT_EQ(valore(db, "SELECT COUNT(*) || name || is_default || working_days_mask FROM calendar"), "1Standard131");
  // Counts cannot be negative, so a sum of 0 proves that each of the four tables is empty.
  EXPECT_EQ(valore(db, "SELECT (SELECT COUNT(*) FROM task) + (SELECT COUNT(*) FROM wbs) +"
                       " (SELECT COUNT(*) FROM calendar_exception) + (SELECT COUNT(*) FROM dirty_entity)"),
            "0");
  EXPECT_EQ(valore(db, "SELECT COUNT(*) FROM user_profile"), "1");
}

// An empty name is a valid value, unlike a missing one, which makes the command fail.
TEST(NuovoProgetto, NomeVuotoAccettato) {
  CartellaTemporanea c;
  auto r = chiama("nuovo_progetto", Json{{"percorso", c.file("v.evmproj")}, {"nome", ""}});
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_NE(r->find("\"nome\":\"\""), std::string::npos);
}

struct CasoErrore {
  const char* nome;
  const char* comando;
  const char* file;        // under the test's folder; "" = the folder itself
  const char* preparato;   // "file", "progetto", "vuoto" (a database without a project) or ""
  const char* errore;      // "{p}" = the path as passed
};

// Creating refuses whatever already stands at the path, a folder included. A missing parent folder
// passes that check and fails with SQLite's own message on opening.
const CasoErrore kErrori[] = {
    {"NuovoSuFileEsistente", "nuovo_progetto", "esiste.evmproj", "file", "il file {p} esiste già"},
    {"NuovoSuProgettoEsistente", "nuovo_progetto", "esiste.evmproj", "progetto", "il file {p} esiste già"},
    {"NuovoSuCartella", "nuovo_progetto", "", "", "il file {p} esiste già"},
    {"NuovoInCartellaMancante", "nuovo_progetto", "manca/nuovo.evmproj", "", "unable to open database file: {p}"},
    {"ApriMancante", "apri_progetto", "manca.evmproj", "", "il file {p} non esiste"},
    {"ApriSenzaProgetto", "apri_progetto", "vuoto.evmproj", "vuoto", "il file non contiene un progetto"},
    {"ApriNonDatabase", "apri_progetto", "esiste.evmproj", "file", "file is not a database"},
};

class ComandiProgettoCheFalliscono : public ::testing::TestWithParam<CasoErrore> {};

// Prepares the path, runs the command and requires the exact error. Afterwards the path must
// exist, or be absent, as it was before, so a failed command leaves no new file behind.
TEST_P(ComandiProgettoCheFalliscono, FileComePrima) {
  const auto& caso = GetParam();
  CartellaTemporanea c;
  const std::string p = *caso.file ? c.file(caso.file) : c.percorso().string();
  const std::string prep = caso.preparato;
  if (prep == "file") {
    // The temporary stream closes at the end of the statement, so the bytes are on file before the
    // command runs. They do not start with the SQLite header, hence the "not a database" case.
    std::ofstream(p, std::ios::binary) << std::string(2048, 'x');
  } else if (prep == "progetto") {
    ASSERT_TRUE(chiama("nuovo_progetto", Json{{"percorso", p}, {"nome", "Vecchio"}}).has_value());
  } else if (prep == "vuoto") {
    // The connection lives only inside this branch and is gone before the command opens the same
    // path.
    Db db = file_alla_versione(p, 36);
  }
  const bool c_era = fs::exists(p);
  // A folder or a missing path has no content to read, so the string stays empty there.
  const std::string prima = fs::is_regular_file(p) ? contenuto_file(p) : "";

  Json args{{"percorso", p}};
  if (std::string(caso.comando) == "nuovo_progetto") args["nome"] = "Nuovo";
  auto r = chiama(caso.comando, args);
  ASSERT_FALSE(r.has_value());
  std::string atteso = caso.errore;
  if (auto k = atteso.find("{p}"); k != std::string::npos) atteso.replace(k, 3, p);
  EXPECT_EQ(r.error(), atteso);
  EXPECT_EQ(fs::exists(p), c_era);
  // For these two preparations the content must be identical byte for byte; for the others the
  // check on existence is enough.
  if (prep == "file" || prep == "progetto") {
    EXPECT_EQ(contenuto_file(p), prima);
  }
}

INSTANTIATE_TEST_SUITE_P(Progetto, ComandiProgettoCheFalliscono, ::testing::ValuesIn(kErrori),
                         [](const auto& info) { return std::string(info.param.nome); });

// The missing name has to be noticed before the database is created, otherwise an empty file would
// remain at the path.
TEST(NuovoProgetto, ArgomentoMancanteNonToccaNulla) {
  CartellaTemporanea c;
  const std::string p = c.file("x.evmproj");
  auto r = chiama("nuovo_progetto", Json{{"percorso", p}});
  ASSERT_FALSE(r.has_value());
  EXPECT_FALSE(fs::exists(p));
}

// The three rows of a new project are written together or not at all.
TEST(NuovoProgetto, RigheDelProgettoTutteONessuna) {
  CartellaTemporanea c;
  Db db = file_alla_versione(c.file("t.evmproj"), 36);
  // The trigger makes the calendar insert fail on purpose, so that rows of the same project
  // written before it would have to be rolled back.
  esegui(db, "CREATE TRIGGER no_calendari BEFORE INSERT ON calendar BEGIN SELECT RAISE(ABORT, 'calendario rifiutato'); END");
  auto r = progetto::crea_progetto_manuale(db, "P");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "calendario rifiutato");
  // The failed call must also close its transaction, or the connection would stay inside it for
  // whatever runs next.
  EXPECT_FALSE(db.in_transaction());
  EXPECT_EQ(valore(db, "SELECT (SELECT COUNT(*) FROM project) + (SELECT COUNT(*) FROM project_params)"), "0");
}

TEST(ApriProgetto, RispondeLeDateDelProgetto) {
  CartellaTemporanea c;
  const std::string p = c.file("p.evmproj");
  ASSERT_TRUE(chiama("nuovo_progetto", Json{{"percorso", p}, {"nome", "Diga"}}).has_value());
  {
    // The inner block ends this connection before the command opens the file.
    Db db = apri_sqlite(p, false).value();
    // The start date comes from project_params and the status date from the snapshots. Of the two
    // snapshots the answer carries 31 March, the later one.
    esegui(db, "UPDATE project_params SET start_date = '2024-01-08';"
               "INSERT INTO status_snapshot (project_id, status_date, source) VALUES (1, '2024-02-29', 'manuale'),"
               " (1, '2024-03-31', 'manuale');");
  }
  auto r = chiama("apri_progetto", Json{{"percorso", p}});
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(*r, "{\"percorso\":\"" + p + "\",\"nome\":\"Diga\",\"origine\":\"manuale\",\"dataInizio\":\"2024-01-08\","
                "\"dataFinePrevista\":null,\"dataDiStato\":\"2024-03-31\"}");
}

}  // namespace

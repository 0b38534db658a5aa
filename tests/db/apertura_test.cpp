// Opening a project file: the failures a command can meet, the header, and the steps every opening runs (the
// default account, the synchronisation identity).
#include "evm-db/apertura.h"

#include <argon2.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "evm-db/migrazioni.h"
#include "evm-db/progetto.h"
#include "tests/db/aiuto_db.h"

namespace {

namespace fs = std::filesystem;
const std::regex kUuidV7("^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");

// A file at version 36 holding one project, made the way nuovo_progetto makes it.
std::string file_con_progetto(const CartellaTemporanea& c, const std::string& nome = "p.evmproj") {
  const std::string p = c.file(nome);
  auto db = apri_database(p, ModoApertura::crea);
  EXPECT_TRUE(db.has_value()) << db.error();
  EXPECT_TRUE(progetto::crea_progetto_manuale(*db, "Prova").has_value());
  return p;
}

// Both ways a command opens an existing file refuse `p` with `atteso`.
void rifiutata_da_apertura_e_intestazione(const std::string& p, const std::string& atteso) {
  auto conn = apri_connessione(p);
  ASSERT_FALSE(conn.has_value());
  EXPECT_EQ(conn.error(), atteso);
  auto header = leggi_progetto_esistente(p);
  ASSERT_FALSE(header.has_value());
  EXPECT_EQ(header.error(), atteso);
}

struct CasoFallimento {
  const char* nome;
  const char* percorso;   // relative to the test's folder; "" = the folder itself
  const char* contenuto;  // written there first, when not null
  const char* errore;     // "{p}" stands for the path as passed
};

const CasoFallimento kFallimenti[] = {
    {"PercorsoMancante", "manca.evmproj", nullptr, "il file {p} non esiste"},
    {"CartellaMancante", "nessuna/p.evmproj", nullptr, "il file {p} non esiste"},
    {"NonUnDatabase", "testo.evmproj", "Questo non e' un database SQLite, solo testo qualunque.\n",
     "file is not a database"},
    {"UnaCartella", "", nullptr, "unable to open database file: {p}"},
    {"SenzaProgetto", "vuoto.evmproj", "", "il file non contiene un progetto"},
};

class AperturaCheFallisce : public ::testing::TestWithParam<CasoFallimento> {};

TEST_P(AperturaCheFallisce, ErroreEFileIntatto) {
  const auto& caso = GetParam();
  CartellaTemporanea c;
  const std::string p = *caso.percorso ? c.file(caso.percorso) : c.percorso().string();
  if (caso.contenuto) {
    if (*caso.contenuto) {
      std::ofstream(p, std::ios::binary) << caso.contenuto;
    } else {
      Db vuoto = file_alla_versione(p, 36);  // a database without a project row
    }
  }
  const std::string prima = fs::is_regular_file(p) ? contenuto_file(p) : "";
  std::string atteso = caso.errore;
  if (auto k = atteso.find("{p}"); k != std::string::npos) atteso.replace(k, 3, p);

  rifiutata_da_apertura_e_intestazione(p, atteso);
  if (!caso.contenuto) {
    EXPECT_EQ(fs::exists(p), !*caso.percorso) << "a failed opening must not create " << p;
  } else if (*caso.contenuto) {
    EXPECT_EQ(contenuto_file(p), prima);
  }
}

INSTANTIATE_TEST_SUITE_P(Apertura, AperturaCheFallisce, ::testing::ValuesIn(kFallimenti),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST(Apertura, PercorsoConCarattereNullo) {
  auto r = apri_connessione(std::string_view("a\0b.evmproj", 11));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "il percorso contiene un carattere nullo");
}

// A path that reads like an SQLite URI names a file like any other: no query parameter, no in-memory database.
TEST(Apertura, PercorsoCheIniziaConFileNonEUnUri) {
  CartellaTemporanea c;
  const fs::path prima = fs::current_path();
  fs::current_path(c.percorso());
  struct Ritorno {
    fs::path p;
    ~Ritorno() { fs::current_path(p); }
  } ritorno{prima};

  for (const char* nome : {"file:prova.evmproj?mode=memory", "file:sola.evmproj?mode=ro", ":memory:"}) {
    SCOPED_TRACE(nome);
    {
      auto db = apri_database(nome, ModoApertura::crea);
      ASSERT_TRUE(db.has_value()) << db.error();
      ASSERT_TRUE(progetto::crea_progetto_manuale(*db, "Uri").has_value());
    }
    EXPECT_TRUE(fs::is_regular_file(c.percorso() / nome));
    auto conn = apri_connessione(nome);
    ASSERT_TRUE(conn.has_value()) << conn.error();
    EXPECT_EQ(valore(conn->db, "SELECT name FROM project"), "Uri");
  }
  // Nothing exists under a "file:" folder: the ordinary opening says so instead of reading a URI.
  auto r = apri_connessione("file:/etc/hosts");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "il file file:/etc/hosts non esiste");
}

TEST(Apertura, FileBloccatoAttendeIlSuoTurno) {
  CartellaTemporanea c;
  const std::string p = file_con_progetto(c);
  auto altro = apri_sqlite(p, false);
  ASSERT_TRUE(altro.has_value());
  esegui(*altro, "BEGIN EXCLUSIVE");

  // Released only once the opening has begun: the opening waits for it instead of failing.
  std::atomic<bool> avviata{false};
  std::thread rilascio([&] {
    while (!avviata.load()) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    esegui(*altro, "COMMIT");
  });
  avviata.store(true);
  auto conn = apri_connessione(p);
  rilascio.join();
  ASSERT_TRUE(conn.has_value()) << conn.error();

  // Held throughout: the opening gives up at the end of its wait (shortened here) with SQLite's own words.
  imposta_attesa_turno_ms(200);
  esegui(*altro, "BEGIN EXCLUSIVE");
  auto bloccata = apri_connessione(p);
  ASSERT_FALSE(bloccata.has_value());
  EXPECT_EQ(bloccata.error(), "database is locked");
  // A statement on an open connection says the same, and so does a transaction that cannot begin.
  auto st = conn->db.prepare("UPDATE project SET name = 'Altro'");
  ASSERT_TRUE(st);
  auto scritto = st->execute();
  ASSERT_FALSE(scritto);
  EXPECT_EQ(scritto.error(), "database is locked");
  auto tx = Transaction::begin(conn->db);
  ASSERT_FALSE(tx);
  EXPECT_EQ(tx.error(), "database is locked");
  imposta_attesa_turno_ms(0);
  esegui(*altro, "ROLLBACK");
}

TEST(Apertura, ImpostazioniDellaConnessione) {
  CartellaTemporanea c;
  auto conn = apri_connessione(file_con_progetto(c));
  ASSERT_TRUE(conn.has_value()) << conn.error();
  EXPECT_EQ(valore(conn->db, "PRAGMA foreign_keys"), "1");
  EXPECT_EQ(valore(conn->db, "PRAGMA journal_mode"), "delete");
  EXPECT_TRUE(std::regex_match(valore(conn->db, "SELECT uuid_v7()"), kUuidV7));
  EXPECT_EQ(conn->project_id, 1);
}

TEST(Intestazione, PrimoProgettoDateEStatoPiuRecente) {
  CartellaTemporanea c;
  const std::string p = file_con_progetto(c);
  {
    auto conn = apri_connessione(p);
    ASSERT_TRUE(conn.has_value());
    auto h = leggi_intestazione_progetto(conn->db);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->name, "Prova");
    EXPECT_EQ(h->source_type, "manuale");
    EXPECT_EQ(h->start_date, std::nullopt);
    EXPECT_EQ(h->status_date, std::nullopt);
    esegui(conn->db,
           "UPDATE project_params SET start_date = '2024-01-08', planned_end_date = '2024-12-20';"
           "INSERT INTO project (id, name, source_type) VALUES (5, 'Secondo', 'csv');"
           "INSERT INTO status_snapshot (project_id, status_date, source) VALUES (1, '2024-03-31', 'manuale'),"
           " (1, '2024-05-31', 'manuale'), (1, '2024-04-30', 'manuale'), (5, '2025-01-31', 'manuale');");
  }
  auto h = leggi_progetto_esistente(p);
  ASSERT_TRUE(h.has_value()) << h.error();
  EXPECT_EQ(h->id, 1);
  EXPECT_EQ(h->name, "Prova");
  EXPECT_EQ(h->start_date, "2024-01-08");
  EXPECT_EQ(h->planned_end_date, "2024-12-20");
  EXPECT_EQ(h->status_date, "2024-05-31");

  // A project without parameters has no dates.
  auto conn = apri_connessione(p);
  ASSERT_TRUE(conn.has_value());
  esegui(conn->db, "DELETE FROM project_params");
  auto senza = leggi_intestazione_progetto(conn->db);
  ASSERT_TRUE(senza.has_value());
  EXPECT_EQ(senza->start_date, std::nullopt);
  EXPECT_EQ(senza->planned_end_date, std::nullopt);
}

// Another program's SQLite database is refused before anything is written in it, by every way of opening: the
// migrations and the default account would otherwise have turned it into a project file first.
struct CasoEstraneo {
  const char* nome;
  const char* sql;  // what the other program wrote
};

const CasoEstraneo kEstranei[] = {
    {"UnaTabella", "CREATE TABLE note (id INTEGER PRIMARY KEY, testo TEXT); INSERT INTO note (testo) VALUES ('x')"},
    {"VersioneSenzaTabelle", "PRAGMA user_version = 12"},
    {"VersioneEUnaTabellaOmonima", "PRAGMA user_version = 3; CREATE TABLE project (id INTEGER PRIMARY KEY)"},
    {"VersionePiuRecenteDiAltri", "PRAGMA user_version = 99; CREATE TABLE task (id INTEGER PRIMARY KEY)"},
};

class AperturaDiUnFileEstraneo : public ::testing::TestWithParam<CasoEstraneo> {};

TEST_P(AperturaDiUnFileEstraneo, RifiutatoEIntatto) {
  CartellaTemporanea c;
  const std::string p = c.file("altro.db");
  {
    auto db = apri_sqlite(p, true);
    ASSERT_TRUE(db.has_value());
    esegui(*db, GetParam().sql);
  }
  const std::string prima = contenuto_file(p);
  const std::string atteso = "il file non contiene un progetto";
  rifiutata_da_apertura_e_intestazione(p, atteso);
  auto creando = apri_database(p, ModoApertura::crea);
  ASSERT_FALSE(creando.has_value());
  EXPECT_EQ(creando.error(), atteso);
  auto senza_seguire = apri_database_senza_seguire(p, [] { return Result<void>{}; });
  ASSERT_FALSE(senza_seguire.has_value());
  EXPECT_EQ(senza_seguire.error(), atteso);
  EXPECT_TRUE(contenuto_file(p) == prima) << "the file changed";
}

INSTANTIATE_TEST_SUITE_P(Apertura, AperturaDiUnFileEstraneo, ::testing::ValuesIn(kEstranei),
                         [](const auto& info) { return std::string(info.param.nome); });

// A file of every earlier release is still recognised and brought up to date at its opening.
TEST(Apertura, OgniVersionePrecedenteVieneAggiornata) {
  for (int64_t v = 1; v < migrations::kVersioneSchema; ++v) {
    SCOPED_TRACE(v);
    CartellaTemporanea c;
    const std::string p = c.file("vecchio.evmproj");
    { Db vecchio = file_alla_versione(p, v); }
    auto db = apri_database(p, ModoApertura::esistente);
    ASSERT_TRUE(db.has_value()) << db.error();
    EXPECT_EQ(valore(*db, "PRAGMA user_version"), std::to_string(migrations::kVersioneSchema));
  }
}

TEST(Apertura, FifoRifiutataPrimaDiSqlite) {
  CartellaTemporanea c;
  const std::string p = c.file("coda.evmproj");
  ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
  auto conn = apri_connessione(p);
  ASSERT_FALSE(conn.has_value());
  EXPECT_EQ(conn.error(), "il percorso " + p + " non è un file regolare");
}

// A project cut short (a copy interrupted halfway) answers SQLite's own text, whichever read meets the hole.
TEST(Apertura, ProgettoTroncatoEDanneggiato) {
  CartellaTemporanea c;
  const std::string p = file_con_progetto(c);
  {
    auto db = apri_database(p, ModoApertura::esistente);
    ASSERT_TRUE(db.has_value());
    esegui(*db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                "INSERT INTO task (project_id, uid_source, name) SELECT 1, i, printf('Attività %d', i) FROM n");
  }
  const std::string intero = contenuto_file(p);
  std::ofstream(p, std::ios::binary | std::ios::trunc) << intero.substr(0, intero.size() / 2);
  std::string errore;
  auto conn = apri_connessione(p);
  if (!conn) {
    errore = conn.error();
  } else {
    auto st = conn->db.prepare("SELECT COUNT(*), MAX(name) FROM task");
    ASSERT_TRUE(st.has_value());
    auto r = st->step();
    ASSERT_FALSE(r.has_value());
    errore = r.error();
  }
  EXPECT_EQ(errore, "database disk image is malformed");
}

// A file written by a later version (its user_version above this program's) is opened with no migration and no
// complaint: its version stays, the default account missing from it is made, and writes go on.
TEST(Apertura, FileDiVersionePiuRecenteApertoSenzaMigrazione) {
  CartellaTemporanea c;
  const std::string p = file_con_progetto(c);
  const std::string piu_recente = std::to_string(migrations::kVersioneSchema + 1);
  {
    auto db = apri_sqlite(p, false);
    ASSERT_TRUE(db.has_value());
    esegui(*db, "PRAGMA user_version = " + piu_recente + "; DELETE FROM user_profile");
  }
  auto conn = apri_connessione(p);
  ASSERT_TRUE(conn.has_value()) << conn.error();
  EXPECT_EQ(valore(conn->db, "PRAGMA user_version"), piu_recente);
  EXPECT_EQ(valore(conn->db, "SELECT COUNT(*) FROM user_profile"), "1");
  auto w = conn->db.exec("UPDATE project SET name = 'Altro'");
  ASSERT_TRUE(w.has_value()) << w.error();
  auto header = leggi_progetto_esistente(p);
  ASSERT_TRUE(header.has_value()) << header.error();
  EXPECT_EQ(header->name, "Altro");
}

// A file that can only be read answers SQLite's own text at a write: through a read-only connection, and, where
// the permission bits hold (not for root), a write-protected project file opened the ordinary way (SQLite falls
// back to reading it).
TEST(Apertura, FileInSolaLetturaDaIlTestoDiSqlite) {
  CartellaTemporanea c;
  const std::string p = file_con_progetto(c);
  {
    auto ro = apri_sqlite_sola_lettura(p);
    ASSERT_TRUE(ro.has_value()) << ro.error();
    auto w = ro->exec("UPDATE project SET name = 'Altro'");
    ASSERT_FALSE(w.has_value());
    EXPECT_EQ(w.error(), "attempt to write a readonly database");
  }
  if (::geteuid() == 0) return;
  fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  auto conn = apri_connessione(p);
  ASSERT_TRUE(conn.has_value()) << conn.error();
  EXPECT_EQ(valore(conn->db, "SELECT name FROM project"), "Prova");
  auto w = conn->db.exec("UPDATE project SET name = 'Altro'");
  ASSERT_FALSE(w.has_value());
  EXPECT_EQ(w.error(), "attempt to write a readonly database");
}

}  // namespace

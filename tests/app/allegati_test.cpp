// Attachments of progress entries through the dispatcher, and the rules for names and types.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <filesystem>
#include <fstream>

#include "app/gestori/allegati.h"
#include "tests/app/aiuto_evm.h"

namespace fs = std::filesystem;

namespace {

// Stores, lists, saves and removes the attachments of one progress entry through dispatcher
// commands, then checks how a path yields a file name and a MIME type. SetUp builds a task and an
// entry in a new project, and voce_ keeps the entry's id for the calls that follow. Source and
// destination files sit in the project's own folder, so counting or scanning that folder shows
// whether a save left something behind. Refused commands mostly go through fallisce, which also
// compares the project file's bytes before and after.
class Allegati : public ProgettoEvm {
 protected:
  void SetUp() override {
    // Must come first: percorso() and the commands below need the project that the base class
    // creates.
    ProgettoEvm::SetUp();
    cartella_file_ = fs::path(percorso()).parent_path();
    task("1", "Scavi");
    voce_ = ok("registra_avanzamento", {{"uid", "1"}, {"pct", 10}}).get<int64_t>();
  }

  // The stream is a temporary, so it is closed and flushed before the path is returned and a
  // command can read the file at once. An existing file of that name is overwritten.
  std::string file(const std::string& nome, const std::string& contenuto) {
    const std::string p = (cartella_file_ / nome).string();
    std::ofstream(p, std::ios::binary) << contenuto;
    return p;
  }

  // Only builds the path and creates nothing, so it also serves for missing files, directories and
  // FIFOs.
  std::string p(const std::string& nome) const { return (cartella_file_ / nome).string(); }

  fs::path cartella_file_;
  int64_t voce_ = 0;
};

TEST_F(Allegati, AndataERitornoBytePerByte) {
  std::string binario;
  // 7919 % 256 is 239, an odd number, so the sequence 0, 239, 222... goes through all 256 byte
  // values before repeating. Zero bytes, line ends and bytes above 127 are therefore all in the
  // content.
  for (int i = 0; i < 70000; ++i) binario.push_back(static_cast<char>((i * 7919) % 256));
  const int64_t id = ok("allegato_aggiungi", {{"voceId", voce_}, {"percorsoFile", file("Verbale.PDF", binario)}})
                         .get<int64_t>();
  const int64_t vuoto = ok("allegato_aggiungi", {{"voceId", voce_}, {"percorsoFile", file("vuoto", "")}}).get<int64_t>();
  // Attaches the file already on disk a second time: the same name and content must give a new
  // row, not an error or the old id.
  const int64_t doppio = ok("allegato_aggiungi", {{"voceId", voce_}, {"percorsoFile", p("Verbale.PDF")}}).get<int64_t>();
  EXPECT_LT(id, vuoto);
  EXPECT_LT(vuoto, doppio);

  Json elenco = ok("allegati_elenco", {{"voceId", voce_}});
  ASSERT_EQ(elenco.size(), 3u);
  // The upload time changes from run to run, so only its length is checked and the value is then
  // spliced into the expected text.
  const std::string caricato = elenco[0]["caricatoIl"];
  EXPECT_EQ(caricato.size(), 20u);
  // Comparing the dumped text fixes the order of the keys and the form of the numbers as well as
  // the values.
  EXPECT_EQ(elenco[0].dump(), R"({"id":)" + std::to_string(id) +
                                  R"(,"nomeFile":"Verbale.PDF","mime":"application/pdf","dimensione":70000,)"
                                  R"("caricatoIl":")" + caricato + R"("})");
  EXPECT_EQ(elenco[1]["dimensione"], 0);
  EXPECT_EQ(elenco[1]["mime"], nullptr);

  // Saving onto an existing, longer file replaces its whole content.
  file("uscita.pdf", std::string(100000, 'z'));
  // The target holds 100000 bytes and the attachment 70000, so a save that wrote over it without
  // replacing it would leave 30000 'z' behind.
  EXPECT_EQ(ok("allegato_salva", {{"allegatoId", id}, {"percorsoDestinazione", p("uscita.pdf")}}), nullptr);
  EXPECT_TRUE(contenuto_file(p("uscita.pdf")) == binario);
  ok("allegato_salva", {{"allegatoId", vuoto}, {"percorsoDestinazione", p("nuovo.bin")}});
  // file_size throws when the file is missing, so this also shows that an empty attachment still
  // creates its destination.
  EXPECT_EQ(fs::file_size(p("nuovo.bin")), 0u);
  // No temporary file is left beside the targets.
  for (const auto& e : fs::directory_iterator(cartella_file_)) {
    // The iterator skips "." and "..", so a leading dot here can only belong to a real leftover
    // file.
    EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
  }

  // Approving and rejecting leave attachments alone; removing twice fails the second time.
  ok("approva_voce", {{"voceId", voce_}});
  EXPECT_EQ(ok("allegati_elenco", {{"voceId", voce_}}).size(), 3u);
  EXPECT_EQ(ok("allegato_rimuovi", {{"allegatoId", doppio}}), nullptr);
  EXPECT_EQ(fallisce("allegato_rimuovi", {{"allegatoId", doppio}}), "allegato non trovato");
  // An unknown entry is answered with an empty list, not an error.
  EXPECT_EQ(ok("allegati_elenco", {{"voceId", 999}}), Json::array());
  // Attachments go with their entry's task.
  sql("DELETE FROM task");
  // The task is deleted with plain SQL, so the attachment rows must disappear through the
  // database's own rules, without help from a command.
  EXPECT_EQ(val("SELECT COUNT(*) FROM progress_entry_attachment"), "0");
}

TEST_F(Allegati, RifiutiCheNonToccanoIlProgetto) {
  file("a.txt", "abc");
  fs::create_directory(p("cartella"));
  // Opening a FIFO for reading normally waits for a writer, and there is none here, so a command
  // that simply opened it would hang the test.
  ASSERT_EQ(::mkfifo(p("tubo").c_str(), 0600), 0);
  // A real attachment, so that the save into a missing folder fails because of the destination and
  // not because of the id.
  const int64_t id = ok("allegato_aggiungi", {{"voceId", voce_}, {"percorsoFile", p("a.txt")}}).get<int64_t>();

  struct Caso {
    const char* nome;
    const char* comando;
    Json args;
    std::string errore;
  };
  // The name is judged before the file: "cartella/.." leads to a real directory but is refused for
  // having no file name, and the byte 0xff can never occur in valid UTF-8.
  const Caso casi[] = {
      {"PercorsoVuoto", "allegato_aggiungi", {{"voceId", voce_}, {"percorsoFile", ""}}, "percorso file non valido"},
      {"Radice", "allegato_aggiungi", {{"voceId", voce_}, {"percorsoFile", "/"}}, "percorso file non valido"},
      {"CartellaSuperiore", "allegato_aggiungi", {{"voceId", voce_}, {"percorsoFile", p("cartella/..")}},
       "percorso file non valido"},
      {"NomeNonUnicode", "allegato_aggiungi", {{"voceId", voce_}, {"percorsoFile", p("x\xff.txt")}},
       "percorso file non valido"},
      {"FileMancante", "allegato_aggiungi", {{"voceId", voce_}, {"percorsoFile", p("manca.pdf")}},
       "No such file or directory (os error 2)"},
      {"Cartella", "allegato_aggiungi", {{"voceId", voce_}, {"percorsoFile", p("cartella")}},
       "Is a directory (os error 21)"},
      {"NonRegolare", "allegato_aggiungi", {{"voceId", voce_}, {"percorsoFile", p("tubo")}},
       "il percorso " + p("tubo") + " non è un file regolare"},
      {"VoceInesistente", "allegato_aggiungi", {{"voceId", 999}, {"percorsoFile", p("a.txt")}},
       "FOREIGN KEY constraint failed"},
      {"SalvaInesistente", "allegato_salva", {{"allegatoId", 999}, {"percorsoDestinazione", p("b.txt")}},
       "Query returned no rows"},
      {"SalvaInCartellaMancante", "allegato_salva",
       {{"allegatoId", id}, {"percorsoDestinazione", p("manca/b.txt")}}, "No such file or directory (os error 2)"},
      {"RimuoviInesistente", "allegato_rimuovi", {{"allegatoId", 999}}, "allegato non trovato"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(fallisce(c.comando, c.args), c.errore);
  }
  // The save with the unknown id named this destination, and must not have created it.
  EXPECT_FALSE(fs::exists(p("b.txt")));
}

TEST_F(Allegati, UnSalvataggioFallitoNonDistruggeIlFileEsistente) {
  const int64_t id = ok("allegato_aggiungi", {{"voceId", voce_}, {"percorsoFile", file("a.bin", std::string(4096, 'n'))}})
                         .get<int64_t>();
  const std::string esistente = file("doc.bin", "originale");
  // A file-size limit makes the write fail halfway, for any user (root included), as a full disk would.
  struct rlimit prima {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &prima), 0);
  // The default action of SIGXFSZ ends the process. With the signal ignored, the write returns an
  // error that the command can report.
  auto gestore_prima = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit stretto = prima;
  // Only the soft limit is lowered, since an unprivileged process could not raise the hard one
  // again. The attachment has 4096 bytes, so writing stops after 1024.
  stretto.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &stretto), 0);
  // The result is only kept here and checked after the limit is restored: a failed ASSERT would
  // return with the limit still in force.
  auto r = chiama("allegato_salva", {{"allegatoId", id}, {"percorsoDestinazione", esistente}});
  ::setrlimit(RLIMIT_FSIZE, &prima);
  std::signal(SIGXFSZ, gestore_prima);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "File too large (os error 27)");
  // Holds only if the new content is not written straight into the existing file.
  EXPECT_EQ(contenuto_file(esistente), "originale");
  EXPECT_EQ(std::distance(fs::directory_iterator(cartella_file_), fs::directory_iterator()), 3);  // project, a.bin, doc.bin
}

// The destination of a saved attachment must be free or a regular file: a FIFO made in the test's folder is
// refused and stays a FIFO, and the project file does not change.
TEST_F(Allegati, NonSalvaSuCioCheNonEUnFileRegolare) {
  const int64_t id =
      ok("allegato_aggiungi", {{"voceId", voce_}, {"percorsoFile", file("a.bin", "contenuto")}}).get<int64_t>();
  ASSERT_EQ(::mkfifo(p("fifo").c_str(), 0600), 0);
  EXPECT_EQ(fallisce("allegato_salva", {{"allegatoId", id}, {"percorsoDestinazione", p("fifo")}}),
            "il percorso " + p("fifo") + " non è un file regolare");
  // A save that renamed a finished file over the destination would have replaced the FIFO without
  // any error.
  EXPECT_TRUE(fs::is_fifo(p("fifo")));
  EXPECT_EQ(std::distance(fs::directory_iterator(cartella_file_), fs::directory_iterator()), 3);  // project, a.bin, fifo
}

struct CasoNome {
  const char* nome;
  const char* percorso;
  const char* file;  // "" = no file name
  const char* mime;  // "" = none
};

// The name is the last path component, with a final "/" or "/." dropped. The type depends on the
// text after the last dot, in any letter case, so "archivio.tar.gz" is looked up as "gz" and has
// none. A name without a dot is looked up whole, which is why "PDF" has a type and "LEGGIMI" does
// not.
const CasoNome kNomi[] = {
    {"Pdf", "/docs/report.PDF", "report.PDF", "application/pdf"},
    {"Jpeg", "/a/foto.jpeg", "foto.jpeg", "image/jpeg"},
    {"JpgMaiuscolo", "foto.JPG", "foto.JPG", "image/jpeg"},
    {"TarGz", "/a/archivio.tar.gz", "archivio.tar.gz", ""},
    {"Dwg", "/a/pianta.dwg", "pianta.dwg", ""},
    {"SenzaPunto", "/a/LEGGIMI", "LEGGIMI", ""},
    {"SoloEstensione", "/a/PDF", "PDF", "application/pdf"},
    {"Docx", "/a/b.docx", "b.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"Xlsx", "/a/b.xlsx", "b.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"Zip", "/a/b.zip", "b.zip", "application/zip"},
    {"BarraFinale", "/a/b.csv/", "b.csv", "text/csv"},
    {"PuntoFinale", "/a/b.txt/.", "b.txt", "text/plain"},
    {"Relativo", "b.gif", "b.gif", "image/gif"},
    {"Radice", "/", "", ""},
    {"Vuoto", "", "", ""},
    {"DuePunti", "/a/..", "", ""},
};

class NomiAllegati : public testing::TestWithParam<CasoNome> {};

TEST_P(NomiAllegati, NomeETipo) {
  const CasoNome& c = GetParam();
  auto nome = nome_file_da_percorso(c.percorso);
  // value_or turns a missing name into the empty text that the table uses for it.
  EXPECT_EQ(nome.value_or(""), c.file);
  if (nome) {
    EXPECT_EQ(tipo_mime_da_nome(*nome).value_or(""), c.mime);
  }
}

// The test framework needs these names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Casi, NomiAllegati, testing::ValuesIn(kNomi),
                         [](const auto& i) { return std::string(i.param.nome); });

}  // namespace

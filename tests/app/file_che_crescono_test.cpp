// Files that change while they are read. A read stops at the size the file had when it was opened, so a file that
// keeps growing is neither followed to the bound of its kind nor held in memory beyond what it was; an attachment has
// a bound of its own; and a reading's answer is that of the file as it was opened. Everything is made inside the
// test's own folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/comandi/dispatcher.h"
#include "file/lettura.h"
#include "tests/app/aiuto_evm.h"
#include "tests/db/aiuto_crescita.h"
#include "tests/db/aiuto_fifo.h"
#include "tests/formati/zip_prova.h"

namespace {

namespace fs = std::filesystem;

// The writer adds a mebibyte at a time, up to 64 MiB: far more than any of the files below.
constexpr uint64_t kPasso = 1u << 20;
constexpr uint64_t kMassimoAggiunto = 64u << 20;

void scrivi(const std::string& percorso, const std::string& testo) {
  std::ofstream(percorso, std::ios::binary) << testo;
}

TEST(LetturaLimitata, SiFermaAllaDimensioneVistaAllApertura) {
  CartellaTemporanea c;
  const std::string testo(200000, 'a');
  struct Caso {
    const char* nome;
    off_t nuova_dimensione;  // set between the opening and the reading
    std::size_t attesi;      // bytes read
  } casi[] = {
      {"cresciuto", 300000, testo.size()},
      {"accorciato", 1000, 1000},
      {"svuotato", 0, 0},
  };
  for (const Caso& k : casi) {
    SCOPED_TRACE(k.nome);
    const std::string p = c.file(std::string(k.nome) + ".txt");
    scrivi(p, testo);
    auto f = apri_file_regolare(p, kMassimoPiano);
    ASSERT_TRUE(f) << f.error();
    ASSERT_EQ(::truncate(p.c_str(), k.nuova_dimensione), 0);
    auto letto = leggi_tutto(*f, kMassimoPiano);
    ASSERT_TRUE(letto) << letto.error();
    EXPECT_EQ(letto->size(), k.attesi);
    EXPECT_TRUE(*letto == testo.substr(0, k.attesi));
    // A second reading from the start ends at the same place.
    ASSERT_EQ(::lseek(f->fd(), 0, SEEK_SET), 0);
    auto ancora = leggi_tutto(*f, kMassimoPiano);
    ASSERT_TRUE(ancora) << ancora.error();
    EXPECT_EQ(ancora->size(), k.attesi);
  }
}

TEST(LetturaLimitata, OltreIlLimiteNessunByteVieneLetto) {
  CartellaTemporanea c;
  const std::string p = c.file("a.txt");
  scrivi(p, std::string(5000, 'x'));
  auto f = apri_file_regolare(p, kMassimoPiano);
  ASSERT_TRUE(f) << f.error();
  std::size_t pezzi = 0;
  auto letto = leggi_a_pezzi(*f, 4096, [&](std::string_view) { return ++pezzi, true; });
  ASSERT_FALSE(letto);
  EXPECT_EQ(letto.error(), file_troppo_grande(4096));
  EXPECT_EQ(pezzi, 0u);
}

// Every command that reads a user's file answers for a file that grows while it reads it exactly what it answers for
// the same file left alone, an answer or a refusal.
TEST(LetturaLimitata, IComandiLeggonoIlFileComeEraAllApertura) {
  CartellaTemporanea c;
  // Files of some megabytes, read in many pieces and parsed as they come: the writer, woken by the first piece, has
  // the rest of the reading to grow the file in.
  std::string csv = "UID;Nome;Costo\n";
  std::string xml = "<?xml version=\"1.0\"?><Project><Tasks>";
  std::string righe = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>UID</t></is></c>"
                      "<c r=\"B1\" t=\"inlineStr\"><is><t>Nome</t></is></c></row>";
  uint64_t caso = 88172645463325252ull;
  auto parola = [&] {
    std::string w;
    for (int j = 0; j < 24; ++j) {
      caso ^= caso << 13, caso ^= caso >> 7, caso ^= caso << 17;
      w.push_back(static_cast<char>('a' + caso % 26));
    }
    return w;
  };
  for (int i = 1; i <= 150000; ++i) {
    const std::string n = std::to_string(i), costo = std::to_string((i * 7919) % 100003);
    csv += n + ";Task " + costo + ";" + costo + "\n";
    if (i <= 50000) xml += "<Task><UID>" + n + "</UID><Name>T" + costo + "</Name><Cost>" + costo + "</Cost></Task>";
    if (i <= 100000) {
      const std::string r = std::to_string(i + 1);
      righe += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + n + "</v></c><c r=\"B" + r +
               "\" t=\"inlineStr\"><is><t>" + parola() + "</t></is></c></row>";
    }
  }
  xml += "</Tasks></Project>";
  struct Caso {
    const char* nome;
    const char* comando;
    const char* file;
    std::string contenuto;
  } casi[] = {
      {"testo", "leggi_testo", "note.txt", std::string(4u << 20, 'n')},
      {"anteprima_csv", "preview_plan_import", "piano.csv", csv},
      {"ispezione_csv", "inspect_plan_file", "piano.csv", csv},
      {"anteprima_xml", "preview_plan_import", "piano.xml", xml},
      {"ispezione_xlsx", "inspect_plan_file", "piano.xlsx", xlsx_prova({{"Piano", righe}})},
      // Not a workbook of this program: its refusal is the answer to compare.
      {"anteprima_workbook", "anteprima_workbook", "libro.xlsx", xlsx_prova({{"Piano", righe}})},
  };
  for (const Caso& k : casi) {
    SCOPED_TRACE(k.nome);
    ASSERT_GT(k.contenuto.size(), 2u << 20);
    const std::string fermo = c.file(std::string("fermo-") + k.nome + "-" + k.file);
    const std::string cresce = c.file(std::string("cresce-") + k.nome + "-" + k.file);
    scrivi(fermo, k.contenuto);
    scrivi(cresce, k.contenuto);
    auto atteso = smista_comando_json(k.comando, Json{{"percorso", fermo}});
    ASSERT_TRUE(atteso.has_value());
    FileCheCresce scrittore(cresce, kPasso, kMassimoAggiunto);
    auto r = senza_attese([&] { return smista_comando_json(k.comando, Json{{"percorso", cresce}}); }, {});
    scrittore.ferma();
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(*r == *atteso) << (r->has_value() ? "another answer" : r->error());
  }
}

class AllegatiCheCrescono : public ProgettoEvm {
 protected:
  void SetUp() override {
    ProgettoEvm::SetUp();
    task("1", "Scavi");
    voce_ = ok("registra_avanzamento", {{"uid", "1"}, {"pct", 10}}).get<int64_t>();
  }
  std::string file(const std::string& nome) const { return (fs::path(percorso()).parent_path() / nome).string(); }
  int64_t voce_ = 0;
};

// The attachment is the file as it was when opened: 300,000 bytes, not the tens of mebibytes it reached meanwhile.
TEST_F(AllegatiCheCrescono, SiAllegaIlFileComeEraAllApertura) {
  std::string contenuto;
  for (uint32_t i = 0; i < 300000; ++i) contenuto.push_back(static_cast<char>((i * 7919u) % 251u + 1));
  const std::string p = file("registro.log");
  scrivi(p, contenuto);
  FileCheCresce scrittore(p, kPasso, kMassimoAggiunto);
  const Json id = ok("allegato_aggiungi", {{"voceId", voce_}, {"percorsoFile", p}});
  scrittore.ferma();
  const Json elenco = ok("allegati_elenco", {{"voceId", voce_}});
  ASSERT_EQ(elenco.size(), 1u);
  EXPECT_EQ(elenco[0]["dimensione"], contenuto.size());
  const std::string salvato = file("salvato.log");
  ok("allegato_salva", {{"allegatoId", id}, {"percorsoDestinazione", salvato}});
  EXPECT_TRUE(contenuto_file(salvato) == contenuto);
}

// A file beyond the bound of an attachment is refused before it is read, with a sentence that names it; one at the
// bound goes on to the project's own bound for one value.
TEST_F(AllegatiCheCrescono, OltreIlLimiteDiUnAllegato) {
  const std::string oltre = file("enorme.bin");
  file_sparso(oltre, kMassimoAllegato + 1);
  EXPECT_EQ(fallisce("allegato_aggiungi", {{"voceId", voce_}, {"percorsoFile", oltre}}),
            "il file " + oltre + " è troppo grande per un allegato (massimo 1 GB)");
  EXPECT_EQ(val("SELECT COUNT(*) FROM progress_entry_attachment"), "0");
}

}  // namespace

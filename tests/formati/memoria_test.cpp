// A spreadsheet of a few kilobytes costs memory in proportion to what it holds, not to what it claims: a far cell,
// a long shared string or number format used by many cells. Each reading runs under a ceiling on the memory the
// reader's own objects take (counted by this binary's operator new): passing it throws std::bad_alloc at once, so
// a reader that builds the claimed rectangle or copies a text into every cell fails here in a fraction of a second
// instead of taking gigabytes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "app/gestori/import_piano.h"
#include "formati/foglio.h"
#include "formati/piano.h"
#include "formati/tabella.h"
#include "formati/workbook/lettura.h"
#include "tests/db/aiuto_db.h"
#include "tests/formati/fogli_minuscoli.h"

namespace {

// Every block carries its size in front of it, so that the unsized delete can count it back.
constexpr std::size_t kTesta = alignof(std::max_align_t);
std::atomic<std::size_t> g_vivi{0}, g_picco{0}, g_tetto{0};

void* prendi(std::size_t n) {
  const std::size_t tetto = g_tetto.load(std::memory_order_relaxed);
  const std::size_t vivi = g_vivi.fetch_add(n, std::memory_order_relaxed) + n;
  if (tetto != 0 && vivi > tetto) {
    g_vivi.fetch_sub(n, std::memory_order_relaxed);
    return nullptr;
  }
  std::size_t picco = g_picco.load(std::memory_order_relaxed);
  while (vivi > picco && !g_picco.compare_exchange_weak(picco, vivi, std::memory_order_relaxed)) {
  }
  auto* p = static_cast<unsigned char*>(std::malloc(n + kTesta));
  if (!p) {
    g_vivi.fetch_sub(n, std::memory_order_relaxed);
    return nullptr;
  }
  *reinterpret_cast<std::size_t*>(p) = n;
  return p + kTesta;
}

void rendi(void* q) noexcept {
  if (!q) return;
  auto* p = static_cast<unsigned char*>(q) - kTesta;
  g_vivi.fetch_sub(*reinterpret_cast<std::size_t*>(p), std::memory_order_relaxed);
  std::free(p);
}

// The memory taken by the reader's own objects while `leggi` runs, over what was taken before; beyond `tetto`
// allocations fail with std::bad_alloc.
template <class F>
std::size_t picco_durante(std::size_t tetto, F&& leggi) {
  const std::size_t prima = g_vivi.load();
  g_picco = prima;
  g_tetto = prima + tetto;
  try {
    leggi();
  } catch (...) {
    g_tetto = 0;
    throw;
  }
  g_tetto = 0;
  return g_picco.load() - prima;
}

}  // namespace

void* operator new(std::size_t n) {
  if (void* p = prendi(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = prendi(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return prendi(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return prendi(n); }
void operator delete(void* p) noexcept { rendi(p); }
void operator delete[](void* p) noexcept { rendi(p); }
void operator delete(void* p, std::size_t) noexcept { rendi(p); }
void operator delete[](void* p, std::size_t) noexcept { rendi(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { rendi(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { rendi(p); }

namespace {

constexpr std::size_t kMiB = 1u << 20;
// What any of these readings may take: the file, one long text, the parser's buffers, and room to spare.
constexpr std::size_t kTetto = 48 * kMiB;

using fogli_minuscoli::cella_lontana;
using fogli_minuscoli::formato_in_celle;
using fogli_minuscoli::stringa_in_celle;

TEST(MemoriaFoglio, UnaCellaLontanaCostaUnaCella) {
  const std::string x = cella_lontana();
  EXPECT_LT(x.size(), 4096u);
  std::size_t picco = picco_durante(kTetto, [&] {
    auto c = apri_cartella_ooxml(x);
    ASSERT_TRUE(c.has_value()) << c.error();
    auto f = c->leggi_foglio(std::size_t{0});
    ASSERT_TRUE(f.has_value()) << f.error();
    ASSERT_EQ(f->righe.size(), 19999u);
    EXPECT_EQ(f->righe[0].size(), 1000u);
    EXPECT_EQ(f->righe[0][1].testo, "UID");
    EXPECT_EQ(f->righe[19998][999].numero, 7);
    EXPECT_EQ(f->righe[5000][500].tipo, TipoCella::vuota);
    // Walking every cell of the range costs time, never memory.
    std::size_t piene = 0;
    for (const auto& r : f->righe)
      for (std::size_t k = 0; k < r.size(); ++k) piene += r[k].tipo != TipoCella::vuota;
    EXPECT_EQ(piene, 3u);
  });
  EXPECT_LT(picco, 4 * kMiB);
}

TEST(MemoriaFoglio, UnTestoCondivisoNonSiCopiaInOgniCella) {
  struct Caso {
    const char* nome;
    std::string xlsx;
    std::size_t celle;  // 0: the text bound ends the reading
  } casi[] = {
      {"stringa_in_dieci_celle", stringa_in_celle(10), 10},
      {"stringa_in_cento_celle", stringa_in_celle(100), 0},
      {"formato_in_cento_celle", formato_in_celle(100), 100},
      {"formato_in_quattrocento_celle", formato_in_celle(400), 400},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_LT(c.xlsx.size(), 64u * 1024u);
    std::size_t picco = picco_durante(kTetto, [&] {
      auto cart = apri_cartella_ooxml(c.xlsx);
      ASSERT_TRUE(cart.has_value()) << cart.error();
      auto f = cart->leggi_foglio(std::size_t{0});
      if (c.celle == 0) {
        ASSERT_FALSE(f.has_value());
        // Ten cells showing the text are 80 MiB for whoever reads them; a hundred are beyond the bound.
        EXPECT_NE(f.error().find("testo troppo lungo (oltre 134217728 byte)"), std::string::npos) << f.error();
        return;
      }
      ASSERT_TRUE(f.has_value()) << f.error();
      ASSERT_EQ(f->righe.size(), c.celle);
      const Cella& ultima = f->righe[c.celle - 1][0];
      EXPECT_EQ(ultima.testo.size() + ultima.formato.size(), fogli_minuscoli::testo_lungo().size() + (ultima.formato.empty() ? 0 : 4));
      // Every cell points at the same text.
      EXPECT_EQ(f->righe[0][0].testo.data(), ultima.testo.data());
      EXPECT_EQ(f->righe[0][0].formato.data(), ultima.formato.data());
    });
    EXPECT_LT(picco, 32 * kMiB);
  }
}

// The plan import and the workbook reader go through the same reader: the far cell costs them nothing either.
TEST(MemoriaFoglio, PianoEWorkbookDaUnFileMinuscolo) {
  std::string modello = (std::filesystem::temp_directory_path() / "orvana-memoria-XXXXXX").string();
  const std::filesystem::path cartella = ::mkdtemp(modello.data());
  const std::string file = (cartella / "piano.xlsx").string();
  std::ofstream(file, std::ios::binary) << cella_lontana();
  std::size_t picco = picco_durante(kTetto, [&] {
    auto righe = leggi_xlsx(file);
    ASSERT_TRUE(righe.has_value()) << righe.error();
    ASSERT_EQ(righe->size(), 19999u);
    EXPECT_EQ((*righe)[0], (std::vector<std::string>{"Nome", "UID"}));
    EXPECT_TRUE((*righe)[1].empty());
    EXPECT_EQ((*righe)[19998].size(), 1000u);
    // The far row has neither name nor UID: the plan import's own sentence, at the same cost.
    auto piano = leggi_piano(file);
    ASSERT_FALSE(piano.has_value());
    EXPECT_EQ(piano.error(), "nessuna riga di attività trovata sotto l'intestazione");
    // Not a workbook of the program: refused, with its sentence, at the same cost.
    auto wb = leggi_workbook(file);
    ASSERT_FALSE(wb.has_value());
    EXPECT_EQ(wb.error(), "nessun foglio riconosciuto: non sembra un workbook Serdana");
  });
  EXPECT_LT(picco, 8 * kMiB);
  std::error_code ec;
  std::filesystem::remove_all(cartella, ec);
}

// `testa`, then `ripeti(i)` for i in [0, n), then `coda`, written a piece at a time into `cartella` (the test itself
// keeps no file whole).
template <class F>
std::string scrivi(const CartellaTemporanea& cartella, const std::string& nome, const std::string& testa,
                   std::size_t n, F&& ripeti, const std::string& coda = "") {
  const std::string p = cartella.file(nome);
  std::ofstream f(p, std::ios::binary);
  f << testa;
  for (std::size_t i = 0; i < n; ++i) f << ripeti(i);
  f << coda;
  return p;
}

// Inspection and preview of a CSV plan keep what they answer, however large the file: its rows are counted and
// summed as they pass, the cells of the columns nobody reads are never kept, and a line of millions of fields is
// refused at the 16,385th. Each file is tens of megabytes; each reading stays within a few.
TEST(MemoriaPiano, CsvGrandeEsaminatoEAnteprimato) {
  CartellaTemporanea c;
  const std::string nota(200, 'n');
  struct Caso {
    const char* nome;
    std::string file;
    uint64_t righe;         // inspection's estimatedTaskCount
    std::size_t task;       // preview's taskCount
    const char* errore;     // both commands' sentence, when refused
    const char* avviso;     // preview's first warning, when any
  } casi[] = {
      {"molte_righe",
       scrivi(c, "righe.csv", "UID;Nome;Durata;Predecessori;Risorse;Costo;Note\n", 120000,
                [&](std::size_t i) {
                  return std::to_string(i + 1) + ";Attività " + std::to_string(i + 1) + ";5;" + std::to_string(i) +
                         ";R" + std::to_string(i % 50) + ";100;" + nota + "\n";
                }),
       // The link to the missing UID 0 is the import's warning, not the reader's: the preview has none.
       120000, 120000, nullptr, nullptr},
      {"colonne_a_milioni", scrivi(c, "colonne.csv", "", 3000000, [](std::size_t) { return "x,"; }, "\n"), 0, 0,
       "CSV non valido: più di 16384 campi nel record 1", nullptr},
      {"nome_di_trenta_mega",
       scrivi(c, "nome.csv", "UID,Nome,Costo\n1,", 30 << 10, [](std::size_t) { return std::string(1024, 'a'); },
                ",5\n"),
       1, 1, nullptr, "riga 2: nome più lungo di 4096 byte, troncato"},
      {"cella_ignota_di_trenta_mega",
       scrivi(c, "nota.csv", "UID,Nome,Note\n1,A,\"", 30 << 10, [](std::size_t) { return std::string(1024, ';'); },
                "\"\n"),
       1, 1, nullptr, nullptr},
  };
  for (const auto& k : casi) {
    SCOPED_TRACE(k.nome);
    std::size_t picco = picco_durante(kTetto, [&] {
      auto esame = inspect_plan_file(ArgsInspectPlanFile{k.file});
      auto sintesi = sintesi_piano(k.file);
      if (k.errore) {
        ASSERT_FALSE(esame.has_value());
        EXPECT_EQ(esame.error(), k.errore);
        ASSERT_FALSE(sintesi.has_value());
        EXPECT_EQ(sintesi.error(), k.errore);
        return;
      }
      ASSERT_TRUE(esame.has_value()) << esame.error();
      EXPECT_EQ((*esame)["estimatedTaskCount"].get<uint64_t>(), k.righe);
      ASSERT_TRUE(sintesi.has_value()) << sintesi.error();
      EXPECT_EQ(sintesi->tasks, k.task);
      if (k.avviso) {
        ASSERT_FALSE(sintesi->warnings.empty());
        EXPECT_EQ(sintesi->warnings[0], k.avviso);
      } else {
        EXPECT_TRUE(sintesi->warnings.empty());
      }
    });
    EXPECT_LT(picco, 4 * kMiB);
  }
}

// Reading a plan for the commit costs the plan it gives, not the file: ten thousand tasks that carry two kilobytes
// of notes each, and one MSPDI task whose name runs to thirty megabytes (cut, with a warning, at its bound).
TEST(MemoriaPiano, LetturaPerIlCommitNonTieneIlFile) {
  CartellaTemporanea c;
  const std::string nota(2048, 'n');
  const std::string csv = scrivi(c, "note.csv", "UID;Nome;Note\n", 10000, [&](std::size_t i) {
    return std::to_string(i + 1) + ";Task " + std::to_string(i + 1) + ";" + nota + "\n";
  });
  const std::string xml = scrivi(
      c, "nome.xml", "<Project><Tasks><Task><UID>1</UID><Name>", 30 << 10,
      [](std::size_t) { return std::string(1024, 'a'); }, "</Name></Task></Tasks></Project>");
  std::size_t picco = picco_durante(kTetto, [&] {
    auto p = leggi_piano(csv);
    ASSERT_TRUE(p.has_value()) << p.error();
    EXPECT_EQ(p->tasks.size(), 10000u);
    EXPECT_EQ(p->tasks.back().name, "Task 10000");
  });
  // The task list itself, some 380 bytes a task and twice that while it grows, is most of it; the file is 20 MB.
  EXPECT_LT(picco, 12 * kMiB);
  picco = picco_durante(kTetto, [&] {
    auto p = leggi_piano(xml);
    ASSERT_TRUE(p.has_value()) << p.error();
    ASSERT_EQ(p->tasks.size(), 1u);
    EXPECT_EQ(p->tasks[0].name, std::string(4096, 'a'));
    EXPECT_EQ(p->warnings, (std::vector<std::string>{"task UID 1: nome più lungo di 4096 byte, troncato"}));
  });
  EXPECT_LT(picco, 4 * kMiB);
}

// Ten tasks and one value in the sheet's last cell (XFD1048576): the plan imports, and what the reading keeps is
// the cells and one entry per row, never the rectangle of more than 17 billion cells they span.
TEST(MemoriaFoglio, PianoConUnaCellaNellUltimaCasellaDelFoglio) {
  std::string righe = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>UID</t></is></c>"
                      "<c r=\"B1\" t=\"inlineStr\"><is><t>Nome</t></is></c></row>";
  for (int i = 2; i <= 11; ++i)
    righe += "<row r=\"" + std::to_string(i) + "\"><c r=\"A" + std::to_string(i) + "\"><v>" + std::to_string(i) +
             "</v></c><c r=\"B" + std::to_string(i) + "\" t=\"inlineStr\"><is><t>T</t></is></c></row>";
  righe += "<row r=\"1048576\"><c r=\"XFD1048576\"><v>7</v></c></row>";
  CartellaTemporanea cartella;
  const std::string file = cartella.file("lontana.xlsx");
  std::ofstream(file, std::ios::binary) << xlsx_prova({{"Piano", righe}});
  std::size_t picco = picco_durante(kTetto, [&] {
    auto piano = leggi_piano(file);
    ASSERT_TRUE(piano.has_value()) << piano.error();
    EXPECT_EQ(piano->tasks.size(), 10u);
  });
  // One empty row text per sheet row (24 MiB at most), the far row up to its cell, and the rest small.
  EXPECT_LT(picco, 32 * kMiB);
}

}  // namespace

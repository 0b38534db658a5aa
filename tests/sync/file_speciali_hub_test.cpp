// The shared hub folder is anybody's: a FIFO, a folder or a huge file where a package, the state file or the lock
// belongs must never hold a command (sync_stato is polled by the screen, and the window runs commands one at a
// time). Each is refused at once with a sentence, or, for the state file, passed over for the record of the
// accepted packages.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "file/lettura.h"
#include "tests/db/aiuto_fifo.h"
#include "tests/sync/aiuto_sync.h"

using namespace prova_sync;
namespace fs = std::filesystem;

namespace {

// A project pushed once to a new hub, and a second copy made from the hub file; the first copy has a new version
// waiting to be pushed.
struct Hub {
  Cartella c;
  std::string a = c.file("a.evmproj");
  std::string b = c.file("b.evmproj");
  fs::path hub = c.percorso() / "hub";

  Hub() {
    ok("nuovo_progetto", {{"percorso", a}, {"nome", "Ponte"}});
    ok("crea_task", {{"percorso", a}, {"input", {{"nome", "Scavo"}, {"durataGiorni", 5}}}});
    salva_versione(a);
    ok("sync_configura_hub", {{"percorso", a}, {"cartella", hub.string()}});
    ok("sync_push", {{"percorso", a}});
    fs::copy_file(hub / "hub.evmproj", b);
    ok("sync_configura_hub", {{"percorso", b}, {"cartella", hub.string()}});
    ok("crea_task", {{"percorso", a}, {"input", {{"nome", "Getto"}, {"durataGiorni", 3}}}});
    salva_versione(a);
  }

  // The error of a command that must fail; a wait on any of `fifo` is reported and ended.
  std::string errore(const std::string& comando, const std::string& copia, const std::vector<std::string>& fifo) {
    Json r = senza_attese([&] { return prova_sync::comando(comando, {{"percorso", copia}}); }, fifo);
    EXPECT_TRUE(r.is_object() && r.contains("errore")) << comando << ": " << r.dump();
    const std::string e = r.is_object() && r.contains("errore") ? r["errore"].get<std::string>() : "";
    EXPECT_EQ(e.find("errore interno"), std::string::npos) << e;
    return e;
  }
};

const std::string kPacchetto2 = "00000000000000000002_0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b.json";

TEST(FileSpecialiHub, UnaFifoAlPostoDiUnPackage) {
  Hub h;
  const std::string p = (h.hub / "applied" / kPacchetto2).string();
  ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
  for (const char* comando : {"sync_pull", "sync_anteprima_pull"}) {
    SCOPED_TRACE(comando);
    EXPECT_NE(h.errore(comando, h.b, {p}).find(non_file_regolare(p)), std::string::npos);
  }
  // The hub, catching up to revision 2 before it accepts the push, meets it too.
  EXPECT_NE(h.errore("sync_push", h.a, {p}).find(non_file_regolare(p)), std::string::npos);
}

TEST(FileSpecialiHub, UnPackageOltreIlLimiteNonVieneLetto) {
  Hub h;
  file_sparso((h.hub / "applied" / kPacchetto2).string(), kMassimoPackage + 1);
  EXPECT_NE(h.errore("sync_pull", h.b, {}).find(file_troppo_grande(kMassimoPackage)), std::string::npos);
}

TEST(FileSpecialiHub, IlLockNonEUnFile) {
  struct Caso {
    const char* nome;
    bool fifo;
  } casi[] = {{"fifo", true}, {"cartella", false}};
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    Hub h;
    const std::string lock = (h.hub / "hub.lock").string();
    if (c.fifo)
      ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
    else
      ASSERT_TRUE(fs::create_directory(lock));
    EXPECT_EQ(h.errore("sync_push", h.a, {lock}), non_file_regolare(lock));
    // Left where it is: not a lock any push made, so none may break it.
    EXPECT_EQ(fs::status(lock).type(), c.fifo ? fs::file_type::fifo : fs::file_type::directory);
  }
}

TEST(FileSpecialiHub, UnaFifoAlPostoDelFileDiStato) {
  Hub h;
  const std::string stato = (h.hub / "hub_state.json").string();
  fs::remove(stato);
  ASSERT_EQ(::mkfifo(stato.c_str(), 0600), 0);
  // The accepted packages say where the hub is.
  Json s = senza_attese([&] { return comando("sync_stato", {{"percorso", h.a}}); }, {stato});
  EXPECT_EQ(s["revisioneHub"], 1) << s.dump();
  // A push writes the state file anew beside it and renames it into place.
  Json p = senza_attese([&] { return comando("sync_push", {{"percorso", h.a}}); }, {stato});
  EXPECT_EQ(p.dump(), R"({"inviato":true,"nuovaRevisione":2})");
  EXPECT_EQ(fs::status(stato).type(), fs::file_type::regular);
}

}  // namespace

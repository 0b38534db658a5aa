// The hub folder itself: never reached through a link, at configuration as at every push; a hub file with another
// name elsewhere is refused like a link; every refusal names the path it is about; and swapping the folder for a
// link to another one while pushes run never sends a write of the hub there.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <random>
#include <thread>

#include "file/lettura.h"
#include "tests/sync/aiuto_sync.h"

using namespace prova_sync;
namespace fs = std::filesystem;

namespace {

// A project pushed once to a new hub, and a second copy made from the hub file and pointed at it.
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
  }

  void nuova_versione(const std::string& nome) {
    ok("crea_task", {{"percorso", a}, {"input", {{"nome", nome}, {"durataGiorni", 3}}}});
    salva_versione(a);
  }
};

// Every file under a folder, links not followed, with a digest of its bytes: what must stay as it was outside the hub.
std::map<std::string, std::size_t> contenuto(const fs::path& cartella) {
  std::map<std::string, std::size_t> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(cartella, ec), fine; !ec && it != fine; it.increment(ec)) {
    out[fs::relative(it->path(), cartella).string()] =
        it->symlink_status().type() == fs::file_type::regular ? std::hash<std::string>{}(leggi_tutto(it->path())) : 1;
  }
  return out;
}

void crea_socket(const fs::path& p) {
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un indirizzo{};
  indirizzo.sun_family = AF_UNIX;
  ASSERT_LT(p.string().size(), sizeof indirizzo.sun_path);
  std::strcpy(indirizzo.sun_path, p.c_str());
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&indirizzo), sizeof indirizzo), 0);
  ::close(s);
}

}  // namespace

// Pointing a copy at a hub folder: what stands at the folder's name, or in it, is refused with a sentence that names
// it, nothing is made at a link's target, and the copy is left as it was.
TEST(CartellaHub, LaConfigurazioneNominaCioCheRifiuta) {
  struct Caso {
    const char* nome;
    // Makes what the copy is pointed at inside `c` (the folder `fuori` is outside every hub); answers the folder
    // given to the command and the sentence the refusal must contain.
    std::function<std::pair<std::string, std::string>(Hub& h, const fs::path& fuori)> prepara;
  };
  const Caso casi[] = {
      {"collegamento_a_una_cartella",
       [](Hub& h, const fs::path& fuori) {
         const fs::path p = h.c.percorso() / "via";
         fs::create_symlink(fuori, p);
         return std::pair{p.string(), collegamento_rifiutato(p.string())};
       }},
      {"collegamento_al_nulla",
       [](Hub& h, const fs::path& fuori) {
         const fs::path p = h.c.percorso() / "via";
         fs::create_symlink(fuori / "nuova", p);
         return std::pair{p.string(), collegamento_rifiutato(p.string())};
       }},
      {"collegamento_all_hub",
       [](Hub& h, const fs::path&) {
         const fs::path p = h.c.percorso() / "via";
         fs::create_symlink(h.hub, p);
         return std::pair{p.string(), collegamento_rifiutato(p.string())};
       }},
      {"dentro_un_file",
       [](Hub& h, const fs::path&) {
         const fs::path p = h.c.percorso() / "file.txt";
         { std::ofstream(p) << "x"; }
         return std::pair{(p / "hub").string(), std::string("Not a directory (os error 20)")};
       }},
      {"un_file_al_posto_della_cartella",
       [](Hub& h, const fs::path&) {
         const fs::path p = h.c.percorso() / "file.txt";
         { std::ofstream(p) << "x"; }
         return std::pair{p.string(), non_cartella(p.string())};
       }},
      {"file_hub_con_un_altro_nome_altrove",
       [](Hub& h, const fs::path& fuori) {
         fs::create_hard_link(h.hub / "hub.evmproj", fuori / "altro.evmproj");
         return std::pair{h.hub.string(), "il percorso " + (h.hub / "hub.evmproj").string() +
                                              " ha altri collegamenti fisici: non viene usato"};
       }},
      {"giornale_del_file_hub_con_un_altro_nome_altrove",
       [](Hub& h, const fs::path& fuori) {
         { std::ofstream(fuori / "giornale") << ""; }
         fs::create_hard_link(fuori / "giornale", h.hub / "hub.evmproj-journal");
         return std::pair{h.hub.string(), "il percorso " + (h.hub / "hub.evmproj-journal").string() +
                                              " ha altri collegamenti fisici: non viene usato"};
       }},
      {"file_hub_socket",
       [](Hub& h, const fs::path&) {
         const fs::path p = h.c.percorso() / "s";
         fs::create_directory(p);
         crea_socket(p / "hub.evmproj");
         return std::pair{p.string(), non_file_regolare((p / "hub.evmproj").string())};
       }},
  };
  for (const auto& k : casi) {
    SCOPED_TRACE(k.nome);
    Hub h;
    const fs::path fuori = h.c.percorso() / "fuori";
    fs::create_directory(fuori);
    auto [cartella, frase] = k.prepara(h, fuori);
    const auto prima = contenuto(fuori);
    const std::string file_prima = leggi_tutto(h.a);
    const std::string e = errore_di("sync_configura_hub", {{"percorso", h.a}, {"cartella", cartella}});
    EXPECT_NE(e.find(frase), std::string::npos) << e;
    EXPECT_EQ(contenuto(fuori), prima);
    EXPECT_EQ(leggi_tutto(h.a), file_prima);
  }
}

// A hub folder that cannot be made: the answer is the system's own text of the folder's creation, nothing else, and
// neither a folder nor the copy's record of a hub is left behind.
TEST(CartellaHub, UnaCartellaCheNonSiPuoCreareDiceIlTestoDelSistema) {
  struct Caso {
    const char* nome;
    // Makes what stands in the way inside `c`; answers the folder given to the command.
    std::function<fs::path(const fs::path& c)> prepara;
    const char* atteso;
  };
  const Caso casi[] = {
      {"dentro_un_file",
       [](const fs::path& c) {
         { std::ofstream(c / "file.txt") << "x"; }
         return c / "file.txt" / "hub";
       },
       "Not a directory (os error 20)"},
      {"sotto_un_collegamento_al_nulla",
       [](const fs::path& c) {
         fs::create_symlink(c / "nulla", c / "via");
         return c / "via" / "hub";
       },
       "No such file or directory (os error 2)"},
      {"nome_troppo_lungo", [](const fs::path& c) { return c / std::string(300, 'h') / "hub"; },
       "File name too long (os error 36)"},
  };
  for (const auto& k : casi) {
    SCOPED_TRACE(k.nome);
    Cartella c;
    const std::string p = c.file("p.evmproj");
    ok("nuovo_progetto", {{"percorso", p}, {"nome", "Ponte"}});
    const fs::path cartella = k.prepara(c.percorso());
    const auto prima_cartella = contenuto(c.percorso());
    const std::string prima = leggi_tutto(p);
    EXPECT_EQ(errore_di("sync_configura_hub", {{"percorso", p}, {"cartella", cartella.string()}}), k.atteso);
    EXPECT_TRUE(leggi_tutto(p) == prima);
    EXPECT_EQ(contenuto(c.percorso()), prima_cartella);
  }
}

// A hub file with another name outside the hub would have every push applied there too: refused like a link by the
// push and the pull of the copies already pointed at it, with the sentence that names it.
TEST(CartellaHub, UnFileHubConAltriNomiERifiutato) {
  Hub h;
  const fs::path fuori = h.c.percorso() / "fuori";
  fs::create_directory(fuori);
  fs::create_hard_link(h.hub / "hub.evmproj", fuori / "altro.evmproj");
  const std::string frase =
      "il percorso " + (h.hub / "hub.evmproj").string() + " ha altri collegamenti fisici: non viene usato";
  h.nuova_versione("Getto");
  const std::string prima = leggi_tutto(fuori / "altro.evmproj");
  EXPECT_EQ(errore_di("sync_push", {{"percorso", h.a}}), frase);
  EXPECT_EQ(leggi_tutto(fuori / "altro.evmproj"), prima);
  fs::remove(fuori / "altro.evmproj");
  EXPECT_EQ(ok("sync_push", {{"percorso", h.a}})["nuovaRevisione"], 2);
}

// Swapping the hub folder for a link to another folder, again and again while pushes run: no push writes anything
// into that other folder (which holds a hub of the same project, the worst case), every refusal is a sentence of
// this program, and afterwards the copies and the hub agree.
TEST(CartellaHub, UnoScambioDellaCartellaNonFaScrivereAltrove) {
  Hub h;
  const fs::path altro = h.c.percorso() / "altro";
  fs::copy(h.hub, altro, fs::copy_options::recursive);
  const auto prima = contenuto(altro);
  const fs::path vera = h.c.percorso() / "hub-vera";

  std::atomic<bool> basta{false};
  std::thread scambi([&] {
    // Each state held for a short, varying while, so that a push meets every step of its own in either; bounded,
    // and always ending with the real folder back in place.
    std::minstd_rand caso(7);
    for (int i = 0; i < 100000 && !basta.load(); ++i) {
      std::error_code ec;
      fs::rename(h.hub, vera, ec);
      if (ec) continue;
      fs::create_symlink(altro, h.hub, ec);
      std::this_thread::sleep_for(std::chrono::microseconds(caso() % 3000));
      fs::remove(h.hub, ec);
      fs::rename(vera, h.hub, ec);
      std::this_thread::sleep_for(std::chrono::microseconds(caso() % 3000));
    }
  });
  const char* kParoleDiSqlite[] = {"readonly database", "disk I/O error", "unable to open database file",
                                   "database disk image is malformed", "no such table"};
  int accettati = 0;
  for (int i = 0; i < 150; ++i) {
    h.nuova_versione("T" + std::to_string(i));
    Json r = comando("sync_push", {{"percorso", h.a}});
    if (r.contains("errore")) {
      const std::string e = r["errore"];
      for (const char* parole : kParoleDiSqlite) EXPECT_EQ(e.find(parole), std::string::npos) << e;
    } else {
      ++accettati;
    }
  }
  basta = true;
  scambi.join();
  ASSERT_EQ(fs::symlink_status(h.hub).type(), fs::file_type::directory);
  EXPECT_EQ(contenuto(altro), prima);
  // The pushes left pending go now, and both copies end equal to the hub.
  ok("sync_push", {{"percorso", h.a}});
  ok("sync_pull", {{"percorso", h.b}});
  EXPECT_EQ(differenze(impronta_sync(h.a), impronta_sync((h.hub / "hub.evmproj").string())), "");
  EXPECT_EQ(differenze(impronta_sync(h.b), impronta_sync(h.a)), "");
  EXPECT_EQ(valore(h.a, "SELECT COUNT(*) FROM audit_log WHERE pushed_in_package IS NULL"), "0");
}

// A socket where the hub keeps a file refuses the very open with "No such device or address", which says nothing of
// where: each command that meets one names it.
TEST(CartellaHub, UnSocketNellHubVieneNominato) {
  struct Caso {
    const char* nome;
    const char* comando;
    bool copia_b;
  };
  const Caso casi[] = {{"anteprima", "sync_anteprima_pull", true},
                       {"pull", "sync_pull", true},
                       {"push_rifiutato_che_dice_la_via", "sync_push", true}};
  for (const auto& k : casi) {
    SCOPED_TRACE(k.nome);
    Hub h;
    h.nuova_versione("Getto");
    ASSERT_EQ(ok("sync_push", {{"percorso", h.a}})["nuovaRevisione"], 2);
    ok("crea_task", {{"percorso", h.b}, {"input", {{"nome", "Varo"}, {"durataGiorni", 2}}}});
    salva_versione(h.b);
    fs::path package;
    for (const auto& e : fs::directory_iterator(h.hub / "applied")) {
      if (e.path().filename().string().starts_with("00000000000000000002_")) package = e.path();
    }
    ASSERT_FALSE(package.empty());
    fs::remove(package);
    crea_socket(package);
    const std::string e = errore_di(k.comando, {{"percorso", k.copia_b ? h.b : h.a}});
    EXPECT_NE(e.find(non_file_regolare(package.string())), std::string::npos) << e;
  }
}

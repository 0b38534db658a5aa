#pragma once
// Copies of one project around one hub folder, for tests that play a team through the real commands: the first
// copy is made and pushed, the others are copies of the hub file, the way the README tells a second computer to join.
#include <functional>
#include <string>
#include <vector>

#include "tests/sync/aiuto_sync.h"

namespace prova_sync {

using Scelta = std::function<std::string(const Json& conflitto)>;

// Preview, then apply with a side chosen for each conflict: the reply of the apply, or the error under "errore".
inline Json pull_con_scelta(const std::string& f, const Scelta& scelta) {
  Json a = comando("sync_anteprima_pull", {{"percorso", f}});
  if (a.is_object() && a.contains("errore")) return a;
  Json ris = Json::array();
  for (const auto& k : a["conflitti"]) {
    Json campo = k["tipo"]["tipo"] == "campoDiverso" ? k["tipo"]["campo"] : Json(nullptr);
    ris.push_back({{"entity", k["entity"]}, {"entityGlobalUid", k["entityGlobalUid"]}, {"campo", campo},
                   {"lato", scelta(k)}});
  }
  return comando("sync_applica_pull", {{"percorso", f}, {"risoluzioni", ris}, {"escludi", Json::array()}});
}

// Save, pull (keeping mine) and push on every copy until nothing moves; every step must succeed.
inline void sincronizza_copie(const std::vector<std::string>& copie) {
  for (int giro = 0; giro < 5; ++giro) {
    bool mosso = false;
    for (const auto& f : copie) {
      salva_versione(f);
      Json p = pull_con_scelta(f, [](const Json&) { return std::string("mio"); });
      EXPECT_FALSE(p.contains("errore")) << f << ": " << p.dump();
      if (p.value("pacchettiApplicati", 0) != 0) mosso = true;
      Json s = comando("sync_push", {{"percorso", f}});
      EXPECT_FALSE(s.contains("errore")) << f << ": " << s.dump();
      if (s.value("inviato", false)) mosso = true;
    }
    if (!mosso) return;
  }
  ADD_FAILURE() << "le copie non si fermano";
}

// Every copy and the hub hold the same synchronised rows, and nothing waits to be pushed.
inline void copie_convergono(const std::vector<std::string>& copie, const std::string& file_hub) {
  const std::string atteso = impronta_sync(file_hub);
  for (const auto& f : copie) {
    const std::string mia = impronta_sync(f);
    EXPECT_TRUE(mia == atteso) << f << "\n" << differenze(atteso, mia);
    EXPECT_EQ(valore(f, "SELECT COUNT(*) FROM audit_log WHERE pushed_in_package IS NULL"), "0") << f;
  }
}

// A `prepara` for CopieInRete that makes one five-day task for each of `nomi`.
inline std::function<void(const std::string&)> con_task(std::vector<std::string> nomi) {
  return [nomi = std::move(nomi)](const std::string& a) {
    for (const auto& nome : nomi) {
      ok("crea_task", {{"percorso", a}, {"input", {{"nome", nome}, {"durataGiorni", 5}}}});
    }
  };
}

// Points the copy `f` at the hub folder `cartella`; where its preview then says to re-join from the hub file, it does.
inline void punta_e_riparti(const std::string& f, const std::string& cartella) {
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", f}, {"cartella", cartella}}).is_null()) << f;
  Json p = comando("sync_anteprima_pull", {{"percorso", f}});
  if (p.contains("errore")) {
    EXPECT_NE(p["errore"].get<std::string>().find("riparti dal file dell'hub"), std::string::npos) << p.dump();
    EXPECT_TRUE(ok("sync_riparti_da_hub", {{"percorso", f}}).is_object()) << f;
  }
}

struct CopieInRete {
  Cartella c;
  std::string hub = c.file("hub");
  std::vector<std::string> copie;

  // `prepara` fills the first copy before its first version and push; `n` copies in all.
  CopieInRete(int n, const std::function<void(const std::string&)>& prepara) {
    const std::string a = c.file("a.evmproj");
    ok("nuovo_progetto", {{"percorso", a}, {"nome", "Ponte"}});
    prepara(a);
    salva_versione(a);
    ok("sync_configura_hub", {{"percorso", a}, {"cartella", hub}});
    EXPECT_EQ(ok("sync_push", {{"percorso", a}})["nuovaRevisione"], 1);
    copie.push_back(a);
    for (int i = 1; i < n; ++i) {
      const std::string f = c.file(std::string(1, static_cast<char>('a' + i)) + ".evmproj");
      std::filesystem::copy_file(std::filesystem::path(hub) / "hub.evmproj", f);
      ok("sync_configura_hub", {{"percorso", f}, {"cartella", hub}});
      copie.push_back(f);
    }
  }

  [[nodiscard]] std::string file_hub() const { return (std::filesystem::path(hub) / "hub.evmproj").string(); }

  void sincronizza() { sincronizza_copie(copie); }
  void convergono() { copie_convergono(copie, file_hub()); }
};

}  // namespace prova_sync

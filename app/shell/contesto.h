#pragma once
// The application context: built once, on a thread of its own, before the first window exists; read-only after.
#include <span>
#include <string>

#include "app/asset/asset.h"

struct ConfigurazioneApp {
  std::string nome_prodotto;
  std::string versione;
  int versione_maggiore = 0, versione_minore = 0, versione_patch = 0;
  std::string identificatore;        // reverse-domain: names the per-user folder of the web view's data
  std::string nome_pacchetto;        // "orvana"
  std::string autori;
  std::string descrizione;
  int larghezza_main = 800, altezza_main = 600;
};

struct ContestoApp {
  ConfigurazioneApp configurazione;
  std::span<const Asset> asset;
  std::string icona_png;  // the default window icon; empty when it could not be loaded
};

// Builds the context from the embedded bundle.
[[nodiscard]] ContestoApp genera_contesto(std::span<const Asset> asset);

#include "app/shell/contesto.h"

#include "app/configurazione.h"

ContestoApp genera_contesto(std::span<const Asset> asset) {
  ContestoApp c;
  c.configurazione.nome_prodotto = ORVANA_NOME_PRODOTTO;
  c.configurazione.versione = ORVANA_VERSIONE;
  c.configurazione.versione_maggiore = ORVANA_VERSIONE_MAGGIORE;
  c.configurazione.versione_minore = ORVANA_VERSIONE_MINORE;
  c.configurazione.versione_patch = ORVANA_VERSIONE_PATCH;
  c.configurazione.identificatore = "it.brenvik.orvana";
  c.configurazione.nome_pacchetto = "orvana";
  c.configurazione.autori = "brenvik";
  c.configurazione.descrizione = "Pianificazione e controllo di progetto con l'Earned Value Management";
  c.asset = asset;
  // The window icon is our own square mark; without it the windows simply get the desktop's default icon.
  if (const Asset* a = trova_asset(asset, "/branding/marchio-zq.png")) {
    if (auto png = decomprimi_asset(*a)) c.icona_png = std::move(*png);
  }
  return c;
}

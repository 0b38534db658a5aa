#pragma once
// The daily report commands: days, notes, custom fields and their values, and the linking of a day's progress
// entries. Every writing command runs in one transaction with its dirty marks.
#include <optional>
#include <string>

#include "app/comandi/dispatcher.h"
#include "evm-db/registri/daily_report.h"

using ArgsDailyReportElencoGiorni = SoloPercorso;
struct ArgsDailyReportCreaGiorno {
  std::string percorso;
  std::optional<int64_t> attore_id;
  std::string data;
  std::optional<std::string> nota;
};
struct ArgsDailyReportModificaNota {
  std::string percorso;
  int64_t id = 0;
  std::optional<std::string> nota;
};
struct ArgsDailyReportEliminaGiorno {
  std::string percorso;
  int64_t id = 0;
};
using ArgsDailyReportDatiGiorno = ArgsDailyReportEliminaGiorno;
using ArgsDailyReportAgganciaAvanzamenti = ArgsDailyReportEliminaGiorno;
using ArgsDailyReportElencoCampi = SoloPercorso;
struct ArgsDailyReportCreaCampo {
  std::string percorso;
  std::string nome;
  std::string tipo;
};
struct ArgsDailyReportImpostaAttivoCampo {
  std::string percorso;
  int64_t id = 0;
  bool attivo = true;
};
struct ArgsDailyReportImpostaValoreCampo {
  std::string percorso;
  int64_t giorno_id = 0;
  int64_t campo_id = 0;
  std::optional<std::string> valore;
};

[[nodiscard]] Result<ArgsDailyReportCreaGiorno> decodifica(const LettoreArgomenti&,
                                                           std::type_identity<ArgsDailyReportCreaGiorno>);
[[nodiscard]] Result<ArgsDailyReportModificaNota> decodifica(const LettoreArgomenti&,
                                                             std::type_identity<ArgsDailyReportModificaNota>);
[[nodiscard]] Result<ArgsDailyReportEliminaGiorno> decodifica(const LettoreArgomenti&,
                                                              std::type_identity<ArgsDailyReportEliminaGiorno>);
[[nodiscard]] Result<ArgsDailyReportCreaCampo> decodifica(const LettoreArgomenti&,
                                                          std::type_identity<ArgsDailyReportCreaCampo>);
[[nodiscard]] Result<ArgsDailyReportImpostaAttivoCampo> decodifica(const LettoreArgomenti&,
                                                                   std::type_identity<ArgsDailyReportImpostaAttivoCampo>);
[[nodiscard]] Result<ArgsDailyReportImpostaValoreCampo> decodifica(const LettoreArgomenti&,
                                                                   std::type_identity<ArgsDailyReportImpostaValoreCampo>);

[[nodiscard]] Result<Json> daily_report_elenco_giorni(const ArgsDailyReportElencoGiorni&);
[[nodiscard]] Result<Json> daily_report_crea_giorno(const ArgsDailyReportCreaGiorno&);
[[nodiscard]] Result<Json> daily_report_modifica_nota(const ArgsDailyReportModificaNota&);
[[nodiscard]] Result<Json> daily_report_elimina_giorno(const ArgsDailyReportEliminaGiorno&);
[[nodiscard]] Result<Json> daily_report_dati_giorno(const ArgsDailyReportDatiGiorno&);
[[nodiscard]] Result<Json> daily_report_elenco_campi(const ArgsDailyReportElencoCampi&);
[[nodiscard]] Result<Json> daily_report_crea_campo(const ArgsDailyReportCreaCampo&);
[[nodiscard]] Result<Json> daily_report_imposta_attivo_campo(const ArgsDailyReportImpostaAttivoCampo&);
[[nodiscard]] Result<Json> daily_report_imposta_valore_campo(const ArgsDailyReportImpostaValoreCampo&);
[[nodiscard]] Result<Json> daily_report_aggancia_avanzamenti(const ArgsDailyReportAgganciaAvanzamenti&);

[[nodiscard]] Json giorno_daily_report_json(const GiornoDailyReport& g);
[[nodiscard]] Json campo_daily_report_json(const CampoDailyReport& c);
[[nodiscard]] Json dati_giorno_json(const DatiGiorno& d);

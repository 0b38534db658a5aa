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
inline auto dichiarazione(std::type_identity<ArgsDailyReportCreaGiorno>) {
  using A = ArgsDailyReportCreaGiorno;
  return dichiara("ArgsDailyReportCreaGiorno", campo("percorso", &A::percorso, tipo::testo),
                  campo("attoreId", &A::attore_id, tipo::intero_opz), campo("data", &A::data, tipo::testo),
                  campo("nota", &A::nota, tipo::testo_opz));
}
struct ArgsDailyReportModificaNota {
  std::string percorso;
  int64_t id = 0;
  std::optional<std::string> nota;
};
inline auto dichiarazione(std::type_identity<ArgsDailyReportModificaNota>) {
  using A = ArgsDailyReportModificaNota;
  return dichiara("ArgsDailyReportModificaNota", campo("percorso", &A::percorso, tipo::testo),
                  campo("id", &A::id, tipo::intero), campo("nota", &A::nota, tipo::testo_opz));
}
struct ArgsDailyReportEliminaGiorno {
  std::string percorso;
  int64_t id = 0;
};
inline auto dichiarazione(std::type_identity<ArgsDailyReportEliminaGiorno>) {
  using A = ArgsDailyReportEliminaGiorno;
  return dichiara("ArgsDailyReportEliminaGiorno", campo("percorso", &A::percorso, tipo::testo),
                  campo("id", &A::id, tipo::intero));
}
using ArgsDailyReportDatiGiorno = ArgsDailyReportEliminaGiorno;
using ArgsDailyReportAgganciaAvanzamenti = ArgsDailyReportEliminaGiorno;
using ArgsDailyReportElencoCampi = SoloPercorso;
struct ArgsDailyReportCreaCampo {
  std::string percorso;
  std::string nome;
  std::string tipo;
};
inline auto dichiarazione(std::type_identity<ArgsDailyReportCreaCampo>) {
  using A = ArgsDailyReportCreaCampo;
  return dichiara("ArgsDailyReportCreaCampo", campo("percorso", &A::percorso, tipo::testo),
                  campo("nome", &A::nome, tipo::testo), campo("tipo", &A::tipo, tipo::testo));
}
struct ArgsDailyReportImpostaAttivoCampo {
  std::string percorso;
  int64_t id = 0;
  bool attivo = true;
};
inline auto dichiarazione(std::type_identity<ArgsDailyReportImpostaAttivoCampo>) {
  using A = ArgsDailyReportImpostaAttivoCampo;
  return dichiara("ArgsDailyReportImpostaAttivoCampo", campo("percorso", &A::percorso, tipo::testo),
                  campo("id", &A::id, tipo::intero), campo("attivo", &A::attivo, tipo::flag));
}
struct ArgsDailyReportImpostaValoreCampo {
  std::string percorso;
  int64_t giorno_id = 0;
  int64_t campo_id = 0;
  std::optional<std::string> valore;
};
inline auto dichiarazione(std::type_identity<ArgsDailyReportImpostaValoreCampo>) {
  using A = ArgsDailyReportImpostaValoreCampo;
  return dichiara("ArgsDailyReportImpostaValoreCampo", campo("percorso", &A::percorso, tipo::testo),
                  campo("giornoId", &A::giorno_id, tipo::intero), campo("campoId", &A::campo_id, tipo::intero),
                  campo("valore", &A::valore, tipo::testo_opz));
}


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

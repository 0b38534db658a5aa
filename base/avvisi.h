#pragma once
// Warnings of a plan read, grouped by kind: the first kAvvisiPerTipo of each kind are given word for word, the rest
// only counted, and one closing line per kind says how many more there were ("… e altri 1999900 task senza nome").
// A file of two million nameless tasks thus warns in a hundred lines, not in two million that nobody reads and
// that every reply, log row and screen would carry.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

enum class TipoAvviso : unsigned char {
  task_senza_nome, nome_troncato, uid_mancante, predecessore_ignoto, ritardo_ignoto, ritardo_percentuale,
  cella_errore, formula_senza_risultato, durata_in_data, predecessore_assente, assegnazione_scollegata,
  caratteri_controllo, numero_non_letto, data_non_letta, n_tipi,
};

inline constexpr std::size_t kAvvisiPerTipo = 100;

class AvvisiRaggruppati {
 public:
  // Whether a warning of this kind is to be given in full (counted either way): the text is built only then.
  [[nodiscard]] bool da_dare(TipoAvviso tipo) {
    auto& v = voci_[static_cast<std::size_t>(tipo)];
    if (v.contati++ == 0) ordine_.push_back(tipo);
    return v.contati <= kAvvisiPerTipo;
  }
  // One line for each kind beyond its first kAvvisiPerTipo, in the order the kinds first arose.
  [[nodiscard]] std::vector<std::string> riepilogo() const {
    std::vector<std::string> out;
    for (TipoAvviso t : ordine_) {
      const std::size_t n = voci_[static_cast<std::size_t>(t)].contati;
      if (n > kAvvisiPerTipo) out.push_back("… " + altri(t, n - kAvvisiPerTipo));
    }
    return out;
  }

 private:
  static std::string altri(TipoAvviso t, std::size_t n) {
    const std::string q = std::to_string(n);
    switch (t) {
      case TipoAvviso::task_senza_nome: return "e altri " + q + " task senza nome";
      case TipoAvviso::nome_troncato: return "e altri " + q + " nomi troncati";
      case TipoAvviso::uid_mancante: return "e altre " + q + " righe senza UID";
      case TipoAvviso::predecessore_ignoto: return "e altri " + q + " predecessori non riconosciuti";
      case TipoAvviso::ritardo_ignoto: return "e altri " + q + " ritardi non riconosciuti";
      case TipoAvviso::ritardo_percentuale: return "e altri " + q + " ritardi in percentuale senza durata nota";
      case TipoAvviso::cella_errore: return "e altre " + q + " celle con un errore lasciate vuote";
      case TipoAvviso::formula_senza_risultato: return "e altre " + q + " formule senza risultato lasciate vuote";
      case TipoAvviso::durata_in_data: return "e altre " + q + " ore o durate in colonne di date lasciate vuote";
      case TipoAvviso::predecessore_assente: return "e altri " + q + " predecessori non presenti nel file";
      case TipoAvviso::assegnazione_scollegata: return "e altre " + q + " assegnazioni non collegabili";
      case TipoAvviso::caratteri_controllo: return "e altri " + q + " testi con caratteri di controllo rimossi";
      case TipoAvviso::numero_non_letto: return "e altri " + q + " numeri non letti come scritti";
      case TipoAvviso::data_non_letta: return "e altre " + q + " date non lette";
      case TipoAvviso::n_tipi: break;
    }
    return "e altri " + q + " avvisi";
  }
  struct Voce {
    std::size_t contati = 0;
  };
  std::array<Voce, static_cast<std::size_t>(TipoAvviso::n_tipi)> voci_{};
  std::vector<TipoAvviso> ordine_;
};

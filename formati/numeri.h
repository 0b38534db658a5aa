#pragma once
// Numbers typed by hand in a plan's cells ("€ 1.234,56", "12,5", "50%", "5g", "16h"), read the one way the plan
// readers and the workbook reader share, and the texts they cannot take as written named rather than guessed at in
// silence: more than one number, a word or a sign the column does not know, a lone separator before three digits
// that may be thousands, a text with no number at all.
#include <optional>
#include <string>
#include <string_view>

// What a column may write beside its number: a currency for an amount, "%" for a percentage, a unit of days or
// hours for a duration or a work.
enum class TipoNumero { importo, percento, durata };

struct NumeroLetto {
  std::optional<double> valore;
  // Why the text is not taken as written (empty when it is): "più di un numero", "parola «settimane» non
  // riconosciuta", …
  std::string dubbio;
  // A unit of hours was named (h, ore, hrs, …): for a duration the number is hours.
  bool ore = false;
  // A unit of days was named (g, giorni, days, …).
  bool giorni = false;
};

// The number of a cell's text. With one number and nothing the column does not know, that number: the right-most
// of "." and "," is the decimal point when both appear ("1.234,56", "1,234.56"); alone, once, it is the decimal point
// ("12,5", "1,234", the latter with a doubt); repeated, with groups of three digits, it separates thousands
// ("1.234.568"); blanks and apostrophes between groups of three digits do too. A leading "-" makes it negative, and
// so do brackets around it ("(1.234,00)", with a doubt). More than one number gives none, with a doubt.
[[nodiscard]] NumeroLetto leggi_numero(std::string_view testo, TipoNumero tipo);

// "12,5", "preso 2 giorni": the value a warning names, with the Italian decimal comma.
[[nodiscard]] std::string numero_per_avviso(double x);

// The words of a warning for a text not taken as written: "«€ 1.200 + IVA 22%»: più di un numero, nessun valore
// preso", "«12.500»: …, preso 12,5". `unita` follows the value ("giorni", "ore"), when given.
[[nodiscard]] std::string avviso_numero(std::string_view testo, const NumeroLetto& n, std::string_view unita = {});

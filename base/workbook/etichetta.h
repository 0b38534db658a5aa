#pragma once
// The label normalisation by which workbook sheets, parameter labels and column headers are matched, so that
// "WBS e Stima Costi", "wbs_e_stima_costi" and "Attività"/"Attivita" meet: plain vowels for the accented ones,
// only letters and digits kept, ASCII capitals lowered.
#include <string>
#include <string_view>

[[nodiscard]] std::string normalizza_etichetta(std::string_view testo);

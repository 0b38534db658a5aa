#pragma once
// The JSON form of the workbook record, as the page reads it: {meta, parametri, attivita, checkpoint, rischi,
// cache, avvisi}, keys in this order, absent values as null (never left out).
#include "app/comandi/scrittore_json.h"
#include "base/risultato.h"
#include "base/workbook/dati_workbook.h"

// Written into `w` as the next value.
void scrivi_dati_workbook(ScrittoreJson& w, const DatiWorkbook& d);
// The same as a reply of its own.
[[nodiscard]] TestoJson dati_workbook_testo(const DatiWorkbook& d);

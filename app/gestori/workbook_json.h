#pragma once
// The JSON form of the workbook record, as the page reads it: {meta, parametri, attivita, checkpoint, rischi,
// cache, avvisi}, keys in this order, absent values as null (never left out).
#include "base/risultato.h"
#include "base/workbook/dati_workbook.h"

[[nodiscard]] Json dati_workbook_json(const DatiWorkbook& d);

#include "formati/workbook/scrittura.h"

#include "file/creazione.h"
#include "formati/workbook/layout.h"

Result<void> scrivi_file_workbook(const std::string& destinazione, const DatiWorkbook& dati,
                                  const ProvenienzaWorkbook& provenienza, const CacheEsportazione& cache,
                                  const OpzioniScrittura& opzioni) {
  const std::string esiste = "il file " + destinazione + " esiste già";
  if (nome_occupato(destinazione)) return errore(esiste);
  auto nuovo = FileNuovo::accanto_a(destinazione);
  if (!nuovo) return errore(nuovo.error());
  // The XLSX writer writes by name, into the temporary's own file (same inode, so the temporary's lock holds).
  auto scritto = scrivi_libro_workbook(nuovo->temporaneo(), dati, provenienza, cache, opzioni);
  if (!scritto) return scritto;
  return nuovo->colloca_nuovo(esiste);
}

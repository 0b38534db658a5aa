#pragma once
// The register of controlled project documents. A document carries its own page layout (logo, header, footer,
// signature table) beside its markdown body, so a copy received from another workstation prints the same pages
// whatever that workstation's letterhead is. The core validates and stores; rendering lives in the web application.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"

class Db;
class Transaction;

// One row of the signature table. `date` is free text, never read as a date: blank means "sign on paper".
struct FirmaDocumento {
  std::string role;
  std::string name;
  std::string date;
};

// The thirteen data fields that a create or a save writes.
struct ContenutoDocumento {
  std::string title;
  std::optional<std::string> doc_code;
  std::string revision;
  std::string category;
  std::string state = "draft";
  std::string body_md;
  std::string header_text;
  std::string footer_text;
  std::vector<FirmaDocumento> signatures;
  std::string signatures_position = "end";
  std::optional<std::string> logo_data_url;
  bool show_logo = true;
  std::optional<std::string> template_key;
};

// One element of the list: no body, layout or logo.
struct RigaDocumento {
  int64_t id = 0;
  std::string title;
  std::optional<std::string> doc_code;
  std::string revision;
  std::string category;
  std::string state;
  std::optional<std::string> template_key;
  std::optional<std::string> created_by_nome;
  std::string created_at;
  std::string updated_at;
};

struct DocumentoCompleto {
  int64_t id = 0;
  ContenutoDocumento dati;
  std::optional<std::string> created_by_nome;
  std::string created_at;
  std::string updated_at;
};

inline constexpr std::string_view kStatoDocumentoPredefinito = "draft";
inline constexpr std::string_view kPosizioneFirmePredefinita = "end";
// Room for the base64 form of an image file of 1,000,000 bytes, the limit the web application checks first.
inline constexpr std::size_t kLunghezzaMassimaLogo = 1'400'000;

// Normalises the data (trims, defaults, drops signature rows with neither role nor name) or answers the first
// validation sentence.
[[nodiscard]] Result<ContenutoDocumento> valida_dati_documento(const ContenutoDocumento& dati);

// The stored form of the signature rows: compact JSON, keys role, name, date in that order.
[[nodiscard]] std::string firme_in_json(const std::vector<FirmaDocumento>& firme);
// The reverse; a damaged text reads as no rows rather than as an error, so a document always opens.
[[nodiscard]] std::vector<FirmaDocumento> firme_da_json(std::string_view testo);

// Newest save first; equal instants in descending id order.
[[nodiscard]] Result<std::vector<RigaDocumento>> elenca_documenti(Db& db, int64_t progetto_id);
[[nodiscard]] Result<DocumentoCompleto> carica_documento(Db& db, int64_t progetto_id, int64_t id);
// Validates, inserts, marks. Answers the new id.
[[nodiscard]] Result<int64_t> inserisci_documento(Db& db, Transaction& tx, int64_t progetto_id,
                                                  std::optional<int64_t> attore_id, const ContenutoDocumento& dati);
// Validates before looking for the row, so invalid data for a missing id reports the data error.
[[nodiscard]] Result<void> salva_documento(Db& db, Transaction& tx, int64_t progetto_id, int64_t id,
                                           const ContenutoDocumento& dati);
// A draft copy titled "… (copy)", everything else as it was (the document number too).
[[nodiscard]] Result<int64_t> duplica_documento(Db& db, Transaction& tx, int64_t progetto_id,
                                                std::optional<int64_t> attore_id, int64_t id);
[[nodiscard]] Result<void> elimina_documento(Db& db, Transaction& tx, int64_t progetto_id, int64_t id);

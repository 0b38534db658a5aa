/*
 * Serves the document commands: list, detail, create, save, duplicate and delete. Incoming data
 * passes through `contenuto`, which turns the request's form into the one the database functions
 * take, and the JSON functions do the reverse for replies. Reads use a plain connection; writes
 * run in a transaction that is committed only when their lambda succeeds, and answer either a new
 * id or null.
 */
#include "app/gestori/documenti.h"

#include "app/gestori/comune.h"
#include "app/gestori/valori_json.h"

namespace {

// Copies field by field between two separate types, so a field added to both must be added here as
// well or its value is lost without a compile error.
ContenutoDocumento contenuto(const DatiDocumento& d) {
  ContenutoDocumento c;
  c.title = d.title;
  c.doc_code = d.doc_code;
  c.revision = d.revision;
  c.category = d.category;
  c.state = d.state;
  c.body_md = d.body_md;
  c.header_text = d.header_text;
  c.footer_text = d.footer_text;
  // Signatures keep their order. The braces fill role, name and date by position, and a swap of
  // them could go unnoticed by the compiler.
  for (const Firma& f : d.signatures) c.signatures.push_back(FirmaDocumento{f.role, f.name, f.date});
  c.signatures_position = d.signatures_position;
  c.logo_data_url = d.logo_data_url;
  c.show_logo = d.show_logo;
  c.template_key = d.template_key;
  return c;
}

// A document without signatures answers [], so readers can loop over it without a null check.
Json firme_json(const std::vector<FirmaDocumento>& firme) {
  Json a = Json::array();
  for (const FirmaDocumento& f : firme) {
    Json o = Json::object();
    o["role"] = f.role;
    o["name"] = f.name;
    o["date"] = f.date;
    a.push_back(std::move(o));
  }
  return a;
}

// The short form for the list: it leaves out the body, header, footer, signatures and logo, which
// only the detail carries.
Json riga_documento_json(const RigaDocumento& r) {
  Json j = Json::object();
  j["id"] = r.id;
  j["title"] = r.title;
  j["docCode"] = opz_json(r.doc_code);
  j["revision"] = r.revision;
  j["category"] = r.category;
  j["state"] = r.state;
  j["templateKey"] = opz_json(r.template_key);
  j["createdByNome"] = opz_json(r.created_by_nome);
  j["createdAt"] = r.created_at;
  j["updatedAt"] = r.updated_at;
  return j;
}

Json documento_completo_json(const DocumentoCompleto& d) {
  // The editable content sits in `dati`, while the id, the author's name and the two timestamps
  // belong to the outer record; the reply flattens both into one object.
  const ContenutoDocumento& c = d.dati;
  Json j = Json::object();
  j["id"] = d.id;
  j["title"] = c.title;
  j["docCode"] = opz_json(c.doc_code);
  j["revision"] = c.revision;
  j["category"] = c.category;
  j["state"] = c.state;
  j["bodyMd"] = c.body_md;
  j["headerText"] = c.header_text;
  j["footerText"] = c.footer_text;
  j["signatures"] = firme_json(c.signatures);
  j["signaturesPosition"] = c.signatures_position;
  j["logoDataUrl"] = opz_json(c.logo_data_url);
  j["showLogo"] = c.show_logo;
  j["templateKey"] = opz_json(c.template_key);
  j["createdByNome"] = opz_json(d.created_by_nome);
  j["createdAt"] = d.created_at;
  j["updatedAt"] = d.updated_at;
  return j;
}

}  // namespace

Result<Json> documento_elenco(const ArgsDocumentoElenco& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto righe = elenca_documenti(c->db, c->project_id);
  if (!righe) return errore(righe.error());
  Json out = Json::array();
  for (const RigaDocumento& r : *righe) out.push_back(riga_documento_json(r));
  return out;
}

Result<Json> documento_dettaglio(const ArgsDocumentoDettaglio& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto d = carica_documento(c->db, c->project_id, a.id);
  // A failed load ends here with its error, so `*d` is read only when there is a document.
  if (!d) return errore(d.error());
  return documento_completo_json(*d);
}

Result<Json> documento_crea(const ArgsDocumentoCrea& a) {
  return in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) -> Result<Json> {
    // The author comes from `attore_id`, apart from the content, and the reply is the new
    // document's id.
    auto id = inserisci_documento(c.db, tx, c.project_id, a.attore_id, contenuto(a.dati));
    if (!id) return errore(id.error());
    return Json(*id);
  });
}

Result<Json> documento_salva(const ArgsDocumentoSalva& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    // Hands over the complete content and not just the changed fields, so the request has to carry
    // the values that should stay as well.
    return salva_documento(c.db, tx, c.project_id, a.id, contenuto(a.dati));
  });
}

Result<Json> documento_duplica(const ArgsDocumentoDuplica& a) {
  return in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) -> Result<Json> {
    // `a.id` is the document to copy and `id` the copy, which is the one answered.
    auto id = duplica_documento(c.db, tx, c.project_id, a.attore_id, a.id);
    if (!id) return errore(id.error());
    return Json(*id);
  });
}

Result<Json> documento_elimina(const ArgsDocumentoElimina& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return elimina_documento(c.db, tx, c.project_id, a.id);
  });
}

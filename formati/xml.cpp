#include "formati/xml.h"

#include <algorithm>
#include <cstring>

#include <expat.h>

std::string_view nome_locale(const char* nome) {
  // One walk to the end of the name, remembering where the local part begins: called for every tag of a file.
  const char* inizio = nome;
  const char* p = nome;
  for (; *p; ++p)
    if (*p == ':' && inizio == nome) inizio = p + 1;
  return std::string_view(inizio, static_cast<std::size_t>(p - inizio));
}

const char* attributo(const char** attr, std::string_view nome) {
  for (std::size_t i = 0; attr && attr[i]; i += 2)
    if (nome_locale(attr[i]) == nome) return attr[i + 1];
  return nullptr;
}

// expat's callbacks reach the reader's private state through this friend.
struct PonteXml {
  static LettoreXml& di(void* dati) { return *static_cast<LettoreXml*>(dati); }

  static void apri(void* dati, const XML_Char* nome, const XML_Char** attr) {
    auto& l = di(dati);
    if (++l.profondita_ > l.profondita_massima) {
      l.guasto_ = GuastoXml::profondita;
      l.descrizione_ = "annidamento oltre " + std::to_string(l.profondita_massima) + " livelli";
      XML_StopParser(static_cast<XML_Parser>(l.parser_), XML_FALSE);
      return;
    }
    l.apri(nome_locale(nome), attr);
  }
  static void chiudi(void* dati, const XML_Char* nome) {
    auto& l = di(dati);
    if (l.profondita_ > 0) --l.profondita_;
    l.chiudi(nome_locale(nome));
  }
  static void testo(void* dati, const XML_Char* s, int n) { di(dati).testo(std::string_view(s, static_cast<std::size_t>(n))); }
  static void inizio_cdata(void* dati) { di(dati).cdata(true); }
  static void fine_cdata(void* dati) { di(dati).cdata(false); }
  // Any entity declaration ends the read: nothing a DTD declares is ever expanded.
  static void entita(void* dati, const XML_Char* nome, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                     const XML_Char*, const XML_Char*) {
    auto& l = di(dati);
    l.guasto_ = GuastoXml::entita;
    l.descrizione_ = std::string("entità «") + nome + "» dichiarata nel documento";
    XML_StopParser(static_cast<XML_Parser>(l.parser_), XML_FALSE);
  }
  // A reference to an entity that nobody declared (an HTML name such as nbsp) when a DOCTYPE is present.
  static void salta_entita(void* dati, const XML_Char* nome, int) {
    auto& l = di(dati);
    l.guasto_ = GuastoXml::entita;
    l.descrizione_ = std::string("entità «") + nome + "» non definita";
    XML_StopParser(static_cast<XML_Parser>(l.parser_), XML_FALSE);
  }
  // External entities are never fetched.
  static int esterna(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    return XML_STATUS_ERROR;
  }
};

LettoreXml::~LettoreXml() {
  if (parser_) XML_ParserFree(static_cast<XML_Parser>(parser_));
}

void LettoreXml::prepara() {
  XML_Parser p = XML_ParserCreate("UTF-8");
  parser_ = p;
  XML_SetUserData(p, this);
  XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetElementHandler(p, &PonteXml::apri, &PonteXml::chiudi);
  XML_SetCharacterDataHandler(p, &PonteXml::testo);
  XML_SetCdataSectionHandler(p, &PonteXml::inizio_cdata, &PonteXml::fine_cdata);
  XML_SetEntityDeclHandler(p, &PonteXml::entita);
  XML_SetSkippedEntityHandler(p, &PonteXml::salta_entita);
  XML_SetExternalEntityRefHandler(p, &PonteXml::esterna);
}

void LettoreXml::ferma(std::string motivo) {
  if (guasto_ != GuastoXml::nessuno) return;
  guasto_ = GuastoXml::fermato;
  descrizione_ = std::move(motivo);
  if (parser_) XML_StopParser(static_cast<XML_Parser>(parser_), XML_FALSE);
}

bool LettoreXml::analizza(std::string_view pezzo, bool ultimo) {
  if (guasto_ != GuastoXml::nessuno) return false;
  if (!parser_) prepara();
  auto p = static_cast<XML_Parser>(parser_);
  // expat takes an int length: feed large pieces in slices.
  constexpr std::size_t kFetta = 1 << 20;
  do {
    std::size_t n = pezzo.size() < kFetta ? pezzo.size() : kFetta;
    bool fine = ultimo && n == pezzo.size();
    // Where this slice leaves us: after its last ">" outside any tag, after its last "<" inside one. "<" never
    // stands unescaped in text or in an attribute value, so the count only ever errs towards the short side.
    const std::string_view fetta = pezzo.substr(0, n);
    const auto apre = fetta.rfind('<'), chiude = fetta.rfind('>');
    std::size_t chiusa = 0;  // the length of a tag begun in an earlier slice and ended in this one
    if (dentro_marcatura_) {
      if (const auto primo = fetta.find('>'); primo != std::string_view::npos) chiusa = in_marcatura_ + primo + 1;
    }
    if (apre != std::string_view::npos && (chiude == std::string_view::npos || apre > chiude)) {
      dentro_marcatura_ = true;
      in_marcatura_ = n - apre;
    } else if (chiude != std::string_view::npos) {
      dentro_marcatura_ = false;
      in_marcatura_ = 0;
    } else if (dentro_marcatura_) {
      in_marcatura_ += n;
    }
    if (std::max(chiusa, in_marcatura_) > marcatura_massima) {
      guasto_ = GuastoXml::marcatura;
      descrizione_ = "elemento XML più lungo di " + std::to_string(marcatura_massima) + " byte";
      return false;
    }
    if (XML_Parse(p, pezzo.data(), static_cast<int>(n), fine ? XML_TRUE : XML_FALSE) == XML_STATUS_ERROR) {
      if (guasto_ == GuastoXml::nessuno) {
        XML_Error codice = XML_GetErrorCode(p);
        guasto_ = (codice == XML_ERROR_UNDEFINED_ENTITY || codice == XML_ERROR_RECURSIVE_ENTITY_REF ||
                   codice == XML_ERROR_BINARY_ENTITY_REF || codice == XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF ||
                   codice == XML_ERROR_EXTERNAL_ENTITY_HANDLING || codice == XML_ERROR_ENTITY_DECLARED_IN_PE ||
                   codice == XML_ERROR_AMPLIFICATION_LIMIT_BREACH)
                      ? GuastoXml::entita
                  : codice == XML_ERROR_BAD_CHAR_REF ? GuastoXml::testo
                                                     : GuastoXml::sintassi;
        descrizione_ = std::string(XML_ErrorString(codice)) + " alla riga " +
                       std::to_string(XML_GetCurrentLineNumber(p)) + ", colonna " +
                       std::to_string(XML_GetCurrentColumnNumber(p) + 1);
      }
      return false;
    }
    if (guasto_ != GuastoXml::nessuno) return false;
    pezzo.remove_prefix(n);
  } while (!pezzo.empty());
  return true;
}

bool LettoreXml::analizza_tutto(std::string_view documento) { return analizza(documento, true); }

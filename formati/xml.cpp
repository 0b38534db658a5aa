#include "formati/xml.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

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
  // Any attribute a DTD declares ends the read too (see xml.h).
  static void attributo_dichiarato(void* dati, const XML_Char* elemento, const XML_Char* nome, const XML_Char*,
                                   const XML_Char*, int) {
    auto& l = di(dati);
    l.guasto_ = GuastoXml::dichiarazione;
    l.descrizione_ = std::string("attributo «") + nome + "» di «" + elemento + "» dichiarato nel documento";
    XML_StopParser(static_cast<XML_Parser>(l.parser_), XML_FALSE);
  }
  // External entities are never fetched.
  static int esterna(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    return XML_STATUS_ERROR;
  }
};

namespace {

thread_local LavoroXml g_lavoro;

// The pieces of a document are walked, and handed to expat, in slices of this size.
constexpr std::size_t kFetta = 1 << 20;

// What expat may hold between calls of a document the walk reads as expat does: the bytes of a character, "]]".
constexpr uint64_t kTrattenutiPochi = 64;

}  // namespace

LavoroXml lavoro_xml() { return g_lavoro; }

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
  XML_SetAttlistDeclHandler(p, &PonteXml::attributo_dichiarato);
  XML_SetSkippedEntityHandler(p, &PonteXml::salta_entita);
  XML_SetExternalEntityRefHandler(p, &PonteXml::esterna);
}

void LettoreXml::ferma(std::string motivo) {
  if (guasto_ != GuastoXml::nessuno) return;
  guasto_ = GuastoXml::fermato;
  descrizione_ = std::move(motivo);
  if (parser_) XML_StopParser(static_cast<XML_Parser>(parser_), XML_FALSE);
}

// Hands `dati` to expat (the last data with `fine`); false on the first fault.
bool LettoreXml::consegna(std::string_view dati, bool fine) {
  // expat holds a token that the walk took as ended: a document the walk does not read as expat does (none that is
  // well formed). What comes waits until it is as much again as what expat holds, so that expat scans the token
  // again a few times at most, as it grows twofold, never once per piece; expat's token itself is bounded.
  if (trattenuti_ > kTrattenutiPochi && !fine) {
    attesa_.append(dati);
    if (attesa_.size() < trattenuti_ && trattenuti_ + attesa_.size() <= marcatura_massima) return true;
    dati = attesa_;
  } else if (!attesa_.empty()) {
    attesa_.append(dati);
    dati = attesa_;
  }
  const bool ok = consegna_ora(dati, fine);
  std::string().swap(attesa_);
  if (ok && trattenuti_ > marcatura_massima) {
    guasto_ = GuastoXml::marcatura;
    descrizione_ = frase_marcatura();
    return false;
  }
  return ok;
}

bool LettoreXml::consegna_ora(std::string_view dati, bool fine) {
  auto p = static_cast<XML_Parser>(parser_);
  do {
    // expat takes an int length; only a document handed whole could ever need more than one call.
    const std::size_t n = std::min<std::size_t>(dati.size(), INT_MAX / 2);
    const bool ultima = fine && n == dati.size();
    ++g_lavoro.chiamate;
    g_lavoro.byte += n;
    g_lavoro.esaminati += trattenuti_ + n;
    consegnati_ += n;
    if (XML_Parse(p, dati.data(), static_cast<int>(n), ultima ? XML_TRUE : XML_FALSE) == XML_STATUS_ERROR) {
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
    // What expat still holds: the bytes from the start of the token it has not finished, which it would scan again.
    const XML_Index fatto = XML_GetCurrentByteIndex(p);
    trattenuti_ =
        fatto >= 0 && static_cast<uint64_t>(fatto) <= consegnati_ ? consegnati_ - static_cast<uint64_t>(fatto) : 0;
    dati.remove_prefix(n);
  } while (!dati.empty());
  return true;
}

std::string LettoreXml::frase_marcatura() const {
  return "elemento XML più lungo di " + std::to_string(marcatura_massima) + " byte";
}

bool LettoreXml::marcatura_troppo_lunga() {
  if (std::max(scansione_.piu_lunga(), scansione_.in_corso()) <= marcatura_massima) return false;
  guasto_ = GuastoXml::marcatura;
  descrizione_ = frase_marcatura();
  std::string().swap(sospeso_);
  return true;
}

bool LettoreXml::analizza(std::string_view pezzo, bool ultimo) {
  if (guasto_ != GuastoXml::nessuno) return false;
  if (!parser_) prepara();
  // The walk, as expat, tells the document's encoding from its first two bytes.
  if (scansione_.letti() == 0) {
    if (!ultimo && primi_.size() + pezzo.size() < 2) {
      primi_.append(pezzo);
      return true;
    }
    if (!primi_.empty()) {
      std::string primi = std::exchange(primi_, std::string());
      const std::size_t n = std::min<std::size_t>(pezzo.size(), 1);
      primi.append(pezzo.substr(0, n));
      pezzo.remove_prefix(n);
      if (!analizza(primi, ultimo && pezzo.empty()) || pezzo.empty()) return guasto_ == GuastoXml::nessuno;
    }
  }
  // Markup left open by the earlier pieces: the rest of it, then all of it to expat in one call. It is walked a
  // slice at a time, so that one past the bound is refused as soon as the bound is passed.
  if (!sospeso_.empty()) {
    std::size_t fatto = 0;
    while (scansione_.aperta() && fatto < pezzo.size()) {
      fatto += scansione_.chiudi(pezzo.substr(fatto, std::min(kFetta, pezzo.size() - fatto)));
      if (marcatura_troppo_lunga()) return false;
    }
    // Past a slice, room for the most the bound lets it hold, at once: the memory is taken only as it is written,
    // and the markup is not copied again at every doubling.
    if (const std::size_t serve = sospeso_.size() + fatto; serve > sospeso_.capacity())
      sospeso_.reserve(std::max(serve, serve <= kFetta ? 2 * sospeso_.capacity() : marcatura_massima + 2 * kFetta));
    sospeso_.append(pezzo.substr(0, fatto));
    pezzo.remove_prefix(fatto);
    if (scansione_.aperta()) return !ultimo || consegna(sospeso_, true);
    if (!consegna(sospeso_, false)) return false;
    if (sospeso_.capacity() > kFetta) std::string().swap(sospeso_);
    sospeso_.clear();
  }
  // The rest of the piece, handed on in runs of at least a slice that end outside any markup; the markup open at
  // its end waits for the next piece.
  const uint64_t origine = scansione_.letti();
  std::size_t da = 0, fatto = 0;
  const auto taglio = [&] {
    return scansione_.aperta() ? static_cast<std::size_t>(scansione_.inizio() - origine) : fatto;
  };
  while (fatto < pezzo.size()) {
    const std::size_t n = std::min(kFetta, pezzo.size() - fatto);
    scansione_.scorri(pezzo.substr(fatto, n));
    fatto += n;
    if (marcatura_troppo_lunga()) return false;
    if (const std::size_t t = taglio(); t - da >= kFetta) {
      if (!consegna(pezzo.substr(da, t - da), false)) return false;
      da = t;
    }
  }
  const std::size_t t = taglio();
  if (t > da && !consegna(pezzo.substr(da, t - da), false)) return false;
  sospeso_.assign(pezzo.substr(t));
  return !ultimo || consegna(sospeso_, true);
}

bool LettoreXml::analizza_tutto(std::string_view documento) { return analizza(documento, true); }

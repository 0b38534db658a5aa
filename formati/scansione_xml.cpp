#include "formati/scansione_xml.h"

#include <array>
#include <cstring>
#include <initializer_list>

namespace {

// The bytes that may change the walk's state, one table per state that runs over long stretches: the walk skips
// every other byte in a tight loop, so a plain document costs it a small part of what expat spends on it.
using Tabella = std::array<bool, 256>;

constexpr Tabella tabella(std::initializer_list<char> segni) {
  Tabella t{};
  for (char c : segni) t[static_cast<unsigned char>(c)] = true;
  return t;
}

// A reference holds name characters (any byte of a multi-byte character among them), "#" and the digits and
// letters of a character reference; any other ASCII byte ends it, ";" as its last byte and the others before them.
constexpr Tabella fine_riferimento() {
  Tabella t{};
  for (int c = 0; c < 128; ++c) {
    const bool nome = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#' ||
                      c == '.' || c == '-' || c == '_' || c == ':';
    t[static_cast<std::size_t>(c)] = !nome;
  }
  return t;
}

// Outside the root element only white space is no token.
constexpr Tabella fuori_dagli_spazi() {
  Tabella t{};
  for (auto& b : t) b = true;
  for (char c : {' ', '\t', '\r', '\n'}) t[static_cast<unsigned char>(c)] = false;
  return t;
}

constexpr Tabella kTesto = tabella({'<', '&'});
constexpr Tabella kFuori = fuori_dagli_spazi();
constexpr Tabella kMarcatura = tabella({'"', '\'', '>', '<'});
constexpr Tabella kValoreDoppio = tabella({'"', '<'});
constexpr Tabella kValoreSingolo = tabella({'\'', '<'});
constexpr Tabella kDichiarazione = tabella({'"', '\'', '[', '>', '<'});
constexpr Tabella kSottoinsieme = tabella({']', '<'});
constexpr Tabella kSDichiarazione = tabella({'"', '\'', '>'});
constexpr Tabella kRiferimento = fine_riferimento();

inline const char* salta(const char* p, const char* fine, const Tabella& t) {
  const auto segno = [&](const char* q) { return t[static_cast<unsigned char>(*q)]; };
  for (; fine - p >= 4; p += 4) {
    if (segno(p)) return p;
    if (segno(p + 1)) return p + 1;
    if (segno(p + 2)) return p + 2;
    if (segno(p + 3)) return p + 3;
  }
  while (p < fine && !segno(p)) ++p;
  return p;
}

}  // namespace

void ScansioneXml::chiusa(uint64_t dopo) {
  if (dopo - inizio_ > piu_lunga_) piu_lunga_ = dopo - inizio_;
}

std::size_t ScansioneXml::avanza(std::string_view testo, bool fino_a_chiusura) {
  if (codifica_ == Codifica::da_vedere) {
    // What expat's first look at a document chooses, the caller asking for UTF-8.
    const auto b = [&](std::size_t i) { return i < testo.size() ? static_cast<unsigned char>(testo[i]) : 1u; };
    codifica_ = (b(0) == 0xFE && b(1) == 0xFF) || (testo.size() >= 2 && b(0) == 0) ? Codifica::utf16be
                : (b(0) == 0xFF && b(1) == 0xFE) || (testo.size() >= 2 && b(1) == 0) ? Codifica::utf16le
                                                                                       : Codifica::utf8;
  }
  if (codifica_ == Codifica::utf8) return avanza_unita(testo, fino_a_chiusura);
  // UTF-16: each code unit becomes the byte the walk reads, an ASCII unit itself and any other 0x80 (a character
  // that may stand in a name), the byte-order mark a space.
  const bool be = codifica_ == Codifica::utf16be;
  const auto unita = [&](char a, char b) {
    const unsigned v = be ? (static_cast<unsigned char>(a) << 8) | static_cast<unsigned char>(b)
                          : (static_cast<unsigned char>(b) << 8) | static_cast<unsigned char>(a);
    if (v == 0xFEFF && letti_ == 0 && unita_.empty()) return ' ';
    return v < 0x80 ? static_cast<char>(v) : '\x80';
  };
  unita_.clear();
  const bool riporto = dispari_;
  // Waiting only for the unit that the last piece cut (no markup open): that unit alone ends the wait, unless it
  // opens markup, which is then walked to its end.
  const bool solo_riporto = riporto && fino_a_chiusura && !in_marcatura();
  std::size_t i = 0;
  if (dispari_) {
    if (testo.empty()) return 0;
    unita_.push_back(unita(byte_dispari_, testo[0]));
    dispari_ = false;
    i = 1;
  }
  for (; i + 1 < testo.size(); i += 2) unita_.push_back(unita(testo[i], testo[i + 1]));
  std::size_t fatte = 0;
  if (solo_riporto) {
    fatte = avanza_unita(std::string_view(unita_).substr(0, 1), false);
    if (!in_marcatura()) return 1;
    fatte += avanza_unita(std::string_view(unita_).substr(1), true);
  } else {
    fatte = avanza_unita(unita_, fino_a_chiusura);
  }
  if (fatte == unita_.size()) {
    if (i < testo.size()) {
      dispari_ = true;
      byte_dispari_ = testo[i];
    }
    return testo.size();
  }
  // Stopped where markup ended, at the start of a unit: before the one the end of the last piece had cut, that byte
  // stays where it was.
  if (fatte == 0 && riporto) {
    dispari_ = true;
    return 0;
  }
  return 2 * fatte - (riporto ? 1 : 0);
}

// The road most of a document takes, in one loop: text, then a whole start or end tag with its quoted values, again
// and again. It stops at the first thing that takes another road (a reference, a comment, an instruction, a CDATA
// section, a tag that the end of the text cuts or that breaks off), which the walk then takes byte by byte.
const char* ScansioneXml::contenuto(const char* p, const char* fine, uint64_t origine, const char* base) {
  while (elementi_ > 0) {
    const char* t = salta(p, fine, kTesto);
    if (t + 1 >= fine || *t != '<' || t[1] == '!' || t[1] == '?') return t;
    const bool chiusura = t[1] == '/';
    char prima = 0;
    const char* q = t + 1;
    for (;;) {
      const char* r = salta(q, fine, kMarcatura);
      if (r != q) prima = r[-1];
      if (r == fine || *r == '<') return t;
      if (*r == '>') {
        q = r;
        break;
      }
      const char* v = salta(r + 1, fine, *r == '"' ? kValoreDoppio : kValoreSingolo);
      if (v == fine || *v == '<') return t;
      prima = *v;
      q = v + 1;
    }
    if (chiusura)
      --elementi_;
    else if (prima != '/')
      ++elementi_;
    const uint64_t dopo = origine + static_cast<uint64_t>(q + 1 - base);
    inizio_ = origine + static_cast<uint64_t>(t - base);
    chiusa(dopo);
    p = q + 1;
  }
  return p;
}

std::size_t ScansioneXml::avanza_unita(std::string_view testo, bool fino_a_chiusura) {
  const char* const base = testo.data();
  const char* p = base;
  const char* const fine = base + testo.size();
  const uint64_t origine = letti_;
  const auto qui = [&](const char* q) { return origine + static_cast<uint64_t>(q - base); };
  // Ends the open markup just before `q` (which is then walked again as text) or just after it.
  bool finito = false;
  const auto chiudi_prima = [&](const char* q) {
    chiusa(qui(q));
    stato_ = Stato::testo;
    p = q;
    finito = fino_a_chiusura;
  };
  const auto chiudi_dopo = [&](const char* q) { chiudi_prima(q + 1); };
  // Walks to the end of a run closed by `n` times `segno` and ">" ("-->", "?>", "]]>"), `conta_` carrying the marks
  // met across pieces: true once p is past the ">". Only the mark is looked for, so a run of ">" costs no more.
  const auto fino_a = [&](char segno, uint8_t n) {
    while (p < fine) {
      if (conta_ >= n && *p == '>') {
        conta_ = 0;
        ++p;
        return true;
      }
      if (*p == segno) {
        if (conta_ < n) ++conta_;
        ++p;
        continue;
      }
      conta_ = 0;
      const void* v = std::memchr(p, segno, static_cast<std::size_t>(fine - p));
      p = v ? static_cast<const char*>(v) : fine;
    }
    return false;
  };

  while (p < fine && !finito) {
    const char c = *p;
    switch (stato_) {
      case Stato::testo:
        // A byte-order mark may open the document.
        while (elementi_ == 0 && p < fine && bom_ < 3 && qui(p) == bom_ && *p == "\xEF\xBB\xBF"[bom_]) {
          ++bom_;
          ++p;
        }
        if (elementi_ > 0 && !fino_a_chiusura) p = contenuto(p, fine, origine, base);
        p = salta(p, fine, elementi_ > 0 ? kTesto : kFuori);
        if (p == fine) break;
        inizio_ = qui(p);
        if (*p == '<') {
          stato_ = Stato::apertura;
          ritorno_ = Stato::testo;
          ++p;
        } else if (elementi_ > 0) {
          stato_ = Stato::riferimento;
          ++p;
        } else if (kRiferimento[static_cast<unsigned char>(*p)] && *p != '"' && *p != '\'') {
          chiudi_dopo(p);  // a byte that no token there goes on from
        } else {
          virgolette_ = *p == '"' || *p == '\'' ? *p : 0;
          conta_ = 0;
          stato_ = Stato::fuori;
          ++p;
        }
        break;
      case Stato::fuori:
        // No document holds these: each goes to expat with the byte after it, on which expat refuses it at once
        // (the byte that ends a name, the one after a literal's closing quote).
        if (conta_ == 1) {
          chiudi_dopo(p);
        } else if (virgolette_) {
          const void* v = std::memchr(p, virgolette_, static_cast<std::size_t>(fine - p));
          p = v ? static_cast<const char*>(v) + 1 : fine;
          conta_ = v ? 1 : 0;
        } else {
          p = salta(p, fine, kRiferimento);
          if (p != fine) chiudi_dopo(p);
        }
        break;
      case Stato::cdata:
        if (fino_a(']', 2)) stato_ = Stato::testo;
        break;
      case Stato::riferimento:
        p = salta(p, fine, kRiferimento);
        if (p == fine) break;
        if (*p == ';')
          chiudi_dopo(p);
        else
          chiudi_prima(p);
        break;
      // "<", "<!" and "<!-" open the same markup in the content and in the internal subset, `ritorno_` telling
      // which: a tag or a CDATA section only in the content, a declaration of either.
      case Stato::apertura:
        if (c == '!') {
          stato_ = Stato::esclamativo;
          ++p;
        } else if (c == '?') {
          stato_ = Stato::istruzione;
          conta_ = 0;
          ++p;
        } else if (ritorno_ == Stato::testo) {
          // The byte is the tag's own: walked again there.
          stato_ = Stato::marcatura;
          fine_tag_ = c == '/';
          prima_ = 0;
        } else {
          stato_ = Stato::sottoinsieme;
        }
        break;
      case Stato::esclamativo:
      case Stato::trattino:
        if (c == '-') {
          stato_ = stato_ == Stato::esclamativo ? Stato::trattino : Stato::commento;
          conta_ = 0;
          ++p;
        } else if (c == '[' && stato_ == Stato::esclamativo && ritorno_ == Stato::testo) {
          stato_ = Stato::apertura_cdata;
          ++p;
        } else {
          stato_ = ritorno_ == Stato::testo ? Stato::dichiarazione : Stato::s_dichiarazione;
        }
        break;
      case Stato::apertura_cdata:
        if (c == '[') {
          // The opening is whole: the body that follows is text for expat.
          chiudi_dopo(p);
          stato_ = Stato::cdata;
          conta_ = 0;
        } else if (c == '>') {
          chiudi_dopo(p);
        } else if (c == '<') {
          chiudi_prima(p);
        } else {
          ++p;
        }
        break;
      case Stato::commento:
      case Stato::istruzione:
        if (!fino_a(stato_ == Stato::commento ? '-' : '?', stato_ == Stato::commento ? 2 : 1)) break;
        if (ritorno_ == Stato::testo)
          chiudi_prima(p);
        else
          stato_ = ritorno_;
        break;
      case Stato::marcatura: {
        const char* q = salta(p, fine, kMarcatura);
        if (q != p) prima_ = q[-1];
        p = q;
        if (p == fine) break;
        if (*p == '>') {
          if (fine_tag_)
            elementi_ -= elementi_ > 0;
          else if (prima_ != '/')
            ++elementi_;
          chiudi_dopo(p);
        } else if (*p == '<') {
          chiudi_prima(p);
        } else {
          virgolette_ = *p;
          stato_ = Stato::valore;
          ++p;
        }
        break;
      }
      case Stato::valore:
        // "<" stands in no attribute value: the value ends at its quote or is broken at the first "<".
        p = salta(p, fine, virgolette_ == '"' ? kValoreDoppio : kValoreSingolo);
        if (p == fine) break;
        if (*p == '<') {
          chiudi_prima(p);
        } else {
          stato_ = Stato::marcatura;
          prima_ = virgolette_;
          ++p;
        }
        break;
      case Stato::dichiarazione:
        p = salta(p, fine, kDichiarazione);
        if (p == fine) break;
        if (*p == '>') {
          chiudi_dopo(p);
        } else if (*p == '<') {
          chiudi_prima(p);
        } else if (*p == '[') {
          stato_ = Stato::sottoinsieme;
          ++p;
        } else {
          virgolette_ = *p;
          ritorno_ = Stato::dichiarazione;
          stato_ = Stato::letterale;
          ++p;
        }
        break;
      case Stato::letterale: {
        // An entity's value may hold "<": a literal ends at its quote only.
        const void* v = std::memchr(p, virgolette_, static_cast<std::size_t>(fine - p));
        if (!v) {
          p = fine;
        } else {
          stato_ = ritorno_;
          p = static_cast<const char*>(v) + 1;
        }
        break;
      }
      case Stato::sottoinsieme:
        p = salta(p, fine, kSottoinsieme);
        if (p == fine) break;
        // After "]" only the declaration's ">" may come.
        stato_ = *p == ']' ? Stato::dichiarazione : Stato::apertura;
        ritorno_ = Stato::sottoinsieme;
        ++p;
        break;
      case Stato::s_dichiarazione:
        p = salta(p, fine, kSDichiarazione);
        if (p == fine) break;
        if (*p == '>') {
          stato_ = Stato::sottoinsieme;
        } else {
          virgolette_ = *p;
          ritorno_ = Stato::s_dichiarazione;
          stato_ = Stato::letterale;
        }
        ++p;
        break;
    }
  }
  letti_ = qui(p);
  return static_cast<std::size_t>(p - base);
}

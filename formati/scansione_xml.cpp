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

constexpr Tabella kTesto = tabella({'<', '&'});
constexpr Tabella kCdata = tabella({']', '>'});
constexpr Tabella kCommento = tabella({'-', '>'});
constexpr Tabella kIstruzione = tabella({'?', '>'});
constexpr Tabella kMarcatura = tabella({'"', '\'', '>', '<'});
constexpr Tabella kDichiarazione = tabella({'"', '\'', '[', '>', '<'});
constexpr Tabella kSottoinsieme = tabella({']', '<'});
constexpr Tabella kSDichiarazione = tabella({'"', '\'', '>'});
constexpr Tabella kRiferimento = fine_riferimento();

inline const char* salta(const char* p, const char* fine, const Tabella& t) {
  while (p < fine && !t[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

}  // namespace

void ScansioneXml::chiusa(uint64_t dopo) {
  if (dopo - inizio_ > piu_lunga_) piu_lunga_ = dopo - inizio_;
}

std::size_t ScansioneXml::avanza(std::string_view testo, bool fino_a_chiusura) {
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

  while (p < fine && !finito) {
    const char c = *p;
    switch (stato_) {
      case Stato::testo:
        p = salta(p, fine, kTesto);
        if (p == fine) break;
        inizio_ = qui(p);
        stato_ = *p == '<' ? Stato::apertura : Stato::riferimento;
        ++p;
        break;
      case Stato::cdata: {
        const char* q = salta(p, fine, kCdata);
        if (q != p) conta_ = 0;
        p = q;
        if (p == fine) break;
        if (*p == ']') {
          if (conta_ < 2) ++conta_;
        } else if (conta_ >= 2) {
          stato_ = Stato::testo;
        } else {
          conta_ = 0;
        }
        ++p;
        break;
      }
      case Stato::riferimento:
        p = salta(p, fine, kRiferimento);
        if (p == fine) break;
        if (*p == ';')
          chiudi_dopo(p);
        else
          chiudi_prima(p);
        break;
      case Stato::apertura:
        if (c == '!') {
          stato_ = Stato::esclamativo;
          ++p;
        } else if (c == '?') {
          stato_ = Stato::istruzione;
          ritorno_ = Stato::testo;
          conta_ = 0;
          ++p;
        } else {
          stato_ = Stato::marcatura;  // the byte is the tag's own: walked again there
        }
        break;
      case Stato::esclamativo:
        if (c == '-') {
          stato_ = Stato::trattino;
          ++p;
        } else if (c == '[') {
          stato_ = Stato::apertura_cdata;
          ++p;
        } else {
          stato_ = Stato::dichiarazione;
        }
        break;
      case Stato::trattino:
        if (c == '-') {
          stato_ = Stato::commento;
          ritorno_ = Stato::testo;
          conta_ = 0;
          ++p;
        } else {
          stato_ = Stato::dichiarazione;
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
      case Stato::istruzione: {
        const bool commento = stato_ == Stato::commento;
        const char* q = salta(p, fine, commento ? kCommento : kIstruzione);
        if (q != p) conta_ = 0;
        p = q;
        if (p == fine) break;
        if (*p != '>') {
          // "-" counts up to two before a comment's ">", "?" one before an instruction's.
          if (conta_ < (commento ? 2 : 1)) ++conta_;
          ++p;
        } else if (conta_ >= (commento ? 2 : 1)) {
          conta_ = 0;
          if (ritorno_ == Stato::testo) {
            chiudi_dopo(p);
          } else {
            stato_ = ritorno_;
            ++p;
          }
        } else {
          conta_ = 0;
          ++p;
        }
        break;
      }
      case Stato::marcatura:
        p = salta(p, fine, kMarcatura);
        if (p == fine) break;
        if (*p == '>') {
          chiudi_dopo(p);
        } else if (*p == '<') {
          chiudi_prima(p);
        } else {
          virgolette_ = *p;
          stato_ = Stato::valore;
          ++p;
        }
        break;
      case Stato::valore: {
        // "<" stands in no attribute value: the value ends at its quote or is broken at the first "<".
        const std::size_t resto = static_cast<std::size_t>(fine - p);
        const void* v = std::memchr(p, virgolette_, resto);
        const char* q = v ? static_cast<const char*>(v) : fine;
        const void* lt = std::memchr(p, '<', static_cast<std::size_t>(q - p));
        if (lt) {
          chiudi_prima(static_cast<const char*>(lt));
        } else if (q == fine) {
          p = fine;
        } else {
          stato_ = Stato::marcatura;
          p = q + 1;
        }
        break;
      }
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
        stato_ = *p == ']' ? Stato::dichiarazione : Stato::s_apertura;
        ++p;
        break;
      case Stato::s_apertura:
        if (c == '!') {
          stato_ = Stato::s_esclamativo;
          ++p;
        } else if (c == '?') {
          stato_ = Stato::istruzione;
          ritorno_ = Stato::sottoinsieme;
          conta_ = 0;
          ++p;
        } else {
          stato_ = Stato::sottoinsieme;
        }
        break;
      case Stato::s_esclamativo:
        if (c == '-') {
          stato_ = Stato::s_trattino;
          ++p;
        } else {
          stato_ = Stato::s_dichiarazione;
        }
        break;
      case Stato::s_trattino:
        if (c == '-') {
          stato_ = Stato::commento;
          ritorno_ = Stato::sottoinsieme;
          conta_ = 0;
          ++p;
        } else {
          stato_ = Stato::s_dichiarazione;
        }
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

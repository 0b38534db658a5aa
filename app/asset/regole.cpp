/*
 * Answers a request path from a sorted table of Brotli-compressed assets. rispondi_richiesta_asset
 * trims and decodes the path, then tries a few table keys in turn; each goes through trova_asset
 * and, on a hit, decomprimi_asset. The first body that decompresses wins, and tipo_contenuto
 * derives its type from the matched key and the bytes together. No state is kept between calls.
 */
#include <brotli/decode.h>

#include <algorithm>

#include "app/asset/asset.h"

// Binary search, so `tabella` must be sorted ascending by `percorso`. The pointer returned refers
// into the table's own storage and lives only as long as that does.
const Asset* trova_asset(std::span<const Asset> tabella, std::string_view percorso) {
  auto it = std::lower_bound(tabella.begin(), tabella.end(), percorso,
                             [](const Asset& a, std::string_view p) { return a.percorso < p; });
  // lower_bound stops at the first entry not less than the path, which may be a different, later
  // one.
  if (it == tabella.end() || it->percorso != percorso) return nullptr;
  return &*it;
}

std::optional<std::string> decomprimi_asset(const Asset& a) {
  std::string out(a.dimensione, '\0');
  // Read by the call as the room in `out`, then overwritten with the bytes written. A stream
  // longer than `a.dimensione` fails in the decoder, a shorter one fails the size comparison.
  size_t dimensione = out.size();
  auto esito = BrotliDecoderDecompress(a.compresso.size(), reinterpret_cast<const uint8_t*>(a.compresso.data()),
                                       &dimensione, reinterpret_cast<uint8_t*>(out.data()));
  if (esito != BROTLI_DECODER_RESULT_SUCCESS || dimensione != a.dimensione) return std::nullopt;
  return out;
}

namespace {

int cifra_esadecimale(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool finisce_con(std::string_view s, std::string_view fine) {
  return s.size() >= fine.size() && s.substr(s.size() - fine.size()) == fine;
}

}  // namespace

std::string decodifica_percentuale(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both digits must be present and valid, otherwise the "%" is copied as it stands: "%4" and
    // "%zz" come out unchanged. "%41" gives 4 * 16 + 1 = 65, an "A".
    if (s[i] == '%' && i + 2 < s.size()) {
      int a = cifra_esadecimale(s[i + 1]), b = cifra_esadecimale(s[i + 2]);
      if (a >= 0 && b >= 0) {
        out.push_back(static_cast<char>(a * 16 + b));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

std::string tipo_contenuto(std::string_view percorso, std::string_view c) {
  // An SVG is XML text, so only its extension tells what it is.
  if (finisce_con(percorso, ".svg")) return "image/svg+xml";
  if (c.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
  if (c.starts_with("wOF2") || c.starts_with("wOFF")) return "application/font-woff";
  if (c.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
  if (c.starts_with("GIF87a") || c.starts_with("GIF89a")) return "image/gif";
  // RIFF is a container for several formats; the four bytes at offset 8, after the length, name
  // the one inside.
  if (c.starts_with("RIFF") && c.size() >= 12 && c.substr(8, 4) == "WEBP") return "image/webp";
  if (finisce_con(percorso, ".html")) return "text/html";
  if (finisce_con(percorso, ".js") || finisce_con(percorso, ".mjs")) return "text/javascript";
  if (finisce_con(percorso, ".css")) return "text/css";
  if (finisce_con(percorso, ".json")) return "application/json";
  if (finisce_con(percorso, ".txt") || finisce_con(percorso, ".md")) return "text/plain";
  return "application/octet-stream";
}

RispostaAsset rispondi_richiesta_asset(std::span<const Asset> tabella, std::string_view percorso_url) {
  std::string percorso(percorso_url);
  // Trimmed before decoding, so "/guida/" looks up "/guida" and "/" becomes empty, while a final
  // "%2F" survives as a slash.
  if (percorso.ends_with('/')) percorso.pop_back();
  percorso = decodifica_percentuale(percorso);

  // A match whose stream does not decompress counts as no match, so the next candidate is tried.
  std::optional<std::string> corpo;
  std::string scelto;
  auto prova = [&](std::string candidato) {
    if (corpo) return;
    if (const Asset* a = trova_asset(tabella, candidato)) {
      corpo = decomprimi_asset(*a);
      if (corpo) scelto = std::move(candidato);
    }
  };
  // A path that names no file gets the application page, which then shows its start screen.
  if (!percorso.empty()) {
    prova(percorso);
    prova(percorso + ".html");
    prova(percorso + "/index.html");
  }
  prova("/index.html");

  // Reached only when "/index.html" gave no body either; an unknown path otherwise answers 200
  // with that page.
  if (!corpo) return {404, "text/plain", "not found"};
  std::string mime = tipo_contenuto(scelto, *corpo);
  return {200, std::move(mime), std::move(*corpo)};
}

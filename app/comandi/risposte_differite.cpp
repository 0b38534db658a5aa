#include "app/comandi/risposte_differite.h"

#include <algorithm>
#include <random>

#include <zlib.h>

namespace {

std::string token_casuale() {
  static std::random_device sorgente;
  constexpr char kCifre[] = "0123456789abcdef";
  std::string t;
  t.reserve(32);
  for (int i = 0; i < 4; ++i) {
    auto parola = static_cast<std::uint32_t>(sorgente());
    for (int j = 0; j < 8; ++j) {
      t.push_back(kCifre[parola & 0xF]);
      parola >>= 4;
    }
  }
  return t;
}

}  // namespace

std::string comprimi_gzip(std::string_view testo) {
  z_stream z{};
  // 15 window bits plus 16: a gzip header and trailer around the deflate stream.
  if (deflateInit2(&z, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string uscita(deflateBound(&z, static_cast<uLong>(testo.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(testo.data()));
  z.avail_in = static_cast<uInt>(testo.size());
  z.next_out = reinterpret_cast<Bytef*>(uscita.data());
  z.avail_out = static_cast<uInt>(uscita.size());
  const int esito = deflate(&z, Z_FINISH);
  const auto scritti = z.total_out;
  deflateEnd(&z);
  if (esito != Z_STREAM_END) return {};
  uscita.resize(scritti);
  return uscita;
}

std::string DepositoRisposte::deposita(std::string corpo) {
  while (massimo_ > 0 && voci_.size() >= massimo_) voci_.pop_front();
  std::string token = token_casuale();
  voci_.push_back(Voce{token, std::move(corpo)});
  return token;
}

std::optional<std::string> DepositoRisposte::ritira(std::string_view token) {
  auto it = std::find_if(voci_.begin(), voci_.end(), [&](const Voce& v) { return v.token == token; });
  if (it == voci_.end()) return std::nullopt;
  std::string corpo = std::move(it->corpo);
  voci_.erase(it);
  return corpo;
}

std::optional<std::string> DepositoRisposte::ritira_percorso(std::string_view percorso) {
  if (!percorso.starts_with(kPercorsoRisposte)) return std::nullopt;
  return ritira(percorso.substr(kPercorsoRisposte.size()));
}

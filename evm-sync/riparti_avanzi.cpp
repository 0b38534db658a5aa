/*
 * Builds the name under which a re-join keeps the old copy, and clears the temporaries bound for
 * such names or for the copy itself. Both halves share one marker and one pattern: a change to how
 * the name is built must be matched in the check that recognises it, or leftovers stay on disk.
 */
#include "evm-sync/riparti_avanzi.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "base/data_ora.h"
#include "file/creazione.h"

namespace fs = std::filesystem;

namespace sincro {

namespace {

constexpr std::string_view kPrimaDellaRipartenza = ".prima-della-ripartenza-";

bool cifre(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether `nome` is one nome_copia_precedente gives for a file with this stem and extension: the stem, the marker,
// an instant "<date>T<time>Z" as adesso_iso writes it less its separators, an optional "-<n>", the extension.
bool nome_di_copia_precedente(std::string_view nome, std::string_view stem, std::string_view estensione) {
  if (!nome.starts_with(stem) || !nome.ends_with(estensione)) return false;
  nome.remove_prefix(stem.size());
  nome.remove_suffix(estensione.size());
  if (!nome.starts_with(kPrimaDellaRipartenza)) return false;
  nome.remove_prefix(kPrimaDellaRipartenza.size());
  // For "20261215T101500Z-2", T is at 8 and Z at 15, so six digits lie between them and "-2"
  // remains. The date part may be longer than eight digits, not shorter.
  const auto t = nome.find('T');
  const auto z = nome.find('Z');
  if (t == std::string_view::npos || z == std::string_view::npos || z < t) return false;
  if (!cifre(nome.substr(0, t)) || t < 8 || z - t - 1 != 6 || !cifre(nome.substr(t + 1, 6))) return false;
  const std::string_view resto = nome.substr(z + 1);
  return resto.empty() || (resto.starts_with('-') && cifre(resto.substr(1)));
}

}  // namespace

std::string nome_copia_precedente(const std::string& percorso) {
  const fs::path p(percorso);
  std::string istante = adesso_iso();
  // Without its dashes and colons the instant is digits around T and Z, as the cleanup expects,
  // and holds no colon, which Windows refuses in file names.
  std::erase(istante, '-');
  std::erase(istante, ':');
  const std::string base = p.stem().string() + std::string(kPrimaDellaRipartenza) + istante;
  fs::path nome = p.parent_path() / (base + p.extension().string());
  std::error_code ec;
  // The link itself is examined, not its target, so a dangling link also counts as a taken name.
  for (int n = 2; fs::exists(fs::symlink_status(nome, ec)) && n < 1000; ++n) {
    nome = p.parent_path() / (base + "-" + std::to_string(n) + p.extension().string());
  }
  return nome.string();
}

void togli_avanzi_delle_ripartenze(const std::string& percorso) {
  const fs::path p(percorso);
  const std::string proprio = p.filename().string();
  const std::string stem = p.stem().string();
  const std::string estensione = p.extension().string();
  // A bare file name has an empty parent path, so the current folder is searched.
  const std::string cartella = p.has_parent_path() ? p.parent_path().string() : std::string(".");
  rimuovi_temporanei_lasciati(cartella, [&](std::string_view destinazione) {
    return destinazione == proprio || nome_di_copia_precedente(destinazione, stem, estensione);
  });
}

}  // namespace sincro

#include "evm-sync/conta_applied.h"

#include <algorithm>
#include <limits>

#include "evm-db/sqlite.h"
#include "evm-db/sync/stato_hub.h"
#include "evm-sync/stato_copia.h"

namespace fs = std::filesystem;

namespace sincro {

Result<RegistroFileHub> leggi_registro_file_hub(Db& hub) {
  RegistroFileHub out;
  auto rev = revisione_nota(hub);
  if (!rev) return errore(rev.error());
  out.revisione = *rev;
  auto impronta = leggi_sync_fingerprint(hub);
  if (!impronta) return errore(impronta.error());
  out.impronta = std::move(*impronta);
  // The newest creation record starts this hub's own records; a file older than hubs were named has none, and all
  // its records are its own.
  auto st = hub.prepare(
      "SELECT package_uid, hub_revision, id > (SELECT COALESCE(MAX(id), 0) FROM progress_package "
      "WHERE hub_revision = 0 AND content_hash = '') FROM progress_package "
      "WHERE content_hash <> '' AND hub_revision IS NOT NULL ORDER BY id");
  if (!st) return errore(st.error());
  for (;;) {
    auto r = st->step();
    if (!r) return errore(r.error());
    if (!*r) break;
    if (st->col_int64(2) != 0) {
      out.propri[st->col_int64(1)] = st->col_text(0);
    } else {
      out.di_altri_hub.insert(st->col_text(0));
    }
  }
  return out;
}

namespace {

// Whose a package is, as far as its text says: another project's, another hub's (built on a revision other than the
// one before its number, which the hub never files), or none to say; and whether it could be read at all.
struct Lettura {
  bool letto = false;
  std::optional<Estraneita> estraneita;
};

Lettura leggi_estraneita(const Result<std::string>& testo, std::string_view impronta, const FileApplied& f) {
  if (!testo) return {};
  auto p = leggi_package(*testo);
  if (!p) return {};
  if (!impronta.empty() && p->package.meta.project_fingerprint != impronta) return {true, Estraneita::altro_progetto};
  if (p->package.meta.base_revision.value_or(0) != f.revisione - 1) return {true, Estraneita::altro_hub};
  return {true, std::nullopt};
}

}  // namespace

ContoApplied conta_applied(const std::vector<FileApplied>& elenco, const RegistroFileHub* registro,
                           std::string_view impronta, int64_t letti_da, const LeggiApplied& leggi) {
  ContoApplied out;
  std::map<std::string, int64_t> revisione_di;
  if (registro) {
    for (const auto& [rev, uid] : registro->propri) revisione_di[uid] = rev;
  }
  for (const auto& f : elenco) {
    auto estraneo = [&](Estraneita e) { out.estranei.push_back({f, e}); };
    if (f.revisione < 1) {
      estraneo(Estraneita::sconosciuto);
      continue;
    }
    if (registro) {
      if (registro->di_altri_hub.count(f.package_uid)) {
        estraneo(Estraneita::altro_hub);
        continue;
      }
      if (auto r = revisione_di.find(f.package_uid); r != revisione_di.end() && r->second != f.revisione) {
        estraneo(Estraneita::altro_hub);
        continue;
      }
      if (f.revisione <= registro->revisione) {
        auto suo = registro->propri.find(f.revisione);
        if (suo != registro->propri.end() && suo->second != f.package_uid) {
          // The hub took another package as this revision: this file is someone else's, read to say whose. One that
          // cannot be read (a link, a file cut short) is left to the readers, whose sentence names what it is.
          auto l = leggi_estraneita(leggi(f), impronta, f);
          if (l.letto) {
            estraneo(l.estraneita.value_or(Estraneita::altro_hub));
            continue;
          }
        }
        out.propri.push_back(f);
        continue;
      }
    }
    if (f.revisione > letti_da) {
      if (auto l = leggi_estraneita(leggi(f), impronta, f); l.estraneita) {
        estraneo(*l.estraneita);
        continue;
      }
    }
    out.propri.push_back(f);
  }
  return out;
}

std::string frase_estranei(const std::vector<FileEstraneo>& estranei, std::string_view cartella_applied) {
  std::string elenco;
  for (const auto& e : estranei) {
    if (!elenco.empty()) elenco += ", ";
    elenco += e.file.nome;
    switch (e.perche) {
      case Estraneita::altro_progetto:
        elenco += " (un package di un altro progetto)";
        break;
      case Estraneita::altro_hub:
        elenco += " (un package di questo progetto che questo hub non ha accettato, come quelli dell'hub lasciato con "
                  "uno spostamento)";
        break;
      case Estraneita::sconosciuto:
        elenco += " (nessun package è accettato con questo numero)";
        break;
    }
  }
  const bool uno = estranei.size() == 1;
  std::string frase = std::string(uno ? "nella cartella applied/ dell'hub c'è un file che non è di questo hub: "
                                      : "nella cartella applied/ dell'hub ci sono file che non sono di questo hub: ") +
                      elenco + " — per andare avanti, " + (uno ? "toglilo" : "toglili") + " dalla cartella " +
                      std::string(cartella_applied) + " (spostal" + (uno ? "o" : "i") + " altrove o cancellal" +
                      (uno ? "o" : "i") + "); i package di questo hub restano dove sono";
  // Another project's package is refused by its signature, made with another project's secret, as every reader of the
  // hub's packages refuses it: that refusal comes first, for the first such file, and the way on follows it.
  auto altro = std::find_if(estranei.begin(), estranei.end(),
                            [](const FileEstraneo& e) { return e.perche == Estraneita::altro_progetto; });
  if (altro != estranei.end()) frase = altro->file.nome + ": " + std::string(kFirmaNonValida) + " — " + frase;
  return frase;
}

namespace {

Result<ContoApplied> conta(const fs::path& hub, std::optional<std::string_view> impronta,
                           std::optional<int64_t> letti_da) {
  auto elenco = elenca_applied(hub);
  if (!elenco) return errore(elenco.error());
  std::optional<RegistroFileHub> registro;
  if (auto file = apri_file_hub_in_lettura(hub)) {
    if (auto tx = Transaction::begin(*file, ModoTransazione::lettura)) {
      if (auto r = leggi_registro_file_hub(*file)) registro = std::move(*r);
    }
  }
  const std::string mia = registro ? registro->impronta : std::string(impronta.value_or(""));
  int64_t da = letti_da.value_or(0);
  if (!letti_da && !registro) da = std::numeric_limits<int64_t>::max();
  return conta_applied(*elenco, registro ? &*registro : nullptr, mia, da,
                       [&](const FileApplied& f) { return leggi_file(hub / kCartellaApplied / f.nome); });
}

}  // namespace

Result<std::vector<FileApplied>> applied_dell_hub(const fs::path& hub, std::optional<std::string_view> impronta,
                                                  int64_t letti_da) {
  auto c = conta(hub, impronta, letti_da);
  if (!c) return errore(c.error());
  if (!c->estranei.empty()) return errore(frase_estranei(c->estranei, (hub / kCartellaApplied).string()));
  return std::move(c->propri);
}

Result<ContoApplied> conta_applied_hub(const fs::path& hub) { return conta(hub, std::nullopt, std::nullopt); }

}  // namespace sincro

#include "evm-sync/trasporto.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "base/data_ora.h"
#include "evm-db/apertura.h"
#include "evm-db/identita.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"
#include "evm-sync/applica.h"
#include "evm-sync/guasti.h"
#include "file/creazione.h"
#include "file/lettura.h"

namespace fs = std::filesystem;

namespace sincro {

namespace {

std::string testo_errno(int e) { return std::strerror(e); }

fs::path percorso_tmp(const fs::path& p) {
  fs::path t = p;
  if (p.has_extension()) t.replace_extension("tmp");
  else t += ".tmp";
  return t;
}

// Whole write of one file descriptor, retried over short writes and interruptions.
bool scrivi_tutto(int fd, std::string_view byte) {
  std::size_t fatto = 0;
  while (fatto < byte.size()) {
    ssize_t n = ::write(fd, byte.data() + fatto, byte.size() - fatto);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    fatto += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::string> leggi_piccolo(const fs::path& p) {
  auto t = leggi_file_regolare(p.string(), kMassimoLockHub);
  if (!t) return std::nullopt;
  return std::move(*t);
}

// A lock file as it was found: when it was last written and what it holds (a token, or the beginning of something
// that is no token, compared only with another reading made the same way).
struct LockTrovato {
  std::chrono::system_clock::time_point modificato;
  std::string token;
};

std::optional<LockTrovato> lock_da(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  LockTrovato l{std::chrono::system_clock::time_point(std::chrono::seconds(st.st_mtim.tv_sec) +
                                                      std::chrono::nanoseconds(st.st_mtim.tv_nsec)),
                std::string(kMassimoLockHub, '\0')};
  std::size_t letti = 0;
  while (letti < l.token.size()) {
    const ssize_t n = ::read(fd, l.token.data() + letti, l.token.size() - letti);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    letti += static_cast<std::size_t>(n);
  }
  l.token.resize(letti);
  return l;
}

std::optional<LockTrovato> leggi_lock(const fs::path& p) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  auto l = lock_da(fd);
  ::close(fd);
  return l;
}

std::optional<int64_t> cifre_in_intero(std::string_view s) {
  if (s.empty()) return std::nullopt;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const int64_t d = c - '0';
    if (v > (INT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

}  // namespace

Result<void> verifica_hub_raggiungibile(const fs::path& hub) {
  std::error_code ec;
  if (!fs::is_directory(hub, ec) || !fs::exists(hub / kFileHub, ec)) {
    return errore("hub non raggiungibile: " + hub.string());
  }
  return {};
}

Result<void> scrivi_file_atomico(const fs::path& percorso, std::string_view byte) {
  const fs::path tmp = percorso_tmp(percorso);
  // O_NONBLOCK: a FIFO left at the temporary name is refused at once instead of holding the push.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) return errore("scrittura di " + tmp.string() + ": " + testo_errno(errno));
  const bool ok = scrivi_tutto(fd, byte) && ::fsync(fd) == 0;
  const int e = errno;
  ::close(fd);
  if (!ok) return errore("scrittura di " + tmp.string() + ": " + testo_errno(e));
  if (::rename(tmp.c_str(), percorso.c_str()) != 0) {
    return errore("spostamento di " + tmp.string() + " in " + percorso.string() + ": " + testo_errno(errno));
  }
  return {};
}

Result<std::string> leggi_file(const fs::path& percorso) { return leggi_file_regolare(percorso.string(), kMassimoPackage); }

std::string stato_in_testo(const StatoHub& s) {
  Json j = Json::object();
  j["revision"] = s.revision;
  j["updated_at"] = s.updated_at;
  return j.dump(2);
}

Result<StatoHub> stato_da_testo(std::string_view testo, const fs::path& file) {
  Json j = Json::parse(testo.begin(), testo.end(), nullptr, false);
  auto non_valido = [&](const std::string& motivo) { return errore(file.string() + " non valido: " + motivo); };
  if (j.is_discarded()) return non_valido("JSON non leggibile");
  if (!j.is_object()) return non_valido("invalid type, expected struct StatoHub");
  auto r = j.find("revision");
  if (r == j.end()) return non_valido("missing field `revision`");
  if (!r->is_number_integer() || (r->is_number_unsigned() && r->get<uint64_t>() > INT64_MAX)) {
    return non_valido("invalid type for field `revision`, expected an integer");
  }
  auto u = j.find("updated_at");
  if (u == j.end()) return non_valido("missing field `updated_at`");
  if (!u->is_string()) return non_valido("invalid type for field `updated_at`, expected a string");
  return StatoHub{r->get<int64_t>(), u->get<std::string>()};
}

Result<void> scrivi_stato_hub(const fs::path& hub, const StatoHub& s) {
  return scrivi_file_atomico(hub / kFileStato, stato_in_testo(s));
}

std::string nome_applied(int64_t revisione, std::string_view package_uid) {
  std::string n = std::to_string(revisione);
  if (n.size() < 20) n.insert(0, 20 - n.size(), '0');
  return n + "_" + std::string(package_uid) + ".json";
}

Result<std::vector<FileApplied>> elenca_applied(const fs::path& hub) {
  std::vector<FileApplied> out;
  const fs::path cartella = hub / kCartellaApplied;
  std::error_code ec;
  if (!fs::exists(cartella, ec)) return out;
  fs::directory_iterator it(cartella, ec);
  if (ec) return errore(ec.message());
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return errore(ec.message());
    const std::string nome = it->path().filename().string();
    const auto us = nome.find('_');
    if (us == std::string::npos) continue;
    auto n = cifre_in_intero(std::string_view(nome).substr(0, us));
    if (!n) continue;
    constexpr std::string_view kEst = ".json";
    if (nome.size() < us + 1 + kEst.size() || nome.compare(nome.size() - kEst.size(), kEst.size(), kEst) != 0) {
      continue;
    }
    out.push_back({*n, nome.substr(us + 1, nome.size() - us - 1 - kEst.size()), nome});
  }
  if (ec) return errore(ec.message());
  std::stable_sort(out.begin(), out.end(), [](const FileApplied& a, const FileApplied& b) {
    return a.revisione != b.revisione ? a.revisione < b.revisione : a.nome < b.nome;
  });
  return out;
}

Result<StatoHub> leggi_stato_hub(const fs::path& hub) {
  auto r = verifica_hub_raggiungibile(hub);
  if (!r) return errore(r.error());
  auto elenco = elenca_applied(hub);
  if (!elenco) return errore(elenco.error());
  const int64_t massimo = elenco->empty() ? 0 : elenco->back().revisione;

  const fs::path file = hub / kFileStato;
  std::error_code ec;
  if (!fs::exists(file, ec)) {
    if (massimo == 0) return StatoHub{0, adesso_iso()};
    return StatoHub{massimo, adesso_iso()};
  }
  auto testo = leggi_file_regolare(file.string(), kMassimoStatoHub);
  Result<StatoHub> stato = testo ? stato_da_testo(*testo, file)
                                 : Result<StatoHub>(errore("lettura di " + file.string() + ": " + testo.error()));
  if (!stato) {
    // The folder of accepted packages is the record; the state file is only its summary.
    if (massimo > 0) return StatoHub{massimo, adesso_iso()};
    return errore(stato.error());
  }
  if (stato->revision < massimo) stato->revision = massimo;
  return stato;
}

// ---- lock ----

BloccoHub::BloccoHub(BloccoHub&& altro) noexcept
    : file_(std::move(altro.file_)), token_(std::move(altro.token_)), tenuto_(altro.tenuto_) {
  altro.tenuto_ = false;
}

BloccoHub::~BloccoHub() { rilascia(); }

void BloccoHub::rilascia() {
  if (!tenuto_) return;
  tenuto_ = false;
  auto t = leggi_piccolo(file_);
  if (t && *t == token_) ::unlink(file_.c_str());
}

Result<void> BloccoHub::rinnova() {
  auto t = leggi_piccolo(file_);
  if (!t || *t != token_) {
    tenuto_ = false;
    return errore("il lock dell'hub è stato preso da un altro push: riprova più tardi");
  }
  ::utimensat(AT_FDCWD, file_.c_str(), nullptr, 0);
  return {};
}

Result<BloccoHub> prendi_lock(const fs::path& hub) {
  const fs::path lock = hub / kFileLock;
  const std::string token = identita::nuovo_global_uid();
  for (int tentativo = 0; tentativo < 10; ++tentativo) {
    int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      const bool ok = scrivi_tutto(fd, token) && ::fsync(fd) == 0;
      ::close(fd);
      if (!ok) {
        ::unlink(lock.c_str());
        return errore("creazione del lock " + lock.string() + ": " + testo_errno(errno));
      }
      return BloccoHub(lock, token);
    }
    if (errno != EEXIST) return errore("creazione del lock " + lock.string() + ": " + testo_errno(errno));
    // No push makes anything but a file here: a folder or a FIFO is no lock that could ever be released.
    if (struct stat visto_st {}; ::lstat(lock.c_str(), &visto_st) == 0 && !S_ISREG(visto_st.st_mode)) {
      return errore(non_file_regolare(lock.string()));
    }

    // Its age and its token are read through one descriptor, so that both belong to the same file. Looked up by
    // name twice, they could belong to the stale lock and to a fresh one that another pusher took in between, and
    // that live lock would then be broken as stale.
    const int trovato = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (trovato < 0) continue;  // released meanwhile: try again at once
    punto_di_guasto("push.lock_trovato");
    const auto visto = lock_da(trovato);
    ::close(trovato);
    if (!visto) continue;
    const auto adesso = std::chrono::system_clock::now();
    const auto eta =
        adesso > visto->modificato ? adesso - visto->modificato : std::chrono::system_clock::duration::zero();
    if (eta > kEtaLockScaduto) {
      const fs::path rotto = hub / (std::string(kFileLock) + "." + token + ".rotto");
      if (::rename(lock.c_str(), rotto.c_str()) == 0) {
        const auto preso = leggi_lock(rotto);
        const bool lo_stesso = preso && preso->token == visto->token;
        if (!lo_stesso) {
          // Another pusher broke the stale lock and made a fresh one between our look and our rename: give it back.
          if (::link(rotto.c_str(), lock.c_str()) != 0) { /* a third one holds the hub; the owner will notice */ }
        }
        ::unlink(rotto.c_str());
        if (lo_stesso) continue;
      } else {
        continue;  // someone else broke it first
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return errore("hub occupato da un altro push: riprova più tardi");
}

Result<void> archivia_package(const fs::path& hub, std::string_view package_uid, int64_t revisione) {
  const fs::path sorgente = hub / kCartellaIncoming / (std::string(package_uid) + ".json");
  const fs::path cartella = hub / kCartellaApplied;
  std::error_code ec;
  fs::create_directories(cartella, ec);
  if (ec) return errore(ec.message());
  const fs::path destinazione = cartella / nome_applied(revisione, package_uid);
  if (::link(sorgente.c_str(), destinazione.c_str()) == 0) {
    ::unlink(sorgente.c_str());
    return {};
  }
  int e = errno;
  if (e != EEXIST && e != ENOENT) {
    // File systems without hard links (many network shares): a rename that refuses to replace.
    if (::renameat2(AT_FDCWD, sorgente.c_str(), AT_FDCWD, destinazione.c_str(), RENAME_NOREPLACE) == 0) return {};
    e = errno;
  }
  return errore("spostamento di " + sorgente.string() + " in applied/: " + testo_errno(e));
}

namespace {

// Inside the caller's transaction: the file's commits not pushed yet, and the state of its rows changed and not
// saved yet, become history stamped with the record `uid` (a push record with revision 0).
Result<void> registra_come_storia(Db& db, const std::string& uid) {
  auto rec = db.prepare(
      "INSERT OR IGNORE INTO progress_package (package_uid, project_id, project_fingerprint, created_at, content_hash, "
      "signature, applied_at, hub_revision) SELECT ?1, id, sync_fingerprint, ?2, '', '', ?2, 0 FROM project "
      "ORDER BY id LIMIT 1");
  if (!rec) return errore(rec.error());
  rec->bind_text(1, uid);
  rec->bind_text(2, adesso_iso());
  auto x = rec->execute();
  if (!x) return errore(x.error());
  auto timbro = db.prepare("UPDATE audit_log SET pushed_in_package = ?1 WHERE pushed_in_package IS NULL");
  if (!timbro) return errore(timbro.error());
  timbro->bind_text(1, uid);
  auto t = timbro->execute();
  if (!t) return errore(t.error());
  // Rows changed and not saved yet are part of the common state as they stand: their state is recorded as received
  // with the same record, and nothing is left to save.
  std::vector<Chiave> marcate;
  {
    auto m = db.prepare("SELECT entity, entity_id FROM dirty_entity ORDER BY rowid");
    if (!m) return errore(m.error());
    for (;;) {
      auto r = m->step();
      if (!r) return errore(r.error());
      if (!*r) break;
      const std::string entita = m->col_text(0);
      auto voce = std::find(kTabelleSyncabili.begin(), kTabelleSyncabili.end(), entita);
      if (voce == kTabelleSyncabili.end()) continue;
      auto g = db.prepare("SELECT global_uid FROM \"" + std::string(*voce) + "\" WHERE rowid = ?1");
      if (!g) return errore(g.error());
      g->bind_int64(1, m->col_int64(1));
      auto gr = g->step();
      if (!gr) return errore(gr.error());
      if (*gr && !g->col_is_null(0)) marcate.emplace_back(entita, g->col_text(0));
    }
  }
  auto basi = registra_basi(db, marcate, uid);
  if (!basi) return errore(basi.error());
  return db.exec("DELETE FROM dirty_entity");
}

}  // namespace

Result<void> crea_hub(Db& sorgente, const fs::path& destinazione, std::string_view cartella_hub) {
  const std::string dest = destinazione.string();
  if (nome_occupato(dest)) return errore("il file " + dest + " esiste già");
  // Made under a temporary name and moved into place whole: a copy that joins meanwhile, or after a crash, never
  // finds half a hub file.
  auto nuovo = FileNuovo::accanto_a(dest);
  if (!nuovo) return errore("copia del file: " + nuovo.error());
  const std::string tmp = nuovo->temporaneo();
  auto fallisci = [&](std::string m) -> Result<void> { return errore(std::move(m)); };
  {
    auto copia = apri_sqlite(tmp, false);
    if (!copia) return fallisci(copia.error());
    sqlite3_backup* b = sqlite3_backup_init(copia->handle(), "main", sorgente.handle(), "main");
    if (!b) return fallisci("copia del file: " + copia->last_error());
    const int rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) return fallisci("copia del file: " + std::string(sqlite3_errstr(rc)));
  }
  const std::string uid = identita::nuovo_global_uid();
  {
    // Closed at the end of the block, before the file is moved.
    auto hub = apri_database(tmp, ModoApertura::esistente);
    if (!hub) return fallisci(hub.error());
    auto h = leggi_intestazione_progetto(*hub);
    if (!h) return fallisci(h.error());
    auto tx = Transaction::begin(*hub);
    if (!tx) return fallisci(tx.error());
    // The creator's commits are history here, not pending changes: stamped with a record of the hub's creation,
    // they never travel from a copy made of the hub file, yet they remain the rows' last committed states.
    auto storia = registra_come_storia(*hub, uid);
    if (!storia) return fallisci(storia.error());
    auto pulizia = hub->exec("DELETE FROM hub_sync_state;");
    if (!pulizia) return fallisci(pulizia.error());
    auto st = hub->prepare("UPDATE project SET hub_folder = ?1 WHERE id = (SELECT MIN(id) FROM project)");
    if (!st) return fallisci(st.error());
    st->bind_text(1, cartella_hub);
    auto u = st->execute();
    if (!u) return fallisci(u.error());
    auto k = tx->commit();
    if (!k) return fallisci(k.error());
  }
  return nuovo->colloca_nuovo("il file " + dest + " esiste già");
}

}  // namespace sincro

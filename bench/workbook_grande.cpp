// Exporting and importing the workbook of a large project, each command next to its floor, in the same run:
//
//   - esporta_workbook next to a plain libzip writer of the same entries (the uncompressed parts of the workbook the
//     command wrote, read once beforehand, all held in memory) deflated at the level the command asks (zlib's default,
//     6, as the XLSX writer compresses its own parts), into a new file; with the command's peak memory in an `invoke`
//     process of its own (its maximum resident set less that of `versione_app`), arguments included, next to the
//     size of the XML it writes;
//   - importa_workbook next to a floor that reads every part of the same workbook with libzip and parses it with
//     expat, keeps the worksheets' cells, finds the same tables and writes the same rows into a new project file
//     (created as the command creates its own: every migration, the administrator's password hash) with plain
//     prepared inserts in one transaction; the rows of both files are compared before the figures are printed.
//
// Wall and processor times are medians of a few runs, each command and its floor taking turns; on a shared machine
// the processor's ratio swings less.
// Projects of 10,000 and 50,000 activities with 100 checkpoints and 100 risks are made once per run in a folder of
// its own under the system's temporary folder, removed at the end.
//
//   workbook_grande [ATTIVITÀ…]     default: 10000 50000
#include <expat.h>
#include <zip.h>

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "app/comandi/dispatcher.h"
#include "base/data_ora.h"
#include "bench/comando.h"
#include "bench/misura.h"
#include "evm-db/apertura.h"
#include "evm-db/sqlite.h"
#include "evm-db/workbook/archivio.h"

namespace fs = std::filesystem;

namespace {

DatiWorkbook dati(int n) {
  DatiWorkbook d;
  d.parametri.overhead = 12;
  d.parametri.contingency = 5;
  d.parametri.riserva_gestione = 8;
  d.parametri.soglia_verde = 95;
  d.parametri.soglia_gialla = 85;
  d.parametri.inizio = "2025-01-06";
  d.parametri.fine = "2026-12-31";
  d.parametri.buffer_giorni = 12;
  d.parametri.base_ev = "BAC con contingency";
  const NumeroGiorno lunedi = *giorno_da_testo("2025-01-06");
  for (int i = 1; i <= n; ++i) {
    // Figures with every digit a double has, as an engine's divisions leave them.
    const double k = static_cast<double>(i);
    d.attivita.push_back({"A" + std::to_string(i), "Attività " + std::to_string(i) + " & c.",
                          "Fase " + std::to_string(i % 9), "Squadra " + std::to_string(i % 40), 45 + k / 7.0,
                          2 + k / 3.0, 3 + k / 3.0, 5 + k / 3.0, 7.5, 1200 + k / 11.0, 300 + k / 13.0,
                          testo_da_giorno(lunedi + (i % 500)), "Filone " + std::to_string(i % 5)});
  }
  for (int i = 0; i < 100; ++i) {
    d.checkpoint.push_back({testo_da_giorno(lunedi + 7 * i), "settimana " + std::to_string(i), i / 100.0,
                            i / 110.0, 1000.0 * i / 3.0});
  }
  for (int i = 0; i < 100; ++i) {
    d.rischi.push_back({"Rischio " + std::to_string(i), 30, 10000 + i / 7.0, 1500 + i / 3.0, std::nullopt, 400});
  }
  return d;
}

// The values the page sends with an export: one map per activity and per checkpoint.
Json cache(const DatiWorkbook& d) {
  Json righe = Json::array();
  for (std::size_t i = 0; i < d.attivita.size(); ++i) {
    const auto& a = d.attivita[i];
    const double pert = (*a.o + 4 * *a.m + *a.p) / 6, dir = pert * *a.ore_giorno * *a.costo_orario;
    righe.push_back({{"pert", pert},
                     {"sigma", (*a.p - *a.o) / 6},
                     {"effortOre", pert * *a.ore_giorno},
                     {"costoPersone", dir},
                     {"diretto", dir + *a.materiali + *a.servizi_esterni},
                     {"indiretto", dir * 0.12},
                     {"attivita", dir * 1.12},
                     {"durata", pert},
                     {"fine", 45663 + pert},
                     {"pesoPct", 1.0 / static_cast<double>(d.attivita.size())}});
  }
  Json checkpoint = Json::array();
  for (std::size_t i = 0; i < d.checkpoint.size(); ++i) {
    const double x = static_cast<double>(i);
    checkpoint.push_back({{"pv", x * 1000 / 3}, {"ev", x * 990 / 3}, {"cv", x / 7}, {"sv", -x / 9}, {"cpi", 0.97},
                          {"spi", 1.01}, {"etc", x * 7}, {"eac", x * 11}, {"vac", x / 3}, {"tcpi", 1.02}});
  }
  return {{"righe", righe},
          {"sintesi", {{"effort", 1e6 / 3}, {"diretto", 2e7 / 3}, {"bac", 3e7 / 7}}},
          {"checkpoint", checkpoint},
          {"buffer", {{"stanziata", 1e5 / 3}, {"usata", 4e4 / 7}}}};
}

using misura::comando;

struct Voce {
  std::string nome, dati;
};

std::vector<Voce> voci(const std::string& percorso) {
  std::vector<Voce> out;
  int err = 0;
  zip_t* z = zip_open(percorso.c_str(), ZIP_RDONLY, &err);
  if (!z) std::exit(1);
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0) std::exit(1);
    Voce v{st.name, std::string(static_cast<std::size_t>(st.size), '\0')};
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    if (!f || zip_fread(f, v.dati.data(), st.size) != static_cast<zip_int64_t>(st.size)) std::exit(1);
    zip_fclose(f);
    out.push_back(std::move(v));
  }
  zip_discard(z);
  return out;
}

// ----- the floors

std::size_t pavimento_scrittura(const std::vector<Voce>& vv, const std::string& dest) {
  fs::remove(dest);
  int err = 0;
  zip_t* z = zip_open(dest.c_str(), ZIP_CREATE | ZIP_EXCL, &err);
  if (!z) std::exit(1);
  for (const Voce& v : vv) {
    zip_source_t* s = zip_source_buffer(z, v.dati.data(), v.dati.size(), 0);
    const zip_int64_t i = s ? zip_file_add(z, v.nome.c_str(), s, 0) : -1;
    if (i < 0 || zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 6) < 0) std::exit(1);
  }
  if (zip_close(z) != 0) std::exit(1);
  return static_cast<std::size_t>(fs::file_size(dest));
}

// The import's floor. Every part of the workbook is read with libzip and parsed with expat, one pass each; the
// cells of the worksheets are kept (their reference, their type and the text of their value), every other part only
// counted. The sheets are then found by name through the workbook part and its relationships, each table by the
// row that holds its key's header, its columns by their header names, its rows down to the first without a key;
// and the same rows the import writes go into a new project file (created as the command creates its own: every
// migration, the administrator's password hash) with plain prepared inserts in one transaction.

// A cell's value is a piece of its sheet's text: no allocation per cell.
struct CellaGrezza {
  uint32_t riga = 0, colonna = 0;
  std::size_t inizio = 0, lunghezza = 0;
  bool testo = false;      // an inline or formula string, or a shared one
  bool condivisa = false;  // the value is the shared string's index
};

struct CelleFoglio {
  std::vector<CellaGrezza> celle;
  std::string testo;
};

struct LetturaGrezza {
  std::string voce;  // the part being parsed
  std::vector<std::pair<std::string, std::string>> fogli;  // name, relationship id, as the workbook lists them
  std::unordered_map<std::string, std::string> relazioni;   // the workbook's relationships: id → target
  std::unordered_map<std::string, CelleFoglio> celle;       // by worksheet part
  std::vector<std::string> condivise;
  std::size_t elementi = 0;
  // The cell or shared string being read.
  CelleFoglio* foglio = nullptr;
  CellaGrezza cella;
  bool in_cella = false, in_valore = false, in_si = false;
  std::string stringa;

  [[nodiscard]] std::string_view valore(const CelleFoglio& f, const CellaGrezza& c) const {
    const std::string_view v = std::string_view(f.testo).substr(c.inizio, c.lunghezza);
    return c.condivisa ? std::string_view(condivise.at(std::stoul(std::string(v)))) : v;
  }
};

std::string_view locale(const XML_Char* nome) {
  std::string_view n(nome);
  const auto i = n.find(':');
  return i == std::string_view::npos ? n : n.substr(i + 1);
}

const char* attr(const XML_Char** a, std::string_view nome) {
  for (std::size_t i = 0; a[i]; i += 2)
    if (locale(a[i]) == nome) return a[i + 1];
  return nullptr;
}

void XMLCALL grezzo_apri(void* d, const XML_Char* nome, const XML_Char** a) {
  auto& l = *static_cast<LetturaGrezza*>(d);
  ++l.elementi;
  const std::string_view n = locale(nome);
  if (l.foglio && n == "c") {
    l.in_cella = true;
    const char *r = nullptr, *t = nullptr;
    for (std::size_t i = 0; a[i]; i += 2) {
      if (a[i][0] == 'r' && a[i][1] == 0) r = a[i + 1];
      if (a[i][0] == 't' && a[i][1] == 0) t = a[i + 1];
    }
    uint32_t col = 0, i = 0;
    for (; r && r[i] >= 'A' && r[i] <= 'Z'; ++i) col = col * 26 + static_cast<uint32_t>(r[i] - 'A' + 1);
    l.cella.colonna = col - 1;
    l.cella.riga = r ? static_cast<uint32_t>(std::strtoul(r + i, nullptr, 10)) - 1 : 0;
    l.cella.inizio = l.foglio->testo.size();
    const std::string_view tipo = t ? t : "n";
    l.cella.testo = tipo == "inlineStr" || tipo == "str" || tipo == "s";
    l.cella.condivisa = tipo == "s";
  } else if ((l.in_cella && (n == "v" || n == "t")) || (l.in_si && n == "t")) {
    l.in_valore = true;
  } else if (n == "si") {
    l.in_si = true;
    l.stringa.clear();
  } else if (n == "sheet") {
    const char* nm = attr(a, "name");
    const char* id = attr(a, "id");
    l.fogli.emplace_back(nm ? nm : "", id ? id : "");
  } else if (n == "Relationship" && l.voce == "xl/_rels/workbook.xml.rels") {
    const char* id = attr(a, "Id");
    const char* target = attr(a, "Target");
    if (id && target) l.relazioni.emplace(id, target);
  }
}

void XMLCALL grezzo_chiudi(void* d, const XML_Char* nome) {
  auto& l = *static_cast<LetturaGrezza*>(d);
  const std::string_view n = locale(nome);
  if (n == "v" || n == "t") {
    l.in_valore = false;
  } else if (n == "c" && l.in_cella) {
    l.in_cella = false;
    l.cella.lunghezza = l.foglio->testo.size() - l.cella.inizio;
    if (l.cella.lunghezza > 0) l.foglio->celle.push_back(l.cella);
  } else if (n == "si") {
    l.in_si = false;
    l.condivise.push_back(std::move(l.stringa));
  }
}

void XMLCALL grezzo_testo(void* d, const XML_Char* s, int n) {
  auto& l = *static_cast<LetturaGrezza*>(d);
  if (!l.in_valore) return;
  (l.in_si ? l.stringa : l.foglio->testo).append(s, static_cast<std::size_t>(n));
}

LetturaGrezza leggi_parti(const std::string& xlsx) {
  LetturaGrezza l;
  int err = 0;
  zip_t* z = zip_open(xlsx.c_str(), ZIP_RDONLY, &err);
  if (!z) std::exit(1);
  std::vector<char> buf(1 << 16);
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    l.voce = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
    if (!l.voce.ends_with(".xml") && !l.voce.ends_with(".rels")) continue;
    l.foglio = l.voce.starts_with("xl/worksheets/sheet") ? &l.celle[l.voce] : nullptr;
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    if (!f) std::exit(1);
    XML_Parser x = XML_ParserCreate("UTF-8");
    XML_SetUserData(x, &l);
    XML_SetElementHandler(x, grezzo_apri, grezzo_chiudi);
    XML_SetCharacterDataHandler(x, grezzo_testo);
    for (;;) {
      const zip_int64_t n = zip_fread(f, buf.data(), buf.size());
      if (n < 0) std::exit(1);
      if (XML_Parse(x, buf.data(), static_cast<int>(n), n == 0) == XML_STATUS_ERROR) std::exit(1);
      if (n == 0) break;
    }
    XML_ParserFree(x);
    zip_fclose(f);
  }
  zip_discard(z);
  return l;
}

// One table of a sheet: the columns by header name, and its rows under the header down to the first without a key,
// each the range of its cells (in column order, as the sheet holds them).
struct Tabella {
  const LetturaGrezza& l;
  const CelleFoglio& f;
  std::unordered_map<std::string_view, uint32_t> colonne;
  std::vector<std::pair<std::size_t, std::size_t>> righe;
  [[nodiscard]] uint32_t colonna(std::string_view nome) const {
    const auto k = colonne.find(nome);
    return k == colonne.end() ? UINT32_MAX : k->second;
  }
  [[nodiscard]] const CellaGrezza* cella(std::size_t r, uint32_t colonna) const {
    for (std::size_t i = righe[r].first; i < righe[r].second; ++i)
      if (f.celle[i].colonna == colonna) return &f.celle[i];
    return nullptr;
  }
};

const CelleFoglio& celle_foglio(const LetturaGrezza& l, const std::string& nome) {
  for (const auto& [n, id] : l.fogli)
    if (n == nome) return l.celle.at("xl/" + l.relazioni.at(id));
  std::exit(1);
}

Tabella tabella(const LetturaGrezza& l, const std::string& foglio, std::string_view chiave) {
  const CelleFoglio& f = celle_foglio(l, foglio);
  Tabella t{l, f, {}, {}};
  const auto& celle = f.celle;
  std::size_t i = 0;
  for (; i < celle.size() && !(celle[i].testo && l.valore(f, celle[i]) == chiave); ++i) {}
  if (i == celle.size()) std::exit(1);
  const uint32_t intestazione = celle[i].riga, colonna_chiave = celle[i].colonna;
  for (i = 0; i < celle.size() && celle[i].riga <= intestazione; ++i)
    if (celle[i].riga == intestazione) t.colonne.emplace(l.valore(f, celle[i]), celle[i].colonna);
  for (uint32_t r = intestazione + 1; i < celle.size() && celle[i].riga == r; ++r) {
    const std::size_t da = i;
    bool chiave_piena = false;
    for (; i < celle.size() && celle[i].riga == r; ++i) chiave_piena = chiave_piena || celle[i].colonna == colonna_chiave;
    if (!chiave_piena) break;
    t.righe.emplace_back(da, i);
  }
  return t;
}

// The day of a date serial (days since 1899-12-30) as "YYYY-MM-DD".
std::string giorno_iso(double seriale) {
  int64_t z = static_cast<int64_t>(std::floor(seriale)) - 25569 + 719468;  // days since 0000-03-01
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097, doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365, doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153, g = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9;
  char b[64];
  std::snprintf(b, sizeof b, "%04lld-%02lld-%02lld", static_cast<long long>(yoe + era * 400 + (m <= 2)),
                static_cast<long long>(m), static_cast<long long>(g));
  return b;
}

sqlite3_stmt* prepara(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) std::exit(1);
  return st;
}
void passo(sqlite3_stmt* st) {
  if (sqlite3_step(st) != SQLITE_DONE) std::exit(1);
  sqlite3_reset(st);
}
void lega_testo(sqlite3_stmt* st, int i, const Tabella& t, const CellaGrezza* c) {
  if (!c || !c->testo) {
    sqlite3_bind_null(st, i);
    return;
  }
  const std::string_view v = t.l.valore(t.f, *c);
  sqlite3_bind_text(st, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
}
std::optional<double> numero(const Tabella& t, const CellaGrezza* c) {
  if (!c || c->testo) return std::nullopt;
  const std::string_view v = t.l.valore(t.f, *c);
  double x = 0;
  std::from_chars(v.data(), v.data() + v.size(), x);
  return x;
}
void lega_numero(sqlite3_stmt* st, int i, const Tabella& t, const CellaGrezza* c, double per = 1) {
  const auto x = numero(t, c);
  if (!x) sqlite3_bind_null(st, i);
  else sqlite3_bind_double(st, i, per == 1 ? *x : std::round(*x * per));
}
void lega_data(sqlite3_stmt* st, int i, const Tabella& t, const CellaGrezza* c) {
  const auto x = numero(t, c);
  if (!x) sqlite3_bind_null(st, i);
  else sqlite3_bind_text(st, i, giorno_iso(*x).c_str(), -1, SQLITE_TRANSIENT);
}

// One table's rows, each through the statement: the project first, then its place when `con_ordine`, then the
// cells of the columns named, each read as its kind.
enum class Genere { testo, numero, percento, data };
struct Campo {
  const char* colonna;
  Genere genere;
};

void scrivi_righe(sqlite3_stmt* st, sqlite3_int64 pid, bool con_ordine, const Tabella& t,
                  std::initializer_list<Campo> campi) {
  std::vector<uint32_t> colonne;
  for (const Campo& c : campi) colonne.push_back(t.colonna(c.colonna));
  for (std::size_t r = 0; r < t.righe.size(); ++r) {
    int i = 1;
    sqlite3_bind_int64(st, i++, pid);
    if (con_ordine) sqlite3_bind_int64(st, i++, static_cast<sqlite3_int64>(r));
    std::size_t k = 0;
    for (const Campo& c : campi) {
      const CellaGrezza* cella = t.cella(r, colonne[k++]);
      switch (c.genere) {
        case Genere::testo: lega_testo(st, i++, t, cella); break;
        case Genere::numero: lega_numero(st, i++, t, cella); break;
        case Genere::percento: lega_numero(st, i++, t, cella, 100); break;
        case Genere::data: lega_data(st, i++, t, cella); break;
      }
    }
    passo(st);
  }
}

std::size_t pavimento_importa(const std::string& xlsx, const std::string& dest) {
  const LetturaGrezza l = leggi_parti(xlsx);
  const Tabella wbs = tabella(l, "WBS e Stima Costi", "ID");
  const Tabella cp = tabella(l, "Monitoraggio EVM", "Data");
  const Tabella rischi = tabella(l, "Buffer e Contingency", "Rischio");
  // The parameters: the value beside each label the import reads, by the label's first two words.
  const CelleFoglio& par = celle_foglio(l, "Parametri");
  const Tabella parametri{l, par, {}, {}};
  std::unordered_map<std::string_view, const CellaGrezza*> per_etichetta;
  for (std::size_t i = 0; i + 1 < par.celle.size(); ++i) {
    const CellaGrezza &e = par.celle[i], &v = par.celle[i + 1];
    if (e.colonna != 0 || v.riga != e.riga || v.colonna != 1) continue;
    const std::string_view t = l.valore(par, e);
    per_etichetta.emplace(t.substr(0, t.find(' ', t.find(' ') + 1)), &v);
  }
  const auto parametro = [&](std::string_view inizio) {
    const auto p = per_etichetta.find(inizio);
    return p == per_etichetta.end() ? nullptr : p->second;
  };

  fs::remove(dest);
  if (!apri_database(dest, ModoApertura::crea)) std::exit(1);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(dest.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) std::exit(1);
  sqlite3_exec(db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "INSERT INTO project (name, source_type, source_file, imported_at, schema_version) "
               "VALUES ('Copia', 'excel', 'w.xlsx', '2026-01-01T00:00:00Z', 1)", nullptr, nullptr, nullptr);
  const sqlite3_int64 pid = sqlite3_last_insert_rowid(db);
  auto* pp = prepara(db, "INSERT INTO project_params (project_id, overhead_pct, contingency_pct, mgmt_reserve_pct, "
                         "green_threshold, yellow_threshold, start_date, planned_end_date, time_buffer_days, "
                         "ev_base_mode) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
  sqlite3_bind_int64(pp, 1, pid);
  lega_numero(pp, 2, parametri, parametro("Tasso di"), 100);
  lega_numero(pp, 3, parametri, parametro("Contingency (riserva"), 100);
  lega_numero(pp, 4, parametri, parametro("Management Reserve"), 100);
  lega_numero(pp, 5, parametri, parametro("Soglia verde"), 100);
  lega_numero(pp, 6, parametri, parametro("Soglia gialla"), 100);
  lega_data(pp, 7, parametri, parametro("Data inizio"));
  lega_data(pp, 8, parametri, parametro("Data fine"));
  lega_numero(pp, 9, parametri, parametro("Buffer di"));
  const CellaGrezza* base = parametro("Base di");
  const bool senza = base && l.valore(par, *base).find("senza") != std::string_view::npos;
  sqlite3_bind_text(pp, 10, senza ? "bac_senza_contingency" : "bac_con_contingency", -1, SQLITE_STATIC);
  passo(pp);
  auto* cal = prepara(db, "INSERT INTO calendar (project_id, name, is_default) VALUES (?1, 'Standard', 1)");
  sqlite3_bind_int64(cal, 1, pid);
  passo(cal);

  auto* ia = prepara(db, "INSERT INTO wbs_attivita (project_id, ordine, id_attivita, attivita, fase, risorsa, "
                         "costo_orario, o, m, p, ore_giorno, materiali, servizi_esterni, data_inizio, filone) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
  scrivi_righe(ia, pid, true, wbs,
               {{"ID", Genere::testo}, {"Attivita", Genere::testo}, {"Fase", Genere::testo},
                {"Risorsa", Genere::testo}, {"CostoOrario", Genere::numero}, {"O", Genere::numero},
                {"M", Genere::numero}, {"P", Genere::numero}, {"OreGiorno", Genere::numero},
                {"Materiali", Genere::numero}, {"ServiziEsterni", Genere::numero}, {"DataInizio", Genere::data},
                {"Filone", Genere::testo}});
  auto* ic = prepara(db, "INSERT INTO project_checkpoint (project_id, ordine, date, note, pct_planned, pct_actual, "
                         "ac) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  scrivi_righe(ic, pid, true, cp,
               {{"Data", Genere::data}, {"Nota", Genere::testo}, {"PctPianificato", Genere::numero},
                {"PctReale", Genere::numero}, {"AC", Genere::numero}});
  auto* ir = prepara(db, "INSERT INTO risk (project_id, description, probability_pct, impact_estimated, "
                         "contingency_allocated, usage_date, usage_amount) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  scrivi_righe(ir, pid, false, rischi,
               {{"Rischio", Genere::testo}, {"Probabilita", Genere::percento}, {"ImpattoStimato", Genere::numero},
                {"ContingenzaStanziata", Genere::numero}, {"DataUtilizzo", Genere::data},
                {"ImportoUtilizzato", Genere::numero}});
  auto* ss = prepara(db, "INSERT INTO source_sync (project_id, source_file, file_hash, file_mtime, imported_at, "
                         "task_count) VALUES (?1, 'w.xlsx', '', NULL, '2026-01-01T00:00:00Z', ?2)");
  sqlite3_bind_int64(ss, 1, pid);
  sqlite3_bind_int64(ss, 2, static_cast<sqlite3_int64>(wbs.righe.size()));
  passo(ss);
  for (auto* st : {pp, cal, ia, ic, ir, ss}) sqlite3_finalize(st);
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) std::exit(1);
  sqlite3_close(db);
  return wbs.righe.size() + l.elementi;
}

// The rows a project file holds in the workbook's tables, as text: the import and its floor must write the same.
std::string righe_scritte(const std::string& progetto) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(progetto.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::exit(1);
  std::string out;
  for (const char* sql :
       {"SELECT ordine, id_attivita, attivita, fase, risorsa, costo_orario, o, m, p, ore_giorno, materiali, "
        "servizi_esterni, data_inizio, filone FROM wbs_attivita ORDER BY ordine",
        "SELECT ordine, date, note, pct_planned, pct_actual, ac FROM project_checkpoint ORDER BY ordine",
        "SELECT description, probability_pct, impact_estimated, contingency_allocated, usage_date, usage_amount "
        "FROM risk ORDER BY id",
        "SELECT overhead_pct, contingency_pct, mgmt_reserve_pct, green_threshold, yellow_threshold, start_date, "
        "planned_end_date, time_buffer_days, ev_base_mode FROM project_params"}) {
    sqlite3_stmt* st = prepara(db, sql);
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        if (sqlite3_column_type(st, i) == SQLITE_FLOAT) {
          char b[40];
          std::snprintf(b, sizeof b, "%a", sqlite3_column_double(st, i));  // every bit of the double
          out += b;
        } else {
          const unsigned char* t = sqlite3_column_text(st, i);
          out += t ? reinterpret_cast<const char*>(t) : "NULL";
        }
        out += '|';
      }
      out += '\n';
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<int> dimensioni = misura::dimensioni(argc, argv, {10000, 50000});
  const std::string invoke = (fs::canonical("/proc/self/exe").parent_path().parent_path() / "invoke").string();
  misura::Lanciatore lanciatore(invoke);
  const int64_t base = lanciatore.picco("versione_app", "{}");
  const fs::path cartella = fs::temp_directory_path() / ("orvana-bench-workbook-" + std::to_string(::getpid()));
  fs::create_directories(cartella);
  for (int n : dimensioni) {
    const std::string progetto = (cartella / ("p" + std::to_string(n) + ".evmproj")).string();
    if (!comando("nuovo_progetto", Json{{"percorso", progetto}, {"nome", "Bench"}})) return 1;
    const DatiWorkbook d = dati(n);
    {
      auto c = apri_connessione(progetto);
      if (!c) return 1;
      auto tx = Transaction::begin(c->db);
      if (!tx) return 1;
      auto r = salva_dati_workbook(c->db, c->project_id, d);
      if (!r || !tx->commit()) {
        std::cerr << (r ? "commit" : r.error()) << "\n";
        return 1;
      }
    }
    const Json valori = cache(d);
    const std::string xlsx = (cartella / "w.xlsx").string();
    const Json esporta{{"percorso", progetto}, {"destinazione", xlsx}, {"cache", valori}, {"opzioni", Json::object()}};
    const int volte = n > 20000 ? 3 : 5;
    // The arguments as the page sends them, as text made once: the command's time is its parsing and its work.
    const std::string testo_esporta = esporta.dump();
    const auto esporta_una = [&] {
      fs::remove(xlsx);
      auto r = smista_comando("esporta_workbook", testo_esporta);
      if (!r || !*r) {
        std::cerr << "esporta_workbook: " << (r ? r->error() : "unknown") << "\n";
        return std::size_t{0};
      }
      return (*r)->size();
    };
    // Once first, for the entries the floor writes; then the command and its floor take turns.
    if (esporta_una() == 0) return 1;
    std::size_t byte = 0;
    misura::Tempi esporta_t, pav_esporta;
    {
      const std::vector<Voce> vv = voci(xlsx);
      for (const Voce& v : vv) byte += v.dati.size();
      const std::string copia = (cartella / "copia.xlsx").string();
      std::tie(esporta_t, pav_esporta) =
          misura::a_turno(esporta_una, [&] { return pavimento_scrittura(vv, copia); }, volte);
    }
    double mem_esporta = 0;
    {
      const std::string file_args = (cartella / "args.json").string();
      std::FILE* f = std::fopen(file_args.c_str(), "wb");
      if (!f || std::fwrite(testo_esporta.data(), 1, testo_esporta.size(), f) != testo_esporta.size() ||
          std::fclose(f) != 0) {
        return 1;
      }
      fs::remove(xlsx);
      mem_esporta = static_cast<double>(lanciatore.picco_da_file("esporta_workbook", file_args) - base) / 1e6;
      if (!fs::exists(xlsx)) {
        std::cerr << "esporta_workbook in invoke: no file\n";
        return 1;
      }
      fs::remove(file_args);
    }

    const std::string nuovo = (cartella / "nuovo.evmproj").string();
    const Json importa{{"origine", xlsx}, {"destinazione", nuovo}, {"nome", "Copia"}};
    const std::string copia = (cartella / "pavimento.evmproj").string();
    const auto [importa_t, pav_importa] = misura::a_turno(
        [&] {
          fs::remove(nuovo);
          return comando("importa_workbook", importa);
        },
        [&] { return pavimento_importa(xlsx, copia); }, volte);
    // A floor that wrote other rows would measure something else.
    if (righe_scritte(nuovo) != righe_scritte(copia)) {
      std::cerr << "importa_workbook and its floor wrote different rows\n";
      return 1;
    }
    std::printf("\n%d activities, 100 checkpoints, 100 risks: %.1f MB of XML, %.1f MB file; load %s\n", n,
                static_cast<double>(byte) / 1e6, static_cast<double>(fs::file_size(xlsx)) / 1e6,
                misura::carico().c_str());
    std::printf("%-20s %10s %10s %10s %10s %7s %7s\n", "command", "ms", "cpu ms", "floor ms", "floor cpu", "ratio",
                "cpu");
    std::printf("%-20s %10.1f %10.1f %10.1f %10.1f %7.2f %7.2f\n", "esporta_workbook", esporta_t.ms, esporta_t.cpu,
                pav_esporta.ms, pav_esporta.cpu, esporta_t.ms / pav_esporta.ms, esporta_t.cpu / pav_esporta.cpu);
    std::printf("%-20s %10.1f %10.1f %10.1f %10.1f %7.2f %7.2f\n", "importa_workbook", importa_t.ms, importa_t.cpu,
                pav_importa.ms, pav_importa.cpu, importa_t.ms / pav_importa.ms, importa_t.cpu / pav_importa.cpu);
    std::printf("esporta_workbook peak memory %.1f MB (arguments included) = %.2fx the XML\n", mem_esporta,
                mem_esporta / (static_cast<double>(byte) / 1e6));
    std::fflush(stdout);
    fs::remove(progetto);
  }
  fs::remove_all(cartella);
  return 0;
}

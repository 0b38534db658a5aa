/*
 * Builds a small xlsx file through libxlsxwriter with chained calls. `foglio` picks or adds a
 * sheet and the cell methods write to the sheet picked last, so it has to come before the first of
 * them. The file is complete on disk once `chiudi` or the destructor has run: a reader must wait
 * for that, and nothing may be written afterwards.
 */
#pragma once
// Workbooks built cell by cell for the reader tests, with the kinds a user's file may hold: numbers in a general
// format, percent and date formats, texts, booleans.
#include <xlsxwriter.h>

#include <map>
#include <string>

class LibroProva {
 public:
  explicit LibroProva(const std::string& percorso) : wb_(workbook_new(percorso.c_str())) {
    pct_ = workbook_add_format(wb_);
    format_set_num_format(pct_, "0%");
    data_ = workbook_add_format(wb_);
    format_set_num_format(data_, "dd/mm/yyyy");
  }
  ~LibroProva() { chiudi(); }
  void chiudi() {
    if (wb_) workbook_close(wb_);
    // Closing also frees the workbook, so the null keeps the destructor from closing it a second
    // time.
    wb_ = nullptr;
  }

  LibroProva& foglio(const std::string& nome) {
    auto it = fogli_.find(nome);
    // A workbook can't hold two sheets of the same name, so one already added is picked again and
    // a chain may return to it.
    if (it == fogli_.end()) it = fogli_.emplace(nome, workbook_add_worksheet(wb_, nome.c_str())).first;
    ws_ = it->second;
    return *this;
  }
  LibroProva& testo(const char* rif, const std::string& t) {
    worksheet_write_string(ws_, riga(rif), colonna(rif), t.c_str(), nullptr);
    return *this;
  }
  LibroProva& numero(const char* rif, double v) {
    worksheet_write_number(ws_, riga(rif), colonna(rif), v, nullptr);
    return *this;
  }
  LibroProva& percento(const char* rif, double v) {
    worksheet_write_number(ws_, riga(rif), colonna(rif), v, pct_);
    return *this;
  }
  LibroProva& data(const char* rif, double seriale) {
    worksheet_write_number(ws_, riga(rif), colonna(rif), seriale, data_);
    return *this;
  }
  LibroProva& booleano(const char* rif, bool v) {
    worksheet_write_boolean(ws_, riga(rif), colonna(rif), v, nullptr);
    return *this;
  }
  // A row of texts from `inizio` to the right.
  LibroProva& riga_testi(const char* inizio, std::initializer_list<const char*> testi) {
    lxw_row_t r = riga(inizio);
    lxw_col_t c = colonna(inizio);
    for (const char* t : testi) worksheet_write_string(ws_, r, c++, t, nullptr);
    return *this;
  }

 private:
  // Rows and columns count from zero here: "B5" gives row 4 and column 1.
  static lxw_row_t riga(const char* rif) { return lxw_name_to_row(rif); }
  static lxw_col_t colonna(const char* rif) { return lxw_name_to_col(rif); }

  lxw_workbook* wb_;
  lxw_worksheet* ws_ = nullptr;
  lxw_format* pct_ = nullptr;
  lxw_format* data_ = nullptr;
  std::map<std::string, lxw_worksheet*> fogli_;
};

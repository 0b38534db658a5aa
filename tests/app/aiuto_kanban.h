#pragma once
// Shared by the Kanban command tests: boards, columns and cards made through the commands, and compact readings of
// what a column holds.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/app/aiuto_evm.h"

class ProgettoKanban : public ProgettoEvm {
 protected:
  int64_t lavagna(const std::string& nome) { return id_di(ok("kanban_crea_lavagna", {{"nome", nome}})); }
  int64_t colonna(int64_t lavagna_id, const std::string& nome, bool fatta = false) {
    return id_di(ok("kanban_crea_colonna", {{"boardId", lavagna_id}, {"nome", nome}, {"isDone", fatta}}));
  }
  void assegna(const std::string& uid, int64_t lavagna_id) {
    EXPECT_EQ(ok("kanban_assegna_lavagna", {{"uid", uid}, {"boardId", lavagna_id}}), nullptr);
  }
  int64_t carta(const std::string& uid, int64_t colonna_id, const std::string& nome, double punti = 0) {
    return id_di(ok("kanban_crea_sottotask",
                    {{"taskUid", uid}, {"colonnaId", colonna_id}, {"nome", nome}, {"puntiEffort", punti}}));
  }

  // The cards of a column in board order, as "name:position".
  std::vector<std::string> colonna_letta(int64_t colonna_id) {
    Db d = db();
    auto st = d.prepare("SELECT name, position FROM kanban_subtask WHERE column_id = ?1 ORDER BY position, id");
    std::vector<std::string> out;
    if (!st) return out;
    st->bind_int64(1, colonna_id);
    while (true) {
      auto r = st->step();
      if (!r || !*r) break;
      out.push_back(st->col_text(0) + ":" + std::to_string(st->col_int64(1)));
    }
    return out;
  }
  // The columns of a board in position order, as "name:position".
  std::vector<std::string> lavagna_letta(int64_t lavagna_id) {
    std::vector<std::string> out;
    for (const Json& c : ok("kanban_colonne", {{"boardId", lavagna_id}})) {
      out.push_back(c["nome"].get<std::string>() + ":" + std::to_string(c["posizione"].get<int64_t>()));
    }
    return out;
  }
  // The dirty marks of one entity, as row ids in ascending order.
  std::vector<int64_t> marche(const std::string& entita) {
    Db d = db();
    auto st = d.prepare("SELECT entity_id FROM dirty_entity WHERE entity = ?1 ORDER BY entity_id");
    std::vector<int64_t> out;
    if (!st) return out;
    st->bind_text(1, entita);
    while (true) {
      auto r = st->step();
      if (!r || !*r) break;
      out.push_back(st->col_int64(0));
    }
    return out;
  }
  void pulisci_marche() { sql("DELETE FROM dirty_entity"); }

 private:
  static int64_t id_di(const Json& r) { return r.is_number_integer() ? r.get<int64_t>() : -1; }
};

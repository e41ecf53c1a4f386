/*
 * Reads a Firefox bookmark database into a Tree. One query joins each bookmark to its place and
 * sorts by parent, position and id. The rows are grouped by parent id and indexed by guid. Each of
 * the four roots found by guid is then walked depth first with an explicit stack, adding folders
 * and links under a folder of the program's own title. A root whose walk adds nothing below its
 * folder is dropped again.
 */
#include "browsers/firefox.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "browsers/sqlite_db.h"

namespace lh::browsers {

namespace {

// One bookmark with its place's address, visit count and last visit; times and counts below zero
// become 0 as they are read.
struct Row {
  std::int64_t id = 0;
  int type = 0;  // 1 a bookmark, 2 a folder, 3 a separator
  std::string title, guid, url;
  std::int64_t added = 0, lastVisit = 0;
  std::int32_t visits = 0;
};

}  // namespace

std::optional<Tree> readFirefoxPlaces(const std::string& path, std::string& error) {
  SqliteDb db(path);
  if (!db.open()) {
    error = "书签数据库无法读取：" + db.error();
    return std::nullopt;
  }
  std::vector<Row> rows;
  std::unordered_map<std::int64_t, std::vector<std::size_t>> children;  // parent id -> rows, in place order
  const bool read = db.each(
      "SELECT b.id, b.type, b.parent, b.title, b.dateAdded, b.guid, p.url, p.visit_count, p.last_visit_date "
      "FROM moz_bookmarks b LEFT JOIN moz_places p ON p.id = b.fk ORDER BY b.parent, b.position, b.id",
      [&](const SqliteRow& r) {
        Row row;
        row.id = r.integer(0);
        row.type = static_cast<int>(r.integer(1));
        row.title = r.text(3);
        row.added = std::max<std::int64_t>(0, r.integer(4));
        row.guid = r.text(5);
        row.url = r.text(6);
        row.visits = static_cast<std::int32_t>(std::clamp<std::int64_t>(r.integer(7), 0, INT32_MAX));
        row.lastVisit = std::max<std::int64_t>(0, r.integer(8));
        // The query sorts by parent, then position, then id, so each parent's list is in position
        // order, with id breaking ties.
        children[r.integer(2)].push_back(rows.size());
        rows.push_back(std::move(row));
      });
  if (!read) {
    error = "书签数据库无法读取：" + db.error();
    return std::nullopt;
  }
  std::unordered_map<std::string, std::size_t> byGuid;
  // emplace keeps the first row when a guid occurs twice.
  for (std::size_t i = 0; i < rows.size(); ++i) byGuid.emplace(rows[i].guid, i);

  Tree tree;
  std::unordered_map<std::int64_t, bool> entered;  // a damaged database's folder met twice is walked once
  const std::pair<const char*, std::string> roots[] = {{"menu________", utf8(u8"书签菜单")},
                                                       {"toolbar_____", utf8(u8"书签工具栏")},
                                                       {"unfiled_____", utf8(u8"其他书签")},
                                                       {"mobile______", utf8(u8"移动设备书签")}};
  for (const auto& [guid, title] : roots) {
    const auto root = byGuid.find(guid);
    if (root == byGuid.end()) continue;
    const std::size_t before = tree.nodes().size();
    // A folder's list of child rows, the next to take, and the tree node they go into.
    struct Level {
      const std::vector<std::size_t>* rows;
      std::size_t next;
      int into;
    };
    std::vector<Level> stack;
    // A folder with no children is never pushed but still stays as an empty folder; `entered`
    // stops a loop of parents from being walked again.
    const auto enter = [&](std::int64_t id, int into) {
      if (entered[id]) return;
      entered[id] = true;
      const auto c = children.find(id);
      if (c != children.end()) stack.push_back({&c->second, 0, into});
    };
    enter(rows[root->second].id, tree.addFolder(0, title, rows[root->second].added));
    while (!stack.empty()) {
      Level& level = stack.back();
      if (level.next >= level.rows->size()) {
        stack.pop_back();
        continue;
      }
      const Row& row = rows[(*level.rows)[level.next++]];
      // Copied before `enter`, whose push_back can move the stack and leave `level` dangling.
      const int into = level.into;
      if (row.type == 2) {
        enter(row.id, tree.addFolder(into, row.title, row.added));
      } else if (row.type == 1 && !row.url.empty() && row.url.rfind("place:", 0) != 0) {
        tree.addLink(into, row.title, row.url, row.added, row.lastVisit, row.visits);
      }
    }
    // Example: `before` is 5, the root folder becomes node 5, and nothing follows, so the size is
    // 6 and the empty root is removed.
    if (tree.nodes().size() == before + 1) tree.dropLast();
  }
  return tree;
}

}  // namespace lh::browsers

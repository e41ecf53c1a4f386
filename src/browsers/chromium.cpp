#include "browsers/chromium.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "browsers/sqlite_db.h"

namespace lh::browsers {

namespace {

using nlohmann::json;

// A Chromium time: microseconds since 1601 as a decimal string (or, in files
// some tools write, a number); anything else, or "0", is unset.
std::int64_t timeOf(const json& node, const char* key) {
  const auto it = node.find(key);
  if (it == node.end()) return 0;
  std::int64_t v = 0;
  if (it->is_string()) {
    const std::string& s = it->get_ref<const std::string&>();
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return 0;
  } else if (it->is_number_integer()) {
    v = it->get<std::int64_t>();
  } else {
    return 0;
  }
  return microsSince1970Of1601(v);
}

std::string stringOf(const json& node, const char* key) {
  const auto it = node.find(key);
  return it != node.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool isFolder(const json& node) {
  const std::string type = stringOf(node, "type");
  if (!type.empty()) return type == "folder";
  const auto children = node.find("children");
  return children != node.end() && children->is_array();
}

// Adds the members of `folder` (a JSON folder node) under `parent`, at any
// depth, without recursion.
void addMembers(Tree& tree, const json& folder, int parent) {
  struct Level {
    const json* children;
    std::size_t next;
    int parent;
  };
  const auto childrenOf = [](const json& node) -> const json* {
    const auto it = node.find("children");
    return it != node.end() && it->is_array() ? &*it : nullptr;
  };
  std::vector<Level> stack;
  if (const json* c = childrenOf(folder)) stack.push_back({c, 0, parent});
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next >= level.children->size()) {
      stack.pop_back();
      continue;
    }
    const json& node = (*level.children)[level.next++];
    if (!node.is_object()) continue;
    const int into = level.parent;  // (the push below may move `level`)
    if (isFolder(node)) {
      const int f = tree.addFolder(into, stringOf(node, "name"), timeOf(node, "date_added"));
      if (const json* c = childrenOf(node)) stack.push_back({c, 0, f});
    } else if (stringOf(node, "type") == "url" || node.contains("url")) {
      const std::string url = stringOf(node, "url");
      if (url.empty()) continue;
      tree.addLink(into, stringOf(node, "name"), url, timeOf(node, "date_added"), timeOf(node, "date_last_used"));
    }
  }
}

}  // namespace

std::optional<Tree> readChromiumBookmarks(std::string_view text, std::string& error) {
  const json doc = json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "书签文件已损坏";
    return std::nullopt;
  }
  const auto roots = doc.find("roots");
  if (roots == doc.end() || !roots->is_object()) {
    error = "书签文件里没有书签";
    return std::nullopt;
  }
  Tree tree;
  const std::pair<const char*, std::string> shown[] = {
      {"bookmark_bar", utf8(u8"书签栏")}, {"other", utf8(u8"其他书签")}, {"synced", utf8(u8"移动设备书签")}};
  for (const auto& [key, title] : shown) {
    const auto root = roots->find(key);
    if (root == roots->end() || !root->is_object()) continue;
    const std::size_t before = tree.nodes().size();
    const int f = tree.addFolder(0, title, timeOf(*root, "date_added"));
    addMembers(tree, *root, f);
    if (tree.nodes().size() == before + 1) tree.dropLast();
  }
  return tree;
}

std::optional<VisitsByUrl> readChromiumHistory(const std::string& path, std::string& error) {
  SqliteDb db(path);
  if (!db.open()) {
    error = "历史记录无法读取：" + db.error();
    return std::nullopt;
  }
  VisitsByUrl visits;
  const bool read = db.each("SELECT url, visit_count, last_visit_time FROM urls", [&](const SqliteRow& row) {
    Visits& v = visits[row.text(0)];
    v.count = static_cast<std::int32_t>(std::clamp<std::int64_t>(row.integer(1), 0, INT32_MAX));
    v.last = microsSince1970Of1601(row.integer(2));
  });
  if (!read) {
    error = "历史记录无法读取：" + db.error();
    return std::nullopt;
  }
  return visits;
}

void addVisits(Tree& tree, const VisitsByUrl& visits) {
  for (std::size_t i = 1; i < tree.nodes().size(); ++i) {
    Node& n = tree.node(static_cast<int>(i));
    if (n.folder) continue;
    const auto it = visits.find(n.url);
    if (it == visits.end()) continue;
    n.visits = it->second.count;
    n.lastVisit = std::max(n.lastVisit, it->second.last);
  }
}

}  // namespace lh::browsers

#include "browsers/chromium.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "browsers/sqlite_db.h"

namespace lh::browsers {

namespace {

// A Chromium time: microseconds since 1601 as a decimal string ("0" and
// anything else: unset).
std::int64_t timeOf(const std::string& s) {
  std::int64_t v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return 0;
  return microsSince1970Of1601(v);
}

// Builds the tree as the parser reads the file, with no document in memory
// (a file of 100,000 bookmarks is tens of megabytes). Chromium writes a
// folder's "children" before its name, so a folder's node is made when its
// list starts and named when its object ends.
class Builder : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit Builder(Tree& tree) : tree_(tree) {
    // The roots an earlier file made (a handful: looked up without a walk).
    const auto& nodes = tree_.nodes();
    for (std::size_t i = 1; i < nodes.size(); ++i) {
      if (nodes[i].parent == 0 && nodes[i].folder) roots_.emplace_back(nodes[i].title, static_cast<int>(i));
    }
  }

  bool sawRoots() const { return sawRoots_; }
  bool wasObject() const { return wasObject_; }

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t v) override { return number(v); }
  bool number_unsigned(number_unsigned_t v) override {
    return number(v > static_cast<number_unsigned_t>(INT64_MAX) ? 0 : static_cast<std::int64_t>(v));
  }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool string(string_t& v) override {
    if (stack_.empty() || stack_.back().kind != Kind::Node) return true;
    Level& n = stack_.back();
    if (key_ == "type") n.type = v;
    else if (key_ == "name" && !n.root) n.name = v;  // a root keeps the program's name for it
    else if (key_ == "url") n.url = v, n.hasUrl = true;
    else if (key_ == "date_added") n.added = timeOf(v);
    else if (key_ == "date_last_used") n.lastUsed = timeOf(v);
    return true;
  }
  bool key(string_t& k) override {
    key_ = k;
    return true;
  }
  bool start_object(std::size_t) override {
    Level l;
    if (stack_.empty()) {
      l.kind = Kind::Document;
      wasObject_ = true;
    } else if (stack_.back().kind == Kind::Document && key_ == "roots") {
      l.kind = Kind::Roots;
      sawRoots_ = true;
    } else if (stack_.back().kind == Kind::Roots && !stack_.back().custom && key_ == "custom_root") {
      l.kind = Kind::Roots;  // Opera's own roots, one level down
      l.custom = true;
    } else if (stack_.back().kind == Kind::Roots) {
      const auto shown = rootTitle(key_, stack_.back().custom);
      if (shown.empty()) {
        l.kind = Kind::Skip;  // not a root of bookmarks (Vivaldi's and Opera's trash)
      } else {
        l.kind = Kind::Node;
        l.root = true;
        l.name = shown;
        l.parent = 0;
      }
    } else if (stack_.back().kind == Kind::Children) {
      l.kind = Kind::Node;
      l.parent = stack_.back().folder;
    }
    stack_.push_back(std::move(l));
    key_.clear();
    return true;
  }
  bool end_object() override {
    Level n = std::move(stack_.back());
    stack_.pop_back();
    if (n.kind != Kind::Node) return true;
    if (n.folder >= 0) {
      Node& f = tree_.node(n.folder);
      if (!n.root) f.title = std::move(n.name);
      if (!n.reused) f.added = n.added;
      // A root holding nothing is left out.
      if (n.root && n.folder == static_cast<int>(tree_.nodes().size()) - 1) {
        tree_.dropLast();
        std::erase_if(roots_, [&](const auto& r) { return r.second == n.folder; });
      }
    } else if (n.type == "folder") {
      if (!n.root) tree_.addFolder(n.parent, std::move(n.name), n.added);
    } else if ((n.type == "url" || (n.type.empty() && n.hasUrl)) && !n.url.empty()) {
      tree_.addLink(n.parent, std::move(n.name), std::move(n.url), n.added, n.lastUsed);
    }
    return true;
  }
  bool start_array(std::size_t) override {
    Level l;
    if (!stack_.empty() && stack_.back().kind == Kind::Node && key_ == "children" && stack_.back().folder < 0 &&
        (stack_.back().type.empty() || stack_.back().type == "folder")) {
      Level& n = stack_.back();
      // A root met again (the account's file after the device's) goes on
      // in the folder the first one made.
      if (n.root) n.folder = topFolder(n.name);
      n.reused = n.folder >= 0;
      if (n.folder < 0) {
        n.folder = tree_.addFolder(n.parent, n.root ? n.name : std::string(), n.added);
        if (n.root) roots_.emplace_back(n.name, n.folder);
      }
      l.kind = Kind::Children;
      l.folder = n.folder;
    }
    stack_.push_back(std::move(l));
    return true;
  }
  bool end_array() override {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  enum class Kind { Skip, Document, Roots, Node, Children };
  struct Level {
    Kind kind = Kind::Skip;
    int parent = 0;   // nodes: the folder they are in
    int folder = -1;  // a folder node's index once its list began; a list's folder
    bool root = false, hasUrl = false;
    bool custom = false;  // roots: Opera's own, in "custom_root"
    bool reused = false;  // a root's folder made by an earlier file
    std::string type, name, url;
    std::int64_t added = 0, lastUsed = 0;
  };

  // The roots that hold the user's bookmarks. Opera keeps three more in its
  // "custom_root": its own folders, the unsorted bookmarks (saved with the
  // heart) and the speed dials; not its trash, nor its pinboards (notes and
  // pictures, not bookmarks).
  static std::string rootTitle(const std::string& key, bool custom) {
    if (custom) {
      if (key == "userRoot") return utf8(u8"我的文件夹");
      if (key == "unsorted") return utf8(u8"未分类书签");
      if (key == "speedDial") return utf8(u8"快速拨号");
      return {};
    }
    if (key == "bookmark_bar") return utf8(u8"书签栏");
    if (key == "other") return utf8(u8"其他书签");
    if (key == "synced") return utf8(u8"移动设备书签");
    return {};
  }
  int topFolder(const std::string& title) const {
    for (const auto& [t, i] : roots_) {
      if (t == title && i < static_cast<int>(tree_.nodes().size())) return i;
    }
    return -1;
  }
  bool number(std::int64_t v) {
    if (stack_.empty() || stack_.back().kind != Kind::Node) return true;
    if (key_ == "date_added") stack_.back().added = microsSince1970Of1601(v);
    if (key_ == "date_last_used") stack_.back().lastUsed = microsSince1970Of1601(v);
    return true;
  }

  Tree& tree_;
  std::vector<std::pair<std::string, int>> roots_;  // each root's title and node
  std::vector<Level> stack_;
  std::string key_;
  bool sawRoots_ = false, wasObject_ = false;
};

}  // namespace

bool addChromiumBookmarks(Tree& tree, std::string_view text, std::string& error) {
  // A file that fails half-way leaves nothing of its own: its nodes are
  // only ever added at the end, and the roots met again stay as they were.
  const std::size_t before = tree.nodes().size();
  Builder builder(tree);
  if (!nlohmann::json::sax_parse(text.begin(), text.end(), &builder) || !builder.wasObject()) {
    tree.truncate(before);
    error = "书签文件已损坏";
    return false;
  }
  if (!builder.sawRoots()) {
    tree.truncate(before);
    error = "书签文件里没有书签";
    return false;
  }
  return true;
}

std::optional<Tree> readChromiumBookmarks(std::string_view text, std::string& error) {
  Tree tree;
  if (!addChromiumBookmarks(tree, text, error)) return std::nullopt;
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

// A browser's bookmarks as read from its own files, before they meet the
// store: one flat list of nodes in the browser's order, each naming its
// parent by index (a tree of any depth is walked and freed without
// recursion). Texts are UTF-8 as the browsers write them; times are
// microseconds since 1970-01-01 UTC, 0 where the browser has none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lh::browsers {

struct Node {
  int parent = -1;  // index of the folder holding it; -1 for the top
  bool folder = false;
  std::string title;
  std::string url;            // links only
  std::int64_t added = 0;     // microseconds since 1970 UTC
  std::int64_t lastVisit = 0;
  std::int32_t visits = 0;
};

class Tree {
 public:
  // The top folder (the profile) is node 0.
  Tree() { nodes_.push_back(Node{-1, true, {}, {}, 0, 0, 0}); }

  int addFolder(int parent, std::string title, std::int64_t added);
  int addLink(int parent, std::string title, std::string url, std::int64_t added, std::int64_t lastVisit = 0,
              std::int32_t visits = 0);

  // Takes back the last node added (a folder that came out empty).
  void dropLast();
  // Takes back every node from `size` on (a file that failed half-way).
  void truncate(std::size_t size);

  const std::vector<Node>& nodes() const { return nodes_; }
  Node& node(int i) { return nodes_[static_cast<std::size_t>(i)]; }
  // Each node's members, in the order they were added.
  std::vector<std::vector<int>> children() const;
  int links() const { return links_; }
  int folders() const { return static_cast<int>(nodes_.size()) - 1 - links_; }

 private:
  std::vector<Node> nodes_;
  int links_ = 0;
};

// A UTF-8 literal (u8"…") as the tree's texts hold it; the program's own
// literals are compiled to GBK.
inline std::string utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Microseconds since 1601-01-01 UTC (Chromium's times) to microseconds
// since 1970; 0 stays 0 (unset), and so does a time before 1970.
std::int64_t microsSince1970Of1601(std::int64_t micros1601);

}  // namespace lh::browsers

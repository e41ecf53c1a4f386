#include "browsers/tree.h"

#include <algorithm>

namespace lh::browsers {

int Tree::addFolder(int parent, std::string title, std::int64_t added) {
  nodes_.push_back(Node{parent, true, std::move(title), {}, added, 0, 0});
  return static_cast<int>(nodes_.size()) - 1;
}

int Tree::addLink(int parent, std::string title, std::string url, std::int64_t added, std::int64_t lastVisit,
                  std::int32_t visits) {
  nodes_.push_back(Node{parent, false, std::move(title), std::move(url), added, lastVisit, visits});
  ++links_;
  return static_cast<int>(nodes_.size()) - 1;
}

void Tree::dropLast() {
  if (nodes_.size() <= 1) return;
  if (!nodes_.back().folder) --links_;
  nodes_.pop_back();
}

void Tree::truncate(std::size_t size) {
  while (nodes_.size() > std::max<std::size_t>(size, 1)) dropLast();
}

std::vector<std::vector<int>> Tree::children() const {
  std::vector<std::vector<int>> out(nodes_.size());
  for (std::size_t i = 1; i < nodes_.size(); ++i) {
    const int p = nodes_[i].parent;
    if (p >= 0 && static_cast<std::size_t>(p) < nodes_.size()) out[static_cast<std::size_t>(p)].push_back(static_cast<int>(i));
  }
  return out;
}

std::int64_t microsSince1970Of1601(std::int64_t micros1601) {
  // 369 years, 89 of them leap years: 134,774 days.
  constexpr std::int64_t kShift = 11644473600LL * 1000000LL;
  return micros1601 <= kShift ? 0 : micros1601 - kShift;
}

}  // namespace lh::browsers

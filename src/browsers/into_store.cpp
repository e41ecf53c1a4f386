#include "browsers/into_store.h"

#include <algorithm>
#include <vector>

#include "text/codepage.h"

namespace lh::browsers {

store::ImportCounts addBrowserTree(store::BookmarkStore& store, const Tree& tree, const std::string& category,
                                   const TreeDates& dates, const std::function<void(int percent)>& progress) {
  return addBrowserTrees(store, {{&tree, category}}, dates, progress);
}

store::ImportCounts addBrowserTrees(store::BookmarkStore& store, const std::vector<ProfileTree>& trees,
                                    const TreeDates& dates, const std::function<void(int percent)>& progress) {
  if (!store::canAddBookmarks(store)) return {};
  const auto oleOf = [&](std::int64_t micros) { return micros > 0 && dates.oleOf ? dates.oleOf(micros) : 0.0; };
  std::size_t total = 0, done = 0;
  for (const ProfileTree& t : trees) total += t.tree->nodes().size();
  int shown = -1;
  const auto step = [&] {
    ++done;
    const int percent = static_cast<int>(100 * static_cast<unsigned long long>(done) / std::max<std::size_t>(total, 1));
    if (progress && percent != shown) progress(shown = percent);
  };

  store::BookmarkAdder adder(store);
  for (const ProfileTree& profile : trees) {
    const Tree& tree = *profile.tree;
    const std::vector<std::vector<int>> children = tree.children();
    adder.enterFolder(profile.category, dates.now, dates.now);
    // Depth first without recursion. A folder's links are added when it is
    // entered; its folders come after, taken from the stack in reverse,
    // since each new folder goes first in its parent's list. -1 on the stack
    // closes the folder entered before its members were pushed (the
    // profile's category last).
    std::vector<int> stack{0};
    while (!stack.empty()) {
      const int at = stack.back();
      stack.pop_back();
      if (at < 0) {
        adder.closeFolder();
        continue;
      }
      const Node& folder = tree.nodes()[static_cast<std::size_t>(at)];
      if (at != 0) {
        const double added = folder.added > 0 ? oleOf(folder.added) : dates.now;
        adder.enterFolder(text::utf8ToGbk(folder.title), added, added);
      }
      step();
      stack.push_back(-1);
      for (int k : children[static_cast<std::size_t>(at)]) {
        const Node& n = tree.nodes()[static_cast<std::size_t>(k)];
        if (n.folder) {
          stack.push_back(k);
          continue;
        }
        const double added = n.added > 0 ? oleOf(n.added) : dates.now;
        const double lastVisit = n.lastVisit > 0 ? oleOf(n.lastVisit) : n.visits > 0 ? added : 0.0;
        static_cast<void>(adder.addLink(text::utf8ToGbk(n.title), text::utf8ToGbk(n.url), added, lastVisit, n.visits,
                                        {}, true));
        step();
      }
    }
  }
  return adder.finish();
}

}  // namespace lh::browsers

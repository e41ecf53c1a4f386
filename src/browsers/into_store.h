// A browser profile's tree into the store: one category at the root for the
// profile, its folders and links inside, as the import of a bookmark file
// adds them, with each bookmark's date added, visit count and last visit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "browsers/tree.h"
#include "store/bookmark_file.h"

namespace lh::browsers {

struct TreeDates {
  // The local OLE date of a moment in microseconds since 1970 UTC.
  std::function<double(std::int64_t micros)> oleOf;
  // What a bookmark the browser gives no date added gets (the import's now).
  double now = 0.0;
};

// Adds `tree` under a root category named `category` (store text), made
// when the root has none of that name; a second addition of the same
// profile goes into the categories of the first and adds only the addresses
// not saved yet. Folders keep the browser's order, and come before the links
// of their folder (as the program's lists hold them); a link without a title
// is named by its address. Ends by writing the store file (saveAll; when that
// fails, the store goes back to its files). `progress` hears the percentage
// of the tree done, each time it changes; it must not change the store.
[[nodiscard]] store::ImportCounts addBrowserTree(store::BookmarkStore& store, const Tree& tree,
                                                 const std::string& category, const TreeDates& dates,
                                                 const std::function<void(int percent)>& progress = {});

// Several profiles at once, each into its category, written in one store
// file.
struct ProfileTree {
  const Tree* tree;
  std::string category;
};
[[nodiscard]] store::ImportCounts addBrowserTrees(store::BookmarkStore& store, const std::vector<ProfileTree>& trees,
                                                  const TreeDates& dates,
                                                  const std::function<void(int percent)>& progress = {});

}  // namespace lh::browsers

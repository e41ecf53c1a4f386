// Any bytes as a browser's files: as a Chromium "Bookmarks" file read into
// a tree, which goes into a small store whose file then loads back the same,
// a second time adding nothing; as a "Local State" and a Firefox
// profiles.ini, from which the profiles are found; and as a store file (a
// copy among the backups) whose tree is added to a small store, which then
// loads back the same. The first byte chooses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "browsers/chromium.h"
#include "browsers/into_store.h"
#include "browsers/profiles.h"
#include "store_fuzz.h"
#include "text/memory_filesystem.h"

using namespace lh;

namespace {

constexpr const char* kStore = "D:\\data\\udb";
constexpr const char* kLog = "D:\\data\\bein";

void check(bool ok) {
  if (!ok) std::abort();
}

void asBookmarks(std::string_view bytes) {
  std::string error;
  const auto tree = browsers::readChromiumBookmarks(bytes, error);
  if (!tree) {
    check(!error.empty());
    return;
  }
  for (const browsers::Node& n : tree->nodes()) check(n.parent < static_cast<int>(tree->nodes().size()));
  {
    // The same file again, as an account's beside the device's: every link
    // twice, the roots once; and its first half, which fails or adds, never
    // changes what was there.
    int roots = 0;
    for (const browsers::Node& n : tree->nodes()) roots += n.folder && n.parent == 0;
    browsers::Tree twice = *tree;
    check(browsers::addChromiumBookmarks(twice, bytes, error));
    check(twice.links() == 2 * tree->links() && twice.folders() == 2 * tree->folders() - roots);
    browsers::Tree half = *tree;
    if (!browsers::addChromiumBookmarks(half, bytes.substr(0, bytes.size() / 2), error)) {
      check(half.nodes().size() == tree->nodes().size() && half.links() == tree->links());
      for (std::size_t i = 0; i < half.nodes().size(); ++i) {
        check(half.nodes()[i].title == tree->nodes()[i].title && half.nodes()[i].added == tree->nodes()[i].added);
      }
    }
  }
  text::MemoryFileSystem fs;
  fs.files[kStore] = fuzz::fixedEntries();
  store::BookmarkStore s(fs, kStore, kLog);
  s.load();
  int last = -1;
  const browsers::TreeDates dates{[](std::int64_t micros) { return 25569.0 + static_cast<double>(micros) / 86400e6; },
                                  46000.0};
  const store::ImportCounts first = browsers::addBrowserTree(s, *tree, "Fuzz", dates, [&](int percent) {
    check(percent > last && percent <= 100);
    last = percent;
  });
  check(first.saved);
  check(first.links + first.duplicates <= tree->links());
  store::BookmarkStore again(fs, kStore, kLog);
  again.load();
  check(again.count() == s.count());
  for (store::EntryId id = 1; id <= s.count(); ++id) check(again.line(id) == s.line(id));
  // The same profile again: nothing new.
  const int before = s.count();
  const store::ImportCounts second = browsers::addBrowserTree(s, *tree, "Fuzz", dates);
  check(second.links == 0);
  check(s.count() == before || second.folders > 0);
}

void asProfileLists(std::string_view bytes) {
  text::MemoryFileSystem fs;
  const std::string local = "C:\\L", roaming = "C:\\R";
  const std::string userData = local + "\\Google\\Chrome\\User Data";
  fs.directories.insert(userData);
  fs.files[userData + "\\Local State"] = std::string(bytes);
  fs.files[userData + "\\Default\\Bookmarks"] = "{}";
  fs.files[roaming + "\\Mozilla\\Firefox\\profiles.ini"] = std::string(bytes);
  for (const browsers::Profile& p : browsers::findProfiles(fs, {local, roaming})) {
    check(!p.browser.empty() && !p.name.empty() && !p.folder.empty());
  }
}

void asStoreCopy(std::string_view bytes) {
  text::MemoryFileSystem fs;
  fs.files[kStore] = fuzz::fixedEntries();
  store::BookmarkStore s(fs, kStore, kLog);
  s.load();
  int last = -1;
  const store::ImportCounts counts = store::addStoreTree(s, bytes, "restored", [&](int percent) {
    check(percent > last && percent <= 100);
    last = percent;
  });
  if (!counts.saved) return;
  store::BookmarkStore again(fs, kStore, kLog);
  again.load();
  check(again.count() == s.count());
  for (store::EntryId id = 1; id <= s.count(); ++id) check(again.line(id) == s.line(id));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 2) {
    asStoreCopy(bytes);
  } else if (data[0] & 1) {
    asProfileLists(bytes);
  } else {
    asBookmarks(bytes);
  }
  return 0;
}

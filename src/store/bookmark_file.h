// The HTML bookmark file browsers write and read (the NETSCAPE-Bookmark-file-1
// form): writing the root's tree to one, and adding the folders and links of
// one under the root. Only bytes in and out: choosing the file, reading and
// writing it, showing the progress and fetching the new sites' icons are the
// caller's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "store/bookmark_store.h"

namespace lh::store {

// Dates in the file are whole seconds after 1970-01-01 08:00:00 local time,
// whatever the computer's time zone: as an OLE date, 25569 + 8/24.
inline constexpr double kFileSecondsMoment = 25569.0 + 8.0 / 24.0;

// The seconds written for an OLE date: (date - moment) in seconds plus
// 1/172800 (so that a date a rounding error short of a whole second still
// gives that second), rounded down. A value that does not fit in a signed 32-bit
// number (the zero date of a bookmark never visited is about -2.2e9) is
// written as 0.
std::int32_t fileSecondsOf(double oleDate);

// The OLE date of a number of seconds read from a file, clamped to the
// store's range of dates.
double oleDateOfFileSeconds(long long seconds);

// The whole bookmark file for the root's tree, in UTF-8 with the browsers'
// declaration of it and CR LF line ends:
// a folder line, a list of its members and the list's end for each category,
// a link line for each bookmark and each separator (which has neither address
// nor title), members in list order at any depth. Entries that are not there
// or destroyed are left out; a category reached a second time (a damaged store
// listing one inside itself) is written only the first time.
std::string exportBookmarkFile(const BookmarkStore& store);


struct ImportCounts {
  int folders = 0;     // categories created
  int links = 0;       // bookmarks created
  int duplicates = 0;  // links skipped because their address was already there
  // The store file was written with them (the import writes no log
  // records: without it, they would be gone at the next start).
  bool saved = false;
};

// Whether folders and links can be added now (not loading, not read-only,
// no changes waiting for a fold that works, a root there).
bool canAddBookmarks(const BookmarkStore& store);

// Adds folders and links to the store under the root, as the import of a
// bookmark file does: titles cleaned (cleanTitle, made line-safe), each
// new folder first in its parent's list, each link last in its parent's
// list, a link whose address a bookmark of the store (or an earlier link)
// already has skipped. Only for a store canAddBookmarks allows. Texts are
// the store's (GBK).
class BookmarkAdder {
 public:
  explicit BookmarkAdder(BookmarkStore& store);

  // A new category in the current one, entered. An empty name makes none:
  // what follows goes to the current one until the matching close.
  void openFolder(std::string name, double added, double lastVisit);
  // Enters the category of that name in the current one that was there
  // before, or one made when the first bookmark goes into it: a second
  // addition of the same tree goes into the first one's categories, and a
  // folder with nothing new in it is not made. Folders are entered in the
  // reverse of their order (each new one goes first): the n-th of a name
  // entered goes into the n-th category of that name from the list's end.
  void enterFolder(std::string name, double added, double lastVisit);
  // Back to the category the current one is in (the root when there is
  // none).
  void closeFolder();
  // A bookmark last in the current category; false when skipped (no title,
  // or an address already saved). `namedByAddress`: a title that is empty
  // (or cleans to nothing) gives way to the address.
  bool addLink(std::string title, std::string address, double added, double lastVisit, std::int32_t visits,
               std::string note = {}, bool namedByAddress = false);

  // Writes the store file (saveAll) and says what was added; when that
  // fails, the store is loaded again from its files (the additions gone).
  ImportCounts finish();

 private:
  struct Level {
    EntryId id = 0;
    Entry* entry = nullptr;
    // Entered, not made yet (enterFolder): made with these once a bookmark
    // goes into it; an empty name stands for the category below it.
    bool pending = false;
    std::string name;
    double added = 0.0, lastVisit = 0.0;
  };
  struct Named {
    std::vector<EntryId> ids;
    std::size_t taken = 0;
  };
  const Level& parent() const { return stack_.empty() ? root_ : stack_.back(); }
  // A new entry in `into` (its line and the list's not yet written).
  Level newEntryIn(const Level& into, EntryKind kind, std::string title, double added, double lastVisit);
  Level makeFolder(const Level& into, std::string name, double added, double lastVisit);
  void makePendingFolders();

  BookmarkStore& store_;
  EntryId firstNew_;  // the first entry this adder made
  Level root_;
  // The categories being added to, innermost last; when it is empty (more
  // closes than folders) links go to the root.
  std::vector<Level> stack_;
  std::unordered_set<std::string> addresses_;
  // Per category entered into: its categories of before, by name.
  std::unordered_map<EntryId, std::unordered_map<std::string, Named>> existing_;
  ImportCounts counts_;
};

// Adds the tree of another store file (a copy among the backups) under a new
// root category `folder`: its root's tree, and what its recycle bin holds
// in a folder "回收站", as the import adds a bookmark file's (saved
// addresses skipped, nothing removed), each bookmark with its note, dates
// and visits. Written as importBookmarkFile writes; `progress` as there.
// Nothing for bytes that load as no store.
[[nodiscard]] ImportCounts addStoreTree(BookmarkStore& store, std::string_view storeBytes, const std::string& folder,
                                        const std::function<void(int percent)>& progress = {});

// Adds the folders and links of a bookmark file to the store under the root:
// each folder first in its parent's list (so sub-folders come out in the
// reverse of the file's order), each link last in its parent's list, a link
// whose address a bookmark of the store (or an earlier link of the file)
// already has skipped. The file may be GBK, or UTF-8 (told by a byte-order
// mark or the browsers' charset line). Ends by writing the store file
// (saveAll), or, when that fails, by loading the store again from its files
// (the import gone); the caller compacts the store before and redraws after.
// `progress` hears the percentage of lines read, each time it changes; it
// must not change the store (the import holds its categories' entries). A
// store that is loading or read-only, or has no root, is left alone.
[[nodiscard]] ImportCounts importBookmarkFile(BookmarkStore& store, std::string_view bytes,
                                const std::function<void(int percent)>& progress = {});

}  // namespace lh::store

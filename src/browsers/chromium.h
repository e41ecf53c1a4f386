// The bookmarks of a Chromium-family browser (Chrome, Edge, Brave, Vivaldi,
// Opera, Chromium and the browsers built on them): the profile's
// "Bookmarks" file (JSON) and the visits its "History" database holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "browsers/tree.h"

namespace lh::browsers {

// The tree of the three roots the browser shows the user, found by their
// keys: "bookmark_bar", "other" and "synced" (the file names them in the
// browser's language; they are named here as the program names them), and
// Opera's "userRoot", "unsorted" and "speedDial" in its "custom_root".
// Other roots (Vivaldi's and Opera's "trash": what the user deleted, Opera's
// pinboards) are left out. A root
// holding nothing is left out too. Times: "date_added" and "date_last_used"
// (microseconds since 1601, as decimal strings). Nothing when the text is
// not such a file; `error` then says why.
std::optional<Tree> readChromiumBookmarks(std::string_view json, std::string& error);

// Adds a second such file to `tree`: its roots go on in the folders of the
// same roots (the bookmarks a Chromium profile keeps in the user's account,
// "AccountBookmarks", beside those of the device). `tree` is unchanged when
// the file cannot be read.
bool addChromiumBookmarks(Tree& tree, std::string_view json, std::string& error);

struct Visits {
  std::int32_t count = 0;
  std::int64_t last = 0;  // microseconds since 1970 UTC
};
using VisitsByUrl = std::unordered_map<std::string, Visits>;

// The visit counts and last visits of the History database's "urls" table,
// read from the database file at `path` (UTF-8; a copy: the browser keeps
// its own locked). Nothing when it cannot be read as one.
std::optional<VisitsByUrl> readChromiumHistory(const std::string& path, std::string& error);

// Each link's visit count from the History, and its last visit: the later
// of the History's and the bookmark's own "date_last_used".
void addVisits(Tree& tree, const VisitsByUrl& visits);

}  // namespace lh::browsers

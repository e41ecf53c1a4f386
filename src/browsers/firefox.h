// The bookmarks of a Firefox profile: its "places.sqlite" database (read
// from a copy made with its write-ahead log, DatabaseCopy).
#pragma once

#include <optional>
#include <string>

#include "browsers/tree.h"

namespace lh::browsers {

// The trees of the menu, the toolbar, "other bookmarks" and the mobile
// bookmarks, found by their guids (the database names them for itself; they
// are named here as the program names them), each left out when it holds
// nothing. Titles are the bookmarks' own; visit counts and last visits are
// their places'. Left out: the tags (a root of their own), "place:"
// queries, separators, and the old organiser's left-pane folder (a child of
// the database's root, outside the four). Nothing when the file cannot be
// read as such a database; `error` then says why.
std::optional<Tree> readFirefoxPlaces(const std::string& path, std::string& error);

}  // namespace lh::browsers

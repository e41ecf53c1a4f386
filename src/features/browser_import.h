// Bookmarks straight from the installed browsers. The bottom bar's "导入"
// opens a page listing the browser profiles found on this computer, each
// with its number of bookmarks (counted on a worker), ten to a page ("更多"
// turns it), "从浏览器导入" on top (every profile in one click) and the
// HTML file as before after them; with
// no profile found it goes straight to the file dialog. A profile is read
// whole first (its databases from copies) and then added as the import of
// a bookmark file adds one, into a root category of its own, with each
// bookmark's date added, visits and last visit. A profile that cannot be
// read is named in a message with the reason, and nothing of it is added.
// A first run (a store of the fixed entries alone) with profiles found
// opens the page by itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "browsers/into_store.h"
#include "browsers/profiles.h"
#include "features/exchange.h"
#include "features/look.h"
#include "features/overlay_pages.h"
#include "platform/platform.h"
#include "ui/controls.h"

namespace lh::features {

class BrowserImport {
 public:
  // `scratch`: the disk and folder the browsers' databases are copied to.
  BrowserImport(platform::Platform& platform, text::FileSystem& fs, browsers::Scratch scratch,
                store::BookmarkStore& store, OverlayPages& pages, Exchange& exchange, Pictures& pictures);
  ~BrowserImport();

  // "导入" clicked.
  void open();
  // After the start: the page for a store that holds nothing yet.
  void offerAtFirstRun();

  // Adds profile `i` of those found (on any page), or all of them; false
  // when nothing was added.
  bool importProfile(std::size_t i);
  bool importAll();

  const std::vector<browsers::Profile>& profiles() const { return profiles_; }
  ui::Label& allLabel() { return *all_; }
  ui::Label& row(int i) { return *rows_[static_cast<std::size_t>(i)]; }
  ui::Label& htmlRow() { return *html_; }
  ui::Label& status() { return *status_; }
  ui::Label& moreLabel() { return *more_; }

 private:
  void find();
  void show();
  void showRows();
  void showMore();
  bool import(const std::vector<std::size_t>& which);

  platform::Platform& platform_;
  text::FileSystem& fs_;
  browsers::Scratch scratch_;
  store::BookmarkStore& store_;
  OverlayPages& pages_;
  Exchange& exchange_;
  std::unique_ptr<platform::Worker> counter_;
  std::vector<browsers::Profile> profiles_;
  std::vector<int> counts_;  // -1 while counting, -2 unreadable
  ui::Label* all_ = nullptr;
  std::vector<ui::Label*> rows_;
  ui::Label* html_ = nullptr;
  ui::Label* status_ = nullptr;
  ui::Label* more_ = nullptr;
  std::size_t first_ = 0;  // the profile on the page's first row
  bool swept_ = false;
};

}  // namespace lh::features

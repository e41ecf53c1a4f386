/*
 * Shows a page of the browser profiles found on this computer and adds one profile, or all of
 * them, to the bookmark store through Exchange. find() locates the profiles and starts a worker
 * that counts each profile's links; the worker's delivery fills counts_ and redraws the rows.
 * showRows() and showMore() page through profiles_ in steps of rows_.size(), with first_ marking
 * the page's first profile. import() reads the chosen profiles whole and hands
 * Exchange::addBookmarks one addition that adds every tree it read.
 */
#include "features/browser_import.h"

#include <algorithm>

#include "text/oledate.h"
#include "ui/layout.h"

namespace lh::features {

namespace {

// The link colour is used for the clickable labels, the text colour for the status line.
constexpr std::uint32_t kLinkColour = 0xA06030, kTextColour = 0x515151;

}  // namespace

BrowserImport::BrowserImport(platform::Platform& platform, text::FileSystem& fs, browsers::Scratch scratch,
                             store::BookmarkStore& store, OverlayPages& pages, Exchange& exchange, Pictures& pictures)
    : platform_(platform),
      fs_(fs),
      scratch_(std::move(scratch)),
      store_(store),
      pages_(pages),
      exchange_(exchange),
      counter_(platform.createWorker()) {
  auto& raster = platform.textRasterizer();
  auto& page = pages_.page(OverlayPages::Browsers);
  auto& box = page.add<ui::PictureBox>("图片框浏览器");
  box.setBounds(0, 60, kMainWidth, layout::kBrowserStatusTop + 30);
  box.setBackground(0xFFFFFF);
  all_ = &addLabel(box, "标签浏览器全部", "从浏览器导入", kLinkColour, {20, 14, 200, 16}, raster);
  all_->onClick = [this] { importAll(); };
  for (int i = 0; i < layout::kBrowserRows; ++i) {
    ui::Label& row = addLabel(box, "标签浏览器行", "", kLinkColour,
                              {20, layout::kBrowserRowsTop + i * layout::kBrowserRowHeight, 300, 16}, raster);
    // The click adds first_ + i at the time of the click, so the same row adds another profile
    // after "更多" turns the page.
    row.onClick = [this, i] { importProfile(first_ + static_cast<std::size_t>(i)); };
    rows_.push_back(&row);
  }
  html_ = &addLabel(box, "标签浏览器html", "从 HTML 文件导入…", kLinkColour, {20, layout::kBrowserRowsTop, 300, 16}, raster);
  html_->onClick = [this] {
    if (exchange_.importing()) return;
    pages_.hide();
    exchange_.importBookmarks();
  };
  status_ = &addLabel(box, "标签浏览器状态", "", kTextColour, {20, layout::kBrowserStatusTop, 200, 16}, raster);
  more_ = &addLabel(box, "标签浏览器更多", "更多", kLinkColour, {270, layout::kBrowserStatusTop, 50, 16}, raster);
  more_->onClick = [this] { showMore(); };
  more_->setVisible(false);
  auto& close = box.add<ui::ImageButton>("fl图形按钮浏览器");
  close.setBounds(250, 10, 70, 20);
  close.setPictures(pictures(resources::Resource::CancelButton), pictures(resources::Resource::CancelButtonHover));
  close.onClick = [this] {
    if (!exchange_.importing()) pages_.hide();
  };
}

BrowserImport::~BrowserImport() = default;

void BrowserImport::find() {
  const browsers::UserFolders folders{platform_.userFolder(platform::Platform::UserFolder::LocalAppData),
                                      platform_.userFolder(platform::Platform::UserFolder::RoamingAppData)};
  if (!swept_) {
    // No copy of this run's is there yet: what is there was left by one
    // that ended before it removed its copies.
    browsers::sweepScratch(scratch_);
    // Only the first find() sweeps; a later one would remove copies this run still needs.
    swept_ = true;
  }
  profiles_ = browsers::findProfiles(fs_, folders);
  first_ = 0;
  // Every count starts at -1, so the rows show no number until the worker's delivery replaces
  // counts_.
  counts_.assign(profiles_.size(), -1);
  // Counted off the GUI thread: a profile's databases are copied to be read.
  text::FileSystem& fs = fs_;
  const browsers::Scratch scratch = scratch_;
  // The worker reads its own copies, so a later find() can replace profiles_ while it runs.
  const std::vector<browsers::Profile> profiles = profiles_;
  counter_->start([&fs, scratch, profiles, this](const platform::CancelFlag& cancel) -> platform::Worker::Delivery {
    std::vector<int> counts;
    for (const browsers::Profile& p : profiles) {
      if (cancel.raised()) return {};
      std::string error;
      const auto tree = browsers::readProfile(fs, p, scratch, error, false);
      // A profile that cannot be read counts -2, which showRows() shows as "无法读取".
      counts.push_back(tree ? tree->links() : -2);
    }
    return [this, counts] {
      counts_ = counts;
      showRows();
    };
  });
}

void BrowserImport::showMore() {
  if (exchange_.importing()) return;
  first_ += rows_.size();
  // With 10 rows and 23 profiles, first_ goes 0, 10, 20, then 30 ≥ 23 wraps it back to 0.
  if (first_ >= profiles_.size()) first_ = 0;  // round to the first page again
  showRows();
}

void BrowserImport::showRows() {
  // A page of profiles; "更多" turns to the next when there are more.
  const std::size_t shown = std::min(rows_.size(), profiles_.size() - std::min(first_, profiles_.size()));
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    std::string text;
    if (i < shown) {
      const std::size_t at = first_ + i;
      text = profiles_[at].category();
      // A count missing or still -1 adds nothing to the profile's name.
      const int n = at < counts_.size() ? counts_[at] : -1;
      if (n >= 0) text += "  " + std::to_string(n) + " 个书签";
      if (n == -2) text += "  无法读取";
    }
    rows_[i]->setCaption(text);
    rows_[i]->setVisible(!text.empty());
  }
  // The HTML row moves up to sit right under the last shown row, so on a short page no gap is
  // left.
  html_->setBounds(20, layout::kBrowserRowsTop + static_cast<int>(shown) * layout::kBrowserRowHeight, 300, 16);
  more_->setVisible(profiles_.size() > rows_.size());
}

void BrowserImport::show() {
  showRows();
  status_->setCaption("");
  pages_.show(OverlayPages::Browsers);
}

void BrowserImport::open() {
  if (exchange_.importing()) return;
  find();
  // With no profile found, the file dialog opens instead of an empty page.
  if (profiles_.empty()) {
    exchange_.importBookmarks();
    return;
  }
  show();
}

void BrowserImport::offerAtFirstRun() {
  // Only a store holding nothing beyond its fixed entries is offered the page.
  if (store_.count() > store::kLastFixedEntry || exchange_.importing()) return;
  find();
  if (!profiles_.empty()) show();
}

bool BrowserImport::importProfile(std::size_t i) {
  if (i >= profiles_.size()) return false;
  return import({i});
}

bool BrowserImport::importAll() {
  std::vector<std::size_t> all;
  for (std::size_t i = 0; i < profiles_.size(); ++i) all.push_back(i);
  return !all.empty() && import(all);
}

bool BrowserImport::import(const std::vector<std::size_t>& which) {
  if (exchange_.importing()) return false;
  counter_->cancel();
  std::vector<browsers::Tree> trees;
  std::vector<browsers::ProfileTree> adding;
  std::string refused;
  // The reserve keeps trees from reallocating, because adding holds &trees.back() for each tree
  // read; without it the earlier pointers would dangle.
  const auto read = [&]() -> std::optional<Exchange::Addition> {
    // Each profile whole or not at all; those read are added together.
    trees.reserve(which.size());
    for (std::size_t i : which) {
      std::string error;
      std::optional<browsers::Tree> tree = browsers::readProfile(fs_, profiles_[i], scratch_, error);
      // The window's messages are handled between profiles, since each one is read on this thread.
      platform_.processPendingMessages();
      if (!tree) {
        // The reasons are gathered one per line for the single message shown after the addition.
        refused += (refused.empty() ? "" : "\r\n") + profiles_[i].category() + "：" + error;
        continue;
      }
      trees.push_back(std::move(*tree));
      adding.push_back({&trees.back(), profiles_[i].category()});
    }
    // With nothing read, addBookmarks adds nothing and the status shows its failure text.
    if (adding.empty()) return std::nullopt;
    // The addition holds adding by reference; it is called inside addBookmarks, while import() is
    // still running.
    return [this, &adding](const std::function<void(int)>& progress) {
      const browsers::TreeDates dates{text::oleFromUtcMicros, platform_.oleNow()};
      return browsers::addBrowserTrees(store_, adding, dates, progress);
    };
  };
  const bool added = exchange_.addBookmarks(read, {OverlayPages::Browsers, status_, "导入...", "导入成功", "导入失败"});
  // The refused profiles are named even when the others were added.
  if (!refused.empty()) platform_.messageBox("无法导入：" + refused, "信息：");
  return added;
}

}  // namespace lh::features

// The browsers' bookmarks through the program: the import page lists the
// profiles found with their counts, a row imports one whole with its
// visits, a second import adds nothing, a profile that cannot be read is
// named with the reason and adds nothing, and a first run offers them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "../support/files.h"
#include "../support/temp_dir.h"
#include "app_fixture.h"
#include "browsers/chromium.h"
#include "browsers/firefox.h"
#include "browsers/sqlite_db.h"
#include "text/codepage.h"
#include "text/oledate.h"
#include "ui/layout.h"

namespace lh::app {
namespace {

using namespace simtest;

const std::string kFixtures = std::string(LH_FIXTURES) + "/profiles/";
const std::string kChrome = "C:\\Users\\user\\AppData\\Local\\Google\\Chrome\\User Data";
const std::string kFirefox = "C:\\Users\\user\\AppData\\Roaming\\Mozilla\\Firefox";
const std::string kChromeCategory = "Chrome \xA1\xAA \xB8\xF6\xC8\xCB\xD7\xCA\xC1\xCF 1";  // Chrome — 个人资料 1
const std::string kFirefoxCategory = "Firefox \xA1\xAA default-release";

class BrowserImportTest : public StartUp {
 protected:
  std::unique_ptr<text::FileSystem> disk = text::makeRealFileSystem();
  test::TempDir temp;

  void SetUp() override {
    StartUp::SetUp();
    sim.tempFolder = temp.path();
    // Chrome's first profile, named in Chinese, and Firefox's.
    fs.files[kChrome + "\\Local State"] =
        R"({"profile":{"info_cache":{"Default":{"name":")" + text::gbkToUtf8("个人资料 1") + R"("}}}})";
    fs.files[kChrome + "\\Default\\Bookmarks"] = test::readFile(kFixtures + "chrome-zhCN-2020_Bookmarks.json");
    fs.directories.insert(kChrome);
    fs.files[kFirefox + "\\profiles.ini"] =
        "[General]\r\nStartWithLastProfile=1\r\n\r\n[Profile0]\r\nName=default-release\r\nIsRelative=1\r\n"
        "Path=Profiles/abcd.default-release\r\n";
    fs.files[kFirefox + "\\Profiles\\abcd.default-release\\places.sqlite"] =
        test::readFile(kFixtures + "firefox-esr-2019_places.sqlite");
  }
  void startWithScratch() {
    settings.scratchDisk = disk.get();
    start();
    sim.advance(300);
  }
  void click(ui::Label& l) { clickLabel(l); }
  // The bookmarks below a category, at any depth, by address.
  std::map<std::string, const store::Entry*> bookmarksIn(store::EntryId category) {
    std::map<std::string, const store::Entry*> found;
    store::walkMembers(app->store(), category, [&](store::EntryId k) {
      const store::Entry& e = app->store().entry(k);
      if (e.isBookmark()) found.emplace(std::string(e.url.view()), &e);
      return e.isCategory();
    });
    return found;
  }
  std::optional<browsers::Tree> firefoxTree() {
    browsers::DatabaseCopy copy(*disk, kFixtures + "firefox-esr-2019_places.sqlite", *disk, temp.path());
    std::string error;
    return browsers::readFirefoxPlaces(copy.path(), error);
  }
};

TEST_F(BrowserImportTest, ThePageListsTheProfilesWithCountsAndARowImportsOneWholeOnce) {
  startWithScratch();
  click(app->exchange().importLabel());
  ASSERT_EQ(app->overlay().shown(), features::OverlayPages::Browsers);
  ASSERT_EQ(app->browserImport().profiles().size(), 2u);
  EXPECT_EQ(app->browserImport().row(0).caption(), kChromeCategory);  // counted on the worker
  sim.runWorkers();
  sim.processPendingMessages();
  EXPECT_EQ(app->browserImport().row(0).caption(), kChromeCategory + "  228 个书签");
  const auto firefox = firefoxTree();
  ASSERT_TRUE(firefox);
  EXPECT_EQ(app->browserImport().row(1).caption(), kFirefoxCategory + "  " + std::to_string(firefox->links()) + " 个书签");
  EXPECT_FALSE(app->browserImport().row(2).visible());
  EXPECT_TRUE(app->browserImport().htmlRow().visible());

  click(app->browserImport().row(0));
  EXPECT_EQ(app->browserImport().status().caption(), "导入成功");
  const auto chrome = categoriesTitled(kChromeCategory);
  ASSERT_EQ(chrome.size(), 1u);
  // Every address of the file, once (the file repeats some), in folders
  // named as the browser's.
  std::string error;
  const auto tree = browsers::readChromiumBookmarks(test::readFile(kFixtures + "chrome-zhCN-2020_Bookmarks.json"), error);
  ASSERT_TRUE(tree);
  std::set<std::string> urls;
  for (const browsers::Node& n : tree->nodes()) {
    if (!n.folder) urls.insert(text::utf8ToGbk(n.url));
  }
  const auto saved = bookmarksIn(chrome[0]);
  EXPECT_EQ(saved.size(), urls.size());
  const std::vector<store::EntryId> roots = app->store().members(chrome[0]);
  ASSERT_FALSE(roots.empty());
  EXPECT_EQ(app->store().entry(roots[0]).title, "书签栏");
  // Saved in the store file.
  store::BookmarkStore after(fs, kData + "\\udb", kData + "\\bein");
  after.load();
  EXPECT_EQ(after.count(), app->store().count());

  // Again: nothing new, no second category.
  const int count = app->store().count();
  click(app->exchange().importLabel());
  click(app->browserImport().row(0));
  EXPECT_EQ(categoriesTitled(kChromeCategory).size(), 1u);
  EXPECT_EQ(bookmarksIn(categoriesTitled(kChromeCategory)[0]).size(), urls.size());
  EXPECT_LE(app->store().count(), count);  // (compacted: ids may move, none added)
}

TEST_F(BrowserImportTest, AFirefoxProfileKeepsItsVisitCountsLastVisitsAndDates) {
  startWithScratch();
  click(app->exchange().importLabel());
  click(app->browserImport().row(1));
  ASSERT_EQ(app->browserImport().status().caption(), "导入成功");
  const auto firefox = categoriesTitled(kFirefoxCategory);
  ASSERT_EQ(firefox.size(), 1u);
  const auto saved = bookmarksIn(firefox[0]);
  const auto tree = firefoxTree();
  ASSERT_TRUE(tree);
  int visited = 0;
  for (const browsers::Node& n : tree->nodes()) {
    if (n.folder) continue;
    const auto it = saved.find(text::utf8ToGbk(n.url));
    ASSERT_NE(it, saved.end()) << n.url;
    EXPECT_EQ(it->second->visitCount, n.visits) << n.url;
    EXPECT_DOUBLE_EQ(it->second->added, text::oleFromUtcMicros(n.added)) << n.url;
    if (n.lastVisit) EXPECT_DOUBLE_EQ(it->second->lastVisit, text::oleFromUtcMicros(n.lastVisit)) << n.url;
    visited += n.visits > 0;
  }
  EXPECT_GT(visited, 0);
}

TEST_F(BrowserImportTest, AProfileThatCannotBeReadIsNamedWithTheReasonAndAddsNothing) {
  // A Bookmarks file cut short, and a History another program holds.
  const std::string whole = fs.files[kChrome + "\\Default\\Bookmarks"];
  fs.files[kChrome + "\\Default\\Bookmarks"] = whole.substr(0, whole.size() / 2);
  startWithScratch();
  const std::string storeFile = fs.files[kData + "\\udb"];
  click(app->exchange().importLabel());
  click(app->browserImport().row(0));
  EXPECT_EQ(app->browserImport().status().caption(), "导入失败");
  ASSERT_EQ(sim.messageBoxes.size(), 1u);
  EXPECT_EQ(sim.messageBoxes[0].first, "无法导入：" + kChromeCategory + "：书签文件已损坏");
  EXPECT_EQ(fs.files[kData + "\\udb"], storeFile);
  EXPECT_TRUE(categoriesTitled(kChromeCategory).empty());

  fs.files[kChrome + "\\Default\\Bookmarks"] = whole;
  fs.files[kChrome + "\\Default\\History"] = test::readFile(kFixtures + "chrome60_History.sqlite");
  fs.unreadable.insert(kChrome + "\\Default\\History");
  click(app->exchange().importLabel());
  click(app->browserImport().row(0));
  ASSERT_EQ(sim.messageBoxes.size(), 2u);
  EXPECT_NE(sim.messageBoxes[1].first.find("历史记录无法读取"), std::string::npos) << sim.messageBoxes[1].first;
  EXPECT_EQ(fs.files[kData + "\\udb"], storeFile) << "half a profile was imported";
}

TEST_F(BrowserImportTest, AFirstRunOffersTheBrowsersAndOneClickImportsThemAll) {
  fs.files[kData + "\\udb"] = fixedStore(0);
  startWithScratch();
  ASSERT_EQ(app->overlay().shown(), features::OverlayPages::Browsers);
  EXPECT_EQ(app->browserImport().allLabel().caption(), "从浏览器导入");
  // Clicks while the import lets messages through are dropped.
  int during = 0;
  sim.post([&] {
    ++during;
    click(app->browserImport().row(0));
    click(app->exchange().importLabel());
  });
  click(app->browserImport().allLabel());
  EXPECT_EQ(during, 1);
  EXPECT_EQ(app->browserImport().status().caption(), "导入成功");
  EXPECT_EQ(categoriesTitled(kChromeCategory).size(), 1u);
  EXPECT_EQ(categoriesTitled(kFirefoxCategory).size(), 1u);
  EXPECT_EQ(app->overlay().shown(), -1);
}

TEST_F(BrowserImportTest, MoreProfilesThanAPageHoldsTurnPagesAndEachRowImportsItsOwn) {
  // Twelve more Chrome profiles, each with a bookmark of its own: fourteen
  // in all, ten to a page.
  std::string cache = R"({"Default":{"name":")" + text::gbkToUtf8("个人资料 1") + R"("})";
  constexpr int kMore = 12;
  for (int i = 2; i < 2 + kMore; ++i) {
    const std::string dir = "Profile " + std::to_string(i);
    cache += R"(,")" + dir + R"(":{"name":"P)" + std::to_string(i) + R"("})";
    fs.files[kChrome + "\\" + dir + "\\Bookmarks"] =
        R"({"roots":{"bookmark_bar":{"type":"folder","children":[{"type":"url","name":"n","url":"https://p)" +
        std::to_string(i) + R"(.example/"}]}}})";
  }
  fs.files[kChrome + "\\Local State"] = R"({"profile":{"info_cache":)" + cache + "}}}";
  startWithScratch();
  auto& page = app->browserImport();
  click(app->exchange().importLabel());
  ASSERT_EQ(page.profiles().size(), 2u + kMore);
  sim.runWorkers();
  sim.processPendingMessages();
  const auto rows = static_cast<std::size_t>(layout::kBrowserRows);
  for (std::size_t i = 0; i < rows; ++i) EXPECT_TRUE(page.row(static_cast<int>(i)).visible()) << i;
  ASSERT_TRUE(page.moreLabel().visible());
  EXPECT_EQ(page.row(1).caption(), page.profiles()[1].category() + "  1 个书签");
  // The next page: the last four (the Firefox profile last), the HTML row
  // right after them.
  click(page.moreLabel());
  EXPECT_EQ(page.row(0).caption(), page.profiles()[rows].category() + "  1 个书签");
  EXPECT_FALSE(page.row(4).visible());
  EXPECT_EQ(page.htmlRow().windowRect().top, page.row(0).windowRect().top + 4 * layout::kBrowserRowHeight);
  // A row of the second page imports its own profile.
  const std::string chosen = page.profiles()[rows + 1].category();
  click(page.row(1));
  ASSERT_EQ(page.status().caption(), "导入成功");
  ASSERT_EQ(categoriesTitled(chosen).size(), 1u);
  EXPECT_EQ(bookmarksIn(categoriesTitled(chosen)[0]).size(), 1u);
  EXPECT_EQ(categoriesTitled(page.profiles()[1].category()).size(), 0u);
  // Opened again: the first page; the second, and round to the first.
  click(app->exchange().importLabel());
  EXPECT_EQ(page.row(0).caption(), kChromeCategory);
  click(page.moreLabel());
  EXPECT_EQ(page.row(0).caption(), page.profiles()[rows].category());
  click(page.moreLabel());
  EXPECT_EQ(page.row(0).caption(), kChromeCategory);
  // "从浏览器导入" takes every profile, those of other pages too.
  click(page.allLabel());
  for (const browsers::Profile& p : page.profiles()) EXPECT_EQ(categoriesTitled(p.category()).size(), 1u) << p.category();
}

TEST_F(BrowserImportTest, CopiesAnEarlierRunLeftInTheTemporaryFolderAreRemovedBeforeAnyIsMade) {
  // A run of this data folder ended while it read: its copies of a
  // browser's databases (the user's history) are still there, numbered as
  // high as a long run numbers them. Beside them the copies of a program
  // running on another data folder, and a file of someone else's.
  namespace fsys = std::filesystem;
  const fsys::path tempDir = temp.native();
  const std::string mine = "lh-copy-" + browsers::scratchTagOf(kData) + "-";
  const std::vector<std::string> others = {"lh-copy-0badc0de-0-places.sqlite", "lh-copy-0badc0de-0-places.sqlite-wal",
                                           "notes.txt"};
  for (const std::string& f : {mine + "0-places.sqlite", mine + "0-places.sqlite-wal", mine + "311-History",
                               mine + "311-History-journal", others[0], others[1], others[2]}) {
    std::ofstream(tempDir / f) << "x";
  }
  startWithScratch();
  EXPECT_TRUE(fsys::exists(tempDir / (mine + "311-History")));  // nothing at the start itself
  click(app->exchange().importLabel());
  const auto left = [&] {
    std::vector<std::string> names;
    for (const auto& e : fsys::directory_iterator(tempDir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  EXPECT_EQ(left(), others);
  // The count and an import make and remove their own copies as before.
  sim.runWorkers();
  sim.processPendingMessages();
  click(app->browserImport().row(1));
  EXPECT_EQ(app->browserImport().status().caption(), "导入成功");
  EXPECT_EQ(left(), others);
}

TEST_F(BrowserImportTest, WithNoBrowserTheImportGoesStraightToTheFileDialog) {
  fs.files.erase(kChrome + "\\Default\\Bookmarks");
  fs.files.erase(kFirefox + "\\profiles.ini");
  startWithScratch();
  click(app->exchange().importLabel());
  EXPECT_EQ(sim.fileDialogs.size(), 1u);
}

}  // namespace
}  // namespace lh::app

// The browsers' bookmarks into the real program under Wine: a Chrome profile
// with its History and a running Firefox's profile (its newest bookmark
// still in the write-ahead log) placed where the browsers keep them.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <sqlite3.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "e2e/e2e_support.h"

namespace {

using namespace lh::e2e;

std::wstring userFolder(int id) {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

void removeTree(const std::wstring& folder) {
  std::wstring from = folder + L'\0';  // double-terminated
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_NO_UI;
  SHFileOperationW(&op);
}

void makeFolders(const std::wstring& path) { SHCreateDirectoryExW(nullptr, path.c_str(), nullptr); }

std::string utf8(const std::wstring& w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// The browsers' folders for one case, gone again after it (other cases
// start from a store of nothing and would be offered them).
class BrowserFolders {
 public:
  BrowserFolders()
      : chrome_(userFolder(CSIDL_LOCAL_APPDATA) + L"\\Google\\Chrome"),
        mozilla_(userFolder(CSIDL_APPDATA) + L"\\Mozilla"),
        opera_(userFolder(CSIDL_APPDATA) + L"\\Opera Software") {
    for (const auto* f : {&chrome_, &mozilla_, &opera_}) removeTree(*f);
  }
  ~BrowserFolders() {
    if (firefox_) sqlite3_close(firefox_);
    for (const auto* f : {&chrome_, &mozilla_, &opera_}) removeTree(*f);
  }
  std::wstring chromeProfile(const std::wstring& name = L"Default") const { return chrome_ + L"\\User Data\\" + name; }
  std::wstring operaProfile() const { return opera_ + L"\\Opera Stable"; }
  std::wstring firefoxProfile() const { return mozilla_ + L"\\Firefox\\Profiles\\e2e.default-release"; }
  // Firefox, running: a connection holds the database with a bookmark
  // added since its last checkpoint, so only the -wal file has it.
  bool runFirefox() {
    const std::string db = utf8(firefoxProfile() + L"\\places.sqlite");
    if (sqlite3_open(db.c_str(), &firefox_) != SQLITE_OK) return false;
    const char* sql =
        "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
        "INSERT INTO moz_places (url, title, rev_host, visit_count, last_visit_date, guid) VALUES "
        "('https://wal.example/', 'wal', 'elpmaxe.law.', 3, 1700000000000000, 'walplace0000');"
        "INSERT INTO moz_bookmarks (type, fk, parent, position, title, dateAdded, lastModified, guid) "
        "SELECT 1, (SELECT id FROM moz_places WHERE guid='walplace0000'), id, 99, 'Only in the log', "
        "1700000000000000, 1700000000000000, 'walbookmark0' FROM moz_bookmarks WHERE guid='menu________';";
    return sqlite3_exec(firefox_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  }

 private:
  std::wstring chrome_, mozilla_, opera_;
  sqlite3* firefox_ = nullptr;
};

// A store's bookmarks by address.
std::map<std::string, lh::store::Entry> bookmarksOf(const lh::store::BookmarkStore& s) {
  std::map<std::string, lh::store::Entry> out;
  for (lh::store::EntryId id = 1; id <= s.count(); ++id) {
    if (s.exists(id) && s.entry(id).isBookmark() && !s.entry(id).deleted) out.emplace(std::string(s.entry(id).url.view()), s.entry(id));
  }
  return out;
}

// Waits until the page has gone (an import hides it once done).
bool pageGone(const RECT& main) {
  return waitUntil(
      [&] {
        const auto band = grab(kLeft + 20, main.top + 160 + 60 + 2, 200, 4);
        return std::any_of(band.begin(), band.end(), [](std::uint32_t px) { return (px & 0xFFFFFF) != 0xFFFFFF; });
      },
      kSlowWaitMs);
}

TEST_F(EndToEnd, TheBrowsersProfilesAreOfferedAtAFirstRunImportedWithTheirVisitsAndASecondImportAddsNothing) {
  BrowserFolders browsers;
  // Chrome: its Bookmarks (a real file, and two pages its History has seen),
  // its History, its Local State naming the profile.
  makeFolders(browsers.chromeProfile());
  nlohmann::json bookmarks = nlohmann::json::parse(readFile(widen(LH_FIXTURES "/profiles/chrome-zhCN-2020_Bookmarks.json")));
  auto& bar = bookmarks["roots"]["bookmark_bar"]["children"];
  for (const char* url : {"https://en.wikipedia.org/wiki/Computer_forensics", "https://en.wikipedia.org/wiki/File:Hard_disk.jpg"}) {
    bar.push_back({{"type", "url"}, {"name", "wiki"}, {"url", url}, {"date_added", "13146444399432149"}});
  }
  writeFile(browsers.chromeProfile() + L"\\Bookmarks", bookmarks.dump(3));
  writeFile(browsers.chromeProfile() + L"\\History", readFile(widen(LH_FIXTURES "/profiles/chrome60_History.sqlite")));
  writeFile(browsers.chromeProfile() + L"\\..\\Local State",
            R"({"profile":{"info_cache":{"Default":{"name":")" + utf8(L"个人资料 1") + R"("}}}})");
  // Firefox: profiles.ini and the profile, running.
  makeFolders(browsers.firefoxProfile());
  writeFile(browsers.firefoxProfile() + L"\\..\\..\\profiles.ini",
            "[Profile0]\r\nName=default-release\r\nIsRelative=1\r\nPath=Profiles/e2e.default-release\r\n");
  writeFile(browsers.firefoxProfile() + L"\\places.sqlite",
            readFile(widen(LH_FIXTURES "/profiles/firefox-esr-2019_places.sqlite")));
  ASSERT_TRUE(browsers.runFirefox());
  ASSERT_TRUE(fileExists(browsers.firefoxProfile() + L"\\places.sqlite-wal"));

  // A first run: the page of the browsers comes by itself.
  CreateDirectoryW(data.c_str(), nullptr);
  writeFile(data + L"\\udb", storeWith({}));
  Program p(run);
  ASSERT_TRUE(p.start());
  ASSERT_TRUE(p.waitDockedWithShadows());
  const RECT main = p.rect(L"Linkhoard");
  ASSERT_TRUE(waitForPageRows(main, layout::kBrowserRowsTop, layout::kBrowserRowHeight, 3))
      << "the two profiles and the HTML row did not come";
  pointTo(900, 950);
  screenshot("browsers-offered.png");
  // One click: both profiles.
  clickAt(kLeft + 40, main.top + 160 + 60 + 14 + 8);  // 从浏览器导入
  pointTo(900, 950);
  const auto imported = [&] {
    const std::string file = readFile(data + L"\\udb");
    return file.find("https://wal.example/") != std::string::npos &&
           file.find("https://en.wikipedia.org/wiki/Computer_forensics") != std::string::npos;
  };
  ASSERT_TRUE(waitUntil(imported, kSlowWaitMs));
  ASSERT_TRUE(pageGone(main));
  // Into Chrome's category (the second row: each new category comes
  // first), its 书签栏 (its first row), and that folder's visit-count view
  // (its bar's 常用 tab).
  const auto list = [] { return grab(kLeft, layout::listTopFor(1), layout::kMainWidth, 500); };
  const auto clickAndWait = [&](int x, int y) {
    const auto before = settledList();
    clickAt(x, y);
    pointTo(900, 950);
    return waitUntil([&] { return differing(before, list()) > 2000; }, kWaitMs);
  };
  ASSERT_TRUE(clickAndWait(kLeft + 120, layout::listTopFor(1) + 2 * kRow + 8));
  ASSERT_TRUE(clickAndWait(kLeft + 120, layout::listTopFor(2) + kRow + 8));
  ASSERT_TRUE(clickAndWait(kLeft + 200, layout::barTopFor(3) + 7));
  settledList();
  screenshot("browsers-by-visits.png");
  p.stop();
  std::size_t saved = 0;
  {
    const SavedStore files(data);
    const auto byUrl = bookmarksOf(files.store);
    saved = byUrl.size();
    ASSERT_TRUE(byUrl.count("https://en.wikipedia.org/wiki/Computer_forensics"));
    EXPECT_EQ(byUrl.at("https://en.wikipedia.org/wiki/Computer_forensics").visitCount, 2);  // the History's
    ASSERT_TRUE(byUrl.count("https://wal.example/"));
    EXPECT_EQ(byUrl.at("https://wal.example/").visitCount, 3);
    EXPECT_EQ(byUrl.at("https://wal.example/").title, "Only in the log");
    EXPECT_GT(saved, 228u);
  }
  // Nothing was written into the browsers' folders.
  EXPECT_FALSE(fileExists(browsers.chromeProfile() + L"\\History-journal"));

  // Again, from the bottom bar: the Chrome profile adds nothing.
  Program again(run);
  ASSERT_TRUE(again.start());
  ASSERT_TRUE(again.waitDockedWithShadows());
  clickAt(kLeft + layout::kImportLabel.left + 10, main.bottom - layout::kBottomBarHeight + layout::kImportLabel.top + 6);
  ASSERT_TRUE(waitForPageRows(main, layout::kBrowserRowsTop, layout::kBrowserRowHeight, 2));
  const std::string before = readFile(data + L"\\udb");
  clickAt(kLeft + 40, pageRowY(main, layout::kBrowserRowsTop, layout::kBrowserRowHeight, 0));
  pointTo(900, 950);
  ASSERT_TRUE(pageGone(main));
  again.stop();
  EXPECT_EQ(bookmarksOf(SavedStore(data).store).size(), saved);
}

// A Chromium bookmark file of one root holding links.
std::string rootsWith(const nlohmann::json& roots) { return nlohmann::json{{"roots", roots}, {"version", 1}}.dump(); }
nlohmann::json folderOf(std::initializer_list<const char*> urls) {
  nlohmann::json children = nlohmann::json::array();
  for (const char* u : urls) children.push_back({{"type", "url"}, {"name", u}, {"url", u}});
  return {{"type", "folder"}, {"children", children}};
}

// Waits until row `i` of the page is blank (the page turned to fewer rows).
bool pageRowBlank(const RECT& main, int i) {
  return waitUntil(
      [&] {
        const auto row = grab(kLeft + 20, pageRowY(main, layout::kBrowserRowsTop, layout::kBrowserRowHeight, i) - 8, 250, 16);
        return std::all_of(row.begin(), row.end(), [](std::uint32_t px) { return (px & 0xFFFFFF) == 0xFFFFFF; });
      },
      kWaitMs);
}

TEST_F(EndToEnd, ThirteenProfilesTakeTwoPagesAndOperasOwnRootsAndAnAccountsBookmarksComeIn) {
  BrowserFolders browsers;
  // Twelve Chrome profiles of a link each, the first with its account's
  // bookmarks beside the device's; Opera with its own roots and its trash.
  std::string cache;
  for (int i = 0; i < 12; ++i) {
    const std::wstring dir = i == 0 ? L"Default" : L"Profile " + std::to_wstring(i);
    makeFolders(browsers.chromeProfile(dir));
    const std::string url = "https://p" + std::to_string(i) + ".example/";
    writeFile(browsers.chromeProfile(dir) + L"\\Bookmarks", rootsWith({{"bookmark_bar", folderOf({url.c_str()})}}));
    cache += (cache.empty() ? "" : ",") + std::string("\"") + utf8(dir) + "\":{\"name\":\"P" + std::to_string(i) + "\"}";
  }
  writeFile(browsers.chromeProfile() + L"\\AccountBookmarks", rootsWith({{"other", folderOf({"https://account.example/"})}}));
  writeFile(browsers.chromeProfile() + L"\\..\\Local State", R"({"profile":{"info_cache":{)" + cache + "}}}");
  makeFolders(browsers.operaProfile());
  writeFile(browsers.operaProfile() + L"\\Bookmarks",
            rootsWith({{"bookmark_bar", folderOf({"https://opera-bar.example/"})},
                       {"custom_root",
                        {{"speedDial", folderOf({"https://dial.example/"})},
                         {"trash", folderOf({"https://deleted.example/"})},
                         {"unsorted", folderOf({"https://unsorted.example/"})},
                         {"userRoot", folderOf({"https://mine.example/"})}}}}));

  CreateDirectoryW(data.c_str(), nullptr);
  writeFile(data + L"\\udb", storeWith({}));
  Program p(run);
  ASSERT_TRUE(p.start());
  ASSERT_TRUE(p.waitDockedWithShadows());
  const RECT main = p.rect(L"Linkhoard");
  ASSERT_TRUE(waitForPageRows(main, layout::kBrowserRowsTop, layout::kBrowserRowHeight, layout::kBrowserRows + 1))
      << "ten profiles and the HTML row did not come";
  pointTo(900, 950);
  screenshot("browsers-first-page.png");
  // "更多": the other three (Opera last), then the HTML row.
  clickAt(kLeft + 285, pageRowY(main, layout::kBrowserStatusTop, 0, 0));
  pointTo(900, 950);
  ASSERT_TRUE(pageRowBlank(main, 4)) << "the page did not turn";
  screenshot("browsers-second-page.png");
  clickAt(kLeft + 40, pageRowY(main, layout::kBrowserRowsTop, layout::kBrowserRowHeight, 2));
  pointTo(900, 950);
  const auto has = [&](const char* url) { return readFile(data + L"\\udb").find(url) != std::string::npos; };
  ASSERT_TRUE(waitUntil([&] { return has("https://mine.example/"); }, kSlowWaitMs));
  ASSERT_TRUE(pageGone(main));
  for (const char* url : {"https://opera-bar.example/", "https://dial.example/", "https://unsorted.example/"}) {
    EXPECT_TRUE(has(url)) << url;
  }
  EXPECT_FALSE(has("https://deleted.example/"));
  EXPECT_FALSE(has("https://p0.example/")) << "a profile of the first page came in too";
  // From the bottom bar, every profile: the account's bookmark among them.
  clickAt(kLeft + layout::kImportLabel.left + 10, main.bottom - layout::kBottomBarHeight + layout::kImportLabel.top + 6);
  ASSERT_TRUE(waitForPageRows(main, layout::kBrowserRowsTop, layout::kBrowserRowHeight, layout::kBrowserRows));
  clickAt(kLeft + 40, main.top + 160 + 60 + 14 + 8);  // 从浏览器导入
  pointTo(900, 950);
  ASSERT_TRUE(waitUntil([&] { return has("https://account.example/") && has("https://p11.example/"); }, kSlowWaitMs));
  ASSERT_TRUE(pageGone(main));
  p.stop();
  const auto saved = bookmarksOf(SavedStore(data).store);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(saved.count("https://p" + std::to_string(i) + ".example/"), 1u) << i;
  EXPECT_EQ(saved.count("https://account.example/"), 1u);
  EXPECT_EQ(saved.count("https://mine.example/"), 1u);
}

}  // namespace

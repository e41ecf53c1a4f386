// The browsers' own files read as an independent reading (Python's json and
// sqlite3, tests/support/read_profile.py) reads them: every real file of the
// fixtures whole, with its tree, titles, addresses, dates and visits.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "browsers/chromium.h"
#include "browsers/into_store.h"
#include "browsers/profiles.h"
#include "../support/stores.h"
#include "text/memory_filesystem.h"
#include "browsers/firefox.h"
#include "browsers/sqlite_db.h"
#include "../support/files.h"
#include "../support/temp_dir.h"
#include "text/filesystem.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace lh::browsers {
namespace {

const std::string kFixtures = std::string(LH_FIXTURES) + "/profiles/";

// The tree in read_profile.py's form.
std::string dump(const Tree& tree) {
  const auto children = tree.children();
  std::string out;
  std::vector<std::pair<int, int>> stack;  // node, depth
  for (auto it = children[0].rbegin(); it != children[0].rend(); ++it) stack.emplace_back(*it, 1);
  while (!stack.empty()) {
    const auto [at, depth] = stack.back();
    stack.pop_back();
    const Node& n = tree.nodes()[static_cast<std::size_t>(at)];
    if (n.folder) {
      out += "F\t" + std::to_string(depth) + "\t" + n.title + "\t" + std::to_string(n.added) + "\n";
      for (auto it = children[static_cast<std::size_t>(at)].rbegin(); it != children[static_cast<std::size_t>(at)].rend(); ++it) {
        stack.emplace_back(*it, depth + 1);
      }
    } else {
      out += "L\t" + std::to_string(depth) + "\t" + n.title + "\t" + n.url + "\t" + std::to_string(n.added) + "\t" +
             std::to_string(n.lastVisit) + "\t" + std::to_string(n.visits) + "\n";
    }
  }
  return out;
}

// What the independent reading prints.
std::string pythonReading(const std::string& args) {
  return test::commandOutput("/usr/bin/python3 " LH_SOURCE_DIR "/tests/support/read_profile.py " + args);
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

TEST(ChromiumFiles, EveryRealBookmarksFileReadsAsAnIndependentReadingReadsIt) {
  for (const char* name : {"brave-windows_Bookmarks.json", "chrome-2017_Bookmarks.json",
                           "chrome-zhCN-2020_Bookmarks.json", "vivaldi-2023_Bookmarks.json"}) {
    SCOPED_TRACE(name);
    const std::string path = kFixtures + name;
    const std::string bytes = test::readFile(path);
    ASSERT_FALSE(bytes.empty());
    std::string error;
    const std::optional<Tree> tree = readChromiumBookmarks(bytes, error);
    ASSERT_TRUE(tree) << error;
    const std::string expected = pythonReading("chromium " + quoted(path));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(dump(*tree), expected);
  }
}

TEST(ChromiumFiles, TheRealFilesHoldWhatTheirSourcesSay) {
  // Counts from the fixtures' notes: links, and folders with every root the
  // file has (Vivaldi's trash among them), of which the empty ones and the
  // trash are not read.
  const struct {
    const char* name;
    int links, folders, roots;
  } files[] = {{"brave-windows_Bookmarks.json", 4, 4, 3}, {"chrome-2017_Bookmarks.json", 43, 8, 3},
               {"chrome-zhCN-2020_Bookmarks.json", 228, 24, 3}, {"vivaldi-2023_Bookmarks.json", 30, 7, 4}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    std::string error;
    const auto tree = readChromiumBookmarks(test::readFile(kFixtures + f.name), error);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->links(), f.links);
    int roots = 0;
    for (const Node& n : tree->nodes()) roots += n.folder && n.parent == 0;
    EXPECT_EQ(tree->folders() - roots, f.folders - f.roots);
  }
}

TEST(ChromiumFiles, VisitsComeFromTheHistoryDatabaseAndTheLaterLastVisitCounts) {
  // Chrome 60's History, and a Bookmarks file linking every third of its
  // urls, one of them used (date_last_used) after its last visit there.
  const std::string history = kFixtures + "chrome60_History.sqlite";
  auto disk = text::makeRealFileSystem();
  test::TempDir scratch;
  std::string error;
  std::optional<VisitsByUrl> visits;
  {
    DatabaseCopy copy(*disk, history, *disk, scratch.path());
    ASSERT_TRUE(copy.copied());
    visits = readChromiumHistory(copy.path(), error);
    ASSERT_TRUE(visits) << error;
  }
  EXPECT_EQ(visits->size(), 31u);
  EXPECT_TRUE(std::filesystem::is_empty(scratch.native())) << "the copy was left behind";
  nlohmann::json links = nlohmann::json::array();
  int i = 0;
  for (const auto& [url, v] : *visits) {
    if (i++ % 3) continue;
    links.push_back({{"type", "url"}, {"name", "n" + std::to_string(i)}, {"url", url},
                     {"date_added", "13146444399432149"},
                     {"date_last_used", i == 1 ? "13300000000000000" : "0"}});
  }
  const nlohmann::json doc = {{"roots", {{"bookmark_bar", {{"type", "folder"}, {"children", links}}}}}};
  const std::string bookmarks = scratch.file("Bookmarks");
  ASSERT_TRUE(disk->write(bookmarks, doc.dump()));
  std::optional<Tree> tree = readChromiumBookmarks(doc.dump(), error);
  ASSERT_TRUE(tree);
  addVisits(*tree, *visits);
  const std::string expected = pythonReading("chromium " + quoted(*disk->diskPath(bookmarks)) + " " + quoted(history));
  EXPECT_EQ(dump(*tree), expected);
  int visited = 0;
  for (const Node& n : tree->nodes()) visited += n.visits > 0;
  EXPECT_EQ(visited, tree->links());  // every url of a History has its visits
}

TEST(FirefoxFiles, EveryRealPlacesDatabaseReadsAsAnIndependentReadingReadsIt) {
  auto disk = text::makeRealFileSystem();
  test::TempDir scratch;
  for (const char* name : {"firefox-windows_places.sqlite", "firefox-esr-2019_places.sqlite"}) {
    SCOPED_TRACE(name);
    const std::string path = kFixtures + name;
    DatabaseCopy copy(*disk, path, *disk, scratch.path());
    ASSERT_TRUE(copy.copied());
    std::string error;
    const std::optional<Tree> tree = readFirefoxPlaces(copy.path(), error);
    ASSERT_TRUE(tree) << error;
    const std::string expected = pythonReading("firefox " + quoted(path));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(dump(*tree), expected);
    // No query, separator or tag among them.
    for (const Node& n : tree->nodes()) EXPECT_NE(n.url.rfind("place:", 0), 0u) << n.url;
  }
}

}  // namespace
}  // namespace lh::browsers

namespace lh::browsers {
namespace {

// Runs a Python script (with sqlite3) on the given arguments; its output.
std::string python(const std::string& script, const std::string& args) {
  test::TempDir dir;
  const std::string path = dir.native().string() + "/script.py";
  {
    std::ofstream out(path);
    out << script;
  }
  return test::commandOutput("/usr/bin/python3 " + path + " " + args);
}

TEST(FirefoxFiles, ABookmarkOnlyInTheWriteAheadLogIsRead) {
  // A profile as Firefox leaves it while it runs: the newest bookmark is in
  // places.sqlite-wal, not yet in places.sqlite (copied while a connection
  // that turned checkpoints off still holds it).
  test::TempDir profile;
  const std::string folder = profile.native().string();
  const std::string made = python(R"py(
import shutil, sqlite3, sys
src, dst = sys.argv[1], sys.argv[2]
shutil.copy(src, dst + "/work.sqlite")
con = sqlite3.connect(dst + "/work.sqlite")
con.execute("PRAGMA journal_mode=WAL")
con.execute("PRAGMA wal_autocheckpoint=0")
con.execute("INSERT INTO moz_places (url, title, rev_host, visit_count, last_visit_date, guid) "
            "VALUES ('https://wal.example/', 'wal', 'elpmaxe.law.', 3, 1700000000000000, 'walplace0000')")
pid = con.execute("SELECT id FROM moz_places WHERE guid='walplace0000'").fetchone()[0]
menu = con.execute("SELECT id FROM moz_bookmarks WHERE guid='menu________'").fetchone()[0]
con.execute("INSERT INTO moz_bookmarks (type, fk, parent, position, title, dateAdded, lastModified, guid) "
            "VALUES (1, ?, ?, 99, 'Only in the log', 1700000000000000, 1700000000000000, 'walbookmark0')", (pid, menu))
con.commit()
for suffix in ("", "-wal", "-shm"):
    shutil.copy(dst + "/work.sqlite" + suffix, dst + "/places.sqlite" + suffix)
print("ok")
)py",
                                   quoted(kFixtures + "firefox-windows_places.sqlite") + " " + quoted(folder));
  ASSERT_EQ(made, "ok\n");
  ASSERT_GT(std::filesystem::file_size(folder + "/places.sqlite-wal"), 0u);
  auto disk = text::makeRealFileSystem();
  test::TempDir scratch;
  const auto read = [&](bool withLog) {
    if (!withLog) {
      std::filesystem::remove(folder + "/places.sqlite-wal");
      std::filesystem::remove(folder + "/places.sqlite-shm");
    }
    DatabaseCopy copy(*disk, profile.file("places.sqlite"), *disk, scratch.path());
    std::string error;
    auto tree = readFirefoxPlaces(copy.path(), error);
    EXPECT_TRUE(tree) << error;
    return tree ? dump(*tree) : std::string();
  };
  const std::string whole = read(true);
  EXPECT_NE(whole.find("Only in the log\thttps://wal.example/\t1700000000000000\t1700000000000000\t3"), std::string::npos)
      << whole;
  // The main file alone lacks it: the log is what holds it.
  EXPECT_EQ(read(false).find("Only in the log"), std::string::npos);
  // Nothing was written into the profile's folder.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    EXPECT_TRUE(entry.path().filename().string().rfind("work.sqlite", 0) == 0 ||
                entry.path().filename() == "places.sqlite")
        << entry.path();
  }
}

TEST(BrowserFiles, DamagedOrStrangeFilesAreRefusedWithAReason) {
  std::string error;
  // JSON: cut anywhere, not JSON, no roots.
  const std::string json = test::readFile(kFixtures + "brave-windows_Bookmarks.json");
  for (std::size_t cut = 0; cut < json.size(); cut += 7) {
    EXPECT_FALSE(readChromiumBookmarks(json.substr(0, cut), error)) << cut;
  }
  EXPECT_EQ(error, "书签文件已损坏");
  EXPECT_FALSE(readChromiumBookmarks("[1,2,3]", error));
  EXPECT_FALSE(readChromiumBookmarks(R"({"version":1})", error));
  EXPECT_EQ(error, "书签文件里没有书签");
  // Roots and nodes of the wrong types are passed over.
  const auto odd = readChromiumBookmarks(
      R"({"roots":{"bookmark_bar":[],"other":{"children":[1,"x",{"type":"url"},{"type":"url","url":"http://a/","name":5,"date_added":"x"}]}}})",
      error);
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->links(), 1);
  EXPECT_EQ(odd->nodes().back().title, "");
  EXPECT_EQ(odd->nodes().back().added, 0);

  // Databases: not one, an encrypted-looking one, one without a column.
  test::TempDir dir;
  auto disk = text::makeRealFileSystem();
  const std::string places = test::readFile(kFixtures + "firefox-windows_places.sqlite");
  std::string scrambled = places;
  for (std::size_t i = 0; i < scrambled.size(); ++i) scrambled[i] = static_cast<char>(scrambled[i] ^ (i * 131 + 7));
  const std::pair<std::string, std::string> bad[] = {{"text.sqlite", "not a database at all"},
                                                     {"scrambled.sqlite", scrambled},
                                                     {"truncated.sqlite", places.substr(0, 3000)}};
  for (const auto& [name, bytes] : bad) {
    ASSERT_TRUE(disk->write(dir.file(name), bytes));
    error.clear();
    EXPECT_FALSE(readFirefoxPlaces(*disk->diskPath(dir.file(name)), error)) << name;
    EXPECT_EQ(error.rfind("书签数据库无法读取：", 0), 0u) << name << ": " << error;
    EXPECT_FALSE(readChromiumHistory(*disk->diskPath(dir.file(name)), error)) << name;
  }
  const std::string lacking = python(R"py(
import sqlite3, sys
con = sqlite3.connect(sys.argv[1])
con.execute("CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER, parent INTEGER, title TEXT)")
con.execute("CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT)")
con.execute("CREATE TABLE urls (id INTEGER PRIMARY KEY, url TEXT)")
con.commit()
print("ok")
)py",
                                     quoted(*disk->diskPath(dir.file("old.sqlite"))));
  ASSERT_EQ(lacking, "ok\n");
  EXPECT_FALSE(readFirefoxPlaces(*disk->diskPath(dir.file("old.sqlite")), error));
  EXPECT_NE(error.find("no such column"), std::string::npos) << error;
  EXPECT_FALSE(readChromiumHistory(*disk->diskPath(dir.file("old.sqlite")), error));
}

TEST(BrowserFiles, AFolderNestedTenThousandDeepIsReadAndFreedWithoutRecursion) {
  std::string json = R"({"roots":{"bookmark_bar":{"type":"folder","children":[)";
  constexpr int kDepth = 10000;
  for (int i = 0; i < kDepth; ++i) json += R"({"type":"folder","name":"d","children":[)";
  json += R"({"type":"url","name":"deep","url":"http://deep.example/"})";
  for (int i = 0; i < kDepth; ++i) json += "]}";
  json += "]}}}";
  std::string error;
  const auto tree = readChromiumBookmarks(json, error);
  ASSERT_TRUE(tree) << error;
  EXPECT_EQ(tree->links(), 1);
  EXPECT_EQ(tree->folders(), kDepth + 1);
  // Into a store, which compacts, exports and loads it again.
  text::MemoryFileSystem fs;
  fs.files["udb"] = test::fixedStore(0);
  store::BookmarkStore s(fs, "udb", "bein");
  s.load();
  const store::ImportCounts counts = addBrowserTree(s, *tree, "Deep", {nullptr, 46000.0});
  EXPECT_TRUE(counts.saved);
  EXPECT_EQ(counts.links, 1);
  EXPECT_EQ(counts.folders, kDepth + 2);  // the profile's category, the root, the folders
  ASSERT_TRUE(s.compact());
  EXPECT_NE(store::exportBookmarkFile(s).find("http://deep.example/"), std::string::npos);
  store::BookmarkStore again(fs, "udb", "bein");
  again.load();
  EXPECT_EQ(again.count(), s.count());
}

// A profile imported again after the user reorganised it: nothing is made
// for folders with nothing new; a new link of a second folder of one name
// goes into the second category of that name; a link whose title cleans to
// nothing is named by its address.
TEST(ProfileIntoStore, ASecondImportMakesNothingEmptyAndKeepsSameNamedFoldersApart) {
  Tree tree;
  const int bar = tree.addFolder(0, "bar", 0);
  for (int i = 0; i < 5; ++i) tree.addLink(tree.addFolder(bar, "f" + std::to_string(i), 0), "t", "http://f" + std::to_string(i) + "/", 0);
  const int a1 = tree.addFolder(bar, "A", 0), a2 = tree.addFolder(bar, "A", 0);
  tree.addLink(a1, "a1", "http://a1/", 0);
  tree.addLink(a2, "a2", "http://a2/", 0);
  tree.addLink(bar, "&", "http://amp/", 0);
  text::MemoryFileSystem fs;
  fs.files["udb"] = test::fixedStore(0);
  store::BookmarkStore s(fs, "udb", "bein");
  s.load();
  const TreeDates dates{nullptr, 46000.0};
  const store::ImportCounts first = addBrowserTree(s, tree, "P", dates);
  EXPECT_EQ(first.links, 8);
  EXPECT_EQ(first.folders, 9);  // P, bar, f0 .. f4, A, A
  // Every folder's links moved to the root, and the profile's tree deleted.
  const auto categoryNamed = [&](store::EntryId in, const std::string& title, int nth = 0) {
    for (store::EntryId k : s.members(in)) {
      if (s.isCategory(k) && s.entry(k).title == title && nth-- == 0) return k;
    }
    return store::EntryId{0};
  };
  const store::EntryId p = categoryNamed(1, "P");
  ASSERT_NE(p, 0);
  const store::EntryId storeBar = categoryNamed(p, "bar");
  ASSERT_NE(storeBar, 0);
  const store::EntryId secondA = categoryNamed(storeBar, "A", 1);
  ASSERT_NE(secondA, 0);
  ASSERT_EQ(s.members(secondA).size(), 1u);
  EXPECT_EQ(s.entry(s.members(secondA)[0]).url.view(), "http://a2/");
  bool named = false;
  for (store::EntryId k : s.members(storeBar)) named |= s.entry(k).url.view() == "http://amp/" && s.entry(k).title == "http://amp/";
  EXPECT_TRUE(named) << "the link titled \"&\"";
  // Again, with a new link in the second A: into the second category.
  tree.addLink(a2, "a3", "http://a3/", 0);
  const int before = s.count();
  const store::ImportCounts second = addBrowserTree(s, tree, "P", dates);
  EXPECT_EQ(second.links, 1);
  EXPECT_EQ(second.folders, 0);
  EXPECT_EQ(s.count(), before + 1);
  const store::EntryId p2 = categoryNamed(1, "P");
  const store::EntryId a2Again = categoryNamed(categoryNamed(p2, "bar"), "A", 1);
  ASSERT_NE(a2Again, 0);
  EXPECT_EQ(s.members(a2Again).size(), 2u);
  // The user reorganised: the profile's category in the bin. Nothing new:
  // no skeleton of empty categories.
  ASSERT_TRUE(s.moveEntries(std::to_string(p2) + "u", store::kRecycleBin, -2, false));
  ASSERT_TRUE(s.compact());
  const int compacted = s.count();
  const store::ImportCounts third = addBrowserTree(s, tree, "P", dates);
  EXPECT_EQ(third.links, 0);
  EXPECT_EQ(third.folders, 0);
  EXPECT_EQ(s.count(), compacted);
}

TEST(ProfileList, ProfilesOfOneNameStayApartAndEmojiNamesAreKept) {
  text::MemoryFileSystem fs;
  const std::string data = "C:\\L\\Google\\Chrome\\User Data";
  fs.directories.insert(data);
  fs.files[data + "\\Local State"] =
      R"({"profile":{"info_cache":{"Default":{"name":"Work"},"Profile 2":{"name":"Work"},"Profile 3":{"name":"\ud83d\udc36"}}}})";
  fs.files[data + "\\Profile 3\\Bookmarks"] = "{}";
  fs.files[data + "\\Default\\Bookmarks"] = "{}";
  fs.files[data + "\\Profile 2\\Bookmarks"] = "{}";
  const std::vector<Profile> found = findProfiles(fs, {"C:\\L", ""});
  ASSERT_EQ(found.size(), 3u);
  EXPECT_NE(found[0].category(), found[1].category());
  EXPECT_NE(found[1].category().find("(Profile 2)"), std::string::npos) << found[1].category();
  EXPECT_EQ(found[2].name, "\x94\x39\xCE\x38");  // U+1F436, whole
}

}  // namespace
}  // namespace lh::browsers

namespace lh::browsers {
namespace {

// The roots' titles of a tree, in order, each with its links' titles.
std::string rootsOf(const Tree& tree) {
  const auto children = tree.children();
  std::string out;
  for (int r : children[0]) {
    out += tree.nodes()[static_cast<std::size_t>(r)].title + ":";
    for (int c : children[static_cast<std::size_t>(r)]) out += " " + tree.nodes()[static_cast<std::size_t>(c)].title;
    out += "\n";
  }
  return out;
}

std::string link(const std::string& name) {
  return R"({"type":"url","name":")" + name + R"(","url":"https://)" + name + R"(.example/"})";
}
std::string root(const std::string& name) { return R"({"type":"folder","children":[)" + link(name) + "]}"; }

TEST(ChromiumFiles, OperasOwnRootsAreReadButNotItsTrashOrPinboards) {
  // Opera's file: its own roots one level down, in "custom_root".
  const std::string opera = R"({"roots":{"bookmark_bar":)" + root("bar") + R"(,"custom_root":{"pinboard":)" +
                            root("pin") + R"(,"speedDial":)" + root("dial") + R"(,"trash":)" + root("gone") +
                            R"(,"unsorted":)" + root("loose") + R"(,"unsyncedPinboard":)" + root("pin2") +
                            R"(,"userRoot":)" + root("mine") + R"(},"other":)" + root("else") + "}}";
  std::string error;
  const auto tree = readChromiumBookmarks(opera, error);
  ASSERT_TRUE(tree) << error;
  EXPECT_EQ(rootsOf(*tree), utf8(u8"书签栏: bar\n快速拨号: dial\n未分类书签: loose\n我的文件夹: mine\n其他书签: else\n"));
  // A "custom_root" anywhere but in the roots, or inside itself, is no root.
  const auto nested = readChromiumBookmarks(
      R"({"custom_root":{"userRoot":)" + root("a") + R"(},"roots":{"custom_root":{"custom_root":{"userRoot":)" +
          root("b") + "}}}}",
      error);
  ASSERT_TRUE(nested) << error;
  EXPECT_EQ(nested->links(), 0);
}

TEST(ChromiumFiles, TheAccountsBookmarksGoOnInTheDevicesRootsAndADamagedOneRefusesTheProfile) {
  text::MemoryFileSystem fs;
  const std::string data = "C:\\L\\Google\\Chrome\\User Data";
  fs.directories.insert(data);
  const std::string device = data + "\\Default\\", accountOnly = data + "\\Profile 1\\";
  fs.files[device + "Bookmarks"] = R"({"roots":{"bookmark_bar":{"type":"folder","date_added":"13200000000000000","children":[)" +
                                   link("here") + R"(]},"other":)" + root("o") + "}}";
  fs.files[device + "AccountBookmarks"] =
      R"({"roots":{"bookmark_bar":{"type":"folder","date_added":"13300000000000000","children":[)" + link("there") +
      R"(]},"synced":)" + root("phone") + "}}";
  fs.files[accountOnly + "AccountBookmarks"] = R"({"roots":{"other":)" + root("only") + "}}";
  fs.files[data + "\\Local State"] = R"({"profile":{"info_cache":{"Default":{"name":"A"},"Profile 1":{"name":"B"}}}})";
  const std::vector<Profile> found = findProfiles(fs, {"C:\\L", ""});
  ASSERT_EQ(found.size(), 2u);
  text::MemoryFileSystem disk;
  const Scratch scratch{disk, "C:\\T"};
  std::string error;
  const auto both = readProfile(fs, found[0], scratch, error);
  ASSERT_TRUE(both) << error;
  // One bar, with the device's date.
  EXPECT_EQ(rootsOf(*both), utf8(u8"书签栏: here there\n其他书签: o\n移动设备书签: phone\n"));
  EXPECT_EQ(both->nodes()[1].added, microsSince1970Of1601(13200000000000000));
  const auto alone = readProfile(fs, found[1], scratch, error);
  ASSERT_TRUE(alone) << error;
  EXPECT_EQ(rootsOf(*alone), utf8(u8"其他书签: only\n"));
  // The account's file cut short: the whole profile refused, and said why.
  fs.files[device + "AccountBookmarks"].resize(40);
  EXPECT_FALSE(readProfile(fs, found[0], scratch, error));
  EXPECT_EQ(error, "账户书签文件已损坏");
  // A second file that fails after it has added (links in a root met
  // again, a new root, a folder) leaves the tree as it was.
  const std::string dumped = dump(*both);
  const std::string later = R"({"roots":{"bookmark_bar":{"type":"folder","children":[)" + link("more") +
                            R"(,{"type":"folder","name":"f","children":[)" + link("inner") + R"(]}]},"synced":)" +
                            root("phone2") + R"(,"other":{"type":"folder","children":[)" + link("last") + "]}}}";
  for (std::size_t cut : {later.find("inner"), later.find("phone2"), later.find("last"), later.size() - 2}) {
    Tree kept = *both;
    EXPECT_FALSE(addChromiumBookmarks(kept, later.substr(0, cut), error)) << cut;
    EXPECT_EQ(dump(kept), dumped) << cut;
    EXPECT_EQ(kept.links(), both->links());
  }
  Tree whole = *both;
  ASSERT_TRUE(addChromiumBookmarks(whole, later, error));
  EXPECT_EQ(whole.links(), both->links() + 4);
  // A root that names itself before its list still goes into the root of
  // its key.
  Tree named = *both;
  ASSERT_TRUE(addChromiumBookmarks(
      named, R"({"roots":{"bookmark_bar":{"name":"Bookmarks bar","type":"folder","children":[)" + link("n") + "]}}}",
      error));
  EXPECT_EQ(rootsOf(named), utf8(u8"书签栏: here there n\n其他书签: o\n移动设备书签: phone\n"));
}

}  // namespace
}  // namespace lh::browsers

// The browsers' own files read as an independent reading (Python's json and
// sqlite3, tests/support/read_profile.py) reads them: every real file of the
// fixtures whole, with its tree, titles, addresses, dates and visits.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "browsers/chromium.h"
#include "browsers/into_store.h"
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

// What a command prints.
std::string pythonOutput(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  if (!pipe) return out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0;) out.append(buf, n);
  return out;
}

// What the independent reading prints.
std::string pythonReading(const std::string& args) {
  return pythonOutput("/usr/bin/python3 " LH_SOURCE_DIR "/tests/support/read_profile.py " + args);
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
  return pythonOutput("/usr/bin/python3 " + path + " " + args);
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

}  // namespace
}  // namespace lh::browsers

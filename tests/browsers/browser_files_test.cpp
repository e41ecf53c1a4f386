// The browsers' own files read as an independent reading (Python's json and
// sqlite3, tests/support/read_profile.py) reads them: every real file of the
// fixtures whole, with its tree, titles, addresses, dates and visits.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "browsers/chromium.h"
#include "browsers/firefox.h"
#include "browsers/sqlite_db.h"
#include "../support/files.h"
#include "../support/temp_dir.h"
#include "text/filesystem.h"

#include <filesystem>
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
  const std::string command = "/usr/bin/python3 " LH_SOURCE_DIR "/tests/support/read_profile.py " + args;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  if (!pipe) return out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0;) out.append(buf, n);
  return out;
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

// A browser profile at the size of a heavy user: 100,000 bookmarks in 2,000
// folders. Prints the median time (of 3) of reading a generated Chromium
// profile (its Bookmarks file, and a History of 100,000 urls copied and
// read), of reading a generated Firefox places.sqlite of the same size (copied
// with its -wal), and of adding each tree to a store holding only the
// fixed entries (the store file written on the real file system), and of
// adding it again (every link already saved).
//
//   browser_bench
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench_data.h"
#include "bench_store.h"
#include "browsers/into_store.h"
#include "browsers/profiles.h"
#include "store/codec.h"
#include "text/codepage.h"
#include "text/filesystem.h"
#include "text/oledate.h"

using namespace lh;

namespace {

// One hundred thousand links spread evenly over two thousand folders: each folder gets fifty,
// since link i goes to folder i % kFolders in both generated profiles.
constexpr int kLinks = 100000, kFolders = 2000;
using bench::fixedEntriesFile;
using bench::medianOf;
using bench::nowMs;

// The return value tells whether the statements ran; no error text is collected.
bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Folder k's parent: one of the folders before it, or the bar (-1).
int parentOf(int k) { return k < 20 ? -1 : static_cast<int>((k * 2654435761u) % static_cast<unsigned>(k)); }

// Writes a Chromium profile into `profile`: a History database with one urls row per link, and a
// Bookmarks JSON file whose bar holds the folder tree. Each title draws from `maker`, so the order
// of the draws decides the titles.
void makeChromium(const std::filesystem::path& profile, bench::BookmarkMaker& maker) {
  // The folders are built flat first and only nested at the end, so each link can be appended by
  // its folder's index.
  std::vector<nlohmann::json> folders(kFolders);
  for (int k = 0; k < kFolders; ++k) {
    folders[static_cast<std::size_t>(k)] = {{"type", "folder"}, {"name", text::gbkToUtf8(maker.title())}, {"date_added", "13300000000000000"},
                                            {"children", nlohmann::json::array()}};
  }
  sqlite3* db = nullptr;
  sqlite3_open((profile / "History").string().c_str(), &db);
  // The trailing BEGIN opens one transaction for every insert below; it is committed before the
  // database is closed.
  exec(db, "CREATE TABLE urls (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, visit_count INTEGER, "
           "typed_count INTEGER, last_visit_time INTEGER, hidden INTEGER); BEGIN");
  sqlite3_stmt* add = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO urls (url, title, visit_count, typed_count, last_visit_time, hidden) "
                         "VALUES (?, 't', ?, 0, ?, 0)", -1, &add, nullptr);
  for (int i = 0; i < kLinks; ++i) {
    const std::string url = "https://site" + std::to_string(i % 7000) + ".example/page/" + std::to_string(i);
    folders[static_cast<std::size_t>(i % kFolders)]["children"].push_back(
        {{"type", "url"}, {"name", text::gbkToUtf8(maker.title())}, {"url", url}, {"date_added", std::to_string(13300000000000000LL + i)}});
    // SQLITE_TRANSIENT makes SQLite copy the text, since `url` ends with this iteration.
    sqlite3_bind_text(add, 1, url.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(add, 2, i % 50);
    sqlite3_bind_int64(add, 3, 13310000000000000LL + i);
    sqlite3_step(add);
    // Reset lets the one prepared statement take the next row's bindings.
    sqlite3_reset(add);
  }
  sqlite3_finalize(add);
  exec(db, "COMMIT");
  sqlite3_close(db);
  nlohmann::json bar = {{"type", "folder"}, {"name", "bar"}, {"children", nlohmann::json::array()}};
  // Children before parents: fold the folders into their parents from the end.
  for (int k = kFolders - 1; k >= 0; --k) {
    // parentOf multiplies modulo 2^32 and takes the remainder by k, so every parent index is below
    // k. For k = 20 the product reduces to 1549107668, whose remainder by 20 is 8. The first
    // twenty folders go on the bar.
    const int p = parentOf(k);
    auto& into = p < 0 ? bar["children"] : folders[static_cast<std::size_t>(p)]["children"];
    // Every sub-folder of k has a higher index and has already been moved into it, so k is moved
    // whole; its slot is left moved-from and is never read again.
    into.push_back(std::move(folders[static_cast<std::size_t>(k)]));
  }
  const nlohmann::json doc = {{"roots", {{"bookmark_bar", bar}}}, {"version", 1}};
  std::FILE* f = std::fopen((profile / "Bookmarks").string().c_str(), "wb");
  // Three-space indentation makes the file larger than a compact dump would be.
  const std::string text = doc.dump(3);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// Writes a Firefox places.sqlite into `profile`, in WAL mode, so the rows can still sit in the
// -wal file beside it when the reader copies the database.
void makeFirefox(const std::filesystem::path& profile, bench::BookmarkMaker& maker) {
  sqlite3* db = nullptr;
  sqlite3_open((profile / "places.sqlite").string().c_str(), &db);
  // Ids 1 to 3 are the root, the menu and the toolbar, with the last two under the root.
  exec(db, "PRAGMA journal_mode=WAL;"
           "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, visit_count INTEGER, "
           "last_visit_date INTEGER, guid TEXT);"
           "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER, parent INTEGER, "
           "position INTEGER, title LONGVARCHAR, dateAdded INTEGER, lastModified INTEGER, guid TEXT);"
           "BEGIN;"
           "INSERT INTO moz_bookmarks VALUES (1, 2, NULL, 0, 0, '', 0, 0, 'root________');"
           "INSERT INTO moz_bookmarks VALUES (2, 2, NULL, 1, 0, 'menu', 0, 0, 'menu________');"
           "INSERT INTO moz_bookmarks VALUES (3, 2, NULL, 1, 1, 'toolbar', 0, 0, 'toolbar_____');");
  sqlite3_stmt* folder = nullptr;
  sqlite3_stmt* place = nullptr;
  sqlite3_stmt* link = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO moz_bookmarks (id, type, parent, position, title, dateAdded, guid) VALUES (?, 2, ?, ?, ?, 1700000000000000, ?)", -1, &folder, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO moz_places (id, url, title, visit_count, last_visit_date, guid) VALUES (?, ?, 't', ?, ?, ?)", -1, &place, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO moz_bookmarks (type, fk, parent, position, title, dateAdded, guid) VALUES (1, ?, ?, ?, ?, ?, ?)", -1, &link, nullptr);
  // Folder k gets id 10 + k; a parent index p therefore maps to id 10 + p.
  constexpr int kFirstFolder = 10;
  for (int k = 0; k < kFolders; ++k) {
    const int p = parentOf(k);
    sqlite3_bind_int(folder, 1, kFirstFolder + k);
    // Folders with no parent folder go under the toolbar, id 3.
    sqlite3_bind_int(folder, 2, p < 0 ? 3 : kFirstFolder + p);
    sqlite3_bind_int(folder, 3, k);
    sqlite3_bind_text(folder, 4, text::gbkToUtf8(maker.title()).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(folder, 5, ("folder" + std::to_string(k)).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(folder);
    sqlite3_reset(folder);
  }
  for (int i = 0; i < kLinks; ++i) {
    const std::string url = "https://site" + std::to_string(i % 7000) + ".example/page/" + std::to_string(i);
    // Place ids run from 1, and the link's fk below uses the same i + 1, so each bookmark points
    // at its own place.
    sqlite3_bind_int(place, 1, i + 1);
    sqlite3_bind_text(place, 2, url.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(place, 3, i % 50);
    sqlite3_bind_int64(place, 4, 1700000000000000LL + i);
    sqlite3_bind_text(place, 5, ("place" + std::to_string(i)).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(place);
    sqlite3_reset(place);
    sqlite3_bind_int(link, 1, i + 1);
    sqlite3_bind_int(link, 2, kFirstFolder + i % kFolders);
    // Positions start at 100, after the folder positions 0 to 1999 that the first level can hold.
    sqlite3_bind_int(link, 3, 100 + i);
    sqlite3_bind_text(link, 4, text::gbkToUtf8(maker.title()).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(link, 5, 1690000000000000LL + i);
    sqlite3_bind_text(link, 6, ("bookmark" + std::to_string(i)).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(link);
    sqlite3_reset(link);
  }
  sqlite3_finalize(folder);
  sqlite3_finalize(place);
  sqlite3_finalize(link);
  exec(db, "COMMIT");
  sqlite3_close(db);
}

}  // namespace

int main() {
  // The process id keeps concurrent runs in separate directories.
  const auto dir = std::filesystem::temp_directory_path() / ("linkhoard-browser-bench-" + std::to_string(::getpid()));
  const auto chrome = dir / "chrome", firefox = dir / "firefox", scratch = dir / "scratch", data = dir / "data";
  for (const auto& d : {chrome, firefox, scratch, data}) std::filesystem::create_directories(d);
  bench::BookmarkMaker maker;
  makeChromium(chrome, maker);
  makeFirefox(firefox, maker);
  auto fs = text::makeRealFileSystem();
  // The browsers' databases are copied into `scratch` before they are read.
  const browsers::Scratch copies{*fs, scratch.string()};
  const std::string storeFile = (data / "udb").string(), log = (data / "bein").string();
  const browsers::TreeDates dates{text::oleFromUtcMicros, text::oleNow()};
  std::printf("%d bookmarks in %d folders; Bookmarks %.1f MB, History %.1f MB, places.sqlite %.1f MB\n", kLinks,
              kFolders, std::filesystem::file_size(chrome / "Bookmarks") / 1e6,
              std::filesystem::file_size(chrome / "History") / 1e6,
              std::filesystem::file_size(firefox / "places.sqlite") / 1e6);
  // Both engines go through the same three timed runs.
  for (const auto& [name, profile] :
       {std::pair{"Chromium", browsers::Profile{browsers::Engine::Chromium, "Chrome", "p", chrome.string()}},
        std::pair{"Firefox", browsers::Profile{browsers::Engine::Firefox, "Firefox", "p", firefox.string()}}}) {
    std::vector<double> reads, adds, again;
    for (int run = 0; run < 3; ++run) {
      double t = nowMs();
      std::string error;
      // Only the read, including the copy of the databases, is inside this timing.
      const auto tree = browsers::readProfile(*fs, profile, copies, error);
      reads.push_back(nowMs() - t);
      if (!tree) {
        std::printf("%s: %s\n", name, error.c_str());
        // The directory is left in place when a profile cannot be read.
        return 1;
      }
      // Each run starts from a store file of only the fixed entries and no change log, so every
      // first add meets the same store.
      fs->write(storeFile, fixedEntriesFile());
      fs->remove(log);
      store::BookmarkStore s(*fs, storeFile, log);
      s.load();
      // Loading the store stays outside the timing of the add.
      t = nowMs();
      const auto first = browsers::addBrowserTree(s, *tree, profile.category(), dates);
      adds.push_back(nowMs() - t);
      t = nowMs();
      // The same tree into the store that now holds it: every link counts as a duplicate.
      const auto second = browsers::addBrowserTree(s, *tree, profile.category(), dates);
      again.push_back(nowMs() - t);
      // The counts are the same on every run, so only the first is printed.
      if (run == 0) {
        std::printf("%s: %d links read, %d added, %d duplicates the second time\n", name, tree->links(), first.links,
                    second.duplicates);
      }
    }
    std::printf("%s: read %.0f ms, added %.0f ms (read and added %.0f ms), added again %.0f ms\n", name,
                medianOf(reads), medianOf(adds), medianOf(reads) + medianOf(adds), medianOf(again));
  }
  // With KEEP set in the environment, the generated profiles and store stay on disk and their
  // directory is printed.
  if (!std::getenv("KEEP")) std::filesystem::remove_all(dir); else std::printf("%s\n", dir.c_str());
  return 0;
}

// A browser's SQLite database, opened for reading the rows of a query. The
// file opened is always a copy of the browser's own (see DatabaseCopy): the
// browser keeps its file locked while it runs, and nothing is ever written
// into a browser's folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text/filesystem.h"

struct sqlite3;
struct sqlite3_stmt;

namespace lh::browsers {

class SqliteRow {
 public:
  explicit SqliteRow(sqlite3_stmt* s) : s_(s) {}
  std::string text(int column) const;  // "" for NULL
  std::int64_t integer(int column) const;  // 0 for NULL
  bool isNull(int column) const;

 private:
  sqlite3_stmt* s_;
};

class SqliteDb {
 public:
  explicit SqliteDb(std::string path) : path_(std::move(path)) {}
  ~SqliteDb();
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  bool open();
  // Runs the query and hands each row to `row`; false when the query could
  // not run to its end (no such table or column, a damaged or encrypted
  // file).
  bool each(const char* query, const std::function<void(const SqliteRow&)>& row);
  std::string error() const { return error_; }

 private:
  std::string path_;
  sqlite3* db_ = nullptr;
  std::string error_;
};

// A database copied with its write-ahead log ("-wal", where the latest
// changes may be) and shared-memory file ("-shm") from a browser's folder
// into a scratch folder, removed again when this ends. The copies are named
// "lh-copy-<tag>-<n>-<name>": `tag` tells one copy of the program from
// another (each has its own data folder), `n` one copy from another.
class DatabaseCopy {
 public:
  // `from`: the browser's file, read through `source`; `scratch`: a folder
  // on the disk of `disk` for the copy.
  DatabaseCopy(text::FileSystem& source, const std::string& from, text::FileSystem& disk, std::string scratch,
               const std::string& tag = "0");
  ~DatabaseCopy();
  DatabaseCopy(const DatabaseCopy&) = delete;
  DatabaseCopy& operator=(const DatabaseCopy&) = delete;

  // The browser's file was there and copied whole.
  bool copied() const { return copied_; }
  bool sourceMissing() const { return missing_; }
  // The copy's path, for SQLite (UTF-8).
  std::string path() const;

  // Removes every copy of `tag` in `scratch`: those an earlier run of the
  // same data folder left (it ended before it could: a crash, the power).
  // Only one copy of the program runs on a data folder, so this is to be
  // called before it makes any copy; another data folder's copies have
  // another tag and are left alone.
  static void sweepLeftovers(text::FileSystem& disk, const std::string& scratch, const std::string& tag);

 private:
  text::FileSystem& disk_;
  std::vector<std::string> made_;
  bool copied_ = false;
  bool missing_ = false;
};

}  // namespace lh::browsers

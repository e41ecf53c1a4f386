#include "browsers/sqlite_db.h"

#include <sqlite3.h>

#include <atomic>

namespace lh::browsers {

std::string SqliteRow::text(int column) const {
  const unsigned char* t = sqlite3_column_text(s_, column);
  return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(s_, column)))
           : std::string();
}

std::int64_t SqliteRow::integer(int column) const { return sqlite3_column_int64(s_, column); }

bool SqliteRow::isNull(int column) const { return sqlite3_column_type(s_, column) == SQLITE_NULL; }

SqliteDb::~SqliteDb() {
  if (db_) sqlite3_close_v2(db_);
}

bool SqliteDb::open() {
  // Read and write: the copy's write-ahead log is brought into it on
  // opening, which SQLite does only with write access (to the copy).
  const int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    error_ = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    return false;
  }
  // A damaged file is reported, never waited on or repaired.
  sqlite3_busy_timeout(db_, 0);
  return true;
}

bool SqliteDb::each(const char* query, const std::function<void(const SqliteRow&)>& row) {
  if (!db_) return false;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_, query, -1, &s, nullptr) != SQLITE_OK) {
    error_ = sqlite3_errmsg(db_);
    sqlite3_finalize(s);
    return false;
  }
  int rc;
  const SqliteRow r(s);
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) row(r);
  if (rc != SQLITE_DONE) error_ = sqlite3_errmsg(db_);
  sqlite3_finalize(s);
  return rc == SQLITE_DONE;
}

namespace {

// Each copy's name is new, also for copies made at once on two threads.
std::atomic<unsigned> copies{0};

std::string copyPrefix(const std::string& tag) { return "lh-copy-" + tag + "-"; }

constexpr const char* kBesides[] = {"-wal", "-shm", "-journal"};

}  // namespace

DatabaseCopy::DatabaseCopy(text::FileSystem& source, const std::string& from, text::FileSystem& disk,
                           std::string scratch, const std::string& tag)
    : disk_(disk) {
  const std::size_t slash = from.find_last_of("\\/");
  const std::string name = slash == std::string::npos ? from : from.substr(slash + 1);
  std::string base;
  for (unsigned n = copies++;; n = copies++) {
    base = scratch + "\\" + copyPrefix(tag) + std::to_string(n) + "-" + name;
    if (!disk_.exists(base)) break;
  }
  const std::optional<std::string> main = source.readAll(from);
  if (!main) {
    missing_ = !source.exists(from);
    return;
  }
  made_.push_back(base);
  if (!disk_.write(made_.back(), *main)) return;
  for (const char* beside : {"-wal", "-shm"}) {
    const std::optional<std::string> part = source.readAll(from + beside);
    if (!part) {
      // Missing is normal (no log yet); there but unreadable is not whole.
      if (source.exists(from + beside)) return;
      continue;
    }
    made_.push_back(base + beside);
    if (!disk_.write(made_.back(), *part)) return;
  }
  copied_ = true;
}

DatabaseCopy::~DatabaseCopy() {
  // (SQLite has closed the copy by now: its SqliteDb lives inside this.)
  for (const std::string& f : made_) disk_.remove(f);
  // Whatever SQLite made beside it ("-journal").
  if (!made_.empty()) {
    for (const char* beside : kBesides) disk_.remove(made_.front() + beside);
  }
}

void DatabaseCopy::sweepLeftovers(text::FileSystem& disk, const std::string& scratch, const std::string& tag) {
  const std::string prefix = copyPrefix(tag);
  for (const std::string& name : disk.filesIn(scratch)) {
    if (name.starts_with(prefix)) disk.remove(scratch + "\\" + name);
  }
}

std::string DatabaseCopy::path() const {
  if (made_.empty()) return {};
  return disk_.diskPath(made_.front()).value_or(std::string());
}

}  // namespace lh::browsers

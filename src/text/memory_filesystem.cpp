/*
 * Stands in for the disk: files and directories live in two public containers, and each operation
 * except exists and isDirectory first calls proceed, which counts it and decides by the fault
 * switches whether it fails. When one fails, dead decides whether it still leaves a partial trace.
 * A View keeps a copy of the bytes as they were when mapped, and views_ keeps its id under the
 * file's current name so that writes can refuse mapped files.
 */
#include "text/memory_filesystem.h"

namespace lh::text {

// A negative budget never runs out; zero fails; otherwise one success is used up, so a limit of 2
// passes two calls and fails the third.
bool MemoryFileSystem::take(int& budget) {
  if (budget < 0) return true;
  if (budget == 0) return false;
  --budget;
  return true;
}

bool MemoryFileSystem::proceed() {
  ++operations;
  // Adding holdLater to held here means the operation that reaches holdFrom already meets the new
  // holds, and so does every later one.
  if (holdFrom > 0 && operations >= holdFrom) held.insert(holdLater.begin(), holdLater.end());
  if (operations == failAt) return false;
  return crashAfter < 0 || operations <= crashAfter;
}

// With crashAfter 3, operation 4 fails but is not dead, so it leaves its trace; operations 5 and
// after leave none.
bool MemoryFileSystem::dead() const { return crashAfter >= 0 && operations > crashAfter + 1 && operations != failAt; }

class MemoryFileSystem::View : public FileView {
 public:
  View(MemoryFileSystem& fs, int id, std::string bytes) : fs_(fs), id_(id), bytes_(std::move(bytes)) {}
  ~View() override {
    // The file may have been renamed since it was mapped, so every name is searched for the id.
    // The emptied set is erased so that mapped() turns false.
    for (auto it = fs_.views_.begin(); it != fs_.views_.end(); ++it) {
      if (it->second.erase(id_) > 0) {
        if (it->second.empty()) fs_.views_.erase(it);
        break;
      }
    }
  }
  std::string_view bytes() const override { return bytes_; }

 private:
  MemoryFileSystem& fs_;
  int id_;
  std::string bytes_;
};

std::unique_ptr<FileView> MemoryFileSystem::map(const std::string& path) {
  // The call is counted before the unreadable check, so reading an unreadable file still uses up a
  // position.
  if (!proceed() || unreadable.count(path)) return nullptr;
  const auto it = files.find(path);
  if (it == files.end()) return nullptr;
  const int id = nextView_++;
  views_[path].insert(id);
  return std::make_unique<View>(*this, id, it->second);
}

bool MemoryFileSystem::mapped(const std::string& path) const {
  const auto it = views_.find(path);
  return it != views_.end() && !it->second.empty();
}

std::optional<std::string> MemoryFileSystem::readAll(const std::string& path) {
  if (!proceed() || unreadable.count(path)) return std::nullopt;
  const auto it = files.find(path);
  if (it == files.end()) return std::nullopt;
  return it->second;
}

bool MemoryFileSystem::append(const std::string& path, std::string_view bytes) {
  ++appendCalls;
  // A held file still counts as an operation, but the call fails without writing anything.
  if (held.count(path)) return proceed() && false;
  if (!proceed() || !take(appendsBeforeFailure)) {
    // substr limits the count to the record's length, so a large tornAppendBytes writes the whole
    // record and still reports failure.
    if (!dead()) files[path].append(bytes.substr(0, tornAppendBytes));
    return false;
  }
  files[path].append(bytes);
  return true;
}

bool MemoryFileSystem::replace(const std::string& path, std::string_view bytes) {
  ++replaceCalls;
  if (held.count(path)) return proceed() && false;
  if (!proceed() || !take(replacesBeforeFailure)) {
    // A crash or full disk while writing the new file leaves it half written
    // beside the old one; the old file is untouched.
    if (!dead()) files[path + ".new"] = std::string(bytes.substr(0, bytes.size() / 2));
    return false;
  }
  if (mapped(path)) {
    files[path + ".new"] = std::string(bytes);  // written, but cannot be renamed over a mapped file
    return false;
  }
  // A successful replace removes any ".new" file that an earlier failed or blocked replace left
  // behind.
  files.erase(path + ".new");
  files[path] = std::string(bytes);
  return true;
}

bool MemoryFileSystem::write(const std::string& path, std::string_view bytes) {
  if (held.count(path)) return proceed() && false;
  const bool opens = !mapped(path);
  if (!proceed()) {
    // Opened and truncated, then only half written; with nothing to write
    // only the open can have failed.
    if (opens && !dead() && !bytes.empty()) files[path] = std::string(bytes.substr(0, bytes.size() / 2));
    return false;
  }
  // A mapped file cannot be opened, so the call fails after being counted and leaves the file as
  // it was.
  if (!opens) return false;
  files[path] = std::string(bytes);
  return true;
}

bool MemoryFileSystem::remove(const std::string& path) {
  // A held path that does not exist takes the ordinary path below. Removing a missing file
  // succeeds.
  if (held.count(path) && files.count(path)) return proceed() && heldRemovalLies;
  if (!proceed() || !take(removesBeforeFailure) || mapped(path)) return false;
  files.erase(path);
  return true;
}

bool MemoryFileSystem::rename(const std::string& from, const std::string& to) {
  if (held.count(from) || held.count(to)) return proceed() && false;
  if (!proceed() || mapped(to)) return false;
  const auto it = files.find(from);
  if (it == files.end()) return false;
  std::string bytes = std::move(it->second);
  files.erase(it);
  files[to] = std::move(bytes);
  // Views move with the file, so mapped() now reports the new name and the old name is free.
  if (const auto v = views_.find(from); v != views_.end()) {
    std::set<int> moving = std::move(v->second);
    views_.erase(v);
    views_[to] = std::move(moving);
  }
  return true;
}

bool MemoryFileSystem::exists(const std::string& path) {
  return files.count(path) > 0 || directories.count(path) > 0;
}

bool MemoryFileSystem::isDirectory(const std::string& path) { return directories.count(path) > 0; }

std::vector<std::string> MemoryFileSystem::filesIn(const std::string& directory) {
  std::vector<std::string> names;
  if (!proceed()) return names;
  // Only direct children match: a path with a further backslash after the prefix is left out, and
  // names come back without the prefix.
  const std::string prefix = directory + "\\";
  for (const auto& [path, bytes] : files) {
    if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
        path.find('\\', prefix.size()) == std::string::npos) {
      names.push_back(path.substr(prefix.size()));
    }
  }
  return names;
}

bool MemoryFileSystem::removeDirectory(const std::string& path) {
  const std::string inside = path + "\\";
  // lower_bound gives the first path not below "dir\"; only when that path starts with the prefix
  // is the directory holding a file.
  const auto after = files.lower_bound(inside);
  if (after != files.end() && after->first.rfind(inside, 0) == 0) return false;  // not empty
  directories.erase(path);
  return true;
}

bool MemoryFileSystem::makeDirectory(const std::string& path) {
  if (!proceed()) return false;
  directories.insert(path);
  return true;
}

}  // namespace lh::text

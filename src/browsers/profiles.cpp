/*
 * Finds the bookmark profiles of Chromium-family browsers and of Firefox under the user's local
 * and roaming app-data folders, and reads one profile into a Tree. For a multi-profile browser,
 * the profiles come from its Local State. Firefox profiles come from profiles.ini. Every profile's
 * category is made distinct by its folder when names collide. Reading a Firefox profile copies
 * places.sqlite first. A Chromium profile adds Bookmarks and then AccountBookmarks into one tree,
 * then optionally merges visits from a copy of History. Copies go to a scratch folder tagged from
 * the data folder, which sweepScratch clears.
 */
#include "browsers/profiles.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

#include "browsers/chromium.h"
#include "browsers/firefox.h"
#include "browsers/sqlite_db.h"
#include "text/codepage.h"
#include "text/md5.h"

namespace lh::browsers {

namespace {

using nlohmann::json;

// Which app-data folder a browser's folder lies under.
enum class Base { Local, Roaming };

// A Chromium-family browser and where its user data lies.
struct ChromiumBrowser {
  const char* name;
  Base base;
  const char* folder;   // below the base
  bool singleProfile;   // the folder is the profile (Opera)
};

// Their folders as the browsers' installers make them, for the user.
constexpr ChromiumBrowser kChromiumBrowsers[] = {
    {"Chrome", Base::Local, "Google\\Chrome\\User Data", false},
    {"Edge", Base::Local, "Microsoft\\Edge\\User Data", false},
    {"Brave", Base::Local, "BraveSoftware\\Brave-Browser\\User Data", false},
    {"Vivaldi", Base::Local, "Vivaldi\\User Data", false},
    {"Chromium", Base::Local, "Chromium\\User Data", false},
    {"Opera", Base::Roaming, "Opera Software\\Opera Stable", true},
    {"Opera GX", Base::Roaming, "Opera Software\\Opera GX Stable", true},
    {"360安全浏览器", Base::Roaming, "360se6\\User Data", false},
    {"360极速浏览器", Base::Local, "360Chrome\\Chrome\\User Data", false},
    {"QQ浏览器", Base::Local, "Tencent\\QQBrowser\\User Data", false},
};

// Adds a backslash only when the folder lacks a trailing one: join("C:\\A", "B") and
// join("C:\\A\\", "B") both give "C:\\A\\B"; an empty folder gives the name alone.
std::string join(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  return folder + (folder.back() == '\\' ? "" : "\\") + std::string(name);
}

// A Chromium profile's bookmarks: those of the device, and those kept in
// the user's account when signed in without sync (newer Chrome keeps both).
// The databases read from copies.
constexpr const char* kPlaces = "places.sqlite";
constexpr const char* kHistory = "History";

// The second's messages say "账户书签文件…".
struct BookmarkFile {
  // `told` is put before the error messages of that file; the device's file has none.
  std::string_view name, told;
};
// The device's file comes first, so the account's roots continue in the folders the device's roots
// made.
constexpr BookmarkFile kBookmarkFiles[] = {{"Bookmarks", ""}, {"AccountBookmarks", "账户"}};

// True when either bookmark file is in the folder.
bool hasBookmarkFile(text::FileSystem& fs, const std::string& folder) {
  return std::any_of(std::begin(kBookmarkFiles), std::end(kBookmarkFiles),
                     [&](const BookmarkFile& f) { return fs.exists(join(folder, f.name)); });
}

// The profiles of a "User Data" folder: those Local State names, in the
// order it keeps them ("profiles_order"), then any others it names; the
// "Default" profile alone when Local State cannot be read.
std::vector<std::pair<std::string, std::string>> chromiumProfiles(text::FileSystem& fs, const std::string& userData) {
  // The shown names stay empty until they are filled in from info_cache below.
  std::vector<std::pair<std::string, std::string>> found;  // folder name, shown name (UTF-8)
  const std::optional<std::string> state = fs.readAll(join(userData, "Local State"));
  if (state) {
    // Parsed without exceptions; damaged text gives a discarded value that is not an object, so
    // `cache` stays null.
    const json doc = json::parse(*state, nullptr, false);
    const json* cache = nullptr;
    if (doc.is_object()) {
      const auto profile = doc.find("profile");
      if (profile != doc.end() && profile->is_object()) {
        const auto c = profile->find("info_cache");
        if (c != profile->end() && c->is_object()) cache = &*c;
        const auto order = profile->find("profiles_order");
        // Only names of profiles_order that info_cache also holds are taken.
        if (cache && order != profile->end() && order->is_array()) {
          for (const json& dir : *order) {
            if (dir.is_string() && cache->contains(dir.get<std::string>())) found.emplace_back(dir.get<std::string>(), "");
          }
        }
      }
    }
    // The profiles info_cache names that the order left out come next, in the object's key order,
    // which nlohmann::json's default map keeps sorted.
    if (cache) {
      for (auto it = cache->begin(); it != cache->end(); ++it) {
        if (std::none_of(found.begin(), found.end(), [&](const auto& f) { return f.first == it.key(); })) {
          found.emplace_back(it.key(), "");
        }
      }
      for (auto& [dir, shown] : found) {
        // Each folder in `found` is a key of `cache`, so this lookup finds an existing entry.
        const json& info = (*cache)[dir];
        const auto name = info.is_object() ? info.find("name") : info.end();
        // A profile with no string "name" is shown by its folder name.
        shown = info.is_object() && name != info.end() && name->is_string() ? name->get<std::string>() : dir;
      }
    }
  }
  // Local State missing, damaged or naming no profile.
  if (found.empty()) found.emplace_back("Default", "Default");
  return found;
}

// The [Profile…] sections of Firefox's profiles.ini: name and folder.
std::vector<std::pair<std::string, std::string>> firefoxProfiles(std::string_view ini, const std::string& firefox) {
  std::vector<std::pair<std::string, std::string>> found;
  std::string name, path;
  // Each section starts relative and outside a profile; flush resets these.
  bool relative = true, inProfile = false;
  // Records a section only inside a [Profile…] section that has a Path. The name falls back to the
  // path, slashes become backslashes, and a relative path is put under the Firefox folder.
  const auto flush = [&] {
    if (inProfile && !path.empty()) {
      std::replace(path.begin(), path.end(), '/', '\\');
      found.emplace_back(name.empty() ? path : name, relative ? join(firefox, path) : path);
    }
    name.clear();
    path.clear();
    relative = true;
  };
  std::size_t pos = 0;
  while (pos < ini.size()) {
    std::size_t end = ini.find('\n', pos);
    if (end == std::string_view::npos) end = ini.size();
    std::string_view line = ini.substr(pos, end - pos);
    pos = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    // A UTF-8 byte-order mark is removed so the first header is recognised.
    if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    if (line.starts_with("[")) {
      flush();
      // Other sections, such as [General], end the profile, so their keys are ignored.
      inProfile = line.starts_with("[Profile");
      continue;
    }
    const std::size_t eq = line.find('=');
    if (!inProfile || eq == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "Name") name = value;
    if (key == "Path") path = value;
    // Only "0" makes the path absolute.
    if (key == "IsRelative") relative = value != "0";
  }
  // The last section has no header after it to flush it.
  flush();
  return found;
}

}  // namespace

// The store-text category: browser, separator, profile name.
std::string Profile::category() const { return browser + " \xA1\xAA " + name; }  // "—"

std::vector<Profile> findProfiles(text::FileSystem& fs, const UserFolders& folders) {
  std::vector<Profile> out;
  for (const ChromiumBrowser& b : kChromiumBrowsers) {
    // A browser under an app-data folder that is not known is skipped.
    const std::string& base = b.base == Base::Local ? folders.localAppData : folders.roamingAppData;
    if (base.empty()) continue;
    const std::string root = join(base, b.folder);
    if (!fs.isDirectory(root)) continue;
    if (b.singleProfile) {
      // The browser's folder is the profile; its name stays empty until the browser's name fills
      // it below.
      if (hasBookmarkFile(fs, root)) out.push_back({Engine::Chromium, b.name, "", root});
      continue;
    }
    for (const auto& [dir, shown] : chromiumProfiles(fs, root)) {
      // Local State's folder and shown names are UTF-8; both are converted with utf8ToGbk for the
      // store and the file system.
      const std::string folder = join(root, text::utf8ToGbk(dir));
      if (hasBookmarkFile(fs, folder)) out.push_back({Engine::Chromium, b.name, text::utf8ToGbk(shown), folder});
    }
  }
  if (!folders.roamingAppData.empty()) {
    const std::string firefox = join(folders.roamingAppData, "Mozilla\\Firefox");
    if (const auto ini = fs.readAll(join(firefox, "profiles.ini"))) {
      for (const auto& [name, folder] : firefoxProfiles(*ini, firefox)) {
        // A Firefox profile counts only when its places.sqlite exists.
        const std::string at = text::utf8ToGbk(folder);
        if (fs.exists(join(at, kPlaces))) out.push_back({Engine::Firefox, "Firefox", text::utf8ToGbk(name), at});
      }
    }
  }
  // Opera's one profile is named by the browser alone.
  for (Profile& p : out) {
    if (p.name.empty()) p.name = p.browser;
  }
  // Names the store's text makes the same (characters it lacks) are told
  // apart by their folders: each profile has a category of its own.
  for (std::size_t i = 0; i < out.size(); ++i) {
    bool same = false;
    // Compared after conversion, so names that differ in UTF-8 can still collide.
    for (std::size_t j = 0; j < out.size(); ++j) same |= j != i && out[j].category() == out[i].category();
    if (!same) continue;
    const std::string category = out[i].category();
    for (Profile& p : out) {
      if (p.category() != category) continue;
      const std::size_t slash = p.folder.find_last_of('\\');
      // Example: two Chrome profiles both shown as "Work" in folders "…\\Default" and "…\\Profile
      // 1" become "Work (Default)" and "Work (Profile 1)"; all profiles sharing the category are
      // renamed together.
      p.name += " (" + (slash == std::string::npos ? p.folder : p.folder.substr(slash + 1)) + ")";
    }
  }
  return out;
}

// The first 8 hex digits of the MD5 of the data folder tag this program's copies.
std::string scratchTagOf(const std::string& dataDir) { return text::md5Hex(dataDir).substr(0, 8); }

// Removes copies with this tag that an earlier run left in the scratch folder.
void sweepScratch(const Scratch& scratch) { DatabaseCopy::sweepLeftovers(scratch.disk, scratch.folder, scratch.tag); }

std::optional<Tree> readProfile(text::FileSystem& fs, const Profile& profile, const Scratch& scratch,
                                std::string& error, bool withVisits) {
  if (profile.engine == Engine::Firefox) {
    // The database is read from a copy, not from the browser's own file.
    DatabaseCopy places(fs, join(profile.folder, kPlaces), scratch.disk, scratch.folder, scratch.tag);
    if (!places.copied()) {
      error = places.sourceMissing() ? "没有书签数据库" : "书签数据库无法读取（被占用或无法复制）";
      return std::nullopt;
    }
    return readFirefoxPlaces(places.path(), error);
  }
  // Both bookmark files add to this one tree; either file failing fails the whole read.
  std::optional<Tree> tree = Tree();
  bool found = false;
  for (const BookmarkFile& file : kBookmarkFiles) {
    const std::string path = join(profile.folder, file.name);
    // A missing file is skipped; the read fails only when both are missing.
    if (!fs.exists(path)) continue;
    found = true;
    const std::optional<std::string> bookmarks = fs.readAll(path);
    if (!bookmarks) {
      error = std::string(file.told) + "书签文件无法读取（被占用）";
      return std::nullopt;
    }
    // The file's own prefix goes before the parser's message.
    if (!addChromiumBookmarks(*tree, *bookmarks, error)) {
      error = std::string(file.told) + error;
      return std::nullopt;
    }
  }
  if (!found) {
    error = "没有书签文件";
    return std::nullopt;
  }
  if (!withVisits) return tree;
  DatabaseCopy history(fs, join(profile.folder, kHistory), scratch.disk, scratch.folder, scratch.tag);
  // Without a History the bookmarks come back without visits; a History that exists but cannot be
  // copied fails the read.
  if (history.sourceMissing()) return tree;  // never browsed: no visits
  if (!history.copied()) {
    error = "历史记录无法读取（被占用或无法复制）";
    return std::nullopt;
  }
  const std::optional<VisitsByUrl> visits = readChromiumHistory(history.path(), error);
  if (!visits) return std::nullopt;
  // Sets visit counts and keeps the later of the two last-visit times.
  addVisits(*tree, *visits);
  return tree;
}

}  // namespace lh::browsers

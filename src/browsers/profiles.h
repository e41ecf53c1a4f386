// The browser profiles on this computer, and reading one whole.
//
// Chromium-family browsers keep a "User Data" folder of profiles, each
// named in its "Local State" (profile.info_cache); Opera keeps one profile
// in its folder. Firefox lists its profiles in profiles.ini. Only files
// are read: nothing is ever written into a browser's folder (its databases
// are read from copies in a scratch folder).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "browsers/tree.h"
#include "text/filesystem.h"

namespace lh::browsers {

enum class Engine { Chromium, Firefox };

struct Profile {
  Engine engine = Engine::Chromium;
  std::string browser;  // "Chrome" (store text, as are the others)
  std::string name;     // as the browser names it: "个人资料 1", "default-release"
  std::string folder;   // the profile's folder
  // The category it is imported into: "Chrome — 个人资料 1".
  std::string category() const;
};

struct UserFolders {
  std::string localAppData;    // %LOCALAPPDATA%
  std::string roamingAppData;  // %APPDATA%
};

// Every profile found that holds a bookmark file, browsers in a fixed
// order, each browser's profiles in its own order.
std::vector<Profile> findProfiles(text::FileSystem& fs, const UserFolders& folders);

// Where databases are copied to be read: a folder on a real disk.
struct Scratch {
  text::FileSystem& disk;
  std::string folder;
  std::string tag = "0";  // tells this program's copies from another's (DatabaseCopy)
};

// The tag of the copies made for the program of data folder `dataDir`.
std::string scratchTagOf(const std::string& dataDir);

// Removes the copies an earlier run left in the scratch folder; before
// any profile is read.
void sweepScratch(const Scratch& scratch);

// The profile's bookmarks with their visits, read whole; nothing when any
// part that is there cannot be read (a damaged or locked file), and `error`
// then says why. A Chromium profile without a History has no visits.
// `withVisits` false: the bookmarks alone (a count needs no History).
std::optional<Tree> readProfile(text::FileSystem& fs, const Profile& profile, const Scratch& scratch,
                                std::string& error, bool withVisits = true);

}  // namespace lh::browsers

// The store through the real program under Wine, against other programs
// that hold its files the way Windows lets them.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "e2e/e2e_support.h"
#include "store/backups.h"
#include "store/bookmark_store.h"
#include "text/memory_filesystem.h"

namespace {

using namespace lh::e2e;

// Lines of a store file.
std::size_t linesOf(const std::string& file) {
  std::size_t n = 0;
  for (std::size_t at = file.find("\r\n"); at != std::string::npos; at = file.find("\r\n", at + 2)) ++n;
  return n;
}

TEST_F(EndToEnd, ALogThatAnotherProgramHoldsDuringAStartIsFoldedOnceAtTheNextStart) {
  // 300 bookmarks in the store file, 200 more in the change log.
  std::vector<std::pair<std::string, std::string>> saved;
  for (int i = 0; i < 300; ++i) saved.emplace_back("saved " + std::to_string(i), "http://s" + std::to_string(i) + ".org/");
  const std::string storeFile = storeWith(saved);
  lh::text::MemoryFileSystem scratch;
  scratch.files["udb"] = storeFile;
  {
    lh::store::BookmarkStore s(scratch, "udb", "bein");
    s.load();
    for (int i = 0; i < 200; ++i) {
      ASSERT_NE(s.addBookmark("logged " + std::to_string(i), "http://l" + std::to_string(i) + ".org/", "", 1, 46001.0, -1),
                0);
    }
  }
  const std::string log = scratch.files["bein"];
  CreateDirectoryW(data.c_str(), nullptr);
  writeFile(data + L"\\udb", storeFile);
  writeFile(data + L"\\bein", log);
  {
    // A backup tool reads the log through the whole start: others may read
    // it, not write, move or delete it.
    HANDLE holder = CreateFileW((data + L"\\bein").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    Program p(run);
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.waitDocked());  // loaded, and the fold tried
    settledList();
    screenshot("log-held-during-a-start.png");
    p.stop();
    CloseHandle(holder);
    // Not folded: both files as they were, no next store file beside them.
    EXPECT_EQ(readFile(data + L"\\udb"), storeFile);
    EXPECT_EQ(readFile(data + L"\\bein"), log);
    EXPECT_FALSE(fileExists(data + L"\\udb.next"));
  }
  // A start that loads (and folds) and ends.
  const auto startAndStop = [&] {
    Program p(run);
    const bool docked = p.start() && p.waitDocked();
    p.stop();
    return docked;
  };
  ASSERT_TRUE(startAndStop());
  // Folded now, each change once: 10 fixed entries, 300 + 200 bookmarks.
  EXPECT_EQ(linesOf(readFile(data + L"\\udb")), 510u);
  EXPECT_FALSE(fileExists(data + L"\\bein"));
  EXPECT_FALSE(fileExists(data + L"\\bein.folded"));
  ASSERT_TRUE(startAndStop());
  EXPECT_EQ(linesOf(readFile(data + L"\\udb")), 510u);
}

TEST_F(EndToEnd, AChangeTheHeldLogCannotTakeIsToldOfAndWrittenAtTheExit) {
  CreateDirectoryW(data.c_str(), nullptr);
  writeFile(data + L"\\udb", sampleStore());
  writeFile(data + L"\\bein", "");
  // A sync client holds the log through the session: others may only read it.
  HANDLE holder = CreateFileW((data + L"\\bein").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  Program p(run);
  ASSERT_TRUE(p.start());
  ASSERT_TRUE(p.waitDockedWithShadows());
  clickAt(kLeft + 120, kListTop + kRow + 8);  // into 工作资料 (row 1): its visit goes to the log
  pointTo(900, 950);
  HWND box = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (box = findMessageBox()) != nullptr; }, kSlowWaitMs));
  const std::wstring told = L"数据无法保存：";
  std::wstring text;
  ASSERT_TRUE(waitUntil(
      [&] {
        for (const std::wstring& t : childTexts(box)) {
          if (t.rfind(told, 0) == 0) text = t;
        }
        return !text.empty();
      },
      kWaitMs));
  EXPECT_GT(text.size(), told.size()) << "no reason given";
  // On the screen, drawn (the desktop around it is black).
  ASSERT_TRUE(waitUntil(
      [&] {
        RECT r{};
        if (!IsWindowVisible(box) || !GetWindowRect(box, &r)) return false;
        const auto px = grab((r.left + r.right) / 2, (r.top + r.bottom) / 2, 1, 1);
        return !px.empty() && (px[0] & 0xFFFFFF) != 0;
      },
      kWaitMs));
  screenshot("cannot-save.png");
  pressKey(VK_RETURN);  // the box has the focus
  ASSERT_TRUE(waitUntil([] { return findMessageBox() == nullptr; }, kWaitMs));
  CloseHandle(holder);
  p.stop();
  // The visit reached the files once, at the exit.
  EXPECT_EQ(SavedStore(data).store.entry(11).visitCount, 1);
}

// The middle of row `i` of the backup page, on the screen.
int rowOfBackupPage(const RECT& main, int i) {
  return pageRowY(main, layout::kBackupRowsTop, layout::kBackupRowHeight, i);
}

// A real click on 备份, then waits until the page (its white box) shows
// `rows` rows of text.
bool openBackupPage(const RECT& main, int rows) {
  clickAt(kLeft + layout::kBackupLabel.left + 10, main.bottom - layout::kBottomBarHeight + layout::kBackupLabel.top + 6);
  return waitForPageRows(main, layout::kBackupRowsTop, layout::kBackupRowHeight, rows);
}

// The day's copies in data\backup.
std::vector<std::wstring> backupsIn(const std::wstring& data) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((data + L"\\backup\\udb-*.gz").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do names.push_back(found.cFileName);
  while (FindNextFileW(h, &found));
  FindClose(h);
  return names;
}

TEST_F(EndToEnd, AStoreLostAfterItsDaysCopyComesBackFromTheBackupPageWithItsTree) {
  CreateDirectoryW(data.c_str(), nullptr);
  writeFile(data + L"\\udb", sampleStore());  // a category 工作资料 and bookmarks in the root
  {
    Program p(run);
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.waitDocked());
    // The day's copy, written in the background after the start.
    ASSERT_TRUE(waitUntil([&] { return backupsIn(data).size() == 1; }, kSlowWaitMs));
    p.stop();
  }
  // Everything lost: a store of the fixed entries only.
  writeFile(data + L"\\udb", storeWith({}));
  DeleteFileW((data + L"\\bein").c_str());
  Program p(run);
  ASSERT_TRUE(p.start());
  ASSERT_TRUE(p.waitDockedWithShadows());
  const RECT main = p.rect(L"Linkhoard");
  const int firstRowY = rowOfBackupPage(main, 0);
  ASSERT_TRUE(openBackupPage(main, 1)) << "the backup page with its row did not come";
  screenshot("backup-page.png");
  clickAt(kLeft + 40, firstRowY);
  pointTo(900, 950);  // off the list, for the cases after this one
  // The copy's tree in a category of its own in the root, saved.
  // (The import writes the store file, no log records.)
  const auto inStoreFile = [&](const std::string& text) {
    return readFile(data + L"\\udb").find(text) != std::string::npos;
  };
  ASSERT_TRUE(waitUntil([&] { return inStoreFile("http://www.sina.com.cn/"); }, kSlowWaitMs));
  EXPECT_TRUE(inStoreFile("http://example.com/"));
  p.stop();
  const std::string file = readFile(data + L"\\udb");
  EXPECT_NE(file.find("\xbb\xd6\xb8\xb4 "), std::string::npos) << "no category 恢复 in the store file";  // 恢复
  EXPECT_NE(file.find("\xb9\xa4\xd7\xf7\xd7\xca\xc1\xcf"), std::string::npos) << "the sub-category 工作资料 is missing";
  Program again(run);
  ASSERT_TRUE(again.start());
  ASSERT_TRUE(again.waitDocked());
  settledList();
  screenshot("backup-restored.png");
}

TEST_F(EndToEnd, ADamagedBackupSaysSoAndChangesNothingAndAnEmptyOneGivesAnEmptyCategory) {
  CreateDirectoryW(data.c_str(), nullptr);
  CreateDirectoryW((data + L"\\backup").c_str(), nullptr);
  writeFile(data + L"\\udb", sampleStore());
  writeFile(data + L"\\backup\\udb-2026-01-02.gz", "not a gzip file");
  writeFile(data + L"\\backup\\udb-2026-01-01.gz", lh::store::gzipped(storeWith({})));
  Program p(run);
  ASSERT_TRUE(p.start());
  ASSERT_TRUE(p.waitDockedWithShadows());
  // The day's copy first, so that the page's rows stay where they are:
  // today's, then the damaged one, then the empty one.
  ASSERT_TRUE(waitUntil([&] { return backupsIn(data).size() == 3; }, kSlowWaitMs));
  const RECT main = p.rect(L"Linkhoard");
  ASSERT_TRUE(openBackupPage(main, 3)) << "the backup page with its three rows did not come";
  const std::string storeFile = readFile(data + L"\\udb");
  const auto statusInk = [&] {
    const auto line = grab(kLeft + 20, main.top + 160 + 60 + layout::kBackupStatusTop, 250, 16);
    return std::count_if(line.begin(), line.end(), [](std::uint32_t px) { return (px & 0xFFFFFF) != 0xFFFFFF; });
  };
  ASSERT_EQ(statusInk(), 0);
  clickAt(kLeft + 40, rowOfBackupPage(main, 1));
  pointTo(900, 950);
  ASSERT_TRUE(waitUntil([&] { return statusInk() > 40; }, kWaitMs)) << "nothing said of the damaged copy";
  screenshot("backup-damaged.png");
  EXPECT_EQ(readFile(data + L"\\udb"), storeFile);
  EXPECT_FALSE(fileExists(data + L"\\bein"));
  // The empty copy: a new category with nothing in it, saved.
  clickAt(kLeft + 40, rowOfBackupPage(main, 2));
  pointTo(900, 950);
  const std::string category = "\xbb\xd6\xb8\xb4 2026-01-01";  // 恢复 2026-01-01
  ASSERT_TRUE(waitUntil([&] { return readFile(data + L"\\udb").find(category) != std::string::npos; }, kSlowWaitMs));
  p.stop();
  const SavedStore saved(data);
  const lh::store::BookmarkStore& s = saved.store;
  const auto root = s.members(1);
  const auto restored = std::find_if(root.begin(), root.end(), [&](lh::store::EntryId id) {
    return s.isCategory(id) && s.entry(id).title == category;
  });
  ASSERT_NE(restored, root.end());
  EXPECT_TRUE(s.members(*restored).empty());
  EXPECT_EQ(root.size(), 7u);  // the sample's six rows, and the new category
}

TEST_F(EndToEnd, ASyncToolsConflictCopyIsRestoredFromTheBackupPageAndMovedAmongTheBackups) {
  CreateDirectoryW(data.c_str(), nullptr);
  writeFile(data + L"\\udb", sampleStore());
  // What OneDrive and Google Drive left when another computer changed the
  // folder; a file of the user's own beside them.
  const std::string laptop = storeWith({{"Laptop only", "http://laptop.example/"}, {"Example Domain", "http://example.com/"}});
  const std::string drive = storeWith({{"Drive", "http://drive.example/"}});
  writeFile(data + L"\\udb-LAPTOP", laptop);
  writeFile(data + L"\\udb (1)", drive);
  writeFile(data + L"\\notes.txt", "mine");
  Program p(run);
  ASSERT_TRUE(p.start());
  ASSERT_TRUE(p.waitDockedWithShadows());
  const RECT main = p.rect(L"Linkhoard");
  const int secondRowY = rowOfBackupPage(main, 1);
  ASSERT_TRUE(openBackupPage(main, 2)) << "the backup page with its two rows did not come";
  screenshot("backup-page-conflicts.png");
  clickAt(kLeft + 40, secondRowY);  // 冲突副本 udb-LAPTOP (after "udb (1)")
  pointTo(900, 950);  // off the list, for the cases after this one
  const auto inStoreFile = [&](const std::string& text) {
    return readFile(data + L"\\udb").find(text) != std::string::npos;
  };
  ASSERT_TRUE(waitUntil([&] { return inStoreFile("http://laptop.example/"); }, kSlowWaitMs));
  ASSERT_TRUE(waitUntil([&] { return fileExists(data + L"\\backup\\udb-LAPTOP"); }, kWaitMs));
  p.stop();
  EXPECT_FALSE(fileExists(data + L"\\udb-LAPTOP"));
  EXPECT_EQ(readFile(data + L"\\backup\\udb-LAPTOP"), laptop);
  EXPECT_EQ(readFile(data + L"\\udb (1)"), drive);
  EXPECT_EQ(readFile(data + L"\\notes.txt"), "mine");
  EXPECT_FALSE(inStoreFile("http://drive.example/"));
  // Its category: "冲突副本 udb-LAPTOP", with the one address not saved here.
  EXPECT_TRUE(inStoreFile("\xb3\xe5\xcd\xbb\xb8\xb1\xb1\xbe udb-LAPTOP"));
}

}  // namespace

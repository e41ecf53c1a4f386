// The exported bookmark file as other programs read it: Python's HTML
// parser and buku (Debian's command-line bookmark manager) find every link
// with its title, every character kept, emoji and « among them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "../support/files.h"
#include "../support/stores.h"
#include "../support/temp_dir.h"
#include "store/bookmark_file.h"
#include "store/bookmark_store.h"
#include "text/codepage.h"
#include "text/memory_filesystem.h"

namespace lh::store {
namespace {

using Links = std::set<std::pair<std::string, std::string>>;  // address, title (UTF-8)

// Fixture: builds a store of four bookmarks, two in the root and two in a new folder, writes its
// export to a temporary file and keeps in links the pairs each reader should find.
class ExportReaders : public ::testing::Test {
 protected:
  text::MemoryFileSystem fs;
  BookmarkStore store{fs, "udb", "bein"};
  lh::test::TempDir dir;
  std::string file;
  Links links;

  void SetUp() override {
    fs.files["udb"] = lh::test::fixedStore(0);
    store.load();
    // Titles with what GBK holds and what it lacks (written in four bytes).
    const EntryId folder = store.addCategory(1, 45000.0, text::utf8ToGbk("\xE6\x96\x87\xE4\xBB\xB6\xE5\xA4\xB9"));
    const std::string titles[] = {
        "\xE9\xA6\x96\xE9\xA1\xB5",                        // 首页
        "Video \xF0\x9F\x98\x80 \xE2\x80\x94 channel",      // 😀 —
        "\xC2\xAB" "Quote\xC2\xBB \xC2\xA9 \xE2\x84\xA2",   // « » © ™
        "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 & <b>",       // Korean, markup
    };
    // Odd i puts titles 1 and 3 into the folder and titles 0 and 2 into category 1, so both
    // nesting levels are exported.
    int i = 0;
    for (const std::string& t : titles) {
      // The & in every address must be escaped in the export and unescaped by the reader, or the
      // pairs differ.
      const std::string url = "https://site" + std::to_string(i) + ".example/?a=1&b=2";
      ASSERT_NE(store.addBookmark(text::utf8ToGbk(t), url, "", i % 2 ? folder : 1, 45000.0 + i, -1), 0);
      // The expected title is the UTF-8 original, so the emoji that GBK lacks must come back
      // intact after the export.
      links.emplace(url, t);
      ++i;
    }
    file = (dir.native() / "export.html").string();
    // Binary mode writes the exported bytes unchanged, with no newline translation.
    std::ofstream(dir.native() / "export.html", std::ios::binary) << exportBookmarkFile(store);
  }
};

// Python gathers the text between each <a> and </a>; an unescaped "<b>" in a title would be read
// as a tag, and its text would be missing from the pair.
TEST_F(ExportReaders, PythonsHtmlParserReadsEveryLinkAndTitleAsUtf8) {
  const std::string script = R"py(
import html.parser, json, sys
class P(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(); self.links = []; self.href = None; self.text = ''
    def handle_starttag(self, tag, attrs):
        if tag == 'a': self.href = dict(attrs).get('href'); self.text = ''
    def handle_data(self, data):
        if self.href is not None: self.text += data
    def handle_endtag(self, tag):
        if tag == 'a' and self.href is not None: self.links.append([self.href, self.text]); self.href = None
p = P(); p.feed(open(sys.argv[1], encoding='utf-8').read()); print(json.dumps(p.links))
)py";
  std::ofstream(dir.native() / "read.py") << script;
  const std::string out = lh::test::commandOutput("/usr/bin/python3 '" + (dir.native() / "read.py").string() + "' '" + file + "'");
  // Without exceptions, bad output parses to a non-array, so the assertion fails and prints what
  // the reader wrote.
  const auto read = nlohmann::json::parse(out, nullptr, false);
  ASSERT_TRUE(read.is_array()) << out;
  Links found;
  for (const auto& l : read) found.emplace(l[0].get<std::string>(), l[1].get<std::string>());
  EXPECT_EQ(found, links);
}

TEST_F(ExportReaders, BukuImportsEveryLinkWithItsTitle) {
  // HOME and XDG_DATA_HOME point buku at the temporary directory, so each run starts from an empty
  // database.
  const std::string env = "XDG_DATA_HOME='" + (dir.native() / "data").string() + "' HOME='" + dir.native().string() + "' ";
  lh::test::commandOutput(env + "buku --nostdin --tacit -i '" + file + "' </dev/null 2>&1");
  const std::string out = lh::test::commandOutput(env + "buku --nostdin -p --json 2>/dev/null");
  const auto read = nlohmann::json::parse(out, nullptr, false);
  ASSERT_TRUE(read.is_array()) << out;
  Links found;
  for (const auto& l : read) found.emplace(l["uri"].get<std::string>(), l["title"].get<std::string>());
  EXPECT_EQ(found, links);
  // The folder's name became the tag of the link inside it.
  bool tagged = false;
  // True if any record's tags contain the folder name.
  for (const auto& l : read) tagged |= l["tags"].get<std::string>().find("\xE6\x96\x87\xE4\xBB\xB6\xE5\xA4\xB9") != std::string::npos;
  EXPECT_TRUE(tagged);
}

}  // namespace
}  // namespace lh::store

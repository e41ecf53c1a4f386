// The program's GB18030 conversion against an independent one: Python's
// gb18030 codec, which writes the bytes of every Unicode scalar value
// (1,112,064) in order; ours must write the very same bytes and read them
// back. (Native only: the Windows side has no Python.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "../support/files.h"
#include "../support/text_cases.h"
#include "text/codepage.h"

namespace lh::text {
namespace {

std::string pythonBytes() {
  return test::commandOutput(
      "/usr/bin/python3 -c \"import sys; sys.stdout.buffer.write(b''.join(chr(c).encode('gb18030') "
      "for c in range(0x110000) if not 0xD800 <= c <= 0xDFFF))\"");
}

TEST(Gb18030Reference, EveryScalarValueIsWrittenAsPythonsCodecWritesIt) {
  const std::u16string all = test::everyScalarValue();
  const std::string expected = pythonBytes();
  ASSERT_GT(expected.size(), 4000000u);
  const std::string ours = utf16ToGbk(all);
  ASSERT_EQ(ours.size(), expected.size());
  const auto at = std::mismatch(ours.begin(), ours.end(), expected.begin());
  EXPECT_TRUE(at.first == ours.end()) << "first difference at byte " << (at.first - ours.begin());
  EXPECT_TRUE(gbkToUtf16(expected) == all);
}

// Bytes of code page 936 that GB18030 lacks, as stores written before kept
// them, and bytes that form no character.
TEST(Gb18030Reference, OldAndBrokenBytesAreReadAsTheyWereMeant) {
  EXPECT_EQ(gbkToUtf16("\x80"), u"\u20AC");  // 936's euro sign
  EXPECT_EQ(utf16ToGbk(u"\u20AC"), "\xA2\xE3");  // GB18030's
  EXPECT_EQ(gbkToUtf16("a\xFF" "b"), u"a\uFFFD" u"b");
  EXPECT_EQ(gbkToUtf16("\x81"), u"\uFFFD");
  // A four-byte code past the last character, and one between the planes.
  EXPECT_EQ(gbkToUtf16("\xE3\x32\x9A\x36"), u"\uFFFD");
  EXPECT_EQ(gbkToUtf16("\x85\x30\x81\x30"), u"\uFFFD");
  EXPECT_EQ(gbkToUtf16("\xE3\x32\x9A\x35"), u"\U0010FFFF");
}

}  // namespace
}  // namespace lh::text

#include "text/codepage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "text/gbk.h"
#include "../support/text_cases.h"

namespace lh::text {
namespace {

TEST(CodePage936, ConvertsKnownCharacters) {
  // "中文" is D6 D0 CE C4 in GBK and U+4E2D U+6587.
  EXPECT_EQ(gbkToUtf16("\xD6\xD0\xCE\xC4" "A"), (std::u16string{0x4E2D, 0x6587, u'A'}));
  EXPECT_EQ(utf16ToGbk(std::u16string{0x4E2D, 0x6587, u'A'}), "\xD6\xD0\xCE\xC4" "A");
  // A full-width ampersand and the ideographic space.
  EXPECT_EQ(gbkToUtf16("\xA3\xA6\xA1\xA1"), (std::u16string{0xFF06, 0x3000}));
}

TEST(CodePage936, RoundTripsEveryGb2312Hanzi) {
  std::string all;
  for (int b1 = 0xB0; b1 <= 0xF7; ++b1) {
    for (int b2 = 0xA1; b2 <= 0xFE; ++b2) {
      if (b1 == 0xD7 && b2 > 0xF9) continue;
      all.push_back(static_cast<char>(b1));
      all.push_back(static_cast<char>(b2));
    }
  }
  const std::u16string wide = gbkToUtf16(all);
  EXPECT_EQ(wide.size(), all.size() / 2);
  EXPECT_EQ(utf16ToGbk(wide), all);
}

TEST(CodePage936, CharactersGbkLacksAreKeptInFourBytesAndOnlyALoneSurrogateIsLost) {
  // U+0E01 (Thai) has no GBK form: GB18030 holds it in four bytes, and an
  // emoji (a surrogate pair) too.
  const std::u16string thai{u'a', 0x0E01, u'b'};
  EXPECT_EQ(utf16ToGbk(thai), "a\x81\x32\xCE\x39" "b");
  EXPECT_EQ(gbkToUtf16(utf16ToGbk(thai)), thai);
  const std::u16string grin{0xD83D, 0xDE00};
  EXPECT_EQ(utf16ToGbk(grin), "\x94\x39\xFC\x36");
  EXPECT_EQ(gbkToUtf16("\x94\x39\xFC\x36"), grin);
  EXPECT_EQ(utf16ToGbk(std::u16string{u'x', 0xD83D, u'y'}), "x?y");
}

TEST(CodePage936, Utf8GoesThroughUtf16) {
  EXPECT_EQ(utf8ToGbk("\xE4\xB8\xAD"), "\xD6\xD0");
  EXPECT_EQ(gbkToUtf8("\xD6\xD0"), "\xE4\xB8\xAD");
  EXPECT_EQ(utf8ToGbk("plain"), "plain");
}

}  // namespace
}  // namespace lh::text

namespace lh::text {
namespace {

// Every Unicode scalar value (U+0000..U+10FFFF without the surrogates:
// 1,112,064) through the conversion and back, in one text: each comes back
// as it was, and the program's character rule reads exactly one character
// where each one stands, ASCII as its own byte, every other one in two or
// four bytes none of which is a lone byte (so that the store's separators,
// the markup's "<", ">", "&" and a line's end are never inside one).
TEST(CodePage936, EveryScalarValueGoesThereAndBackAsOneCharacterOfTheRule) {
  const std::u16string all = test::everyScalarValue();
  std::vector<char32_t> values;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c < 0xD800 || c > 0xDFFF) values.push_back(c);
  }
  ASSERT_EQ(values.size(), 1112064u);
  const std::string bytes = utf16ToGbk(all);
  const std::u16string back = gbkToUtf16(bytes);
  ASSERT_EQ(back.size(), all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    ASSERT_EQ(back[i], all[i]) << "U+" << std::hex << static_cast<unsigned>(all[i]) << " came back as U+"
                               << static_cast<unsigned>(back[i]);
  }
  std::size_t pos = 0, wrong = 0, fourByte = 0;
  for (char32_t c : values) {
    ASSERT_LT(pos, bytes.size()) << std::hex << static_cast<unsigned>(c);
    const std::size_t n = charLength(bytes, pos);
    bool ok = c < 0x80 ? n == 1 && static_cast<unsigned char>(bytes[pos]) == c : n == 2 || n == 4;
    for (std::size_t k = 0; ok && n > 1 && k < n; ++k) ok = !isLoneByte(static_cast<unsigned char>(bytes[pos + k]));
    if (!ok && wrong++ < 5) ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << " read as " << n << " bytes";
    fourByte += n == 4;
    pos += n;
  }
  EXPECT_EQ(pos, bytes.size());
  EXPECT_EQ(wrong, 0u);
  // Everything outside the BMP, and the BMP's characters GBK lacks.
  EXPECT_GT(fourByte, 1048576u);
}

}  // namespace
}  // namespace lh::text

#include "text/gbk.h"

#include <gtest/gtest.h>

#include <vector>

namespace lh::text {
namespace {

TEST(GbkSearch, MatchesOnlyAtCharacterBoundaries) {
  // "中" is D6 D0 and "怖" is B2 C0: "\xD0\xB2" occurs only across the two.
  const std::string s = "中怖";
  EXPECT_EQ(s.find("\xD0\xB2"), 1u);
  EXPECT_EQ(find(s, "\xD0\xB2"), npos);
  EXPECT_EQ(find(s, "怖"), 2u);
  // A second byte that is an ASCII letter (AB 6C ends in 'l') is not a match.
  EXPECT_EQ(find("\xAB\x6C" "l", "l"), 2u);
  EXPECT_EQ(findCaseless("\xAB\x6C" "L", "l"), 2u);
}

TEST(GbkSearch, CaselessFoldsAsciiLettersInSingleByteCharactersOnly) {
  EXPECT_EQ(findCaseless("Hello .COM", ".com"), 6u);
  EXPECT_EQ(findCaseless("abc", "ABC"), 0u);
  EXPECT_EQ(findCaseless("中国Zg", "zG"), 4u);
  // Second bytes 41 ('A') and 61 ('a') of two double-byte characters with
  // the same first byte are different characters: 亇 (81 61) is not 丂 (81 41).
  EXPECT_EQ(findCaseless("x\x81\x61", "\x81\x41"), npos);
  EXPECT_EQ(findCaseless("x\x81\x41", "\x81\x41"), 1u);
  EXPECT_EQ(find("x\x81\x61", "\x81\x41"), npos);
  // A needle that ends inside a double-byte character of the text.
  EXPECT_EQ(findCaseless("\x81\x41", "\x81"), npos);
  EXPECT_TRUE(matchesCaselessAt("ab中", 0, "AB中"));
  EXPECT_FALSE(matchesCaselessAt("ab", 1, "bc"));
}

TEST(GbkSearch, FindLastStopsBeforeTheLimit) {
  EXPECT_EQ(findLast("a.b.c", "."), 3u);
  EXPECT_EQ(findLast("a.b.c", ".", 3), 1u);
  EXPECT_EQ(findLast("abc", "."), npos);
  EXPECT_EQ(findLast("a - b - c", " - "), 5u);
}

TEST(GbkSplit, FollowsTheSplittingRule) {
  using V = std::vector<std::string>;
  EXPECT_EQ(split("a/b", "/"), (V{"a", "b"}));
  EXPECT_EQ(split("/a", "/"), (V{"", "a"}));
  EXPECT_EQ(split("a/", "/"), (V{"a"}));
  EXPECT_EQ(split("a//b", "/"), (V{"a", "", "b"}));
  EXPECT_EQ(split("", "/"), V{});
  EXPECT_EQ(split("/", "/"), (V{""}));
  EXPECT_EQ(split("http://x.com//y", "//"), (V{"http:", "x.com", "y"}));
}

TEST(GbkReplace, IsOnePassOverNonOverlappingOccurrences) {
  EXPECT_EQ(replaceAll("a///b", "//", "/"), "a//b");
  EXPECT_EQ(replaceAll("xx", "", "y"), "xx");
  std::string s = "u3u15u3u";
  EXPECT_TRUE(replaceFirst(s, "u3u", "u"));
  EXPECT_EQ(s, "u15u3u");
  EXPECT_FALSE(replaceFirst(s, "u9u", "u"));
}

TEST(GbkCut, NeverSplitsADoubleByteCharacter) {
  EXPECT_EQ(cutAtBoundary("ab中文", 3), "ab");
  EXPECT_EQ(cutAtBoundary("ab中文", 4), "ab中");
  EXPECT_EQ(cutAtBoundary("ab", 10), "ab");
}

TEST(GbkDecimal, ParsesStrictly) {
  EXPECT_EQ(parseDecimal("2573"), 2573);
  EXPECT_EQ(parseDecimal("-1"), -1);
  EXPECT_EQ(parseDecimal("12a", 7), 7);
  EXPECT_EQ(parseDecimal("", 7), 7);
  EXPECT_EQ(parseDecimal("+3", 7), 7);
  EXPECT_EQ(parseDecimal("99999999999999999999", 7), 7);
}

}  // namespace
}  // namespace lh::text

namespace lh::text {
namespace {

// Characters GBK lacks, as GB18030 writes them in four bytes: U+1F600 (an
// emoji) is 94 39 FC 36, U+00AB («) is 81 30 85 30.
const std::string kGrin = "\x94\x39\xFC\x36", kQuote = "\x81\x30\x85\x30";

TEST(FourByte, ACharacterOfFourBytesIsOneAndABrokenOneIsSingleBytes) {
  EXPECT_EQ(charLength(kGrin, 0), 4u);
  EXPECT_EQ(charLength("a" + kGrin, 1), 4u);
  // Cut short, or with a byte that cannot stand there: single bytes.
  EXPECT_EQ(charLength(kGrin.substr(0, 3), 0), 1u);
  EXPECT_EQ(charLength("\x94\x39\x41\x36", 0), 1u);
  EXPECT_EQ(charLength("\x94\x39\xFC\x41", 0), 1u);
  // A double-byte character is still two.
  EXPECT_EQ(charLength("中", 0), 2u);
}

TEST(FourByte, SearchesAndCutsNeverSplitOneAtAnyPosition) {
  // The digits inside are no digits of the text, nor are the bytes of its
  // second half a character of it.
  const std::string s = "a" + kGrin + "9" + kQuote + "中";
  EXPECT_EQ(find(s, "9"), 5u);
  EXPECT_EQ(find(s, "\x39"), 5u);
  EXPECT_EQ(find(s, "\xFC\x36"), npos);
  EXPECT_EQ(find(s, kQuote), 6u);
  EXPECT_EQ(findCaseless(s, "A" + kGrin), 0u);
  EXPECT_EQ(findCaseless(s, kGrin.substr(0, 2)), npos) << "half a character matched";
  EXPECT_EQ(findLast(s, kGrin), 1u);
  // Every boundary, and only those, by the rule read from the start.
  std::vector<std::size_t> boundaries;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (isBoundary(s, i)) boundaries.push_back(i);
  }
  EXPECT_EQ(boundaries, (std::vector<std::size_t>{0, 1, 5, 6, 10, 12}));
  // A cut at every byte keeps whole characters only.
  for (std::size_t n = 0; n <= s.size(); ++n) {
    const std::string_view cut = cutAtBoundary(s, n);
    EXPECT_TRUE(isBoundary(s, cut.size())) << n;
    EXPECT_LE(cut.size(), n);
    EXPECT_GT(cut.size() + 4, n) << n;
  }
  // Case folding leaves such a character as it is.
  EXPECT_EQ(foldCase("X" + kGrin), "x" + kGrin);
  EXPECT_EQ(split("a" + kGrin + "/b", "/"), (std::vector<std::string>{"a" + kGrin, "b"}));
}

TEST(FourByte, BoundariesAgreeWithAReadingFromTheStartForRandomBytes) {
  // Random texts of bytes that can form every kind of character.
  const unsigned char pool[] = {0x20, 0x31, 0x39, 0x41, 0x61, 0x7F, 0x80, 0x81, 0x94, 0xD6, 0xFC, 0xFE, 0xFF, 0x3C};
  unsigned seed = 12345;
  for (int round = 0; round < 2000; ++round) {
    std::string s;
    const int len = static_cast<int>((seed = seed * 1103515245 + 12345) >> 16) % 24;
    for (int i = 0; i < len; ++i) s.push_back(static_cast<char>(pool[((seed = seed * 1103515245 + 12345) >> 16) % sizeof pool]));
    std::vector<bool> starts(s.size() + 1, false);
    for (std::size_t i = 0; i < s.size(); i += charLength(s, i)) starts[i] = true;
    starts[s.size()] = true;
    for (std::size_t i = 0; i <= s.size(); ++i) ASSERT_EQ(isBoundary(s, i), starts[i]) << round << " at " << i;
  }
}

}  // namespace
}  // namespace lh::text

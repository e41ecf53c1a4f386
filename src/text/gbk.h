// GBK byte strings (code page 936): the program's one text type, read by
// the rule of GB18030, GBK's superset that holds every Unicode character (a
// GBK text is the same bytes in it).
//
// Texts are std::string. A byte 81..FE followed by a byte 40..FE (not 7F) forms one double-byte
// character; a byte 81..FE, a digit 30..39, a byte 81..FE and a digit form
// one four-byte character (the characters GBK lacks: emoji, Korean, ...);
// every other byte (a lead byte without what must follow it, a broken
// four-byte sequence) is a single-byte character. Searches below only match
// at character boundaries: never inside a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lh::text {

inline constexpr std::size_t npos = std::string_view::npos;

inline bool isLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

inline bool isTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

// The second and fourth bytes of a four-byte character.
inline bool isFourByteDigit(unsigned char b) { return b >= 0x30 && b <= 0x39; }

// A byte that is a whole character wherever it stands: never a lead byte,
// never the second, third or fourth byte of a character (below 30, 3A..3F,
// 7F and FF). The separators of the program's files and of the bookmark
// file's markup are such bytes, so a plain byte search finds them at
// character boundaries.
inline bool isLoneByte(unsigned char b) { return b < 0x30 || (b >= 0x3A && b < 0x40) || b == 0x7F || b == 0xFF; }

// Length in bytes (1, 2 or 4) of the character starting at `pos` (< size).
inline std::size_t charLength(std::string_view s, std::size_t pos) {
  if (pos + 1 >= s.size() || !isLeadByte(static_cast<unsigned char>(s[pos]))) return 1;
  const auto b2 = static_cast<unsigned char>(s[pos + 1]);
  if (isTrailByte(b2)) return 2;
  return isFourByteDigit(b2) && pos + 3 < s.size() && isLeadByte(static_cast<unsigned char>(s[pos + 2])) &&
                 isFourByteDigit(static_cast<unsigned char>(s[pos + 3]))
             ? 4
             : 1;
}

// First occurrence of `needle` at or after `from` starting at a character
// boundary (`from` is assumed to be one); npos when absent. An empty needle
// is found at `from`.
std::size_t find(std::string_view hay, std::string_view needle, std::size_t from = 0);

// As find, with the ASCII letters A-Z and a-z equal to each other in
// single-byte characters only: a double-byte or four-byte character matches
// only itself, wholly (its second byte may look like a letter, but it is
// none).
std::size_t findCaseless(std::string_view hay, std::string_view needle, std::size_t from = 0);
// Whether `needle` stands at `at` (a character boundary of `hay`) by that rule.
bool matchesCaselessAt(std::string_view hay, std::size_t at, std::string_view needle);

// Whether `at` (<= size) starts a character of `hay`: `hay` read from its
// start (or from the nearest lone byte before `at`) does not step over it.
bool isBoundary(std::string_view hay, std::size_t at);

// The text with A-Z of its single-byte characters made a-z: two folded texts
// are equal at a boundary exactly where findCaseless finds one in the other
// (a needle that ends in half a character aside). Folding keeps every
// character's length.
std::string foldCase(std::string_view s);

// Last occurrence starting at a character boundary that lies wholly before
// byte `end` (npos for the whole text); npos when absent.
std::size_t findLast(std::string_view hay, std::string_view needle, std::size_t end = npos);

inline bool contains(std::string_view hay, std::string_view needle) {
  return find(hay, needle) != npos;
}
inline bool containsCaseless(std::string_view hay, std::string_view needle) {
  return findCaseless(hay, needle) != npos;
}

// The splitting rule: cut at every (non-overlapping) occurrence of `sep`;
// every piece before a separator counts, also an empty one; the piece after
// the last separator counts only when it is not empty.
std::vector<std::string> split(std::string_view s, std::string_view sep);

// Every occurrence of `from` replaced by `to`, left to right, non-overlapping.
std::string replaceAll(std::string_view s, std::string_view from, std::string_view to);

// Replaces only the first occurrence; returns false when there is none.
bool replaceFirst(std::string& s, std::string_view from, std::string_view to);

// The first `n` bytes, shortened to the last character boundary when the
// cut would split a character.
std::string_view cutAtBoundary(std::string_view s, std::size_t n);

// Decimal text of an integer, and strict parsing of one (optional '-' and
// digits only; anything else, or overflow, gives `fallback`).
std::string decimal(long long v);
long long parseDecimal(std::string_view s, long long fallback = 0);

inline char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace lh::text

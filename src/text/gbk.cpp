/*
 * Searching, splitting and cutting of GBK/GB18030 byte strings that respect character boundaries,
 * so a match never starts on the trail byte of a multibyte character. The functions walk forward
 * from a known boundary with charLength, or from the last lone byte, which is always a whole
 * character. Caseless matching folds only single-byte ASCII characters; multibyte characters must
 * match byte for byte. Decimal formatting and strict parsing come last.
 */
#include "text/gbk.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace lh::text {

namespace {

// Steps by whole characters from `from`, so `from` must be a boundary. An empty needle matches at
// `from` when `from` is within the text.
template <typename Eq>
std::size_t findImpl(std::string_view hay, std::string_view needle, std::size_t from, Eq eq) {
  if (needle.empty()) return from <= hay.size() ? from : npos;
  if (needle.size() > hay.size()) return npos;
  const std::size_t last = hay.size() - needle.size();
  for (std::size_t i = from; i <= last; i += charLength(hay, i)) {
    std::size_t k = 0;
    while (k < needle.size() && eq(hay[i + k], needle[k])) ++k;
    if (k == needle.size()) return i;
  }
  return npos;
}

}  // namespace

std::size_t find(std::string_view hay, std::string_view needle, std::size_t from) {
  if (needle.size() == 1 && isLoneByte(static_cast<unsigned char>(needle[0]))) {
    // The common single-byte separators are never inside a character:
    // memchr finds boundaries.
    return hay.find(needle[0], from);
  }
  return findImpl(hay, needle, from, [](char a, char b) { return a == b; });
}

// Character lengths come from the haystack: a multibyte character there must appear unchanged in
// the needle, and may not be cut off by the needle's end.
bool matchesCaselessAt(std::string_view hay, std::size_t at, std::string_view needle) {
  if (at > hay.size() || needle.size() > hay.size() - at) return false;
  for (std::size_t k = 0; k < needle.size();) {
    const std::size_t n = charLength(hay, at + k);
    if (n > 1) {
      // A double-byte or four-byte character matches only itself, wholly.
      if (k + n > needle.size() || hay.compare(at + k, n, needle.substr(k, n)) != 0) return false;
      k += n;
    } else {
      if (asciiLower(hay[at + k]) != asciiLower(needle[k])) return false;
      ++k;
    }
  }
  return true;
}

// A lone byte is a whole character however the text before it is read, so
// the characters after it are read the same from there as from the start:
// only the bytes since the last lone byte before `at` are walked.
bool isBoundary(std::string_view hay, std::size_t at) {
  // Position 0 and any position at or past the end count as boundaries.
  if (at == 0 || at >= hay.size()) return true;
  std::size_t from = at;
  while (from > 0 && !isLoneByte(static_cast<unsigned char>(hay[from - 1]))) --from;
  while (from < at) from += charLength(hay, from);
  // True only when stepping whole characters lands exactly on `at`, rather than jumping past it.
  return from == at;
}

std::size_t findCaseless(std::string_view hay, std::string_view needle, std::size_t from) {
  if (needle.empty()) return from <= hay.size() ? from : npos;
  if (needle.size() > hay.size() || from > hay.size() - needle.size()) return npos;
  const std::size_t last = hay.size() - needle.size();
  // Candidates by their first byte in either case (memchr, one position
  // kept per case), then the boundary and the whole needle: no stepping
  // character by character (the search runs this over every bookmark at
  // each keystroke).
  const char lower = asciiLower(needle[0]);
  // Only ASCII letters get a second case; for any other first byte both are equal and one scan
  // does.
  const char upper = (lower >= 'a' && lower <= 'z') ? static_cast<char>(lower - 32) : lower;
  auto next = [&](char c, std::size_t at) -> std::size_t {
    if (at > last) return npos;
    // The scan stops at `last`, so every candidate leaves room for the whole needle.
    const void* p = std::memchr(hay.data() + at, c, last - at + 1);
    return p ? static_cast<std::size_t>(static_cast<const char*>(p) - hay.data()) : npos;
  };
  std::size_t nextLower = next(lower, from);
  std::size_t nextUpper = upper == lower ? npos : next(upper, from);
  for (;;) {
    const std::size_t i = std::min(nextLower, nextUpper);
    if (i == npos) return npos;
    // Boundaries are counted from `from`, where the search is known to start on a character; i ==
    // from needs no walk.
    if ((i == from || isBoundary(hay.substr(from), i - from)) && matchesCaselessAt(hay, i, needle)) return i;
    // Only the scan that produced i moves on; when upper equals lower, nextUpper stays npos.
    if (i == nextLower) nextLower = next(lower, i + 1);
    if (i == nextUpper) nextUpper = next(upper, i + 1);
  }
}

// Lowers only single-byte characters, so the bytes of multibyte characters are left as they are,
// as in findCaseless.
std::string foldCase(std::string_view s) {
  std::string folded(s);
  for (std::size_t i = 0; i < folded.size();) {
    const std::size_t n = charLength(folded, i);
    if (n == 1) folded[i] = asciiLower(folded[i]);
    i += n;
  }
  return folded;
}

// Scans forward from the start and keeps the last match that ends by `end`, so each match found
// lies on a character boundary.
std::size_t findLast(std::string_view hay, std::string_view needle, std::size_t end) {
  if (end > hay.size()) end = hay.size();
  std::size_t found = npos;
  for (std::size_t i = 0; i < hay.size() && i + needle.size() <= end; i += charLength(hay, i)) {
    if (hay.compare(i, needle.size(), needle) == 0) found = i;
  }
  return found;
}

// Empty pieces between separators are kept, but a trailing one is not: "a,,b," gives "a", "", "b",
// and "" gives none.
std::vector<std::string> split(std::string_view s, std::string_view sep) {
  std::vector<std::string> pieces;
  if (sep.empty()) {
    if (!s.empty()) pieces.emplace_back(s);
    return pieces;
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = find(s, sep, start);
    if (at == npos) break;
    pieces.emplace_back(s.substr(start, at - start));
    start = at + sep.size();
  }
  if (start < s.size()) pieces.emplace_back(s.substr(start));
  return pieces;
}

// Matches are replaced left to right without overlap; the inserted text is never searched again.
std::string replaceAll(std::string_view s, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(s);
  std::string out;
  out.reserve(s.size());
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = find(s, from, start);
    if (at == npos) break;
    out.append(s.substr(start, at - start)).append(to);
    start = at + from.size();
  }
  out.append(s.substr(start));
  return out;
}

bool replaceFirst(std::string& s, std::string_view from, std::string_view to) {
  const std::size_t at = find(s, from);
  if (at == npos || from.empty()) return false;
  s.replace(at, from.size(), to);
  return true;
}

// The longest prefix of at most n bytes that splits no character: "a" followed by a double-byte
// character, cut at n = 2, gives "a".
std::string_view cutAtBoundary(std::string_view s, std::size_t n) {
  if (n >= s.size()) return s;
  std::size_t i = 0;
  while (i < n) {
    const std::size_t len = charLength(s, i);
    if (i + len > n) break;
    i += len;
  }
  return s.substr(0, i);
}

std::string decimal(long long v) { return std::to_string(v); }

// Fallback for an empty string, a leading '+', any extra text, or a value that overflows long
// long.
long long parseDecimal(std::string_view s, long long fallback) {
  if (s.empty()) return fallback;
  long long v = 0;
  const char* first = s.data();
  const char* last = s.data() + s.size();
  if (*first == '+') return fallback;
  auto [ptr, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || ptr != last) return fallback;
  return v;
}

}  // namespace lh::text

// The program's texts to and from UTF-16 and UTF-8: GB18030 by its own
// tables on every system (Wine has no code page 54936, and libraries differ
// on its editions), so that a text means the same wherever it is read.
#include "text/codepage.h"

#include <cstdint>
#include <vector>

#include "text/gbk.h"

namespace lh::text {

namespace {

// Decodes one sequence at a time; a malformed sequence becomes one U+FFFD and uses up only its
// lead byte, so decoding picks up again at the next byte. For example, "\xE4\xB8" at the end needs
// 3 bytes but has 2, so E4 gives FFFD, and B8 (not a lead byte) gives another.
std::u16string utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    char32_t cp = 0xFFFD;
    std::size_t len = 1;
    if (b < 0x80) {
      cp = b;
    } else if (b >= 0xC2 && b < 0xF5) {
      // The lead byte sets the length: C2..DF two, E0..EF three, F0..F4 four. C0, C1 and F5 upward
      // fall through to the replacement.
      const std::size_t need = b < 0xE0 ? 2 : (b < 0xF0 ? 3 : 4);
      if (i + need <= s.size()) {
        // The mask keeps the lead byte's payload bits: for two bytes 0xFF >> 3 = 0x1F (five bits),
        // for four bytes 0x07.
        char32_t v = b & (0xFF >> (need + 1));
        bool ok = true;
        for (std::size_t k = 1; k < need; ++k) {
          const auto c = static_cast<unsigned char>(s[i + k]);
          if ((c & 0xC0) != 0x80) { ok = false; break; }
          v = (v << 6) | (c & 0x3F);
        }
        // Rejects overlong forms, values past U+10FFFF and encoded surrogates; E0 80 80 decodes to
        // 0, under 0x800, so it becomes FFFD.
        const char32_t minimum = need == 2 ? 0x80 : (need == 3 ? 0x800 : 0x10000);
        if (ok && v >= minimum && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF)) {
          cp = v;
          len = need;
        }
      }
    }
    // U+1F600 gives 0xF600 after the subtraction, then the high unit D800 + 0x3D = D83D and the
    // low unit DC00 + 0x200 = DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    // len stays 1 for a replaced sequence.
    i += len;
  }
  return out;
}

// Three bytes per unit is the most a BMP unit needs, and a pair needs four bytes for two units, so
// the reserve always covers the output.
std::string utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size() * 3);
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    // Only a high unit followed by a low unit is joined; a lone half of either kind becomes
    // U+FFFD, so the output is always well-formed UTF-8.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    // Byte count by range: U+20AC is under 0x10000, so it becomes E2 82 AC.
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace

// Both directions pass through UTF-16, so the GB18030 tables below are the only mapping the texts
// go through.
std::string gbkToUtf8(std::string_view gbk) { return utf16ToUtf8(gbkToUtf16(gbk)); }
std::string utf8ToGbk(std::string_view utf8) { return utf16ToGbk(utf8ToUtf16(utf8)); }

// ---------------------------------------------------------------- GB18030

namespace {

// 63 trails from 40 to 7E plus 127 from 80 to FE; 7F is never a trail.
constexpr int kTrails = 190;  // 40..7E, 80..FE
// A four-byte index below this number is a BMP character, looked up in ofFourByte, which has
// exactly this many slots.
constexpr int kFourByteBmp = 39420;  // the BMP's four-byte codes, 81308130..8431A439
constexpr char32_t kReplacement = 0xFFFD;

constexpr std::uint16_t kTwoByte[126 * kTrails] = {
#include "text/gb18030_table.inc"
};

// Skips 7F so the indexes have no gap: 40 gives 0, 7E gives 62, 80 gives 63, FE gives 189.
int trailIndex(unsigned char b) { return b < 0x7F ? b - 0x40 : b - 0x41; }

// The two ways between the BMP and the codes, made once: each BMP
// character's two-byte code (0: none), and the characters of the BMP's
// four-byte codes, which are those neither ASCII nor a two-byte code holds
// (nor the surrogates), in order.
struct Tables {
  // Indexed by UTF-16 unit; the value is lead << 8 | trail, and 0 means the character has no
  // two-byte code.
  std::vector<std::uint16_t> twoByteOf = std::vector<std::uint16_t>(0x10000, 0);
  std::vector<std::uint16_t> fourByteOf = std::vector<std::uint16_t>(0x10000, 0);  // index + 1; 0: none
  std::vector<char16_t> ofFourByte = std::vector<char16_t>(kFourByteBmp, 0);
  Tables() {
    for (int lead = 0; lead < 126; ++lead) {
      for (int t = 0; t < kTrails; ++t) {
        const std::uint16_t c = kTwoByte[lead * kTrails + t];
        // The inverse of trailIndex: t = 63 gives 0x80.
        const int trail = t < 0x3F ? 0x40 + t : 0x41 + t;
        twoByteOf[c] = static_cast<std::uint16_t>((0x81 + lead) << 8 | trail);
      }
    }
    // Must run after the first pass, since it tests twoByteOf. The remaining characters are
    // numbered in rising order, so the n-th four-byte code stands for the n-th such character.
    int index = 0;
    for (char32_t c = 0x80; c < 0x10000; ++c) {
      if (twoByteOf[c] || (c >= 0xD800 && c <= 0xDFFF)) continue;
      ofFourByte[static_cast<std::size_t>(index)] = static_cast<char16_t>(c);
      fourByteOf[c] = static_cast<std::uint16_t>(++index);
    }
  }
};

// A function-local static, so the tables are built once, on first use, even when called from
// several threads.
const Tables& tables() {
  static const Tables t;
  return t;
}

void appendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
  }
}

// Mixed radix 10, 126, 10 from the last byte back: index 0 is 81 30 81 30; 12600 (one full step of
// the first byte) is 82 30 81 30; 15 * 12600 is 90 30 81 30.
void appendFourByte(std::string& out, std::uint32_t index) {
  const char b4 = static_cast<char>(0x30 + index % 10);
  index /= 10;
  const char b3 = static_cast<char>(0x81 + index % 126);
  index /= 126;
  const char b2 = static_cast<char>(0x30 + index % 10);
  const char b1 = static_cast<char>(0x81 + index / 10);
  out += {b1, b2, b3, b4};
}

}  // namespace

// charLength decides how many bytes form the character at i. Whenever it says 2 or 4, the
// following bytes are read as that code's trail bytes.
std::u16string gbkToUtf16(std::string_view s) {
  const Tables& t = tables();
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto b1 = static_cast<unsigned char>(s[i]);
    const std::size_t n = charLength(s, i);
    if (n == 2) {
      appendUtf16(out, kTwoByte[(b1 - 0x81) * kTrails + trailIndex(static_cast<unsigned char>(s[i + 1]))]);
    } else if (n == 4) {
      // The inverse of appendFourByte: 81 30 81 30 gives 0 and 82 30 81 30 gives 12600.
      const std::uint32_t index =
          (((b1 - 0x81) * 10u + (static_cast<unsigned char>(s[i + 1]) - 0x30)) * 126u +
           (static_cast<unsigned char>(s[i + 2]) - 0x81)) * 10u + (static_cast<unsigned char>(s[i + 3]) - 0x30);
      constexpr std::uint32_t kSupplementary = (0x90 - 0x81) * 12600u;  // 90308130
      if (index < kFourByteBmp) {
        out.push_back(t.ofFourByte[index]);
      } else if (index >= kSupplementary && index - kSupplementary < 0x100000) {
        appendUtf16(out, 0x10000 + (index - kSupplementary));
      } else {
        out.push_back(static_cast<char16_t>(kReplacement));
      }
    } else if (b1 < 0x80) {
      out.push_back(b1);
    } else if (b1 == 0x80) {
      out.push_back(u'\u20AC');  // the euro sign as code page 936 wrote it
    } else {
      out.push_back(static_cast<char16_t>(kReplacement));
    }
    i += n;
  }
  return out;
}

std::string utf16ToGbk(std::u16string_view s) {
  const Tables& t = tables();
  std::string out;
  out.reserve(s.size() * 2);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      const char32_t v = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      appendFourByte(out, (0x90 - 0x81) * 12600u + (v - 0x10000));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      out.push_back('?');  // half a pair: no character
    } else if (const std::uint16_t code = t.twoByteOf[c]) {
      out.push_back(static_cast<char>(code >> 8));
      out.push_back(static_cast<char>(code & 0xFF));
    } else {
      // Every non-surrogate unit from 0x80 up that has no two-byte code got a number in Tables, so
      // subtracting 1 gives its four-byte index.
      appendFourByte(out, t.fourByteOf[c] - 1u);
    }
  }
  return out;
}

}  // namespace lh::text

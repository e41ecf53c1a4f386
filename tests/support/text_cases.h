// Texts for tests of the character rule and the conversions.
#pragma once

#include <string>

namespace lh::test {

// Every Unicode scalar value (U+0000..U+10FFFF without the surrogates:
// 1,112,064) in order, as UTF-16.
inline std::u16string everyScalarValue() {
  std::u16string all;
  all.reserve(0x110000 * 2);
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (c < 0x10000) {
      all.push_back(static_cast<char16_t>(c));
    } else {
      all.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      all.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
  }
  return all;
}

}  // namespace lh::test

// Conversion between the program's texts (GB18030, a superset of GBK that
// holds every Unicode character) and UTF-16, always with code page 54936
// named explicitly, so that the program behaves the same whatever the
// system's own code page is. (The functions keep their GBK names: every GBK
// text is the same bytes in GB18030.) Implemented with the Windows API on Windows
// (platform/win32/codepage_win32.cpp) and with iconv elsewhere
// (platform/posix/codepage_iconv.cpp).
#pragma once

#include <string>
#include <string_view>

namespace lh::text {

// Bytes that are not valid GB18030 become U+FFFD (iconv) or the system's
// default replacement (Windows); the conversion never fails as a whole.
std::u16string gbkToUtf16(std::string_view gbk);

// Every character is kept; only a lone surrogate (no character) becomes "?".
std::string utf16ToGbk(std::u16string_view utf16);

// UTF-8 <-> GBK, built on the two above (UTF-8 handled portably).
std::string gbkToUtf8(std::string_view gbk);
std::string utf8ToGbk(std::string_view utf8);

}  // namespace lh::text

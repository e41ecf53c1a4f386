// Conversion between the program's texts and UTF-16 (and UTF-8). Texts are
// GB18030, the superset of GBK (code page 936) that holds every Unicode
// character: every GBK text is the same bytes in it, and what GBK lacks is
// written in four bytes (text/gbk.h). The conversion is the program's own,
// the same on every system: Windows' code page 54936 is missing under Wine,
// and libraries differ on the editions of GB18030. (The functions keep
// their GBK names.)
#pragma once

#include <string>
#include <string_view>

namespace lh::text {

// Bytes that form no character become U+FFFD (a lone 80, the euro sign of
// code page 936, is read as that); the conversion never fails as a whole.
std::u16string gbkToUtf16(std::string_view gbk);

// Every character is kept; only half a surrogate pair (no character)
// becomes "?".
std::string utf16ToGbk(std::u16string_view utf16);

// UTF-8 <-> GBK, built on the two above (UTF-8 handled portably).
std::string gbkToUtf8(std::string_view gbk);
std::string utf8ToGbk(std::string_view utf8);

}  // namespace lh::text

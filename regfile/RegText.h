#pragma once
// Conversions between the texts of regedit files and the hive's UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace regfile {

bool IsUtf8(std::string_view bytes);
// UTF-16LE bytes to UTF-8; none for an odd length or a lone surrogate.
std::optional<std::string> Utf16leToUtf8(std::string_view bytes);
// None when the text is not UTF-8.
std::optional<std::string> Utf8ToUtf16le(std::string_view text);
// 8-bit text as Windows writes it: UTF-8 as it stands, else the Western code page.
std::string EightBitToUtf8(std::string_view bytes);
// 8-bit text in the Western code page, whatever it looks like.
std::string WesternToUtf8(std::string_view bytes);

}  // namespace regfile

#pragma once
// Conversions between the texts of regedit files and the hive's UTF-8.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace regfile {

bool IsUtf8(std::string_view bytes);
// UTF-16LE bytes to UTF-8; none for an odd length or a lone surrogate.
std::optional<std::string> Utf16leToUtf8(std::string_view bytes);
// None when the text is not UTF-8.
std::optional<std::string> Utf8ToUtf16le(std::string_view text);
// 8-bit text in the Western code page, whatever it looks like.
std::string WesternToUtf8(std::string_view bytes);
// One byte of the Western code page: how long it is in UTF-8, and appended as UTF-8.
size_t WesternUtf8Length(char byte);
void AppendWesternAsUtf8(std::string& out, char byte);

}  // namespace regfile

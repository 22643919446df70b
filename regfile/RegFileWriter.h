#pragma once

#include <string>
#include <string_view>

#include "registry/WinTypes.h"

namespace regfile {

// Writes a regedit file as regedit writes it: "Windows Registry Editor Version 5.00",
// CRLF line ends, UTF-16LE with its byte order mark.
class RegFileWriter {
public:
    RegFileWriter();
    // False, with nothing written, when the name is not UTF-8 or spans lines.
    bool Key(std::string_view fullName);
    // False, with nothing written, when a text of the value is not UTF-8, or its name
    // spans lines.
    bool Value(std::string_view name, DWORD type, std::string_view data);
    // The file's bytes.
    std::string Finish() const;

private:
    void Hex(std::string_view prefix, DWORD type, std::string_view bytes);
    std::string text_;  // UTF-8 until Finish
};

}  // namespace regfile

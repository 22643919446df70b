#pragma once

#include <string>

#include "regfile/RegText.h"

// A regedit file as regedit writes it (CRLF, UTF-16LE with its byte order mark), from
// readable text.
inline std::string Unicode(const std::string& text) {
    std::string crlf;
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return "\xFF\xFE" + regfile::Utf8ToUtf16le(crlf).value();
}

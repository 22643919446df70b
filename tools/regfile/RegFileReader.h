#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "regfile/RegOperation.h"

namespace regfile {

// Reads a regedit file whole: "Windows Registry Editor Version 5.00" (UTF-16LE with
// its byte order mark, or 8-bit) or REGEDIT4 (8-bit). Either every step of the file
// is understood and within ZEP's key, or the first fault is told with its line.
class RegFileReader {
public:
    // A value's data of more than this is refused, as is a logical line (a value with
    // its continuations) longer than its text could be: a hostile file cannot make the
    // reader hold more than a bounded piece beside the file. Exports keep to it too.
    static constexpr size_t kMaxValueSize = 16u << 20;
    static constexpr size_t kMaxLineLength = 3 * kMaxValueSize + 4096;

    RegFileReader() = default;
    // With a smaller bound on lines, for a test.
    explicit RegFileReader(size_t maxLineLength) : maxLineLength_(maxLineLength) {}

    bool Read(std::string_view bytes);
    const std::vector<RegOperation>& Operations() const { return operations_; }
    // "line N: what is wrong", once Read has failed.
    const std::string& Problem() const { return problem_; }
    size_t Lines() const { return lines_.size(); }

private:
    bool Decode(std::string_view bytes, std::string& text);
    bool ReadHeader(size_t& next);
    bool ReadKey(std::string_view line);
    bool ReadValue(std::string_view line, size_t& next);
    bool ReadData(std::string_view data, RegOperation& value);
    bool ReadHexData(std::string_view data, RegOperation& value);
    // The string type's bytes as the file holds them, in the hive's UTF-8.
    bool StringBytesToUtf8(std::string& bytes);
    bool Fail(size_t line, const std::string& what);

    size_t maxLineLength_ = kMaxLineLength;
    std::vector<std::string_view> lines_;
    std::string text_;
    bool unicode_ = false;
    size_t line_ = 0;
    std::string currentKey_;
    bool haveKey_ = false;
    std::vector<RegOperation> operations_;
    std::string problem_;
};

}  // namespace regfile

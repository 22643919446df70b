#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "regfile/RegOperation.h"

namespace regfile {

// Reads a regedit file whole: "Windows Registry Editor Version 5.00" (UTF-16LE with
// its byte order mark, or 8-bit) or REGEDIT4 (8-bit), as regedit writes it and as
// people write it by hand (comments after data, blank lines inside continued data,
// lines ended by CR alone). Either every step of the file is understood, or the first
// fault is told with its line. Keys outside ZEP's key are left out, and named; a file
// that would delete ZEP's key, or a key that holds it, is refused.
class RegFileReader {
public:
    // A value's data of more than this is refused as soon as it is seen: a hostile
    // file cannot make the reader hold more than a bounded piece beside the file.
    // Exports keep to it too.
    static constexpr size_t kMaxValueSize = 16u << 20;

    RegFileReader() = default;
    // With a smaller bound on a value's data, for a test.
    explicit RegFileReader(size_t maxValueSize) : maxValueSize_(maxValueSize) {}

    // Takes a step of the file, with its key's path, as soon as it is read; false stops
    // the reading.
    using Sink = std::function<bool(const RegOperation& step, const std::string& key)>;

    // The file's bytes are taken over and held once: a line is decoded when it is read.
    // Without a sink the steps are kept in Content(); with one, each goes to the sink,
    // and nothing of the file is kept but the bytes.
    bool Read(std::string bytes, const Sink& sink = nullptr);
    const RegFileContent& Content() const { return content_; }
    // How far the reading has come, in bytes of the file, of how many.
    size_t Position() const { return at_; }
    size_t Size() const { return bytes_.size(); }
    // The last Read stopped because its sink said so.
    bool StoppedBySink() const { return stoppedBySink_; }
    // The first keys outside ZEP's key that the file names (at most kLeftOutNamed, shown
    // as a message quotes the file), in its order, and how many there were.
    static constexpr size_t kLeftOutNamed = 50;
    const std::vector<std::string>& LeftOut() const { return leftOut_; }
    size_t LeftOutCount() const { return leftOutCount_; }
    // "line N: what is wrong", once Read has failed.
    const std::string& Problem() const { return problem_; }

private:
    bool Decode();
    // The next physical line, without its end (LF, CRLF or CR); false at the end, or
    // when the line cannot be decoded (told). Good until the next call. A UTF-16 line
    // comes in UTF-8; an 8-bit line as the file holds it, its texts decoded as read.
    bool NextLine(std::string_view& line);
    bool NextUtf16Line(std::string_view& line);
    // A UTF-16 line as the file holds it, decoded unless it is blank or a comment: no
    // more than its own length is made of it.
    bool Decoded(std::string_view raw, std::string_view& line);
    bool Western() const { return encoding_ == Encoding::Western; }
    // Part of a line for a message, in UTF-8 whatever the file's encoding.
    std::string Shown(std::string_view raw, size_t most) const;
    bool Keep(RegOperation step);
    bool ReadHeader();
    bool ReadKey(std::string_view line);
    bool ReadValue(std::string_view line);
    bool ReadData(std::string_view data, RegOperation& value);
    bool ReadHexData(std::string_view data, RegOperation& value);
    bool ReadHexPieces(std::string_view first, RegOperation& value);
    // The string type's bytes as the file holds them, in the hive's UTF-8.
    bool StringBytesToUtf8(std::string& bytes);
    bool Fail(size_t line, const std::string& what);

    size_t maxValueSize_ = kMaxValueSize;
    std::string bytes_;
    enum class Encoding { Utf8, Utf16, Western } encoding_ = Encoding::Utf8;
    // A line decoded from UTF-16.
    std::string decoded_;
    bool decodeFailed_ = false;
    size_t at_ = 0;
    const Sink* sink_ = nullptr;
    bool stoppedBySink_ = false;
    std::string currentPath_;
    size_t lineNumber_ = 0;
    bool unicode_ = false;
    size_t line_ = 0;
    // Values follow a key Inside; those after a key left out, or deleted, go nowhere.
    enum class Current { None, Key, LeftOut } current_ = Current::None;
    RegFileContent content_;
    std::vector<std::string> leftOut_;
    size_t leftOutCount_ = 0;
    std::string problem_;
};

}  // namespace regfile

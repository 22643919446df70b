#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "registry/WinTypes.h"

namespace regfile {

// Writes a regedit file as regedit writes it: "Windows Registry Editor Version 5.00",
// CRLF line ends, UTF-16LE with its byte order mark.
class RegFileWriter {
public:
    // Takes the file's bytes as they are made; false when they could not be written.
    using Sink = std::function<bool(std::string_view bytes)>;

    // Without a sink the whole file waits for Finish; with one, the bytes go to it a
    // chunk at a time, so that a large export is never held whole.
    explicit RegFileWriter(Sink sink = {});
    // False, with nothing written, when the name is not UTF-8 or spans lines.
    bool Key(std::string_view fullName);
    // False, with nothing written, when a text of the value is not UTF-8, or its name
    // spans lines.
    bool Value(std::string_view name, DWORD type, std::string_view data);
    // The file's bytes not yet given to the sink: all of them, without one.
    std::string Finish() const;
    // Whether the sink refused bytes.
    bool SinkFailed() const { return sinkFailed_; }

private:
    bool Append(std::string_view name, DWORD type, std::string_view data);
    // The value's name and its "=", at the end of the text.
    void AppendName(std::string_view name);
    void Hex(DWORD type, std::string_view bytes);
    std::string Encoded(const std::string& text) const;
    void Spill();
    Sink sink_;
    std::string text_;  // UTF-8, whole lines, not yet encoded
    bool spilled_ = false;
    bool sinkFailed_ = false;
};

}  // namespace regfile

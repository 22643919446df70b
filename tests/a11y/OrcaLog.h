#pragma once

#include <ios>
#include <string>
#include <vector>

// What the screen reader Orca said, read from its debug file: every utterance is a
// line "... SPEECH OUTPUT: 'text'".
class OrcaLog {
public:
    explicit OrcaLog(std::string path) : path_(std::move(path)) {}

    // From now on: what was said before is not looked at again.
    void Mark();
    // Waits until an utterance since the mark contains text; false when none comes.
    bool WaitFor(const std::string& text, int timeoutMs = 6000);
    // Waits until Orca has said nothing for quietMs, then returns what it said since
    // the mark.
    std::vector<std::string> Settled(int quietMs = 1200, int timeoutMs = 8000);
    // What was said since the mark, one utterance a line, for failure messages.
    std::string Said();
    // How many utterances since the mark contain text.
    int Count(const std::string& text);
    // Where the mark is, and every utterance since an earlier one.
    std::streamoff Position() const { return mark_; }
    std::vector<std::string> Since(std::streamoff position);

private:
    std::vector<std::string> Utterances() { return Since(mark_); }

    std::string path_;
    std::streamoff mark_ = 0;
};

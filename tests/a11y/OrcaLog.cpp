/*
 * Turns the screen reader's growing debug file into a list of spoken texts. Mark remembers the
 * file's present length, and each query reads the file again from there, so a test marks first,
 * acts, and then asks. Waiting is done by polling every 100 ms.
 */
#include "OrcaLog.h"

#include <poll.h>

#include <fstream>
#include <iterator>

namespace {

constexpr const char* kSpeech = "SPEECH OUTPUT: '";

void Sleep(int ms) {
    // With no descriptors to watch, poll simply waits out the time.
    poll(nullptr, 0, ms);
}

}  // namespace

void OrcaLog::Mark() {
    std::ifstream file(path_, std::ios::ate);
    // A file not there yet gives 0, so everything written later counts as new.
    mark_ = file ? static_cast<std::streamoff>(file.tellg()) : 0;
}

std::vector<std::string> OrcaLog::Since(std::streamoff position) {
    std::ifstream file(path_);
    file.seekg(position);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    // An utterance runs from its quote to the quote before the voice's settings,
    // 'text'{...}, over as many lines as its text has.
    std::vector<std::string> said;
    for (size_t at = text.find(kSpeech); at != std::string::npos; at = text.find(kSpeech, at)) {
        const size_t start = at + std::string(kSpeech).size();
        const size_t voice = text.find("{'", start);
        if (voice == std::string::npos) break;
        // Searching backwards from the voice settings keeps quotes inside the text: 'It's on'{'
        // yields It's on.
        const size_t end = text.rfind('\'', voice - 1);
        if (end != std::string::npos && end >= start)
            said.push_back(text.substr(start, end - start));
        at = voice;
    }
    return said;
}

bool OrcaLog::WaitFor(const std::string& text, int timeoutMs) {
    // A timeout of 0 still looks once. Only the sleeps are counted, so slow reading makes the real
    // wait longer.
    for (int waited = 0; waited <= timeoutMs; waited += 100) {
        if (Count(text) > 0) return true;
        Sleep(100);
    }
    return false;
}

std::vector<std::string> OrcaLog::Settled(int quietMs, int timeoutMs) {
    std::vector<std::string> said = Utterances();
    int quiet = 0;
    for (int waited = 0; waited < timeoutMs && quiet < quietMs; waited += 100) {
        Sleep(100);
        std::vector<std::string> now = Utterances();
        // Something new sets the count back to 0, so 1200 ms of quiet takes twelve unchanged looks
        // in a row. At the timeout, what was heard so far is returned.
        quiet = now.size() == said.size() ? quiet + 100 : 0;
        said = std::move(now);
    }
    return said;
}

std::string OrcaLog::Said() {
    std::string text;
    for (const std::string& utterance : Utterances()) text += "  '" + utterance + "'\n";
    return text.empty() ? "  (nothing)\n" : text;
}

// Counts utterances, not occurrences: one that contains the text twice adds 1.
int OrcaLog::Count(const std::string& text) {
    int count = 0;
    for (const std::string& utterance : Utterances())
        count += utterance.find(text) != std::string::npos;
    return count;
}

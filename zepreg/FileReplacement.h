#pragma once

#include <string>
#include <string_view>

// A file written beside its target and renamed over it once whole, so that a reader
// never sees half a file; readable by its owner only, as the hive is: records may hold
// passwords. Taken away unless committed.
class FileReplacement {
public:
    explicit FileReplacement(std::string target);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    bool Open();
    bool Write(std::string_view bytes);
    // Flushed to the disk and renamed over the target.
    bool Commit();
    // What went wrong, for the person: which file, and why.
    const std::string& Problem() const { return problem_; }

private:
    bool Failed(const std::string& what, int error);

    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    std::string problem_;
};

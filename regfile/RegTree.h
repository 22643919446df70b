#pragma once
// Whole subtrees of the registry: written out to a regedit file, taken back in, taken
// away.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "regfile/RegFileWriter.h"
#include "regfile/RegOperation.h"
#include "registry/WinReg.h"

namespace regfile {

// The key at path below HKEY_LOCAL_MACHINE and all below it, shown in the file under
// shownName. On failure, problem tells which key or value could not be written out.
LONG ExportTree(const std::string& path, const std::string& shownName, RegFileWriter& file,
                std::string& problem);

// Writes the steps of a file one after another, keeping open the keys along the way:
// a file lists keys the way an export walks them, so the next key is nearly always
// below one of these.
class StepWriter {
public:
    StepWriter();
    ~StepWriter();
    StepWriter(const StepWriter&) = delete;
    StepWriter& operator=(const StepWriter&) = delete;
    LONG Write(const RegOperation& step, const std::string& key);
    // Closes every key it holds open.
    void Close();

private:
    class KeyTrail;
    std::unique_ptr<KeyTrail> trail_;
    HKEY current_ = nullptr;
};

// Called now and then while operations are applied: how many are done, of how many.
using Progress = std::function<void(size_t done, size_t total)>;

// Every step of a file, in one commit: when any fails, none took place, and problem
// says which.
LONG ApplyOperations(const RegFileContent& content, const Progress& progress, std::string& problem);

// The key and everything below it. A key that is not there is no fault.
LONG DeleteTree(HKEY base, const char* path);

}  // namespace regfile

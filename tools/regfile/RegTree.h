#pragma once
// Whole subtrees of the registry: written out to a regedit file, taken back in, taken
// away.

#include <functional>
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

// Called now and then while operations are applied: how many are done, of how many.
using Progress = std::function<void(size_t done, size_t total)>;

// Every operation, in one commit: when any fails, none took place, and problem says
// which.
LONG ApplyOperations(const std::vector<RegOperation>& operations, const Progress& progress,
                     std::string& problem);

// The key and everything below it. A key that is not there is no fault.
LONG DeleteTree(HKEY base, const char* path);

}  // namespace regfile

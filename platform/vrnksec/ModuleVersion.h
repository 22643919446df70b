#pragma once

#include <string>

namespace vrnksec {

struct ModuleVersion {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned build = 0;
    unsigned revision = 0;
};

// The file of the loaded module that holds the given address; empty when none.
std::string LoadedModulePath(const void* address);
// Reads the version note from an ELF file; false when it has none or is no ELF file.
bool ReadModuleVersion(const std::string& path, ModuleVersion& version);

}  // namespace vrnksec

#pragma once

#include <string>

namespace vrnksec {

struct ModuleVersion {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned build = 0;
    unsigned revision = 0;
};

// The full path of the module of that file name that the process has loaded;
// empty when none of that name is loaded.
std::string LoadedModulePath(const char* fileName);
// Reads the version note from an ELF file; false when it has none or is no ELF file.
bool ReadModuleVersion(const std::string& path, ModuleVersion& version);

}  // namespace vrnksec

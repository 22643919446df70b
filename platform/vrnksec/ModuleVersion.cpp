/*
 * Finds the file behind a loaded shared object, and reads a four-part version from an ELF note in
 * a file. LoadedModulePath asks the dynamic loader for the path. ReadModuleVersion walks the
 * section headers of the file on disk, not the loaded image, and hands note sections to FindNote
 * until one matches.
 */
#include "vrnksec/ModuleVersion.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "vrnksec/VersionNote.h"

namespace vrnksec {
namespace {

bool ReadAt(std::ifstream& in, std::uint64_t offset, void* out, size_t size) {
    in.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(in.read(static_cast<char*>(out), static_cast<std::streamsize>(size)));
}

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
size_t Align4(size_t n) {
    return (n + 3) & ~size_t{3};
}

bool FindNote(const std::vector<char>& notes, ModuleVersion& version) {
    size_t at = 0;
    while (at + sizeof(Elf64_Nhdr) <= notes.size()) {
        Elf64_Nhdr header;
        std::memcpy(&header, notes.data() + at, sizeof(header));
        size_t name = at + sizeof(header);
        size_t desc = name + Align4(header.n_namesz);
        size_t next = desc + Align4(header.n_descsz);
        // For a 12-byte header at 0, a 5-byte name and an 8-byte description, desc is 20 and next
        // is 28. A note that runs past the buffer ends the walk before its name or description is
        // read.
        if (next > notes.size()) return false;
        if (header.n_type == kVersionNoteType && header.n_namesz == sizeof(kVersionNoteName) &&
            std::memcmp(notes.data() + name, kVersionNoteName, sizeof(kVersionNoteName)) == 0 &&
            header.n_descsz == 8) {
            std::uint16_t parts[4];
            std::memcpy(parts, notes.data() + desc, sizeof(parts));
            version = {parts[0], parts[1], parts[2], parts[3]};
            return true;
        }
        at = next;
    }
    return false;
}

}  // namespace

std::string LoadedModulePath(const char* fileName) {
    if (!fileName || !*fileName) return {};
    // NOLOAD: only a module that is already loaded answers; nothing is loaded here.
    void* handle = dlopen(fileName, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) return {};
    link_map* module = nullptr;
    std::string path;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &module) == 0 && module && module->l_name)
        path = module->l_name;
    // The path is copied before this because the link map belongs to the loader; dlopen takes a
    // reference even with RTLD_NOLOAD, and this gives it back.
    dlclose(handle);
    if (path.empty()) return {};
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? resolved : path;
}

bool ReadModuleVersion(const std::string& path, ModuleVersion& version) {
    std::ifstream in(path, std::ios::binary);
    Elf64_Ehdr elf{};
    if (!in || !ReadAt(in, 0, &elf, sizeof(elf)) ||
        std::memcmp(elf.e_ident, ELFMAG, SELFMAG) != 0 || elf.e_ident[EI_CLASS] != ELFCLASS64 ||
        elf.e_shentsize != sizeof(Elf64_Shdr))
        return false;
    for (unsigned i = 0; i < elf.e_shnum; ++i) {
        Elf64_Shdr section{};
        if (!ReadAt(in, elf.e_shoff + std::uint64_t{i} * sizeof(section), &section,
                    sizeof(section)))
            return false;
        // A note section above 1 MiB is passed over, so a damaged header cannot ask for a huge
        // buffer.
        if (section.sh_type != SHT_NOTE || section.sh_size > (1u << 20)) continue;
        std::vector<char> notes(section.sh_size);
        if (!ReadAt(in, section.sh_offset, notes.data(), notes.size())) return false;
        if (FindNote(notes, version)) return true;
    }
    return false;
}

}  // namespace vrnksec

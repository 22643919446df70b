#pragma once

#include <cstdint>

// The library's version, kept in its file as an ELF note so that it can be read
// from the file without loading it: name "VRNKSec", type 1, four 16-bit parts.
namespace vrnksec {

inline constexpr char kVersionNoteName[8] = "VRNKSec";
inline constexpr std::uint32_t kVersionNoteType = 1;

struct VersionNote {
    std::uint32_t nameSize;
    std::uint32_t descSize;
    std::uint32_t type;
    char name[8];
    std::uint16_t version[4];  // major, minor, build, revision
};

}  // namespace vrnksec

// Places a version note into the object being built.
#define VRNKSEC_VERSION_NOTE(major, minor, build, revision)                                       \
    extern "C" __attribute__((section(".note.vrnksec"), used, aligned(4)))                        \
    const vrnksec::VersionNote vrnksec_version_note = {8,                                         \
                                                       8,                                         \
                                                       vrnksec::kVersionNoteType,                 \
                                                       {'V', 'R', 'N', 'K', 'S', 'e', 'c', '\0'}, \
                                                       {major, minor, build, revision}}

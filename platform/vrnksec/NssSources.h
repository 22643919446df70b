#pragma once

#include <string>

namespace vrnksec {

// What the passwd and group lines of a root's nsswitch.conf name besides the local
// files.
struct NssSources {
    // A directory service, which answers by name and need not list.
    bool directory = false;
    // sssd, whose "no such entry" may come from its cache while it is offline.
    bool sss = false;

    static NssSources Read(const std::string& root);
};

}  // namespace vrnksec

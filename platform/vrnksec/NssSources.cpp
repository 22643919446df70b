/*
 * Scans nsswitch.conf for its passwd and group lines and gathers from both whether anything beyond
 * the local sources is named. The flags are only ever raised, so one line is enough to set them; a
 * file that cannot be opened leaves both false.
 */
#include "vrnksec/NssSources.h"

#include <fstream>
#include <sstream>

#include "vrnksec/Paths.h"

namespace vrnksec {
namespace {

void NoteServices(const std::string& line, NssSources& sources) {
    std::istringstream services(line.substr(line.find(':') + 1));
    for (std::string service; services >> service;) {
        // "[NOTFOUND=return]" and the like are actions, not services.
        if (service[0] == '[' || service == "files" || service == "compat" || service == "systemd")
            continue;
        sources.directory = true;
        // The old value is kept, so a service after "sss" does not clear the flag.
        sources.sss = sources.sss || service == "sss";
    }
}

}  // namespace

NssSources NssSources::Read(const std::string& root) {
    NssSources sources;
    std::ifstream nsswitch(InRoot(root, "etc/nsswitch.conf"));
    for (std::string line; std::getline(nsswitch, line);) {
        line.erase(0, line.find_first_not_of(" \t"));
        if (line.rfind("passwd:", 0) == 0 || line.rfind("group:", 0) == 0)
            NoteServices(line, sources);
    }
    return sources;
}

}  // namespace vrnksec

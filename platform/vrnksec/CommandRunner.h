#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vrnksec {

// Runs a program from an argument vector, never through a shell, with a fixed
// small environment and optional standard input.
class CommandRunner {
public:
    using Observer = std::function<void(const std::vector<std::string>& argv,
                                        const std::vector<std::string>& environment)>;

    // Returns the exit status, or -1 when the program could not be run. Each program
    // of masked that exists is, for this run alone, one that does nothing: the tools
    // flush the machine's caches even when they write another root's files.
    static int Run(const std::vector<std::string>& argv, const std::string& input = {},
                   const std::vector<std::string>& masked = {});
    // Sees every command that runs (not its input); for tests.
    static void SetObserver(Observer observer);
};

// The full path of a shadow-utils tool.
std::string ToolPath(const std::string& name);

}  // namespace vrnksec

// The fleet scenarios run on three hosts of their own: outside them, the program
// installs the build into a stage and runs itself again inside tests/fleet/with-hosts.
// Listing the scenarios needs none.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"

extern char** environ;

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    if (!listing && !std::getenv("ZEP_FLEET_CTL")) {
        // The package's files as installing puts them, fresh for every run.
        const std::string stage = std::string(FLEET_BUILD_DIR) + "/fleet-stage";
        std::error_code ignored;
        std::filesystem::remove_all(stage, ignored);
        std::vector<std::string> environment = {"DESTDIR=" + stage};
        for (char** variable = environ; *variable; ++variable) environment.emplace_back(*variable);
        std::string output;
        if (RunToEnd({"cmake", "--install", FLEET_BUILD_DIR}, environment, &output, 300000) != 0) {
            std::fprintf(stderr, "installing into %s failed\n%s", stage.c_str(), output.c_str());
            return 1;
        }
        std::vector<char*> again = {const_cast<char*>(WITH_HOSTS_PATH),
                                    const_cast<char*>(stage.c_str())};
        again.insert(again.end(), argv, argv + argc);
        again.push_back(nullptr);
        execv(WITH_HOSTS_PATH, again.data());
        return 127;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

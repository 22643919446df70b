// The screen reader scenarios run in a desktop session of their own, with Orca: outside
// one, the program runs itself again inside tests/a11y/with-orca. Listing the scenarios
// needs none.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    if (!listing && !std::getenv("ZEP_ORCA_LOG")) {
        std::vector<char*> again = {const_cast<char*>(WITH_ORCA_PATH)};
        if (const char* mode = std::getenv("ZEP_ORCA_MODE"); mode && *mode)
            again.push_back(const_cast<char*>(mode));
        again.insert(again.end(), argv, argv + argc);
        again.push_back(nullptr);
        execv(WITH_ORCA_PATH, again.data());
        return 127;
    }
    if (std::getenv("ZEP_ORCA_LOG")) setenv("ZEP_SESSION_DISPLAY", std::getenv("DISPLAY"), 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

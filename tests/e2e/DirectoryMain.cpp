// Each run of the directory scenarios gets a directory of its own: outside one, the
// program runs itself again inside tests/directory/with-directory, behind the daemon
// it was built for. Listing the scenarios needs none.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    if (!listing && !std::getenv("ZEP_DIRECTORY_CTL")) {
        std::vector<char*> again = {const_cast<char*>(WITH_DIRECTORY_PATH),
                                    const_cast<char*>(WITH_DIRECTORY_DAEMON)};
#ifdef WITH_DIRECTORY_THEN
        // The sources nsswitch asks after the directory.
        again.insert(again.end(),
                     {const_cast<char*>("--then"), const_cast<char*>(WITH_DIRECTORY_THEN)});
#endif
        again.insert(again.end(), argv, argv + argc);
        again.push_back(nullptr);
        execv(WITH_DIRECTORY_PATH, again.data());
        return 127;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

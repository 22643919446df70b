// Writes records into the hive named by ZEPADMIN_HIVE, each in one write scope, and
// says "ack NAME" on standard output once a record is committed; for tests that
// kill it halfway or run two at once. "set KEY NAME TEXT" sets one value instead, as
// another process would between two calls of the test's; "serve" makes each change
// read from standard input (see RegistryOps.h) and answers each with its result code;
// "hold SECONDS" holds the hive's write lock that long, saying "held" once it has it;
// "leave NAME" writes a record in a scope and ends without ending the scope.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "RegistryOps.h"
#include "registry/WinReg.h"

namespace {

bool SetValue(HKEY key, const char* name, const std::string& data) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>(data.size() + 1)) == ERROR_SUCCESS;
}

bool WriteValues(const std::string& name) {
    HKEY key = nullptr, environment = nullptr;
    bool ok = RegCreateKeyExA(HKEY_LOCAL_MACHINE, ("R\\" + name).c_str(), 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr) == ERROR_SUCCESS;
    for (const char* value : {"A", "B", "C", "D"})
        ok = ok && SetValue(key, value, std::string(1000, value[0]) + name);
    ok = ok && RegCreateKeyExA(key, "Environment", 0, nullptr, 0, KEY_WRITE, nullptr, &environment,
                               nullptr) == ERROR_SUCCESS;
    ok = ok && SetValue(environment, "E", name);
    if (environment) RegCloseKey(environment);
    if (key) RegCloseKey(key);
    return ok;
}

bool WriteRecord(const std::string& name) {
    if (RegBeginWriteScope() != ERROR_SUCCESS) return false;
    const bool written = WriteValues(name);
    return RegEndWriteScope() == ERROR_SUCCESS && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "serve") {
        char line[512];
        while (std::fgets(line, sizeof(line), stdin)) {
            std::printf("%ld\n", static_cast<long>(ApplyRegistryOp(line)));
            std::fflush(stdout);
        }
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "hold") {
        if (RegBeginWriteScope() != ERROR_SUCCESS) return 1;
        std::printf("held\n");
        std::fflush(stdout);
        const double seconds = std::atof(argv[2]);
        timespec pause{static_cast<time_t>(seconds),
                       static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
        while (nanosleep(&pause, &pause) != 0) {
        }
        return RegEndWriteScope() == ERROR_SUCCESS ? 0 : 1;
    }
    if (argc == 3 && std::string(argv[1]) == "leave") {
        if (RegBeginWriteScope() != ERROR_SUCCESS || !WriteValues(argv[2])) return 1;
        std::printf("written\n");
        return 0;
    }
    if (argc == 5 && std::string(argv[1]) == "set") {
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, argv[2], 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            nullptr) != ERROR_SUCCESS)
            return 1;
        const bool set = SetValue(key, argv[3], argv[4]);
        RegCloseKey(key);
        return set ? 0 : 1;
    }
    if (argc != 3) return 2;
    const std::string prefix = argv[1];
    const int count = std::atoi(argv[2]);
    for (int i = 0; i < count; ++i) {
        const std::string name = prefix + std::to_string(i);
        if (!WriteRecord(name)) return 1;
        std::printf("ack %s\n", name.c_str());
        std::fflush(stdout);
    }
    return 0;
}

// The program's start to its filled main window when its users' accounts live in a
// directory (slapd with nslcd, or with sssd given --sssd; enumeration off), beside the
// limits: the plainest Qt program that shows the same list, taking each full name from
// NSS, and one getpwnam per name through the same NSS. Each is timed cold, the account
// service having forgotten every answer (sssd's caches emptied; nslcd keeps none), and
// warm, straight after the same run. Runs itself inside tests/directory/with-directory.
#include <benchmark/benchmark.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "registry/WinReg.h"
#include "store/RegValue.h"

namespace {

constexpr int kMostUsers = 10000;
const char* const kUsersPath = "Software\\Quillmar\\ZEP\\2.0\\USERS";

std::string DirectoryUser(int i) {
    return "ldapuser" + std::to_string(i + 1);
}

// The first users of the directory as ZEP users: their records in a hive of their own,
// and their names in the local group, as adding them would leave both.
struct DirectorySet {
    std::string hivePath;

    static const DirectorySet& Get(int users) {
        static std::map<int, DirectorySet> sets;
        auto found = sets.find(users);
        if (found == sets.end()) found = sets.emplace(users, Make(users)).first;
        return found->second;
    }

private:
    static DirectorySet Make(int users) {
        DirectorySet set;
        std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("zep-directory-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        set.hivePath = (dir / ("hive-" + std::to_string(users) + ".db")).string();
        setenv("ZEPADMIN_HIVE", set.hivePath.c_str(), 1);
        RegBeginWriteScope();
        HKEY environment = nullptr;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Quillmar\\ZEP\\2.0\\Environment", 0, nullptr,
                        0, KEY_WRITE, nullptr, &environment, nullptr);
        WriteStringValue(environment, "ZEPNTREGPASSWORD", "N");
        RegCloseKey(environment);
        for (int i = 0; i < users; ++i) {
            HKEY user = nullptr;
            RegCreateKeyExA(
                HKEY_LOCAL_MACHINE,
                (std::string(kUsersPath) + "\\" + DirectoryUser(i) + "\\Environment").c_str(), 0,
                nullptr, 0, KEY_WRITE, nullptr, &user, nullptr);
            RegCloseKey(user);
            RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                          (std::string(kUsersPath) + "\\" + DirectoryUser(i)).c_str(), 0, KEY_WRITE,
                          &user);
            WriteStringValue(user, "HOMEDIR", ("/home/ldap/" + DirectoryUser(i)).c_str());
            RegCloseKey(user);
        }
        RegEndWriteScope();
        return set;
    }
};

// The local group with the first users as members; this namespace's /etc is the run's.
void SetGroupMembers(int users) {
    std::ifstream in("/etc/group");
    std::stringstream kept;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("ZEP_USERS:", 0) != 0) kept << line << "\n";
    kept << "ZEP_USERS:x:1999:";
    for (int i = 0; i < users; ++i) kept << (i ? "," : "") << DirectoryUser(i);
    kept << "\n";
    in.close();
    std::ofstream("/etc/group") << kept.str();
}

// Empties the account service's caches, as after a reinstall; false when it could not.
bool ForgetAnswers() {
    if (std::string(std::getenv("ZEP_DIRECTORY_NSS")) != "sssd") return true;
    long long peakKb = 0;
    return programrun::RunToExit({std::getenv("ZEP_DIRECTORY_CTL"), "forget"},
                                 {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"}, peakKb) >= 0;
}

// Times run (seconds, or negative when it failed) cold or warm, as state.range(1) says.
template <class Run>
void TimeColdOrWarm(benchmark::State& state, Run run) {
    const bool warm = state.range(1) != 0;
    const std::string nss = std::getenv("ZEP_DIRECTORY_NSS");
    // nslcd keeps no answers: its runs differ only in what slapd and the kernel keep.
    state.SetLabel(nss == "sssd" ? nss + (warm ? " warm" : " cold")
                                 : nss + (warm ? " after a run" : " (keeps no answers)"));
    for (auto _ : state) {
        state.PauseTiming();
        const bool ready = warm ? run() >= 0 : ForgetAnswers();
        state.ResumeTiming();
        const double seconds = ready ? run() : -1;
        if (seconds < 0) {
            state.SkipWithError("the run failed, or the caches could not be emptied");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void ProgramStartToFilledListFromDirectory(benchmark::State& state) {
    const int users = static_cast<int>(state.range(0));
    const DirectorySet& set = DirectorySet::Get(users);
    SetGroupMembers(users);
    long long peakKb = 0;
    TimeColdOrWarm(state, [&] {
        return programrun::StartToFilledList({"ZEPADMIN_HIVE=" + set.hivePath}, peakKb);
    });
    state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024;
}

// The plainest Qt program that shows the same list, taking each full name from NSS.
void DirectoryLimitPlainProgram(benchmark::State& state) {
    const int users = static_cast<int>(state.range(0));
    const DirectorySet& set = DirectorySet::Get(users);
    long long peakKb = 0;
    TimeColdOrWarm(state, [&] {
        return programrun::StartToWaiting(PLAIN_LIST_PATH, "shown",
                                          {"ZEPADMIN_HIVE=" + set.hivePath, "PLAIN_FULL_NAMES=nss"},
                                          peakKb);
    });
    state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024;
}

void DirectoryLimitGetpwnamLoop(benchmark::State& state) {
    const int users = static_cast<int>(state.range(0));
    TimeColdOrWarm(state, [&] {
        const auto start = std::chrono::steady_clock::now();
        int found = 0;
        for (int i = 0; i < users; ++i) found += getpwnam(DirectoryUser(i).c_str()) != nullptr;
        if (found != users) return -1.0;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
}

}  // namespace

// Users, then cold (0) or warm (1).
BENCHMARK(ProgramStartToFilledListFromDirectory)
    ->ArgsProduct({{1000, kMostUsers}, {0, 1}})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(DirectoryLimitPlainProgram)
    ->ArgsProduct({{1000, kMostUsers}, {0, 1}})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(DirectoryLimitGetpwnamLoop)
    ->ArgsProduct({{1000, kMostUsers}, {0, 1}})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // A directory of its own, with as many people as the largest set needs, served by
    // nslcd, or by sssd when the first argument is --sssd.
    if (!std::getenv("ZEP_DIRECTORY_CTL")) {
        std::vector<char*> again = {const_cast<char*>(WITH_DIRECTORY_PATH),
                                    const_cast<char*>("--users"), const_cast<char*>("10000")};
        if (argc > 1 && std::strcmp(argv[1], "--sssd") == 0) {
            again.push_back(const_cast<char*>("--sssd"));
            argv[1] = argv[0];
            --argc;
            ++argv;
        }
        again.insert(again.end(), argv, argv + argc);
        again.push_back(nullptr);
        execv(WITH_DIRECTORY_PATH, again.data());
        return 127;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Random changes from this process and from a second one, against a model of the
// tree: after every call, what this process reads through handles it keeps open (and
// so through what they cached) must be what the model says. ZEP_MODEL_SEED replays a
// failure.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "RegTestUtil.h"
#include "RegistryOps.h"
#include "TempHive.h"
#include "registry/WinReg.h"

extern char** environ;

namespace {

// The tree below "M": keys k0..k3, each may have the subkey s; values a and b.
struct Model {
    std::map<std::string, std::map<std::string, std::string>> keys;  // path -> values

    bool Has(const std::string& path) const { return keys.count(path) > 0; }
    static std::string Parent(const std::string& path) { return path.substr(0, path.rfind('\\')); }
    bool HasChildren(const std::string& path) const {
        for (const auto& [other, values] : keys)
            if (other.size() > path.size() && other.rfind(path + "\\", 0) == 0) return true;
        return false;
    }
    // What the operation must return, with the model changed as it changes the hive.
    LONG Apply(const std::string& verb, const std::string& path, const std::string& name,
               const std::string& text) {
        if (verb == "create" || verb == "set") {
            for (std::string at = path; at != "M"; at = Parent(at)) keys[at];
            if (verb == "set") keys[path][name] = text;
            return ERROR_SUCCESS;
        }
        if (verb == "delval") {
            if (!Has(path) || !keys[path].count(name)) return ERROR_FILE_NOT_FOUND;
            keys[path].erase(name);
            return ERROR_SUCCESS;
        }
        if (!Has(path)) return ERROR_FILE_NOT_FOUND;
        if (HasChildren(path)) return ERROR_ACCESS_DENIED;
        keys.erase(path);
        return ERROR_SUCCESS;
    }
    std::vector<std::string> Subkeys() const {
        std::vector<std::string> names;
        for (const auto& [path, values] : keys)
            if (Parent(path) == "M") names.push_back(path.substr(2));
        return names;
    }
};

// The second process: hive_writer serving changes from a pipe.
class OtherProcess {
public:
    OtherProcess() {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char* argv[] = {const_cast<char*>(HIVE_WRITER_PATH), const_cast<char*>("serve"), nullptr};
        posix_spawn(&pid_, HIVE_WRITER_PATH, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        to_ = fdopen(in[1], "w");
        from_ = fdopen(out[0], "r");
    }
    ~OtherProcess() {
        if (to_) fclose(to_);
        if (from_) fclose(from_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    // Done, and committed, before this returns.
    LONG Apply(const std::string& line) {
        std::fprintf(to_, "%s\n", line.c_str());
        std::fflush(to_);
        long code = -1;
        return std::fscanf(from_, "%ld", &code) == 1 ? code : -1;
    }

private:
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};

std::string QueryText(HKEY key, const char* name, LONG& code) {
    char data[64] = "";
    DWORD size = sizeof(data);
    code = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(data), &size);
    return code == ERROR_SUCCESS ? std::string(data) : std::string();
}

class RegistryModel : public ::testing::TestWithParam<unsigned> {
protected:
    TempHive hive;
};

}  // namespace

TEST_P(RegistryModel, TwoProcessesAgreeWithTheModelAfterEveryCall) {
    const char* replay = std::getenv("ZEP_MODEL_SEED");
    const unsigned seed = replay ? static_cast<unsigned>(std::atoi(replay)) : GetParam();
    SCOPED_TRACE("ZEP_MODEL_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

    ASSERT_TRUE(regtest::CreateKey("M"));
    Model model;
    OtherProcess other;
    // Kept open throughout, so that what it cached is put to the test.
    HKEY top = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "M", 0, KEY_ALL_ACCESS, &top), ERROR_SUCCESS);
    const char* verbs[] = {"create", "set", "set", "delval", "delkey"};
    for (int step = 0; step < 150; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        std::string verb = verbs[pick(5)];
        std::string path = "M\\k" + std::to_string(pick(4)) + (pick(4) == 0 ? "\\s" : "");
        std::string name = pick(2) ? "a" : "b", text = "v" + std::to_string(pick(100));
        std::string line = verb + " " + path + " " + name + " " + text;
        const LONG expected = model.Apply(verb, path, name, text);
        const bool elsewhere = pick(2) == 0;
        ASSERT_EQ(elsewhere ? other.Apply(line) : ApplyRegistryOp(line), expected)
            << (elsewhere ? "other: " : "this: ") << line;

        // What this process reads now, through the handle it kept.
        ASSERT_EQ(regtest::SubkeyNames(top), model.Subkeys());
        for (const std::string& sub : model.Subkeys()) {
            HKEY key = nullptr;
            ASSERT_EQ(RegOpenKeyExA(top, sub.c_str(), 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
            const auto& values = model.keys["M\\" + sub];
            LONG code = 0;
            std::string read = QueryText(key, "a", code);
            EXPECT_EQ(code, values.count("a") ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND) << sub;
            if (values.count("a")) {
                EXPECT_EQ(read, values.at("a")) << sub;
            }
            // Now and then a read-modify-write in one scope, right after the other's change.
            if (pick(4) == 0) {
                ASSERT_EQ(RegBeginWriteScope(), ERROR_SUCCESS);
                std::string current = QueryText(key, "a", code);
                std::string updated = current + "+";
                EXPECT_EQ(RegSetValueExA(key, "a", 0, REG_SZ,
                                         reinterpret_cast<const BYTE*>(updated.c_str()),
                                         static_cast<DWORD>(updated.size() + 1)),
                          ERROR_SUCCESS);
                ASSERT_EQ(RegEndWriteScope(), ERROR_SUCCESS);
                model.keys["M\\" + sub]["a"] = values.count("a") ? values.at("a") + "+" : "+";
            }
            RegCloseKey(key);
        }
    }
    RegCloseKey(top);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RegistryModel, ::testing::Values(1u, 2u, 3u, 4u, 5u));

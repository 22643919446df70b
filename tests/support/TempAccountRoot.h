/*
 * Builds a minimal etc folder in a new temporary directory and points VRNKSEC_ROOT at it. The
 * constructor keeps the variable's earlier value and the destructor puts it back before deleting
 * the tree, so the newest object is the current one and objects must end in reverse order.
 */
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// An account root of its own, with the files shadow-utils expect, made current
// through VRNKSEC_ROOT for the life of the object.
class TempAccountRoot {
public:
    TempAccountRoot() {
        char pattern[] = "/tmp/zeproot-XXXXXX";
        dir_ = mkdtemp(pattern);
        std::filesystem::create_directories(dir_ + "/etc");
        Write("etc/passwd", "root:x:0:0:root:/root:/bin/bash\n", 0644);
        Write("etc/group", "root:x:0:\n", 0644);
        Write("etc/shadow", "root:*:19000:0:99999:7:::\n", 0600);
        Write("etc/gshadow", "root:*::\n", 0600);
        // Only what the library and the tools read; UID range as on a Debian machine.
        Write("etc/login.defs",
              "UID_MIN 1000\nUID_MAX 60000\nGID_MIN 1000\nGID_MAX 60000\n"
              "ENCRYPT_METHOD SHA512\nUSERGROUPS_ENAB yes\n",
              0644);
        if (const char* previous = std::getenv("VRNKSEC_ROOT")) previous_ = previous;
        setenv("VRNKSEC_ROOT", dir_.c_str(), 1);
    }
    ~TempAccountRoot() {
        // An earlier value that was set but empty counts as unset.
        if (previous_.empty())
            unsetenv("VRNKSEC_ROOT");
        else
            setenv("VRNKSEC_ROOT", previous_.c_str(), 1);
        // With an error code remove_all reports failure instead of throwing, which matters in a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    TempAccountRoot(const TempAccountRoot&) = delete;
    TempAccountRoot& operator=(const TempAccountRoot&) = delete;

    const std::string& Dir() const { return dir_; }
    std::string Path(const std::string& relative) const { return dir_ + "/" + relative; }

    void Write(const std::string& relative, const std::string& text, mode_t mode = 0644) const {
        std::ofstream(Path(relative), std::ios::trunc) << text;
        // The stream above is closed by the end of its statement, so the text is on file before
        // the mode changes. An existing file gets the mode too: rewriting etc/gshadow without one
        // leaves it 0644.
        chmod(Path(relative).c_str(), mode);
    }
    void Append(const std::string& relative, const std::string& text) const {
        std::ofstream(Path(relative), std::ios::app) << text;
    }
    std::string Read(const std::string& relative) const {
        std::ifstream in(Path(relative));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string dir_;
    std::string previous_;
};

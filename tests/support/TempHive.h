#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

// A fresh hive file in its own temporary folder, made current through ZEPADMIN_HIVE
// for the life of the object, so no test sees another's keys.
class TempHive {
public:
    TempHive() {
        char pattern[] = "/tmp/zephive-XXXXXX";
        dir_ = mkdtemp(pattern);
        path_ = dir_ + "/hklm.db";
        if (const char* previous = std::getenv("ZEPADMIN_HIVE")) previous_ = previous;
        setenv("ZEPADMIN_HIVE", path_.c_str(), 1);
    }
    ~TempHive() {
        if (previous_.empty())
            unsetenv("ZEPADMIN_HIVE");
        else
            setenv("ZEPADMIN_HIVE", previous_.c_str(), 1);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    TempHive(const TempHive&) = delete;
    TempHive& operator=(const TempHive&) = delete;

    const std::string& Path() const { return path_; }
    const std::string& Dir() const { return dir_; }

private:
    std::string dir_;
    std::string path_;
    std::string previous_;
};

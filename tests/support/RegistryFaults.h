#pragma once

#include <functional>
#include <set>
#include <string>

// Registry calls that fail on purpose: the test binary links with
// --wrap for RegDeleteKeyA and RegSetValueExA, and these sets choose the victims
// by key or value name (compared as given).
struct RegistryFaults {
    std::set<std::string> failDeleteKey;
    std::set<std::string> failSetValue;
    // Sees the name of every value set, as it is set.
    std::function<void(const std::string& name)> onSetValue;
    static RegistryFaults& Get();
};

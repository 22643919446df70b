#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vrnksec {

// Finds an entry of a vector by its name in one probe of a flat table: a hundred
// thousand accounts are looked up as fast as a few.
template <class Entry>
class NameIndex {
public:
    void Build(const std::vector<Entry>& entries) {
        entries_ = &entries;
        size_t size = 16;
        while (size < entries.size() * 2) size *= 2;
        slots_.assign(size, 0);
        // The first of equal names wins, as a lookup through NSS finds the first line.
        for (size_t i = 0; i < entries.size(); ++i) {
            size_t at = Slot(entries[i].name);
            if (slots_[at] == 0) slots_[at] = static_cast<std::uint32_t>(i + 1);
        }
    }
    const Entry* Find(std::string_view name) const {
        if (slots_.empty()) return nullptr;
        std::uint32_t found = slots_[Slot(name)];
        return found ? &(*entries_)[found - 1] : nullptr;
    }
    void Clear() {
        slots_.clear();
        entries_ = nullptr;
    }

private:
    // The slot that holds the name, or the empty one where it would go.
    size_t Slot(std::string_view name) const {
        const size_t mask = slots_.size() - 1;
        for (size_t at = std::hash<std::string_view>{}(name)&mask;; at = (at + 1) & mask)
            if (slots_[at] == 0 || (*entries_)[slots_[at] - 1].name == name) return at;
    }

    const std::vector<Entry>* entries_ = nullptr;
    std::vector<std::uint32_t> slots_;
};

}  // namespace vrnksec

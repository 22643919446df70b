#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "common/PackedStrings.h"
#include "registry/WinTypes.h"

namespace registry {

// One value of every subkey of a key, row for row in the listing's order; a row is
// absent where its key has no such value.
class ValueColumn {
public:
    void Reserve(std::size_t rows) {
        data_.Reserve(rows);
        types_.reserve(rows);
        present_.reserve(rows);
    }
    void AddAbsent() { Append(false, 0, {}); }
    void Add(DWORD type, std::string_view data) { Append(true, type, data); }
    std::size_t Size() const { return types_.size(); }
    bool Has(std::size_t row) const { return present_[row]; }
    DWORD Type(std::size_t row) const { return types_[row]; }
    std::string_view Data(std::size_t row) const { return data_.At(row); }

private:
    void Append(bool present, DWORD type, std::string_view data) {
        data_.Add(data);
        types_.push_back(type);
        present_.push_back(present);
    }

    PackedStrings data_;
    std::vector<DWORD> types_;
    std::vector<bool> present_;
};

}  // namespace registry

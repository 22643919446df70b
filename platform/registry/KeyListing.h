#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/PackedStrings.h"

namespace registry {

// A key's subkeys in enumeration order: each one's name and id.
class KeyListing {
public:
    void Add(std::string_view name, std::int64_t id) {
        names_.Add(name);
        ids_.push_back(id);
    }
    std::size_t Size() const { return ids_.size(); }
    std::string_view Name(std::size_t row) const { return names_.At(row); }
    std::int64_t Id(std::size_t row) const { return ids_[row]; }

private:
    PackedStrings names_;
    std::vector<std::int64_t> ids_;
};

}  // namespace registry

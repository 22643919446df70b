#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Many short strings, added one after another, in one buffer: 100,000 of them are two
// allocations, not a string object each, and growing them moves bytes, not objects.
class PackedStrings {
public:
    void Reserve(std::size_t count) { ends_.reserve(count); }
    void Clear() {
        bytes_.clear();
        ends_.clear();
    }
    void Add(std::string_view text) {
        bytes_.append(text);
        ends_.push_back(bytes_.size());
    }
    std::size_t Size() const { return ends_.size(); }
    std::string_view At(std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
        return std::string_view(bytes_).substr(begin, ends_[index] - begin);
    }

private:
    std::string bytes_;
    std::vector<std::size_t> ends_;
};

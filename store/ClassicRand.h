#pragma once

#include <cstdint>

// The classic C runtime generator, written out so that a scrambled field is the
// same on every platform and compiler.
class ClassicRand {
public:
    explicit ClassicRand(std::uint32_t seed) : state_(seed) {}
    int Next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }

private:
    std::uint32_t state_;
};

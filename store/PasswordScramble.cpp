#include <cstring>

#include "store/ClassicRand.h"
#include "store/UserRecords.h"

namespace {

// What the ZEP runtime expects of the field.
constexpr std::uint32_t kSeed = 0x5A45;  // "ZE"
constexpr int kShift = 1;
constexpr char kMarker = '#';
// A shift by one bit gives only even bytes, so an odd stand-in for a shifted zero
// (from 0x80) can never be confused with another character, and cannot end the field.
constexpr unsigned char kZeroStandIn = 0x01;

char Shifted(unsigned char c) {
    auto shifted = static_cast<unsigned char>(c << kShift);
    return static_cast<char>(shifted ? shifted : kZeroStandIn);
}

}  // namespace

void ScramblePassword(LPCSTR password, char* field, int width) {
    std::memset(field, 0, static_cast<size_t>(width) + 1);
    size_t length = password ? std::strlen(password) : 0;
    if (length == 0 || width < 2) return;
    // At most one character per position between the marker and the end.
    if (length > static_cast<size_t>(width - 1)) length = static_cast<size_t>(width - 1);
    ClassicRand generator(kSeed);
    const int step = (width - 1) / static_cast<int>(length);
    size_t next = 0;
    for (int position = width - 1; position >= 1; --position) {
        if (position % step == 0 && next < length)
            field[position] = Shifted(static_cast<unsigned char>(password[next++]));
        else
            field[position] = static_cast<char>(generator.Next() % 94 + 32);
    }
    field[width] = '\0';
    field[0] = kMarker;
}

#pragma once

// The program's version resource.
inline constexpr unsigned kFileVersion[4] = {5, 4, 0, 0};
inline constexpr const char* kVersionString = "5.04.00";
inline constexpr const char* kProductName = "ZEP Administrator";

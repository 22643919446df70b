#pragma once

// The program's version resource; the file version, 5.4.0.0, is the project's version.
inline constexpr const char* kVersionString = "5.04.00";
inline constexpr const char* kProductName = "ZEP Administrator";

#pragma once
// The types and data of values as reg.exe takes them on its command line and shows them.

#include <optional>
#include <string>

#include "registry/WinTypes.h"

// A type by its name (REG_SZ, reg_dword, ...); none for a name reg.exe does not know.
std::optional<DWORD> TypeByName(const std::string& name);
std::string TypeText(DWORD type);

// The bytes to store for /d DATA (absent when /d was not given) of a type, with /s
// SEPARATOR for REG_MULTI_SZ, as reg.exe stores them; false, with why in problem, for
// data reg.exe refuses.
bool ParseValueData(DWORD type, const std::optional<std::string>& given,
                    const std::optional<std::string>& separator, std::string& data,
                    std::string& problem);

// Data as reg.exe shows it on one line.
std::string DataText(DWORD type, const std::string& data);

#pragma once

#include <string>
#include <vector>

#include "zepuser/Request.h"

// Reads the command line (without the program's name) into request; false, with the
// reason in error, when it is not one zepuser takes.
bool ParseCommandLine(const std::vector<std::string>& args, Request& request, std::string& error);

// Whether the verb only reads: it then writes nothing, whatever the switches.
bool IsReadingVerb(const std::string& verb);

// The usage text, as --help prints it.
const char* UsageText();

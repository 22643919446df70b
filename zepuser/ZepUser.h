#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// zepuser's whole work for one command line (without the program's name), with its
// input and output streams; returns the exit status: 0 done, 1 refused or failed,
// 3 no answer from the account system; with --detailed-exitcodes 0 means nothing
// changed and 2 changed.
int RunZepUser(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               std::istream& in);

#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// zepreg's whole work for one command line (without the program's name), with its
// input and output streams; returns the exit status: 0 done, 1 not done.
int RunZepReg(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              std::istream& in);

// Whether the command line only reads the registry (query, export). main asks before
// the first registry call, and such a run opens the hive only to read: a look at a
// machine's database leaves no file in its folder, not even a new database.
bool ZepRegOnlyReads(const std::vector<std::string>& args);

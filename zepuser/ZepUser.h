#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

// The registry read without writing to the hive or beside it, a missing hive as an
// empty one, and the security library asked without its changing anything: for the
// whole process, from before its first question to either.
void WriteNothing();

// zepuser's whole work for one command line (without the program's name), with its
// input and output streams; returns the exit status: 0 done, 1 refused or failed,
// 3 no answer from the account system; with --detailed-exitcodes 0 means nothing
// changed and 2 changed. show and --check make nothing: writeNothing is called first.
int RunZepUser(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               std::istream& in, const std::function<void()>& writeNothing = WriteNothing);

/*
 * Collects the arguments after the program's name and runs zepreg on the standard streams, its
 * result becoming the exit status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "registry/WinReg.h"
#include "zepreg/ZepReg.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (ZepRegOnlyReads(args)) RegUseReadOnlyHive();
    return RunZepReg(args, std::cout, std::cerr, std::cin);
}

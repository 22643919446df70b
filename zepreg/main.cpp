#include <iostream>
#include <string>
#include <vector>

#include "zepreg/ZepReg.h"

int main(int argc, char** argv) {
    return RunZepReg(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr,
                     std::cin);
}

/*
 * Passes the arguments, without the program's name, and the standard streams to RunZepUser.
 */
#include <iostream>
#include <string>
#include <vector>

#include "zepuser/ZepUser.h"

int main(int argc, char** argv) {
    return RunZepUser(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr,
                      std::cin);
}

// afterglaze-validate: the validate command on its own, for builds without the afterglaze
// tool (the Windows build, whose toolchain has no libpng).
#include <iostream>
#include <string>
#include <vector>

#include "validator/validate_command.h"

int main(int argc, char** argv) {
    return afterglaze::validator::RunValidateCommand(
        std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}

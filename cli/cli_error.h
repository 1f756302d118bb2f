// The one way the tool reports a problem: a message that names the file or option and what is
// wrong with it, printed on one line before a non-zero exit.
#pragma once

#include <stdexcept>
#include <string>

namespace afterglaze::cli {

class CliError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A mistake on the command line rather than in the data: the tool exits with 2, not 1.
class UsageError : public CliError {
  public:
    using CliError::CliError;
};

}  // namespace afterglaze::cli

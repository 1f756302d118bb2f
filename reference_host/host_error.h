// How the reference host reports what went wrong, to the program that drives it.
#pragma once

#include <stdexcept>
#include <string>

#include "hostapi/pf_effect_api.h"

namespace afterglaze::refhost {

// The host could not do what it was asked: a module that does not load, a PiPL it cannot
// read, an effect that breaks the protocol.
class HostError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A parameter value the host refuses, as its user interface would: an unknown label, a value
// outside the valid range, a choice the popup does not offer.
class ParameterError : public HostError {
  public:
    using HostError::HostError;
};

// MainEntry answered a command with a nonzero PF_Err.
class CommandError : public HostError {
  public:
    CommandError(PF_Cmd command, PF_Err code);
    PF_Cmd command() const { return command_; }
    PF_Err code() const { return code_; }

  private:
    PF_Cmd command_;
    PF_Err code_;
};

// "PF_Cmd_RENDER (11)" for a known command, the number alone otherwise.
std::string CommandName(PF_Cmd command);

}  // namespace afterglaze::refhost

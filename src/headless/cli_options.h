#pragma once
// Command-line arguments of quentra-sim.
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "numerics/input_error.h"

namespace quentra {

// Wrong arguments: the tool prints the usage and exits with status 2.
class UsageError : public ArgumentError {
 public:
  using ArgumentError::ArgumentError;
};

struct Arguments {
  std::string Command;                        // spectrum, run, sample or validate
  std::vector<std::string> Positional;        // after the command
  std::map<std::string, std::string> Values;  // --name value

  std::optional<std::string> Get(const std::string& name) const;
};

// Splits argv into command, positionals and --name value pairs; each option
// must be one of `allowed` and appear at most once.
Arguments ParseArguments(const std::vector<std::string>& argv, const std::vector<std::string>& allowed);

// "hh:mm:ss" with hours 00-23, minutes and seconds 00-59.
bool IsClockText(const std::string& text);

// A whole number from low to high written in plain digits, or nothing.
std::optional<std::uint64_t> ParseWhole(const std::string& text, std::uint64_t low, std::uint64_t high);

extern const char* const kUsage;

}  // namespace quentra

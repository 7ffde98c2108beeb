#pragma once
// The faults of input: what a user gave (an option, a Python argument, a
// data file, a result file) that the program cannot take. Every layer throws
// these, or a kind of them, and the tool and the Python module each turn
// them into an exit status or an exception in one place; a fault of the
// program itself stays a precondition (numerics/expect.h).
#include <stdexcept>
#include <string>

namespace quentra {

// Input the program cannot take: the tool prints the message on one line and
// exits with status 1; Python raises quentra.InputError (a ValueError). The
// message names what was wrong and where, as "where: why" when made of the
// two.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  InputError(const std::string& where, const std::string& why) : std::runtime_error(where + ": " + why) {}
};

// An argument against the rules of a run or of the command line: the tool
// shows its usage too and exits with status 2.
class ArgumentError : public InputError {
 public:
  using InputError::InputError;
};

[[noreturn]] inline void ThrowInputError(const std::string& where, const std::string& why) {
  throw InputError(where, why);
}

}  // namespace quentra

// The always-on check of input, in every build: unless `cond` holds, throws
// InputError reading "where: why". `where` and `why` are evaluated only when
// the check fails, so they may build their text.
#define QUENTRA_CHECK_INPUT(cond, where, why) \
  ((cond) ? static_cast<void>(0) : ::quentra::ThrowInputError((where), (why)))

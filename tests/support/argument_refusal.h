#pragma once
// What CheckRunArguments says of a request: its refusal, or "accepted".
#include <string>

#include "headless/headless_run.h"

namespace quentra::test {

inline std::string RefusalOf(const HeadlessRunRequest& r) {
  try {
    CheckRunArguments(r);
  } catch (const ArgumentError& e) {
    return e.what();
  }
  return "accepted";
}

}  // namespace quentra::test

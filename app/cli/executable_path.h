#pragma once
// Where the running program's executable lies, for the files that are
// installed beside it.
#include <string>

namespace quentra::cli {

// The folder of the running executable, without a trailing slash; empty
// when the system does not say.
std::string ExecutableFolder();

}  // namespace quentra::cli

/*
 * Reads the program's path from Linux's /proc/self/exe link and cuts off the file name.
 */
#include "cli/executable_path.h"

#include <unistd.h>

#include <vector>

namespace quentra::cli {

std::string ExecutableFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    // readlink truncates silently, so 4096 bytes in a 4096-byte buffer may be incomplete.
    if (static_cast<std::size_t>(n) < buffer.size()) {
      const std::string path(buffer.data(), static_cast<std::size_t>(n));
      const std::size_t slash = path.rfind('/');
      if (slash == std::string::npos) return {};
      // The root folder stays "/", since an empty result means failure.
      return slash == 0 ? std::string("/") : path.substr(0, slash);
    }
    if (buffer.size() >= (1u << 20)) return {};  // no real path is this long
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace quentra::cli

// The picture output lives in a module of its own, loaded only when a
// picture is asked for: the window toolkit's libraries that it needs take
// longer to load than a short run takes, and every other run does without.
#include <dlfcn.h>

#include "cli/executable_path.h"
#include "cli/picture_output.h"

namespace quentra::cli {

std::unique_ptr<PictureOutput> CreatePictureOutput(std::string& why) {
  const std::string folder = ExecutableFolder();
  // Beside the executable in the build tree; under the library folder when
  // installed, found from the executable so that the install can move.
  const std::string places[] = {folder + "/" QUENTRA_PICTURE_MODULE,
                                folder + "/" QUENTRA_PICTURE_MODULE_INSTALLED "/" QUENTRA_PICTURE_MODULE};
  why = "no picture output: its module could not be loaded";
  for (const std::string& path : places) {
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const char* error = module ? nullptr : dlerror();
    if (module) {
      // Kept loaded for the rest of the process: the output's code lives there.
      using Create = PictureOutput* (*)();
      if (const auto create = reinterpret_cast<Create>(dlsym(module, "quentra_create_picture_output")))
        return std::unique_ptr<PictureOutput>(create());
      error = dlerror();
    }
    why += std::string(path == places[0] ? " (" : "; ") + (error ? error : path + ": unknown error");
  }
  why += ")";
  return nullptr;
}

}  // namespace quentra::cli

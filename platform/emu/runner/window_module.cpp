#include "platform/emu/runner/window_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace emu {

namespace {

const WindowModule* g_module = nullptr;

// The folder of the running executable, with its trailing '/'; empty when it cannot be read.
std::string ExecutableFolder() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  const std::string exe(path, static_cast<std::size_t>(n));
  const std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

}  // namespace

void UseWindowModule(const WindowModule* module) { g_module = module; }

const WindowModule* WindowModuleFor(std::string* problem) {
  if (g_module) return g_module;
  static std::string loadProblem;
  static bool tried = false;
  if (!tried) {
    tried = true;
    const std::string file = ExecutableFolder() + kWindowModuleFile;
    // Resolved now, so that a module that does not fit the executable fails here, clearly.
    void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      loadProblem = "the window module " + file + " could not be loaded (" + ::dlerror() +
                    "); use --headless";
    } else if (auto* entry = reinterpret_cast<const WindowModule* (*)()>(
                   ::dlsym(module, kWindowModuleEntry))) {
      g_module = entry();
    } else {
      loadProblem =
          "the window module " + file + " has no " + kWindowModuleEntry + "; use --headless";
    }
  }
  if (!g_module) *problem = loadProblem;
  return g_module;
}

}  // namespace emu

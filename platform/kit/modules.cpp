/*
 * Resolves functions by name from loadable modules and forwards document filtering to one of them.
 * The filter calls go through the same lookup as outside callers, which builds the module's path,
 * requires a file there, and answers null otherwise.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "error.h"
#include "system.h"

using namespace kit;

namespace {

constexpr char kFilterModule[] = "DOCFILTER";

bool ModulePath(const char* module, std::span<char, Y_PATH_SIZE> path) {
  char program[Y_PATH_SIZE];
  const char* directory = std::getenv("JXR_MODULE_DIR");
  if (!directory || *directory == '\0') {
    char* name = os::ProgramPath(program) ? std::strrchr(program, os::kSeparator) : nullptr;
    if (!name) return false;
    *name = '\0';
    directory = program;
  }
  // snprintf answers the length it needed, so a path that would be cut short counts as failure.
  return std::snprintf(path.data(), path.size(), "%s%c%s%s%s", directory, os::kSeparator,
                       os::kModulePrefix, module, os::kModuleSuffix) < Y_PATH_SIZE;
}

template <typename Function>
Function* FilterFunction(const char* name) {
  return reinterpret_cast<Function*>(Y_OEMImportFunc(kFilterModule, name));
}

}  // namespace

Y_ModuleFunc Y_OEMImportFunc(const char* module, const char* function) {
  char path[Y_PATH_SIZE];
  return ModulePath(module, path) && Y_IsValidFileName(path) ? os::FindFunction(path, function)
                                                             : nullptr;
}

int Y_OEMFilterExist(const char* format) {
  // The wrapper's own type serves as the type of the module's function, so changing this signature
  // changes what every module must export.
  const auto exists = FilterFunction<decltype(Y_OEMFilterExist)>("FilterExist");
  return exists && exists(format);
}

int Y_OEMFilterDoc(const char* format, const void* document, size_t size, int32_t charset,
                   const char* text_path) {
  const auto filter = FilterFunction<decltype(Y_OEMFilterDoc)>("FilterDoc");
  return (filter && filter(format, document, size, charset, text_path)) ||
         Fail(Y_ERROR_MODULE, format);
}

#pragma once
#include <string>

namespace glimmer {
// The folder of the running executable, resolved through /proc/self/exe (so
// a link in bin/ still finds the tools beside the real executable). No
// trailing '/'. Empty when it cannot be determined.
std::string ApplicationFolder();
}  // namespace glimmer

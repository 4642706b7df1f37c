#pragma once
// Routes whose libraries only some documents need (qpdf with gnutls, libtiff
// and libpng for PDF; libgsf with GLib for embedded OLE objects) live in
// small modules of ours, loaded on first use, so that a run without such a
// document does not pay for loading them at start-up (most of the start-up
// time of the program was spent mapping and initialising them).
//
// A module is <application folder>/modules/<name>.so: a fixed path beside
// the program, never looked up through the environment (LD_LIBRARY_PATH) or
// the working folder. It is opened once per process and stays loaded. Its
// code calls back into the engine of the program that loads it, so every
// program linking the engine exports the engine's symbols (see
// modules/ExportedToModules.list).

#include <string>

namespace glimmer {

struct RouteModuleFunction {
    void* address = nullptr;  // null when the module or the function could not be loaded
    std::string why;          // then: the loader's reason, naming the module's path
};

// The function named symbol of module name, loaded from appFolder/modules/.
RouteModuleFunction LoadRouteModuleFunction(const std::string& appFolder, const std::string& name,
                                            const char* symbol);

// The message of a document whose route could not be loaded.
std::string RouteModuleTrouble(const std::string& what, const RouteModuleFunction& loaded);

}  // namespace glimmer

#include "RouteModule.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace glimmer {

RouteModuleFunction LoadRouteModuleFunction(const std::string& appFolder, const std::string& name,
                                            const char* symbol) {
    RouteModuleFunction loaded;
    if (appFolder.empty()) {
        loaded.why = "the program's folder is unknown, so its module " + name + ".so cannot be found";
        return loaded;
    }
    // The path always holds a '/', so dlopen takes it as it is and searches nothing.
    const std::string path = appFolder + "/modules/" + name + ".so";
    // dlopen and dlerror are safe between threads, but dlerror's text is per
    // thread and the handles are kept: one lock keeps both simple.
    static std::mutex lock;
    static std::map<std::string, void*> opened;
    std::lock_guard<std::mutex> guard(lock);
    void*& handle = opened[path];
    if (!handle) {
        // RTLD_NOW: a module that misses a symbol fails here, with the symbol's
        // name, rather than in the middle of a document.
        handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* error = ::dlerror();
            loaded.why = error ? error : "cannot load " + path;
            return loaded;
        }
    }
    ::dlerror();
    loaded.address = ::dlsym(handle, symbol);
    if (!loaded.address) {
        const char* error = ::dlerror();
        loaded.why = error ? error : path + ": no " + symbol;
    }
    return loaded;
}

std::string RouteModuleTrouble(const std::string& what, const RouteModuleFunction& loaded) {
    return what + " cannot be loaded (" + loaded.why + "); reinstall Glimmerdoc";
}

}  // namespace glimmer

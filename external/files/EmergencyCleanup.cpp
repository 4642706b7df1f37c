/*
 * Keeps process-wide sets of temporary files, folders and process groups, which CleanUpNow() kills
 * or deletes. The Add and Remove functions choose a set by member pointer and change it under one
 * mutex; repeating an entry or removing an unknown one changes nothing. CleanUpNow() holds that
 * mutex to its end, so a registration made meanwhile waits for it.
 */
#include "EmergencyCleanup.h"

#include <signal.h>

#include <filesystem>
#include <mutex>
#include <set>

namespace glimmer::emergency {

namespace {

struct Registry {
    std::mutex mutex;
    std::set<std::string> files;
    std::set<std::string> folders;
    std::set<pid_t> groups;
};

Registry& TheRegistry() {
    // Never destroyed: a thread may still register while the program exits.
    static Registry* registry = new Registry;
    return *registry;
}

template <typename T>
void Add(std::set<T> Registry::*which, const T& value) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    (r.*which).insert(value);
}

template <typename T>
void Remove(std::set<T> Registry::*which, const T& value) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    (r.*which).erase(value);
}

}  // namespace

void AddTemporaryFile(const std::string& path) { Add(&Registry::files, path); }
void RemoveTemporaryFile(const std::string& path) { Remove(&Registry::files, path); }
void AddFolder(const std::string& path) { Add(&Registry::folders, path); }
void RemoveFolder(const std::string& path) { Remove(&Registry::folders, path); }
void AddProcessGroup(pid_t group) { Add(&Registry::groups, group); }
void RemoveProcessGroup(pid_t group) { Remove(&Registry::groups, group); }

void CleanUpNow() {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // A negative id addresses a whole group: 1234 is signalled as -1234. Groups come first so that
    // the kill is sent before the files go.
    for (pid_t group : r.groups) ::kill(-group, SIGKILL);
    std::error_code ignored;
    // Failures are ignored so that one stubborn entry does not stop the rest.
    for (const std::string& file : r.files) std::filesystem::remove(file, ignored);
    for (const std::string& folder : r.folders) std::filesystem::remove_all(folder, ignored);
}

}  // namespace glimmer::emergency

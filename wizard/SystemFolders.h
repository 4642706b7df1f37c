#pragma once
// The platform folders the wizard needs, looked up once at start-up.

#include <QString>

namespace glimmer::wizard {

struct SystemFolders {
    QString TempFolder;              // TEMP as it stands; "" when not set
    QString DocumentsFolder;         // the user's documents folder, with a trailing '/'
    QString NetworkShortcutsFolder;  // Linux has no network places: always ""
};

// Never fails: a folder that cannot be found stays "".
SystemFolders LookUpSystemFolders();

}  // namespace glimmer::wizard

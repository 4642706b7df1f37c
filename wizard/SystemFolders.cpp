/*
 * Reads the temporary folder from the environment and the documents folder from Qt.
 */
#include "SystemFolders.h"

#include <QStandardPaths>
#include <QtGlobal>

namespace glimmer::wizard {

SystemFolders LookUpSystemFolders() {
    SystemFolders folders;
    folders.TempFolder = qEnvironmentVariable("TEMP");
    folders.DocumentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An empty result stays empty; a slash added to it would name the root folder.
    if (!folders.DocumentsFolder.isEmpty() && !folders.DocumentsFolder.endsWith(QLatin1Char('/')))
        folders.DocumentsFolder += QLatin1Char('/');
    return folders;
}

}  // namespace glimmer::wizard

#include "PortableMode.h"

#include <QDir>
#include <QFileInfo>

namespace glimmer::settings {

bool DetectPortableMode(const QString& appFolder) {
    if (appFolder.isEmpty()) return false;
    // QFileInfo follows links: a link to a file counts, a link to a folder not.
    return QFileInfo(QDir(appFolder).filePath(QStringLiteral("PORTABLE"))).isFile();
}

QString PortableSettingsPath(const QString& appFolder) {
    return QDir(appFolder).filePath(QStringLiteral("settings.ini"));
}

}  // namespace glimmer::settings

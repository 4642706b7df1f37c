#include "FolderBrowser.h"

#include <QFileDialog>
#include <QFileInfo>

namespace glimmer::wizard {

QString ResolveShortcut(const QString& path) {
    QFileInfo info(path);
    if (!info.isSymLink()) return {};
    return info.canonicalFilePath();  // empty for a dangling link
}

QString BrowseForFolder(QWidget* owner, const QString& prompt, const QString& initialFolder,
                        const QString& networkShortcutsFolder, const FolderChooser& chooser) {
    const QString title = prompt.isEmpty() ? QStringLiteral("Select A Directory") : prompt;
    QString path;
    if (chooser) {
        path = chooser(owner, title, initialFolder);
    } else {
        // Links are resolved below, by the same rule as the tests exercise.
        path = QFileDialog::getExistingDirectory(
            owner, title, initialFolder, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    }
    if (path.isEmpty()) return {};

    if (!networkShortcutsFolder.isEmpty() && path.startsWith(networkShortcutsFolder)) {
        const QString target = ResolveShortcut(path + QStringLiteral("/target"));
        if (!target.isEmpty()) path = target;
    } else if (QFileInfo(path).isSymLink()) {
        const QString target = ResolveShortcut(path);
        if (!target.isEmpty()) path = target;
    }
    // Only real folders: a dangling link, a file or a vanished folder is no
    // place to save pictures.
    if (!QFileInfo(path).isDir()) return {};
    return path;
}

}  // namespace glimmer::wizard

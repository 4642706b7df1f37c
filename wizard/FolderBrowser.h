#pragma once
// The output folder browser: a directory-only dialog that starts at the
// folder typed in the field and returns only real folders. A chosen symbolic
// link to a folder stands for its target, the way a shortcut does elsewhere.

#include <QString>

#include "WizardSeams.h"

class QWidget;

namespace glimmer::wizard {

// Returns the chosen folder, or "" when the user cancels or the choice is not
// a folder. prompt is the dialog's title ("Select A Directory" when empty).
// networkShortcutsFolder names a folder whose entries stand for network
// places, each resolved through the link "target" inside it (empty on Linux,
// which turns that resolution off). chooser replaces
// the real dialog in tests.
QString BrowseForFolder(QWidget* owner, const QString& prompt, const QString& initialFolder,
                        const QString& networkShortcutsFolder, const FolderChooser& chooser = {});

// The folder a symbolic link points to, resolved all the way; "" when path
// is no link or its target cannot be found.
QString ResolveShortcut(const QString& path);

}  // namespace glimmer::wizard

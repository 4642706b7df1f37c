#pragma once
// Portable mode: a file named "PORTABLE" beside the executable keeps every
// setting in settings.ini there, so the program leaves nothing in the home
// folder.

#include <QString>

namespace glimmer::settings {

// True when appFolder holds a regular file, or a link to one, named exactly
// "PORTABLE" (letter case counts, as it does for every name on Linux). A
// folder of that name, or a dangling link, does not count. appFolder is the
// folder of the running executable (engine's ApplicationFolder()). Decide it
// once, before the first setting is read.
bool DetectPortableMode(const QString& appFolder);

// The full path of the portable settings file in appFolder.
QString PortableSettingsPath(const QString& appFolder);

}  // namespace glimmer::settings

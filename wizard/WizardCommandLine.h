#pragma once
// The command line of glimmerdoc: documents to start with, or --help and
// --version, which print and end the program before any window opens.

#include <QString>
#include <QStringList>

namespace glimmer::wizard {

struct WizardCommandLine {
    // Set for --help, --version and a wrong option: print this, exit with
    // exitCode, open no window.
    bool exitNow = false;
    int exitCode = 0;
    QString output;  // for standard output
    QString error;   // for standard error
    // Otherwise: the documents named, as given (relative paths are resolved
    // by the window against the folder the program was started in).
    QStringList documents;
};

// arguments as in main: the program name first. Needs a QCoreApplication
// (the help text names the program through it) but no display.
WizardCommandLine ParseWizardCommandLine(const QStringList& arguments);

}  // namespace glimmer::wizard

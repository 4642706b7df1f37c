// glimmerdoc: the wizard. Arguments name documents to start with: one is
// taken into the document page, several fill the batch list.
#include <QApplication>
#include <QDir>
#include <QStringList>
#include <cstdio>

#include "FrmMain.h"
#include "LocalTimeZone.h"
#include "Pictures.h"
#include "TerminationSignals.h"
#include "WizardCommandLine.h"

namespace {

void SetNames() {
    QCoreApplication::setApplicationName(QStringLiteral("Glimmerdoc"));
    QCoreApplication::setApplicationVersion(QStringLiteral("4.01"));
}

}  // namespace

int main(int argc, char* argv[]) {
    glimmer::NameTheLocalTimeZone();
    glimmer::wizard::WizardCommandLine commandLine;
    {
        // --help and --version must work without a display (over ssh, in a
        // build script), so they are answered before the GUI is set up.
        // The GUI's own options (-style, -platform...) are not known here;
        // the real parse follows once QApplication has taken them out.
        QCoreApplication probe(argc, argv);
        SetNames();
        commandLine = glimmer::wizard::ParseWizardCommandLine(QCoreApplication::arguments());
        if (commandLine.exitNow && commandLine.exitCode == 0) {
            std::fputs(commandLine.output.toLocal8Bit().constData(), stdout);
            return 0;
        }
    }

    // Taken before the window makes the application folder current.
    const QString startFolder = QDir::currentPath();
    QApplication app(argc, argv);
    SetNames();
    commandLine = glimmer::wizard::ParseWizardCommandLine(QApplication::arguments());
    if (commandLine.exitNow) {
        std::fputs(commandLine.output.toLocal8Bit().constData(), stdout);
        std::fputs(commandLine.error.toLocal8Bit().constData(), stderr);
        return commandLine.exitCode;
    }
    glimmer::wizard::InitWizardResources();
    QApplication::setWindowIcon(glimmer::wizard::PictureIcon(QStringLiteral("glimmerdoc")));

    // Installed before the window makes its work folder, so that a signal
    // at any moment after start-up is answered by a normal close; the
    // notifier only fires once the event loop runs, when the window exists.
    glimmer::wizard::FrmMain* mainWindow = nullptr;
    glimmer::wizard::CloseOnTerminationSignals(&app, [&mainWindow] {
        if (mainWindow) mainWindow->close();
    });

    glimmer::wizard::WizardStart start;
    // The shell has split the line already; a path with blanks given
    // without quotes comes back together this way.
    start.commandLine = commandLine.documents.join(QLatin1Char(' '));
    start.documents = commandLine.documents;
    start.startFolder = startFolder;
    glimmer::wizard::FrmMain window(std::move(start));
    mainWindow = &window;
    window.show();
    return app.exec();
}

// glimmerdoc: the wizard. An optional argument names a document to start with.
#include <QApplication>
#include <QStringList>

#include "FrmMain.h"
#include "Pictures.h"
#include "TerminationSignals.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Glimmerdoc"));
    QApplication::setApplicationVersion(QStringLiteral("4.01"));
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
    start.commandLine = QApplication::arguments().mid(1).join(QLatin1Char(' '));
    glimmer::wizard::FrmMain window(std::move(start));
    mainWindow = &window;
    window.show();
    return app.exec();
}

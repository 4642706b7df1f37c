// glimmerdoc: the wizard. An optional argument names a document to start with.
#include <QApplication>
#include <QStringList>

#include "FrmMain.h"
#include "Pictures.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Glimmerdoc"));
    QApplication::setApplicationVersion(QStringLiteral("4.01"));
    glimmer::wizard::InitWizardResources();
    QApplication::setWindowIcon(glimmer::wizard::PictureIcon(QStringLiteral("glimmerdoc")));

    glimmer::wizard::WizardStart start;
    // The shell has split the line already; a path with blanks given
    // without quotes comes back together this way.
    start.commandLine = QApplication::arguments().mid(1).join(QLatin1Char(' '));
    glimmer::wizard::FrmMain window(std::move(start));
    window.show();
    return app.exec();
}

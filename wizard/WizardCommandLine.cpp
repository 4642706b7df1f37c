#include "WizardCommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace glimmer::wizard {

WizardCommandLine ParseWizardCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A wizard that takes the pictures out of documents and e-books, byte for byte.\n"
        "One document opens on the document page; several fill the batch list."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("documents"), QStringLiteral("Documents to start with."),
                                 QStringLiteral("[DOCUMENT...]"));

    WizardCommandLine result;
    const bool parsed = parser.parse(arguments);
    // Help and version win over a wrong option given with them.
    // --help-all comes with the help option; the GUI's own options it would
    // add are the toolkit's, documented with it.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        result.exitNow = true;
        result.output = parser.helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.exitNow = true;
        result.output = QCoreApplication::applicationName() + QLatin1Char(' ') +
                        QCoreApplication::applicationVersion() + QLatin1Char('\n');
        return result;
    }
    if (!parsed) {
        result.exitNow = true;
        result.exitCode = 2;
        result.error = parser.errorText() + QStringLiteral("\nTry 'glimmerdoc --help' for more information.\n");
        return result;
    }
    result.documents = parser.positionalArguments();
    return result;
}

}  // namespace glimmer::wizard

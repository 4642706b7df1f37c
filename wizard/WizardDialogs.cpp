/*
 * Puts up the wizard's message boxes, file dialogs and folder chooser for the owner window. A
 * message box or file dialog gives way to its seam function when one is set, and the folder
 * chooser passes its seam on. Callers ask StartFolder where to open and report the folder used
 * through NoteFolder, so that the next dialog starts there; ChooseOutputFolder does both itself.
 */
#include "WizardDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

#include "DocumentKinds.h"
#include "FolderBrowser.h"
#include "ProgramIdentity.h"

namespace glimmer::wizard {

WizardDialogs::WizardDialogs(QWidget* owner, const WizardSeams& seams, const SystemFolders& folders)
    : owner_(owner), seams_(seams), folders_(folders) {}

QMessageBox::StandardButton WizardDialogs::Message(QMessageBox::Icon icon, const QString& text,
                                                   QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton) {
    return ShowMessage(owner_, seams_, {icon, QString::fromLatin1(kProgramTitle), text, buttons, defaultButton});
}

QString WizardDialogs::DocumentFilter() const {
    // Qt separates the patterns of one filter with blanks, so a list such as *.a;*.b becomes *.a
    // *.b before it goes between the brackets.
    QString pattern = QString::fromStdString(SupportedDocumentsPattern());
    pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
    return QStringLiteral("Supported Documents (%1);;All Files (*)").arg(pattern);
}

QString WizardDialogs::OpenDocument(const QString& startFolder) {
    return seams_.openDocument ? seams_.openDocument(startFolder, DocumentFilter())
                               : QFileDialog::getOpenFileName(owner_, QString(), startFolder, DocumentFilter());
}

QStringList WizardDialogs::OpenDocuments(const QString& startFolder) {
    return seams_.openDocuments ? seams_.openDocuments(startFolder, DocumentFilter())
                                : QFileDialog::getOpenFileNames(owner_, QString(), startFolder, DocumentFilter());
}

QString WizardDialogs::ChooseFolder(const QString& title, const QString& startFolder) {
    return BrowseForFolder(owner_, title, startFolder, folders_.NetworkShortcutsFolder, seams_.chooseFolder);
}

void WizardDialogs::ChooseOutputFolder(QLineEdit* field) {
    const QString text = field->text();
    // This emits textChanged at once, before the chooser opens. A field holding /out/ becomes
    // /out, and that is where the chooser starts.
    if (text.endsWith(QLatin1Char('/')) && text != QLatin1String("/")) field->setText(text.chopped(1));
    const QString start = field->text().isEmpty() ? StartFolder() : field->text();
    const QString folder = ChooseFolder(QStringLiteral("Select output folder:"), start);
    if (folder.isEmpty()) return;
    NoteFolder(folder);
    field->setText(folder);
}

QString WizardDialogs::StartFolder() const {
    // The noted folder may have been deleted since, so it is tested on each call; the documents
    // folder is taken untested.
    if (!lastFolder_.isEmpty() && QFileInfo(lastFolder_).isDir()) return lastFolder_;
    // An empty start would open in the current folder, which is the
    // application folder: no place for the user's documents.
    if (!folders_.DocumentsFolder.isEmpty()) return folders_.DocumentsFolder;
    return QDir::homePath() + QLatin1Char('/');
}

void WizardDialogs::NoteFolder(const QString& folder) {
    if (folder.isEmpty()) return;
    // Both /a and /a/ are kept as /a/.
    lastFolder_ = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Qt stacks override cursors, so these objects may nest: each destructor takes off what its
// constructor put on.
BusyPointer::BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
BusyPointer::~BusyPointer() { QApplication::restoreOverrideCursor(); }

}  // namespace glimmer::wizard

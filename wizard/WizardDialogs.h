#pragma once
// The dialogs the pages open on the window's behalf: message boxes, the
// document dialogs and the folder chooser, each through its seam, and the
// folder they open at, which the input pages share: the folder used last,
// else the user's documents folder (else home), never the application
// folder.

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include "SystemFolders.h"
#include "WizardSeams.h"

class QLineEdit;
class QWidget;

namespace glimmer::wizard {

class WizardDialogs {
public:
    // All three outlive the dialogs; the system folders are looked up after
    // the window is built, so they are read when a dialog opens.
    WizardDialogs(QWidget* owner, const WizardSeams& seams, const SystemFolders& folders);

    QMessageBox::StandardButton Message(QMessageBox::Icon icon, const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    // The open dialogs, with the supported documents as their filter.
    QString OpenDocument(const QString& startFolder);
    QStringList OpenDocuments(const QString& startFolder);
    // The folder chooser under the given title; "" on cancel.
    QString ChooseFolder(const QString& title, const QString& startFolder);
    // The browse button of an output folder field: a trailing '/' is first
    // dropped from the field (the root keeps its own), and the field stays
    // shortened even when the user cancels; a chosen folder fills it.
    void ChooseOutputFolder(QLineEdit* field);

    QString StartFolder() const;
    void NoteFolder(const QString& folder);

private:
    QString DocumentFilter() const;

    QWidget* owner_;
    const WizardSeams& seams_;
    const SystemFolders& folders_;
    QString lastFolder_;
};

// Shows the busy pointer for the life of the object.
class BusyPointer {
public:
    BusyPointer();
    ~BusyPointer();
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

}  // namespace glimmer::wizard

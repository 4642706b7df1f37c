#pragma once
// The places where the wizard hands control to the user or to the desktop:
// message boxes, the open dialogs, the folder chooser and the opening of
// links. Each is a replaceable function so that tests can answer them without
// a modal loop; left empty, the real Qt dialog or service is used.

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace glimmer::wizard {

struct MessageRequest {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    // The button Enter presses; NoButton leaves it to the platform.
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Shows folder-choosing dialogs: returns the chosen folder, or "" on cancel.
using FolderChooser =
    std::function<QString(QWidget* owner, const QString& title, const QString& startFolder)>;

struct WizardSeams {
    // Answers a message box instead of showing it.
    std::function<QMessageBox::StandardButton(const MessageRequest&)> answerMessage;
    // The document dialog: one existing file, or "" on cancel.
    std::function<QString(const QString& startFolder, const QString& filter)> openDocument;
    // The add dialog: any number of existing files, empty on cancel.
    std::function<QStringList(const QString& startFolder, const QString& filter)> openDocuments;
    FolderChooser chooseFolder;
    // Opens a web page, a folder or a picture with the desktop's handler;
    // false when the desktop has none for it.
    std::function<bool(const QUrl&)> openUrl;
};

// Shows the message box, or lets the seam answer it.
QMessageBox::StandardButton ShowMessage(QWidget* owner, const WizardSeams& seams,
                                        const MessageRequest& request);

}  // namespace glimmer::wizard

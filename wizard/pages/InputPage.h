#pragma once
// The single-document page: the document, the output folder and whether a
// folder is made there for the pictures. A document taken from a typed or
// pasted path, a dialog or a drop fills in the output folder and the base
// name from its own path.

#include "PageFrame.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QToolButton;

namespace glimmer::wizard {

class WizardDialogs;

class InputPage : public PageFrame {
    Q_OBJECT
public:
    InputPage(WizardDialogs& dialogs, QWidget* parent);

    // Whether Next may be pressed: a document that exists and an output folder.
    bool isComplete() const;

    // Takes path as the document when it names a visible file with a
    // suffix and a folder part; deriveFields fills in the output folder
    // and base name from it.
    void TakeDocument(const QString& path, bool deriveFields);
    // One dropped file is taken; several are refused with a message.
    void TakeDroppedDocument(const QMimeData* data);

    QLineEdit* txtInput() const { return txtInput_; }
    QLineEdit* txtOutput() const { return txtOutput_; }
    QLineEdit* txtBasename() const { return txtBasename_; }
    QCheckBox* chkCreateFolders() const { return chkCreateFolders_; }
    QLabel* createFoldersHelpIcon() const { return picTooltip4_; }
    // Sets the document field as restored, not as typed: leaving the field
    // then derives nothing.
    void setInputText(const QString& text);

signals:
    // What isComplete answers may have changed.
    void completeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BrowseForDocument();

    WizardDialogs& dialogs_;
    QLineEdit* txtInput_ = nullptr;
    QToolButton* cmdInput_ = nullptr;
    QLineEdit* txtOutput_ = nullptr;
    QToolButton* cmdOutput_ = nullptr;
    QCheckBox* chkCreateFolders_ = nullptr;
    QLabel* picTooltip4_ = nullptr;
    QLineEdit* txtBasename_ = nullptr;
    // The document field's text when it took the focus.
    QString txtInputFocusText_;
};

}  // namespace glimmer::wizard

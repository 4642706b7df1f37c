#pragma once
// What RestoreSettings and SaveSettings need of the wizard window.
//
// The wizard window implements this over its real controls; the settings
// library never sees a widget. Every setter must behave exactly as the
// control does when the program sets it (change handling included), because
// the restore order relies on those side effects. Nothing here may show UI.

#include <QString>

namespace glimmer::settings {

class SettingsControls {
  public:
    virtual ~SettingsControls() = default;

    // Check boxes: state 0 is unchecked, 1 is checked (never anything else;
    // map Qt::Checked to 1).
    virtual int chkSkipReadyPage() const = 0;
    virtual void setChkSkipReadyPage(int state) = 0;
    virtual int chkBatchCreateFolders() const = 0;
    virtual void setChkBatchCreateFolders(int state) = 0;
    virtual int chkCreateFolders() const = 0;
    virtual void setChkCreateFolders(int state) = 0;
    virtual int chkBatchMode() const = 0;
    // Sets the box only. Restoring happens on the welcome page, and batch
    // mode must not switch pages there; the page is chosen when the user
    // leaves the welcome page.
    virtual void setChkBatchMode(int state) = 0;

    virtual QString txtBatchOutput() const = 0;
    // Sets the text like the program does: when the text changes, the
    // box's change handling runs, which selects optBatchOutput(1) and
    // updates the Next button.
    virtual void setTxtBatchOutput(const QString& text) = 0;
    // The selected batch output option: 0 "Same as each file's input
    // folder", 1 the chosen folder in txtBatchOutput.
    virtual int optBatchOutput() const = 0;
    // Called with 0 or 1 only.
    virtual void selectOptBatchOutput(int index) = 0;

    // The single-document fields. Their setters run the usual change
    // handling (UpdateNextButton), which is harmless on the welcome page.
    virtual QString txtInput() const = 0;
    virtual void setTxtInput(const QString& text) = 0;
    virtual QString txtOutput() const = 0;
    virtual void setTxtOutput(const QString& text) = 0;
    virtual QString txtBasename() const = 0;
    virtual void setTxtBasename(const QString& text) = 0;

    // The input page's TakeDocument. RestoreSettings calls it once, with
    // deriveFields false, only to check, trim and put back the restored
    // document path; the restored output folder and base name must stay.
    virtual void TakeDocument(const QString& path, bool deriveFields) = 0;
};

}  // namespace glimmer::settings

#pragma once
// The wizard window: one window, laid out so that it grows with the font,
// that walks the user through the
// pages welcome, input (one document) or batch input (a list), ready,
// extracting and finished. Each page is a class of its own (pages/); the
// window holds the frame around them (banner, splash picture, buttons), the
// moves between them, the run and the controls the settings read and set.
// Controls carry the names the rest of the project (settings, tests) knows
// them by: cmdNext, txtInput, lwFiles, lblLinkButton3...
//
// The jobs run on a worker thread so that the window keeps painting; the
// extracting page disables Next, Back and Exit meanwhile and offers Cancel
// (Esc asks first), which stops the run within a picture. No box stops a
// batch: what went wrong is listed on the finished page. Closing the window
// during a run stops it the same way, saves the settings and then closes.

#include <QDialog>
#include <QIcon>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "ExtractionEngine.h"
#include "ExtractionJob.h"
#include "PersistentSettings.h"
#include "ProgramIdentity.h"
#include "SettingsControls.h"
#include "SystemFolders.h"
#include "WizardSeams.h"

class QCheckBox;
class QFrame;
class QLabel;
class QMimeData;
class QPushButton;
class QScrollArea;
class QThread;
class QTimer;
class QVBoxLayout;

namespace glimmer {
class PrivateWorkFolder;
}

namespace glimmer::wizard {

class BatchPage;
class CTooltip;
class ExtractingPage;
class FinishedPage;
class InputPage;
class LinkLabel;
class PageFrame;
class ReadyPage;
class WelcomePage;
class WizardDialogs;

enum class WizardPage { Welcome, Input, BatchInput, Ready, Extracting, Finished };

// What the window starts with. The defaults are those of the real program.
struct WizardStart {
    // The command line after the program name, its words joined by blanks.
    QString commandLine;
    // The same words one by one: several documents fill the batch list.
    QStringList documents;
    // The folder relative paths of the command line are resolved against;
    // "" means the current folder when the window is made (which is before
    // the window makes the application folder current).
    QString startFolder;
    // The application folder; "" means the folder of the running executable.
    QString appFolder;
    // The settings of this run; null detects portable mode in appFolder and
    // uses the store that follows from it.
    std::unique_ptr<settings::SettingsSession> session;
    // The engine's pause per job and per container extraction: none in the
    // real program; tests pass one to see the pages of a run.
    int pauseMilliseconds = 0;
    WizardSeams seams;
};

class FrmMain : public QDialog, public settings::SettingsControls {
    Q_OBJECT
public:
    explicit FrmMain(WizardStart start = {}, QWidget* parent = nullptr);
    ~FrmMain() override;

    // The page model.
    WizardPage currentPage() const { return WizardPage_; }
    void ShowPage();
    void UpdateNextButton();

    // The single-document page.
    void TakeDroppedDocument(const QMimeData* data);

    // The batch list. Returns false after a failure (already reported).
    bool AddBatchDocument(const QString& path);
    void AddDroppedToBatch(const QMimeData* data);
    // Queues documents and folders for the batch list, in order: folders are
    // listed on a worker thread and their documents arrive in portions.
    void AddPathsToBatch(const QStringList& paths);
    // Whether a folder listing for the batch list is still going on.
    bool isAddingToBatch() const;
    const QStringList& lstFilesComplete() const;

    // The jobs of the last Next and whether a run is going on.
    const JobList& jobList() const { return JobList_; }
    bool isRunning() const { return worker_ != nullptr; }
    const SystemFolders& systemFolders() const { return SystemFolders_; }
    QString workFolder() const;
    // The start-up and shutdown steps that failed, "step: reason" each.
    const QStringList& startupProblems() const { return startupProblems_; }
    WizardSeams& seams() { return seams_; }
    settings::SettingsSession& settingsSession() { return *session_; }
    const std::vector<CTooltip*>& helpTips() const { return HelpTips_; }

    // SettingsControls, over the real controls.
    int chkSkipReadyPage() const override;
    void setChkSkipReadyPage(int state) override;
    int chkBatchCreateFolders() const override;
    void setChkBatchCreateFolders(int state) override;
    int chkCreateFolders() const override;
    void setChkCreateFolders(int state) override;
    int chkBatchMode() const override;
    void setChkBatchMode(int state) override;
    QString txtBatchOutput() const override;
    void setTxtBatchOutput(const QString& text) override;
    int optBatchOutput() const override;
    void selectOptBatchOutput(int index) override;
    QString txtInput() const override;
    void setTxtInput(const QString& text) override;
    QString txtOutput() const override;
    void setTxtOutput(const QString& text) override;
    QString txtBasename() const override;
    void setTxtBasename(const QString& text) override;
    void TakeDocument(const QString& path, bool deriveFields) override;

signals:
    // The finished page is up after a run (tests wait for it).
    void runFinished();
    // A folder listing for the batch list has ended, completed or cancelled.
    void batchAddingFinished();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Runs one start-up or shutdown step; a failure is noted, not raised.
    void StartupStep(const QString& step, const std::function<void()>& action);
    QStringList startupProblems_;

    // Building the window: the frame around the pages, then the pages.
    void BuildSkeleton();
    void BuildPages();
    PageFrame* Page(WizardPage page) const;
    std::vector<PageFrame*> Pages() const;
    void CreateHelpTips();
    void ApplyPagePalettes();
    void FitWindowToContent();
    // Puts the focus on the first control of the page just shown.
    void FocusPageStart();
    // The window opens what the pages' links stand for.
    void ConnectLink(LinkLabel* link);

    // Start-up and shutdown.
    void Form_Activate();
    void CommandLineStart();
    bool Unload();

    // Navigation.
    void cmdNext_Click();
    void cmdBack_Click();
    void chkBatchMode_Click();
    void ReportRunTimeError(int number, const QString& description);

    // The run.
    void RunJobs();
    void OnRunFinished();
    void cmdStopRun_Click();
    // Esc during a run: asks first, then stops as Cancel does.
    void AskToStopRun();
    void PasswordNotice(const ExtractionJob& job, const std::string& message);

    // Links, and what the finished page opens.
    void lblLinkButton_Click(int index);
    void tmrRestoreLinkLabels_Timer();
    bool OpenUrl(const QUrl& url);
    // A picture or a folder of the run, with the desktop's program for it;
    // a failure is said on the finished page.
    void OpenLocalFile(const QString& path, bool folder);

    QMessageBox::StandardButton Message(QMessageBox::Icon icon, const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    WizardSeams seams_;
    QString commandLine_;
    QStringList commandLineDocuments_;
    QString startFolder_;
    QString appFolder_;
    int pauseMilliseconds_;
    std::unique_ptr<settings::SettingsSession> session_;
    SystemFolders SystemFolders_;
    std::unique_ptr<PrivateWorkFolder> WorkFolder_;
    bool FileSystemAvailable_ = false;
    bool activated_ = false;
    bool unloaded_ = false;
    bool closePending_ = false;

    WizardPage WizardPage_ = WizardPage::Welcome;
    JobList JobList_;
    std::unique_ptr<WizardDialogs> dialogs_;

    // The run on its worker thread.
    std::unique_ptr<ExtractionEngine> engine_;
    QThread* worker_ = nullptr;
    std::atomic<bool> stopRequested_{false};
    std::shared_ptr<std::atomic<bool>> windowGone_ = std::make_shared<std::atomic<bool>>(false);
    bool runBatchMode_ = false;
    bool runBesideEachDocument_ = false;
    bool runStopped_ = false;
    std::optional<QString> runFailure_;

    // The frame of the window.
    QVBoxLayout* pageArea_ = nullptr;
    // The splash picture and the pages scroll when the window is smaller
    // than they would like (large fonts on a small screen).
    QScrollArea* middleScroll_ = nullptr;
    QFrame* picFrameTop_ = nullptr;
    QLabel* lblTopTitle_ = nullptr;
    QLabel* lblTopText_ = nullptr;
    QLabel* imgTop_ = nullptr;
    QLabel* picSplash_ = nullptr;
    QFrame* Line1_ = nullptr;
    QFrame* Line2_ = nullptr;
    QFrame* Line3_ = nullptr;
    QFrame* Line4_ = nullptr;
    QCheckBox* chkBatchMode_ = nullptr;
    QPushButton* cmdBack_ = nullptr;
    QPushButton* cmdNext_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;

    // The pages, of which one is shown at a time.
    WelcomePage* welcomePage_ = nullptr;
    InputPage* inputPage_ = nullptr;
    BatchPage* batchPage_ = nullptr;
    ReadyPage* readyPage_ = nullptr;
    ExtractingPage* extractingPage_ = nullptr;
    FinishedPage* finishedPage_ = nullptr;

    // The links of all pages, indexed by their number (lblLinkButton2...).
    std::vector<LinkLabel*> lblLinkButton_;
    QTimer* tmrRestoreLinkLabels_ = nullptr;

    // Balloon help for the pages' help icons, indexed like the design's array.
    std::vector<CTooltip*> HelpTips_;
};

}  // namespace glimmer::wizard

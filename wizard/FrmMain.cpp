// The wizard window: building it, start-up and shutdown, drops and keys.
#include "FrmMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include "AppFolder.h"
#include "BatchFileList.h"
#include "CTooltip.h"
#include "LinkLabel.h"
#include "Pictures.h"
#include "StartupChecks.h"
#include "WorkFolder.h"

namespace glimmer::wizard {

namespace {

// The window as designed, in pixels. The separator lines lie one pixel below
// the banner and fourteen above the buttons; the page frames start three
// below the banner (or at the top, beside the splash picture) and end fifteen
// above the buttons.
constexpr int kWindowWidth = 600;
constexpr int kWindowHeight = 440;
constexpr int kBannerHeight = 66;
constexpr int kSplashWidth = 170;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 27;
constexpr int kButtonTop = kWindowHeight - 12 - kButtonHeight;
constexpr int kFrameBottom = kButtonTop - 15;

// A copy of a drop's data that outlives the drop event: the window handles
// drops after the drag has completed, because a message box or a long folder
// listing inside the drop would hold up the program the drag came from.
std::shared_ptr<QMimeData> CopyDropData(const QMimeData* data) {
    auto copy = std::make_shared<QMimeData>();
    if (data && data->hasUrls()) copy->setUrls(data->urls());
    return copy;
}

}  // namespace

FrmMain::FrmMain(WizardStart start, QWidget* parent)
    : QDialog(parent),
      seams_(std::move(start.seams)),
      commandLine_(start.commandLine),
      pauseMilliseconds_(start.pauseMilliseconds) {
    InitWizardResources();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromLatin1(kProgramTitle));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(kWindowWidth, kWindowHeight);
    setAcceptDrops(true);

    BuildSkeleton();
    BuildWelcomePage();
    BuildInputPage();
    BuildBatchInputPage();
    BuildReadyPage();
    BuildExecutePage();
    BuildFinishedPage();

    // Start-up. Every step stands on its own: one that fails leaves what it
    // would have set as it was, notes why, and the next one runs.
    StartupStep(QStringLiteral("application folder"), [&] {
        appFolder_ = start.appFolder.isEmpty() ? QString::fromStdString(ApplicationFolder())
                                               : start.appFolder;
        if (!appFolder_.isEmpty()) QDir::setCurrent(appFolder_);
    });
    StartupStep(QStringLiteral("settings store"), [&] {
        // Portable mode is decided here, before any setting is read.
        session_ = start.session ? std::move(start.session)
                                 : std::make_unique<settings::SettingsSession>(appFolder_);
    });
    if (!session_) {
        session_ = std::make_unique<settings::SettingsSession>(
            settings::SettingsStore::platformStore(), false);
    }
    setWindowTitle(windowTitle() + QStringLiteral(" 4.01"));
    StartupStep(QStringLiteral("welcome page"), [&] {
        WizardPage_ = WizardPage::Welcome;
        ShowPage();
    });
    StartupStep(QStringLiteral("system folders"), [&] { SystemFolders_ = LookUpSystemFolders(); });
    StartupStep(QStringLiteral("work folder"), [&] {
        // TEMP and TMPDIR are passed over when no folder can be made in
        // them, down to /tmp; without any, jobs that need one say so.
        WorkFolder_ = std::make_unique<PrivateWorkFolder>();
    });
    StartupStep(QStringLiteral("window icon"), [&] { setWindowIcon(PictureIcon(QStringLiteral("glimmerdoc"))); });
    StartupStep(QStringLiteral("restoring settings"), [&] { settings::RestoreSettings(*this, *session_); });
    // Folder listing needs no platform object on Linux.
    FileSystemAvailable_ = true;
    CreateHelpTips();
}

FrmMain::~FrmMain() {
    *windowGone_ = true;
    stopRequested_ = true;
    if (worker_) {
        worker_->wait();
        delete worker_;
        worker_ = nullptr;
    }
    for (CTooltip* tip : HelpTips_) delete tip;
}

void FrmMain::StartupStep(const QString& step, const std::function<void()>& action) {
    QString why;
    try {
        action();
        return;
    } catch (const std::exception& e) {
        why = QString::fromLocal8Bit(e.what());
    } catch (...) {
        why = QStringLiteral("unknown failure");
    }
    // Nothing is shown to the user here (the window still opens); the
    // reason goes to standard error and stays for whoever asks.
    startupProblems_.append(step + QStringLiteral(": ") + why);
    qWarning("glimmerdoc: %s", qPrintable(startupProblems_.back()));
}

QString FrmMain::workFolder() const {
    return WorkFolder_ ? QString::fromStdString(WorkFolder_->path()) : QString();
}

QFrame* FrmMain::MakeContentFrame(const QString& name, bool besideSplash) {
    auto* frame = new QFrame(this);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::NoFrame);
    if (besideSplash) {
        frame->setGeometry(kSplashWidth, 0, kWindowWidth - kSplashWidth, kFrameBottom);
        frame->setAutoFillBackground(true);
        QPalette p = frame->palette();
        p.setColor(QPalette::Window, Qt::white);
        frame->setPalette(p);
    } else {
        frame->setGeometry(0, kBannerHeight + 3, kWindowWidth, kFrameBottom - (kBannerHeight + 3));
    }
    frame->hide();
    return frame;
}

LinkLabel* FrmMain::MakeLink(int index, const QString& text, QWidget* parent) {
    auto* link = new LinkLabel(index, text, parent);
    connect(link, &LinkLabel::clicked, this, &FrmMain::lblLinkButton_Click);
    connect(link, &LinkLabel::hoverStarted, tmrRestoreLinkLabels_, qOverload<>(&QTimer::start));
    if (lblLinkButton_.size() <= static_cast<std::size_t>(index)) lblLinkButton_.resize(index + 1, nullptr);
    lblLinkButton_[index] = link;
    return link;
}

void FrmMain::BuildSkeleton() {
    picFrameTop_ = new QFrame(this);
    picFrameTop_->setObjectName(QStringLiteral("picFrameTop"));
    picFrameTop_->setGeometry(0, 0, kWindowWidth, kBannerHeight);
    picFrameTop_->setAutoFillBackground(true);
    QPalette white = picFrameTop_->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    picFrameTop_->setPalette(white);

    lblTopTitle_ = new QLabel(picFrameTop_);
    lblTopTitle_->setObjectName(QStringLiteral("lblTopTitle"));
    lblTopTitle_->setTextFormat(Qt::PlainText);
    QFont bold = lblTopTitle_->font();
    bold.setBold(true);
    lblTopTitle_->setFont(bold);
    lblTopTitle_->setGeometry(20, 9, kWindowWidth - 100, 20);

    lblTopText_ = new QLabel(picFrameTop_);
    lblTopText_->setObjectName(QStringLiteral("lblTopText"));
    lblTopText_->setTextFormat(Qt::PlainText);
    lblTopText_->setWordWrap(true);
    lblTopText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblTopText_->setGeometry(36, 29, kWindowWidth - 110, 36);

    imgTop_ = new QLabel(picFrameTop_);
    imgTop_->setObjectName(QStringLiteral("imgTop"));
    imgTop_->setGeometry(kWindowWidth - 60, 9, 48, 48);
    imgTop_->setPixmap(Picture(QStringLiteral("glimmerdoc"), QSize(48, 48), devicePixelRatioF()));

    picSplash_ = new QLabel(this);
    picSplash_->setObjectName(QStringLiteral("picSplash"));
    picSplash_->setGeometry(0, 0, kSplashWidth, kFrameBottom);
    picSplash_->setPixmap(
        Picture(QStringLiteral("splash"), QSize(kSplashWidth, kFrameBottom), devicePixelRatioF()));

    // Etched separators: a shadow line over a light one.
    auto makeLine = [this](const QString& name, int y, bool light) {
        auto* line = new QFrame(this);
        line->setObjectName(name);
        line->setGeometry(0, y, kWindowWidth, 1);
        line->setAutoFillBackground(true);
        QPalette p = line->palette();
        p.setColor(QPalette::Window, light ? QColor(Qt::white) : palette().color(QPalette::Mid));
        line->setPalette(p);
        return line;
    };
    Line1_ = makeLine(QStringLiteral("Line1"), kBannerHeight + 1, false);
    Line2_ = makeLine(QStringLiteral("Line2"), kBannerHeight + 2, true);
    Line3_ = makeLine(QStringLiteral("Line3"), kButtonTop - 14, false);
    Line4_ = makeLine(QStringLiteral("Line4"), kButtonTop - 13, true);

    chkBatchMode_ = new QCheckBox(QStringLiteral("Batch Mode"), this);
    chkBatchMode_->setObjectName(QStringLiteral("chkBatchMode"));
    chkBatchMode_->setToolTip(QStringLiteral("Batch mode allows you to process multiple documents at once."));
    chkBatchMode_->setGeometry(14, kButtonTop, 180, kButtonHeight);
    // clicked, not toggled: restoring the setting must not switch pages.
    connect(chkBatchMode_, &QCheckBox::clicked, this, &FrmMain::chkBatchMode_Click);

    const int cancelLeft = kWindowWidth - 12 - kButtonWidth;
    const int nextLeft = cancelLeft - 10 - kButtonWidth;
    const int backLeft = nextLeft - kButtonWidth;
    cmdBack_ = new QPushButton(QStringLiteral("< Back"), this);
    cmdBack_->setObjectName(QStringLiteral("cmdBack"));
    cmdBack_->setGeometry(backLeft, kButtonTop, kButtonWidth, kButtonHeight);
    cmdNext_ = new QPushButton(QStringLiteral("Next >"), this);
    cmdNext_->setObjectName(QStringLiteral("cmdNext"));
    cmdNext_->setGeometry(nextLeft, kButtonTop, kButtonWidth, kButtonHeight);
    cmdNext_->setDefault(true);
    cmdCancel_ = new QPushButton(QStringLiteral("Exit"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel_->setGeometry(cancelLeft, kButtonTop, kButtonWidth, kButtonHeight);
    connect(cmdNext_, &QPushButton::clicked, this, &FrmMain::cmdNext_Click);
    connect(cmdBack_, &QPushButton::clicked, this, &FrmMain::cmdBack_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &FrmMain::close);

    tmrRestoreLinkLabels_ = new QTimer(this);
    tmrRestoreLinkLabels_->setObjectName(QStringLiteral("tmrRestoreLinkLabels"));
    tmrRestoreLinkLabels_->setInterval(50);
    connect(tmrRestoreLinkLabels_, &QTimer::timeout, this, &FrmMain::tmrRestoreLinkLabels_Timer);
}

void FrmMain::CreateHelpTips() {
    struct TipText {
        int index;
        QLabel* icon;
        const char* title;
        const char* text;
    };
    const TipText tips[] = {
        {4, picTooltip4_, "Create folder",
         "If this is selected, a folder is created in the output folder where extracted images "
         "are saved. The new folder is named after the filename of the input document."},
        {6, picTooltip6_, "Create folder for each document",
         "If this is selected, extracted images will be saved in separate folders for each "
         "document. The folder is created in the output folder and named after the original "
         "document."},
    };
    HelpTips_.assign(7, nullptr);
    for (const TipText& tip : tips) {
        auto* balloon = new CTooltip();
        HelpTips_[tip.index] = balloon;
        balloon->setStyle(1);
        balloon->setIcon(CTooltip::Information);
        balloon->setVisibleTime(30000);
        balloon->setDelayTime(200);
        balloon->setTitle(QString::fromUtf8(tip.title));
        balloon->setTipText(QString::fromUtf8(tip.text));
        balloon->Create(tip.icon);
    }
}

void FrmMain::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (activated_) return;
    activated_ = true;
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    // The program's one window is activated once, right after it is shown.
    QTimer::singleShot(0, this, &FrmMain::Form_Activate);
}

void FrmMain::Form_Activate() {
    if (cmdNext_->isEnabled()) cmdNext_->setFocus();
    CommandLineStart();
    RunLargeFontCheck(this, seams_, session_->FontSizeWarningShown);
}

void FrmMain::CommandLineStart() {
    QString text = commandLine_.trimmed();
    if (text.isEmpty()) return;
    if (text.startsWith(QLatin1Char('"'))) text.remove(0, 1);
    if (text.endsWith(QLatin1Char('"'))) text.chop(1);
    const QFileInfo info(text);
    if (!info.isFile() || info.isHidden()) return;
    TakeDocument(text, true);
    cmdNext_Click();
}

bool FrmMain::Unload() {
    if (unloaded_) return true;
    unloaded_ = true;
    StartupStep(QStringLiteral("saving settings"), [&] { settings::SaveSettings(*this, *session_); });
    for (CTooltip* tip : HelpTips_)
        if (tip) tip->Destroy();
    return true;
}

void FrmMain::closeEvent(QCloseEvent* event) {
    if (worker_) {
        // The document being processed finishes; the rest are skipped, and
        // the window closes when the worker is done (see OnRunFinished).
        stopRequested_ = true;
        closePending_ = true;
        event->ignore();
        return;
    }
    Unload();
    event->accept();
}

void FrmMain::reject() { close(); }

void FrmMain::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Esc presses Exit, and only while Exit can be pressed.
        if (cmdCancel_->isEnabled()) cmdCancel_->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FrmMain::dragEnterEvent(QDragEnterEvent* event) {
    // The welcome page takes any drop (it advances whatever the drop held);
    // the input page takes lists of files. Drops on the batch page go to the
    // list only.
    if (WizardPage_ == WizardPage::Welcome ||
        (WizardPage_ == WizardPage::Input && event->mimeData()->hasUrls()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void FrmMain::dragMoveEvent(QDragMoveEvent* event) {
    if (WizardPage_ == WizardPage::Welcome ||
        (WizardPage_ == WizardPage::Input && event->mimeData()->hasUrls()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void FrmMain::dropEvent(QDropEvent* event) {
    const WizardPage page = WizardPage_;
    if (page != WizardPage::Welcome && page != WizardPage::Input) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    auto data = CopyDropData(event->mimeData());
    QTimer::singleShot(0, this, [this, data, page] {
        if (WizardPage_ != page) return;
        TakeDroppedDocument(data.get());
        if (page == WizardPage::Welcome) cmdNext_Click();
    });
}

bool FrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtInput_) {
        if (event->type() == QEvent::FocusIn) {
            txtInputFocusText_ = txtInput_->text();
        } else if (event->type() == QEvent::FocusOut) {
            // A typed or pasted path refreshes the derived fields; leaving
            // the field unchanged keeps a chosen output folder.
            if (txtInput_->text() != txtInputFocusText_) TakeDocument(txtInput_->text(), true);
        }
    } else if (watched == txtBatchOutput_ && event->type() == QEvent::FocusIn) {
        txtBatchOutput_Change();
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace glimmer::wizard

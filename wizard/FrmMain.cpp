// The wizard window: building it, start-up and shutdown, drops and keys.
#include "FrmMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QImage>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include "AppFolder.h"
#include "CTooltip.h"
#include "LinkLabel.h"
#include "Pictures.h"
#include "StartupChecks.h"
#include "WizardDialogs.h"
#include "WorkFolder.h"
#include "pages/BatchPage.h"
#include "pages/ExtractingPage.h"
#include "pages/FinishedPage.h"
#include "pages/InputPage.h"
#include "pages/ReadyPage.h"
#include "pages/WelcomePage.h"

namespace glimmer::wizard {

namespace {

// The window as designed, in pixels, at the usual font size. Layouts place
// everything, so a larger font makes the window (and its minimum) larger
// instead of clipping text; these are the least sizes.
constexpr int kWindowWidth = 600;
constexpr int kWindowHeight = 440;
constexpr int kBannerHeight = 66;
constexpr int kSplashWidth = 170;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 27;
constexpr int kFrameBottom = kWindowHeight - 12 - kButtonHeight - 15;

// The theme's colours for a page that is painted like a document (white in
// the usual light theme): Base behind, Text in front, in every state.
QPalette DocumentPalette(QPalette p) {
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setBrush(group, QPalette::Window, p.brush(group, QPalette::Base));
        p.setBrush(group, QPalette::WindowText, p.brush(group, QPalette::Text));
    }
    return p;
}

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
      commandLineDocuments_(start.documents),
      // Taken before the application folder becomes the current folder.
      startFolder_(start.startFolder.isEmpty() ? QDir::currentPath() : start.startFolder),
      pauseMilliseconds_(start.pauseMilliseconds) {
    InitWizardResources();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromLatin1(kProgramTitle));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setAcceptDrops(true);

    BuildSkeleton();
    BuildPages();
    ApplyPagePalettes();
    resize(kWindowWidth, kWindowHeight);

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

void FrmMain::BuildPages() {
    dialogs_ = std::make_unique<WizardDialogs>(this, seams_, SystemFolders_);
    // Made in the order of the pages, each with the window as its parent:
    // the tab order follows.
    welcomePage_ = new WelcomePage(this);
    inputPage_ = new InputPage(*dialogs_, this);
    batchPage_ = new BatchPage(*dialogs_, this);
    readyPage_ = new ReadyPage(this);
    extractingPage_ = new ExtractingPage(this);
    finishedPage_ = new FinishedPage(this);
    for (PageFrame* page : std::initializer_list<PageFrame*>{welcomePage_, inputPage_, batchPage_, readyPage_,
                                                             extractingPage_, finishedPage_})
        pageArea_->addWidget(page, 1);

    for (LinkLabel* link : {welcomePage_->homepageLink(), finishedPage_->logLink()}) ConnectLink(link);
    connect(finishedPage_, &FinishedPage::showFilesClicked, this,
            [this](const QString& folder) { OpenLocalFile(folder, true); });
    connect(finishedPage_, &FinishedPage::pictureOpened, this,
            [this](const QString& path) { OpenLocalFile(path, false); });
    connect(inputPage_, &InputPage::completeChanged, this, &FrmMain::UpdateNextButton);
    connect(batchPage_, &BatchPage::completeChanged, this, &FrmMain::UpdateNextButton);
    connect(batchPage_, &BatchPage::listDropped, this, &FrmMain::AddDroppedToBatch);
    connect(batchPage_, &BatchPage::addingFinished, this, &FrmMain::batchAddingFinished);
    connect(extractingPage_->cmdStopRun(), &QPushButton::clicked, this, &FrmMain::cmdStopRun_Click);
}

void FrmMain::ApplyPagePalettes() {
    // Taken from the theme each time, so that a dark theme gives the
    // document-like pages light text on a dark ground, not white on white.
    if (!finishedPage_) return;  // still being built
    const QPalette document = DocumentPalette(QApplication::palette(this));
    picFrameTop_->setPalette(document);
    for (PageFrame* page : Pages())
        if (page->isBesideSplash()) page->setPalette(document);
    for (LinkLabel* link : lblLinkButton_)
        if (link) link->setHovered(link->isHovered());
    // The outline of a check box or an option is drawn a little darker
    // than the ground in most styles: on a dark ground it all but vanishes.
    // There the ground they are told of is lighter (they paint none of it
    // themselves), so that the outline comes out a mid grey.
    for (QAbstractButton* option : findChildren<QAbstractButton*>()) {
        if (!qobject_cast<QCheckBox*>(option) && !qobject_cast<QRadioButton*>(option)) continue;
        const QPalette ground = option->parentWidget()->palette();
        QPalette p = ground;
        const QColor back = ground.color(QPalette::Window);
        if (back.lightness() < 128) {
            const QColor text = ground.color(QPalette::WindowText);
            p.setColor(QPalette::Window, QColor::fromRgbF(back.redF() + (text.redF() - back.redF()) * 0.6f,
                                                          back.greenF() + (text.greenF() - back.greenF()) * 0.6f,
                                                          back.blueF() + (text.blueF() - back.blueF()) * 0.6f));
        }
        option->setPalette(p);
    }
    // Hints are greyed, not faded out: two thirds of the way from the
    // ground to the text colour keeps them readable in any theme.
    for (QLabel* label : findChildren<QLabel*>()) {
        if (!label->property("secondaryText").toBool()) continue;
        const QPalette ground = label->parentWidget()->palette();
        const QColor text = ground.color(QPalette::WindowText);
        const QColor back = ground.color(QPalette::Window);
        const QColor grey = QColor::fromRgbF(back.redF() + (text.redF() - back.redF()) * 0.67f,
                                             back.greenF() + (text.greenF() - back.greenF()) * 0.67f,
                                             back.blueF() + (text.blueF() - back.blueF()) * 0.67f);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, grey);
        label->setPalette(p);
    }
}

void FrmMain::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::StyleChange)
        ApplyPagePalettes();
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) FitWindowToContent();
}

void FrmMain::ConnectLink(LinkLabel* link) {
    connect(link, &LinkLabel::clicked, this, &FrmMain::lblLinkButton_Click);
    connect(link, &LinkLabel::hoverStarted, tmrRestoreLinkLabels_, qOverload<>(&QTimer::start));
    const auto index = static_cast<std::size_t>(link->index());
    if (lblLinkButton_.size() <= index) lblLinkButton_.resize(index + 1, nullptr);
    lblLinkButton_[index] = link;
}

void FrmMain::BuildSkeleton() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // FitWindowToContent sets the least size, wrapped texts included, which
    // the layout's own constraint would not.
    root->setSizeConstraint(QLayout::SetNoConstraint);
    // The designed size is the least; the layout's own minimum (a larger
    // font) can only raise it.
    root->addStrut(kWindowWidth);

    picFrameTop_ = new QFrame(this);
    picFrameTop_->setObjectName(QStringLiteral("picFrameTop"));
    picFrameTop_->setAutoFillBackground(true);
    picFrameTop_->setMinimumHeight(kBannerHeight);
    auto* banner = new QGridLayout(picFrameTop_);
    banner->setContentsMargins(20, 9, 12, 4);
    banner->setHorizontalSpacing(0);
    banner->setVerticalSpacing(2);

    lblTopTitle_ = new QLabel(picFrameTop_);
    lblTopTitle_->setObjectName(QStringLiteral("lblTopTitle"));
    lblTopTitle_->setTextFormat(Qt::PlainText);
    QFont bold = lblTopTitle_->font();
    bold.setBold(true);
    lblTopTitle_->setFont(bold);
    banner->addWidget(lblTopTitle_, 0, 0, 1, 2);

    lblTopText_ = new QLabel(picFrameTop_);
    lblTopText_->setObjectName(QStringLiteral("lblTopText"));
    lblTopText_->setTextFormat(Qt::PlainText);
    lblTopText_->setWordWrap(true);
    lblTopText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    banner->addItem(new QSpacerItem(16, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), 1, 0);
    banner->addWidget(lblTopText_, 1, 1);
    banner->setColumnStretch(1, 1);
    banner->setRowStretch(1, 1);

    imgTop_ = new QLabel(picFrameTop_);
    imgTop_->setObjectName(QStringLiteral("imgTop"));
    imgTop_->setFixedSize(48, 48);
    imgTop_->setPixmap(Picture(QStringLiteral("glimmerdoc"), QSize(48, 48), devicePixelRatioF()));
    banner->addItem(new QSpacerItem(12, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 2);
    banner->addWidget(imgTop_, 0, 3, 2, 1, Qt::AlignTop);
    root->addWidget(picFrameTop_);

    // Etched separators: a shadow line over a light one, in the theme's colours.
    auto makeLine = [this](const QString& name, bool light) {
        auto* line = new QFrame(this);
        line->setObjectName(name);
        line->setFixedHeight(1);
        line->setAutoFillBackground(true);
        line->setBackgroundRole(light ? QPalette::Light : QPalette::Mid);
        return line;
    };
    Line1_ = makeLine(QStringLiteral("Line1"), false);
    Line2_ = makeLine(QStringLiteral("Line2"), true);
    root->addWidget(Line1_);
    root->addWidget(Line2_);

    // The middle: the splash picture (welcome and finished pages) and the
    // page frames, of which one is shown at a time.
    middleScroll_ = new QScrollArea(this);
    middleScroll_->setObjectName(QStringLiteral("middleScroll"));
    middleScroll_->setFrameShape(QFrame::NoFrame);
    middleScroll_->setWidgetResizable(true);
    // The controls inside take the focus; the area itself is no stop for Tab.
    middleScroll_->setFocusPolicy(Qt::NoFocus);
    middleScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* middleWidget = new QWidget(middleScroll_);
    middleWidget->setObjectName(QStringLiteral("middle"));
    auto* middle = new QHBoxLayout(middleWidget);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    picSplash_ = new QLabel(middleWidget);
    picSplash_->setObjectName(QStringLiteral("picSplash"));
    picSplash_->setFixedWidth(kSplashWidth);
    // No least height of its own: on a short screen the picture is cut at
    // the bottom rather than push the buttons off it.
    picSplash_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const QPixmap splash = Picture(QStringLiteral("splash"), QSize(kSplashWidth, kFrameBottom), devicePixelRatioF());
    picSplash_->setPixmap(splash);
    // A window grown for a large font shows more than the picture: the
    // picture's bottom colour carries on below it.
    if (!splash.isNull()) {
        const QImage image = splash.toImage();
        QPalette ground = picSplash_->palette();
        ground.setColor(QPalette::Window, image.pixelColor(0, image.height() - 1));
        picSplash_->setPalette(ground);
        picSplash_->setAutoFillBackground(true);
    }
    middle->addWidget(picSplash_);
    pageArea_ = new QVBoxLayout();
    pageArea_->setSpacing(0);
    middle->addLayout(pageArea_, 1);
    middleScroll_->setWidget(middleWidget);
    root->addWidget(middleScroll_, 1);

    Line3_ = makeLine(QStringLiteral("Line3"), false);
    Line4_ = makeLine(QStringLiteral("Line4"), true);
    root->addWidget(Line3_);
    root->addWidget(Line4_);

    chkBatchMode_ = new QCheckBox(QStringLiteral("Batch &Mode"), this);
    chkBatchMode_->setObjectName(QStringLiteral("chkBatchMode"));
    chkBatchMode_->setToolTip(QStringLiteral("Batch mode allows you to process multiple documents at once."));
    chkBatchMode_->setMinimumHeight(kButtonHeight);
    // clicked, not toggled: restoring the setting must not switch pages.
    connect(chkBatchMode_, &QCheckBox::clicked, this, &FrmMain::chkBatchMode_Click);

    cmdBack_ = new QPushButton(QStringLiteral("< &Back"), this);
    cmdBack_->setObjectName(QStringLiteral("cmdBack"));
    cmdNext_ = new QPushButton(QStringLiteral("&Next >"), this);
    cmdNext_->setObjectName(QStringLiteral("cmdNext"));
    cmdNext_->setDefault(true);
    cmdCancel_ = new QPushButton(QStringLiteral("E&xit"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    for (QPushButton* button : {cmdBack_, cmdNext_, cmdCancel_})
        button->setMinimumSize(kButtonWidth, kButtonHeight);
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(14, 12, 12, 12);
    buttons->setSpacing(0);
    buttons->addWidget(chkBatchMode_);
    buttons->addStretch(1);
    buttons->addWidget(cmdBack_);
    buttons->addWidget(cmdNext_);
    buttons->addSpacing(10);
    buttons->addWidget(cmdCancel_);
    root->addLayout(buttons);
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
        {4, inputPage_->createFoldersHelpIcon(), "Create folder",
         "If this is selected, a folder is created in the output folder where extracted images "
         "are saved. The new folder is named after the filename of the input document."},
        {6, batchPage_->createFoldersHelpIcon(), "Create folder for each document",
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
    FocusPageStart();
    CommandLineStart();
    RunLargeFontCheck(this, seams_, session_->FontSizeWarningShown);
}

void FrmMain::CommandLineStart() {
    QString text = commandLine_.trimmed();
    if (text.isEmpty()) return;
    if (text.startsWith(QLatin1Char('"'))) text.remove(0, 1);
    if (text.endsWith(QLatin1Char('"'))) text.chop(1);
    auto resolve = [this](const QString& path) {
        return QDir::cleanPath(QDir(startFolder_).absoluteFilePath(path));
    };
    // What the program was started with is what it shows, whatever page
    // the remembered batch mode would open: one document on the document
    // page, several (or a folder) in the batch list.
    // All words together first: a name with blanks given without quotes
    // comes back together this way.
    const QString single = resolve(text);
    const QFileInfo info(single);
    if (info.isFile() && !info.isHidden()) {
        chkBatchMode_->setChecked(false);
        TakeDocument(single, true);
        cmdNext_Click();
        return;
    }
    QStringList paths;
    QStringList missing;
    const QStringList words = commandLineDocuments_.size() < 2 ? QStringList{text} : commandLineDocuments_;
    for (const QString& word : words) {
        const QString path = resolve(word);
        (QFileInfo::exists(path) ? paths : missing).append(path);
    }
    const bool toBatch = paths.size() > 1 || (paths.size() == 1 && QFileInfo(paths.first()).isDir());
    if (toBatch) {
        // Several documents (a file manager's "Open with" on a selection):
        // the batch list, taken as a drop of the same paths would be.
        chkBatchMode_->setChecked(true);
        cmdNext_Click();
        // The page opened empty, on Add Files; once the list is filled the
        // focus goes to it, so that Enter moves on rather than opening the
        // add dialog.
        connect(
            this, &FrmMain::batchAddingFinished, this,
            [this] {
                if (WizardPage_ == WizardPage::BatchInput && focusWidget() == batchPage_->cmdAdd())
                    FocusPageStart();
            },
            Qt::SingleShotConnection);
        AddPathsToBatch(paths);
    } else {
        // One name that is no document: the document page, empty, rather
        // than the document remembered from the last run.
        chkBatchMode_->setChecked(false);
        cmdNext_Click();
        setTxtInput(QString());
        UpdateNextButton();
    }
    if (missing.isEmpty() && toBatch) return;
    QStringList shown;
    for (const QString& path : missing.isEmpty() ? paths : missing) shown.append(QDir::toNativeSeparators(path));
    const QString list = shown.mid(0, 10).join(QLatin1Char('\n')) +
                         (shown.size() > 10 ? QStringLiteral("\n(and %1 more)").arg(shown.size() - 10) : QString());
    Message(QMessageBox::Warning, (missing.isEmpty()       ? QStringLiteral("This is not a document Glimmerdoc can open:\n")
                                   : missing.size() == 1 ? QStringLiteral("This document was not found:\n")
                                                         : QStringLiteral("These documents were not found:\n")) +
                                      list);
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
        // Esc presses Exit while Exit can be pressed, and during a run it
        // offers to stop it.
        if (cmdCancel_->isEnabled())
            cmdCancel_->click();
        else if (worker_ && !stopRequested_)
            AskToStopRun();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// A drag is taken on entering as on every move.
void FrmMain::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void FrmMain::dragMoveEvent(QDragMoveEvent* event) {
    // The welcome page takes any drop (it advances whatever the drop held);
    // the input page takes lists of files. Drops on the batch page go to the
    // list only.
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

}  // namespace glimmer::wizard

// The wizard window: which page shows, what the window's frame shows with
// it, and the moves between the pages.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <system_error>

#include "FrmMain.h"
#include "NativePaths.h"
#include "WizardDialogs.h"
#include "pages/BatchPage.h"
#include "pages/ExtractingPage.h"
#include "pages/FinishedPage.h"
#include "pages/InputPage.h"
#include "pages/ReadyPage.h"
#include "pages/WelcomePage.h"

namespace glimmer::wizard {

PageFrame* FrmMain::Page(WizardPage page) const {
    switch (page) {
    case WizardPage::Welcome:
        return welcomePage_;
    case WizardPage::Input:
        return inputPage_;
    case WizardPage::BatchInput:
        return batchPage_;
    case WizardPage::Ready:
        return readyPage_;
    case WizardPage::Extracting:
        return extractingPage_;
    case WizardPage::Finished:
        break;
    }
    return finishedPage_;
}

std::vector<PageFrame*> FrmMain::Pages() const {
    if (!finishedPage_) return {};  // still being built
    return {welcomePage_, inputPage_, batchPage_, readyPage_, extractingPage_, finishedPage_};
}

void FrmMain::ShowPage() {
    picSplash_->hide();
    picFrameTop_->hide();
    for (PageFrame* page : Pages())
        page->hide();
    for (QFrame* line : {Line1_, Line2_, Line3_, Line4_}) line->show();
    chkBatchMode_->hide();

    // The window's frame around the page: the splash picture beside it, or
    // its banner above.
    const WizardPage shown = WizardPage_;
    PageFrame* page = Page(shown);
    if (page->isBesideSplash()) {
        picSplash_->show();
        Line1_->hide();
        Line2_->hide();
    } else {
        picFrameTop_->show();
        lblTopTitle_->setText(page->banner().title);
        lblTopText_->setText(page->banner().text);
    }
    page->show();

    switch (shown) {
    case WizardPage::Welcome:
        cmdBack_->setEnabled(false);
        cmdNext_->setEnabled(true);
        cmdNext_->setText(QStringLiteral("&Next >"));
        cmdCancel_->setEnabled(true);
        break;
    case WizardPage::Input:
    case WizardPage::BatchInput:
        chkBatchMode_->show();
        cmdBack_->setEnabled(true);
        cmdNext_->setText(QStringLiteral("&Next >"));
        cmdCancel_->setEnabled(true);
        cmdCancel_->setText(QStringLiteral("E&xit"));
        UpdateNextButton();
        if (WizardPage_ != shown) return;  // batch mode took over
        break;
    case WizardPage::Ready:
        cmdBack_->setEnabled(true);
        cmdNext_->setEnabled(true);
        cmdNext_->setText(QStringLiteral("&Start >"));
        cmdCancel_->setEnabled(true);
        break;
    case WizardPage::Extracting:
        cmdBack_->setEnabled(false);
        cmdNext_->setEnabled(false);
        cmdCancel_->setEnabled(false);
        extractingPage_->cmdStopRun()->setEnabled(true);
        break;
    case WizardPage::Finished:
        cmdBack_->setEnabled(true);
        cmdNext_->setEnabled(false);
        cmdCancel_->setEnabled(true);
        cmdCancel_->setText(QStringLiteral("&Close"));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        break;
    }
    FitWindowToContent();
    FocusPageStart();
}

void FrmMain::FitWindowToContent() {
    // The window has a fixed size, as a wizard's does (and so no resize
    // handle under its buttons): the size its page needs, as far as the
    // screen has room. The pages sit in a scroll area, so the least size is
    // small (the banner, a little page, the buttons) and the window fits
    // any screen at any font size; the page scrolls when it must.
    QLayout* root = layout();
    if (!root) return;  // still being built
    root->activate();
    const QSize least = root->totalMinimumSize();
    // The page's least size, wrapped texts at their full height for the
    // width it has; the banner and the buttons come on top.
    QLayout* page = middleScroll_->widget()->layout();
    page->activate();
    const QSize content = page->totalMinimumSize();
    const QSize scrollLeast = middleScroll_->minimumSizeHint();
    const int chromeHeight = std::max(0, least.height() - scrollLeast.height());
    const int pageWidth = std::max(width(), content.width());
    const int pageHeight =
        page->hasHeightForWidth() ? std::max(content.height(), page->totalHeightForWidth(pageWidth)) : content.height();
    QSize wanted(pageWidth, std::max(height(), chromeHeight + pageHeight));
    if (const QScreen* screen = this->screen()) {
        // The window manager's frame and title come on top of the window.
        const QRect area = screen->availableGeometry().adjusted(0, 0, -16, -48);
        wanted = wanted.boundedTo(area.size());
    }
    wanted = wanted.expandedTo(least);
    if (wanted != size() || minimumSize() != maximumSize()) setFixedSize(wanted);
}

void FrmMain::FocusPageStart() {
    // The control a page opens with. A hidden page takes its focus along
    // when it goes, and Qt would hand it to the next control in the tab
    // order, which after the input page is "< Back": a second Enter would
    // then lead back instead of starting.
    QWidget* first = nullptr;
    switch (WizardPage_) {
    case WizardPage::Welcome:
    case WizardPage::Ready:
        first = cmdNext_;
        break;
    case WizardPage::Input:
        first = inputPage_->txtInput();
        break;
    case WizardPage::BatchInput:
        first = batchPage_->firstFocus();
        break;
    case WizardPage::Extracting:
        first = extractingPage_->cmdStopRun();
        break;
    case WizardPage::Finished:
        first = cmdCancel_;
        break;
    }
    if (first && first->isEnabled()) first->setFocus(Qt::OtherFocusReason);
}

void FrmMain::UpdateNextButton() {
    if (WizardPage_ == WizardPage::Input && chkBatchMode_->isChecked()) {
        WizardPage_ = WizardPage::BatchInput;
        ShowPage();
        return;
    }
    if (WizardPage_ == WizardPage::Input)
        cmdNext_->setEnabled(inputPage_->isComplete());
    else if (WizardPage_ == WizardPage::BatchInput)
        cmdNext_->setEnabled(batchPage_->isComplete());
}

void FrmMain::cmdNext_Click() {
    try {
        switch (WizardPage_) {
        case WizardPage::Input:
            JobList_ = BuildSingleDocumentJobList(ToNative(txtInput()), ToNative(txtOutput()),
                                                  ToNative(txtBasename()), chkCreateFolders());
            break;
        case WizardPage::BatchInput: {
            std::vector<std::string> paths;
            paths.reserve(static_cast<std::size_t>(lstFilesComplete().size()));
            for (const QString& path : lstFilesComplete()) paths.push_back(ToNative(path));
            JobList_ = BuildBatchJobList(paths, optBatchOutput(), ToNative(txtBatchOutput()),
                                         chkBatchCreateFolders());
            break;
        }
        default:
            break;
        }

        switch (WizardPage_) {
        case WizardPage::Welcome:
            WizardPage_ = chkBatchMode_->isChecked() ? WizardPage::BatchInput : WizardPage::Input;
            break;
        case WizardPage::Input:
        case WizardPage::BatchInput:
            WizardPage_ = readyPage_->chkSkipReadyPage()->isChecked() ? WizardPage::Extracting : WizardPage::Ready;
            break;
        case WizardPage::Ready:
            WizardPage_ = WizardPage::Extracting;
            break;
        default:
            return;  // no Next from the extracting and finished pages
        }
        ShowPage();
        if (WizardPage_ == WizardPage::Extracting) RunJobs();
    } catch (const std::system_error& e) {
        ReportRunTimeError(e.code().value(), QString::fromLocal8Bit(e.what()));
    } catch (const std::bad_alloc&) {
        ReportRunTimeError(7, QStringLiteral("Out of memory"));
    } catch (const std::out_of_range& e) {
        ReportRunTimeError(9, QString::fromLocal8Bit(e.what()));
    } catch (const std::exception& e) {
        ReportRunTimeError(5, QString::fromLocal8Bit(e.what()));
    }
}

void FrmMain::ReportRunTimeError(int number, const QString& description) {
    // The description is filled in last, so a "%1" inside an error text or path is shown as it is
    // and not replaced.
    Message(QMessageBox::Critical, QStringLiteral("Error %1: %2").arg(number).arg(description));
}

void FrmMain::cmdBack_Click() {
    switch (WizardPage_) {
    case WizardPage::Input:
    case WizardPage::BatchInput:
        WizardPage_ = WizardPage::Welcome;
        break;
    case WizardPage::Ready:
    case WizardPage::Finished:
        // The batch box as it stands now decides, not the kind of run just made. The fields and
        // the list aren't touched, so the user finds the earlier entries again.
        WizardPage_ = chkBatchMode_->isChecked() ? WizardPage::BatchInput : WizardPage::Input;
        break;
    default:
        // There is no way back from the welcome page or during a run; returning here also avoids
        // showing the page again.
        return;
    }
    ShowPage();
}

void FrmMain::chkBatchMode_Click() {
    // On other pages the box only stores the choice. cmdNext_Click and cmdBack_Click read it when
    // they next lead to an input page.
    if (WizardPage_ != WizardPage::Input && WizardPage_ != WizardPage::BatchInput) return;
    WizardPage_ = chkBatchMode_->isChecked() ? WizardPage::BatchInput : WizardPage::Input;
    ShowPage();
}

QMessageBox::StandardButton FrmMain::Message(QMessageBox::Icon icon, const QString& text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton) {
    return dialogs_->Message(icon, text, buttons, defaultButton);
}

}  // namespace glimmer::wizard

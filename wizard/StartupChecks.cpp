/*
 * Gathers the font facts, puts them to a pure decision and, when that says yes, shows a warning
 * and then opens a help page. Here the release fact is false, so the check ends at the decision.
 */
#include "StartupChecks.h"

#include <QDesktopServices>

#include "WizardSeams.h"

namespace glimmer::wizard {

bool IsWindows7OrLater() { return false; }

LargeFontFacts GatherLargeFontFacts(const QWidget* /*window*/) {
    LargeFontFacts facts;
    facts.windows7OrLater = IsWindows7OrLater();
    return facts;
}

bool LargeFontWarningDue(const LargeFontFacts& facts, bool warningShown) {
    if (!facts.windows7OrLater) return false;
    // Compares just the first 11 characters, the length of the name, in upper case, so
    // "sseriff.fon" matches as well.
    const bool largeFont = facts.sansSerifFontFile.left(11).toUpper() == QLatin1String("SSERIFF.FON");
    // An inch has 1440 twips, so 15 per pixel means 96 dpi.
    return largeFont && facts.twipsPerPixelX == 15 && !warningShown;
}

void RunLargeFontCheck(QWidget* window, const WizardSeams& seams, bool& warningShown) {
    if (!LargeFontWarningDue(GatherLargeFontFacts(window), warningShown)) return;
    ShowMessage(window, seams,
                {QMessageBox::Warning, QStringLiteral("Important Information"),
                 QStringLiteral(
                     "Because of a bug in Windows 7, your system is using a font set that is too "
                     "large for your current DPI settings. This will cause Foliograb (and other "
                     "programs) to look distorted. It will still work, but I strongly recommend "
                     "you to fix it. A page will now open with help on how to solve the problem!"),
                 QMessageBox::Ok});
    const QUrl page(QString::fromLatin1(kLargeFontHelpPage));
    if (seams.openUrl)
        seams.openUrl(page);
    else
        QDesktopServices::openUrl(page);
    // Set in the caller's variable, so later checks stay quiet.
    warningShown = true;
}

}  // namespace glimmer::wizard

#pragma once
// The large-font check made when the window is activated. It guards against
// one platform fault (a 96 dpi screen left with the large variant of the
// sans-serif bitmap font) that only exists on one Windows release; the facts
// are gathered per platform and the decision is a pure function, so the
// check never warns on Linux.

#include <QString>

class QWidget;

namespace glimmer::wizard {

struct WizardSeams;

struct LargeFontFacts {
    bool windows7OrLater = false;
    QString sansSerifFontFile;  // the file the platform uses for its sans-serif bitmap font
    int twipsPerPixelX = 15;
};

// The facts of this platform: on Linux there is no such font setting and
// IsWindows7OrLater answers false.
bool IsWindows7OrLater();
LargeFontFacts GatherLargeFontFacts(const QWidget* window);

// True when the warning is due: the faulty release, the large font file and
// a 96 dpi screen, and the warning was not shown before.
bool LargeFontWarningDue(const LargeFontFacts& facts, bool warningShown);

inline constexpr char kLargeFontHelpPage[] = "https://quillmark.example.com/help/large-fonts/";

// Runs the check; shows the warning and the help page when due and then sets
// warningShown.
void RunLargeFontCheck(QWidget* window, const WizardSeams& seams, bool& warningShown);

}  // namespace glimmer::wizard

#pragma once
// What the finished page says about a run, made from the jobs once they are
// done: the headline, the line under it, where the pictures went, which
// pictures to show, and the documents that did not end well with their
// status word and the reason the engine gave. No widgets here, so that the
// wording can be checked on jobs made by hand.

#include <QList>
#include <QString>
#include <QStringList>

#include "ExtractionJob.h"

namespace glimmer::wizard {

// How the run was set up, as far as the outcome's wording needs it.
struct RunSetup {
    bool batchMode = false;
    // Batch runs: the pictures go beside each document (the first output
    // option), else into one chosen folder.
    bool besideEachDocument = false;
    // The user pressed Cancel (not: the window was closed).
    bool stopped = false;
};

// A document that did not end ok.
struct DocumentTrouble {
    QString document;  // as the batch list names it
    QString path;      // the document's full path
    QString status;    // "damaged", "encrypted", ... as reports write them
    QString reason;    // why, as the engine said it; what was kept, if anything
};

struct RunOutcome {
    QString heading;   // "Finished!", or "Stopped" after Cancel
    QString headline;  // the run's summary line
    QString subline;   // what the headline leaves out; "" when it leaves out nothing
    // Where the pictures went ("" when none were saved), and the folder that
    // Show the Files opens ("" disables it).
    QString destinationText;
    QString destinationFolder;
    QStringList pictures;  // every picture written, in the order written
    QList<DocumentTrouble> troubles;
    qint64 picturesKept = 0;
    bool showLog = false;
    QString log;  // a line per document, for runs of several
};

RunOutcome DescribeRun(const JobList& jobs, const RunSetup& setup);

// One trouble as a line of text: document, status and reason separated by
// tabs, so that copied lines paste into a spreadsheet's columns.
QString TroubleLine(const DocumentTrouble& trouble);

}  // namespace glimmer::wizard

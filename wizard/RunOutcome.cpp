/*
 * Turns a finished job list into what the finished page shows. One pass over the jobs gathers
 * pictures, folders, troubles, log lines and counts; the heading, subline, destination and log are
 * then derived from these totals, so that pass has to come first. The jobs are only read.
 */
#include "RunOutcome.h"

#include <QDir>
#include <QFileInfo>

#include "NativePaths.h"
#include "PrintableName.h"
#include "RunSummary.h"

namespace glimmer::wizard {

namespace {

QString Printable(const std::string& text) { return FromNative(PrintableName(text)); }

// The singular is for exactly 1: "1 picture", but "0 pictures".
QString Count(qint64 n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
}

// A job the stop kept from starting has no outcome at all.
bool NeverStarted(const ExtractionJob& job) {
    return job.Status == JobStatus::Stopped && job.ResultMessage.empty();
}

// A stop outranks an error or note, and tells whether pictures were kept. Otherwise the error
// detail comes before the first note; later notes are not used. The result is empty when there is
// no text and no picture.
QString ReasonOf(const ExtractionJob& job) {
    if (job.Status == JobStatus::Stopped)
        return job.ImageCount > 0
                   ? QStringLiteral("stopped by Cancel; ") +
                         Count(job.ImageCount, "picture", "pictures") + QStringLiteral(" kept")
                   : QStringLiteral("stopped by Cancel before any picture was saved");
    const std::string& why = job.HasError        ? job.ErrorDetail
                             : job.Notes.empty() ? std::string()
                                                 : job.Notes.front();
    QString reason = Printable(why);
    if (job.ImageCount > 0) {
        const QString saved =
            Count(job.ImageCount, "picture", "pictures") + QStringLiteral(" saved");
        // With 3 pictures and the reason "x" this gives "3 pictures saved; x".
        reason = reason.isEmpty() ? saved : saved + QStringLiteral("; ") + reason;
    }
    return reason;
}

// The deepest folder that holds all the given folders.
QString CommonFolder(const QStringList& folders) {
    // The list must not be empty, as first() needs an entry. Whole path parts are compared, not
    // characters: "/a/b" and "/a/b2" share "/a".
    QStringList common = folders.first().split(QLatin1Char('/'));
    for (const QString& folder : folders) {
        const QStringList parts = folder.split(QLatin1Char('/'));
        qsizetype same = 0;
        while (same < common.size() && same < parts.size() && common[same] == parts[same]) ++same;
        common = common.mid(0, same);
    }
    // An absolute path splits into an empty first part. If only that part is shared, the join is
    // empty and stands for the root.
    const QString joined = common.join(QLatin1Char('/'));
    return joined.isEmpty() ? QStringLiteral("/") : joined;
}

}  // namespace

QString TroubleLine(const DocumentTrouble& trouble) {
    return trouble.document + QLatin1Char('\t') + trouble.status + QLatin1Char('\t') +
           trouble.reason;
}

RunOutcome DescribeRun(const JobList& jobs, const RunSetup& setup) {
    RunOutcome outcome;
    const RunSummary summary = SummarizeRun(jobs, setup.batchMode);
    const bool single = jobs.Count() == 1;

    int completed = 0;
    int notReadInFull = 0;
    bool anyStopped = false;
    QStringList logLines;
    QStringList folders;
    for (const ExtractionJob& job : jobs.jobs()) {
        outcome.picturesKept += job.ImageCount;
        for (const WrittenPicture& picture : job.Pictures) {
            const QString path = FromNative(picture.Path);
            outcome.pictures.append(path);
            const QString folder = QFileInfo(path).path();
            // Duplicates are dropped and the order of first appearance stays, so folders.first()
            // is where the first listed picture lies.
            if (!folders.contains(folder)) folders.append(folder);
        }
        // completed counts the jobs that were not stopped, failed ones included.
        if (job.Status == JobStatus::Stopped)
            anyStopped = true;
        else
            ++completed;
        // Skipped only after the counting above: such a job still marks the run as stopped, but
        // gets no log line and no trouble entry.
        if (NeverStarted(job)) continue;
        const QString name = QLatin1Char('[') + Printable(job.BaseName) + QStringLiteral("] ");
        if (IsCleanStatus(job.Status)) {
            logLines.append(name + QString::fromStdString(job.ResultMessage));
            continue;
        }
        DocumentTrouble trouble{Printable(job.BaseName), FromNative(job.DocumentPath),
                                QString::fromLatin1(JobStatusName(job.Status)), ReasonOf(job)};
        // A stopped document is listed among the troubles, yet not counted as unreadable; the stop
        // has its own sentence in the subline.
        if (job.Status != JobStatus::Stopped) ++notReadInFull;
        // The result text of a document that could not be read would pass
        // it off as one without pictures: its status and reason say more.
        logLines.append(
            name + trouble.status +
            (trouble.reason.isEmpty() ? QString() : QStringLiteral(": ") + trouble.reason));
        // The move comes last because the log line above still reads trouble.
        outcome.troubles.append(std::move(trouble));
    }
    // Both are needed: a stop asked for when no job was left to cut short still reads as
    // "Finished!".
    const bool stopped = setup.stopped && anyStopped;

    outcome.heading = stopped ? QStringLiteral("Stopped") : QStringLiteral("Finished!");
    outcome.headline = QString::fromStdString(summary.Headline);
    if (single) {
        // Jobs are numbered from 1 here. A single document with an error and no pictures keeps the
        // summary's headline.
        const ExtractionJob& job = jobs.at(1);
        if (job.ImageCount == 0 && job.Status == JobStatus::Stopped)
            outcome.headline = QStringLiteral("No images were saved before the stop.");
        else if (job.ImageCount == 0 && !IsCleanStatus(job.Status) && !job.HasError)
            // "No images to extract..." would say the document holds none.
            outcome.headline = QStringLiteral("No images extracted...");
    }

    QStringList under;
    if (notReadInFull > 0)
        under.append(single ? QStringLiteral("The document could not be read in full.")
                            : Count(notReadInFull, "document", "documents") +
                                  QStringLiteral(" could not be read in full."));
    if (stopped) {
        const QString kept =
            Count(outcome.picturesKept, "picture", "pictures") + QStringLiteral(" kept.");
        // With 2 of 5 documents completed and 7 pictures this reads "Stopped after 2 of 5
        // documents; 7 pictures kept."
        under.append(single ? QStringLiteral("Stopped; ") + kept
                            : QStringLiteral("Stopped after %1 of %2 documents; ")
                                      .arg(completed)
                                      .arg(jobs.Count()) +
                                  kept);
    }
    // Both sentences can apply, the unread documents first; with neither, the subline is empty.
    outcome.subline = under.join(QLatin1Char(' '));

    // Folders come from the written pictures, so a run that wrote none leaves the destination text
    // and folder unset.
    if (!folders.isEmpty()) {
        // When all pictures landed in one folder, that folder is named even if the batch saved
        // beside each document. With several, the folder to open is the first one.
        if (folders.size() > 1 && setup.batchMode && setup.besideEachDocument) {
            outcome.destinationText = QStringLiteral("Saved beside each document.");
            outcome.destinationFolder = folders.first();
        } else {
            outcome.destinationFolder =
                folders.size() == 1 ? folders.first() : CommonFolder(folders);
            // Only the text gets native separators; destinationFolder keeps Qt's forward slashes.
            outcome.destinationText =
                QStringLiteral("Saved in: ") + QDir::toNativeSeparators(outcome.destinationFolder);
        }
    }

    // A stopped run shows its log even if the summary does not ask for one, and the log then ends
    // with the count of completed documents.
    outcome.showLog = summary.ShowLogLink || stopped;
    if (outcome.showLog) {
        if (stopped)
            logLines.append(QStringLiteral("Stopped after %1 of %2 documents.")
                                .arg(completed)
                                .arg(jobs.Count()));
        outcome.log = logLines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    return outcome;
}

}  // namespace glimmer::wizard

#pragma once
// A wizard window for tests: its own application folder and settings file in
// a temporary folder, message boxes and dialogs answered by the test, links
// recorded instead of opened.

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QPalette>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

#include "FrmMain.h"
#include "PersistentSettings.h"
#include "SettingsStore.h"

namespace glimmer::wizard::test {

inline QString FixturePath(const QString& name) {
    return QStringLiteral(GLIMMERDOC_WIZARD_FIXTURES "/") + name;
}

// Fixtures are copied before use, never touched in place.
inline QString CopyFixture(const QString& name, const QString& folder, const QString& as = {}) {
    QDir().mkpath(folder);
    const QString target = folder + QLatin1Char('/') + (as.isEmpty() ? name : as);
    QFile::remove(target);
    QFile::copy(FixturePath(name), target);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

inline QString WriteFile(const QString& path, const QByteArray& bytes = "x") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

struct WizardHarness {
    QTemporaryDir dir;
    QList<MessageRequest> messages;
    // Answers for the boxes, in order; Ok/the first button when none is left.
    QList<QMessageBox::StandardButton> answers;
    QList<QUrl> openedUrls;
    bool desktopOpens = true;     // whether the desktop has a program for what is opened
    QString folderChoice;         // what the folder chooser returns
    QStringList chooserStarts;    // the folders it was opened at
    QString documentChoice;       // what the document dialog returns
    QStringList documentsChoice;  // what the add dialog returns
    QStringList dialogStarts;     // the folders the open dialogs started in
    std::unique_ptr<FrmMain> window;

    QString appFolder() const { return dir.path(); }
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    QString iniPath() const { return path(QStringLiteral("settings.ini")); }

    WizardStart start(const QString& commandLine = {}, int pauseMilliseconds = 0) {
        WizardStart s;
        s.commandLine = commandLine;
        s.appFolder = appFolder();
        s.pauseMilliseconds = pauseMilliseconds;
        s.session = std::make_unique<settings::SettingsSession>(settings::SettingsStore::iniStore(iniPath()), true);
        s.seams.answerMessage = [this](const MessageRequest& request) {
            messages.append(request);
            if (!answers.isEmpty()) return answers.takeFirst();
            return request.buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No;
        };
        s.seams.openUrl = [this](const QUrl& url) {
            openedUrls.append(url);
            return desktopOpens;
        };
        s.seams.chooseFolder = [this](QWidget*, const QString&, const QString& startFolder) {
            chooserStarts.append(startFolder);
            return folderChoice;
        };
        s.seams.openDocument = [this](const QString& startFolder, const QString&) {
            dialogStarts.append(startFolder);
            return documentChoice;
        };
        s.seams.openDocuments = [this](const QString& startFolder, const QString&) {
            dialogStarts.append(startFolder);
            return documentsChoice;
        };
        return s;
    }

    FrmMain* open(const QString& commandLine = {}, int pauseMilliseconds = 0) {
        return open(start(commandLine, pauseMilliseconds));
    }
    FrmMain* open(WizardStart s) {
        window = std::make_unique<FrmMain>(std::move(s));
        window->show();
        // The activation (command line, start-up check) runs once shown.
        QTest::qWait(20);
        return window.get();
    }

    template <typename T = QWidget>
    T* get(const char* name) const {
        T* widget = window->findChild<T*>(QString::fromLatin1(name));
        if (!widget) qFatal("no control named %s", name);
        return widget;
    }
};

// Delivers a drop as the platform would: enter, then drop if accepted. The
// window handles drops once the drag has completed, so let that run.
inline bool Drop(QWidget* target, const QList<QUrl>& urls, bool withFiles = true) {
    QMimeData mime;
    if (withFiles)
        mime.setUrls(urls);
    else
        mime.setText(QStringLiteral("just text"));
    const QPoint pos(4, 4);
    QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(pos), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    QTest::qWait(20);
    return drop.isAccepted();
}

inline QUrl FileUrl(const QString& path) { return QUrl::fromLocalFile(path); }

// A dark theme as desktops set one up for the Fusion style: light text on
// dark grey, the document-like Base darker still.
inline QPalette DarkPalette() {
    QPalette p(QColor(53, 53, 53));
    p.setColor(QPalette::Window, QColor(53, 53, 53));
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(QPalette::Base, QColor(30, 30, 30));
    p.setColor(QPalette::AlternateBase, QColor(45, 45, 45));
    p.setColor(QPalette::Text, QColor(230, 230, 230));
    p.setColor(QPalette::Button, QColor(53, 53, 53));
    p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    p.setColor(QPalette::Link, QColor(110, 170, 255));
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::black);
    // setColor above set every group: a disabled button would look enabled,
    // as no dark theme draws it.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(127, 127, 127));
    return p;
}

}  // namespace glimmer::wizard::test

Q_DECLARE_METATYPE(glimmer::wizard::WizardPage)

// The real glimmerdoc program, started as a user's desktop would start it.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <signal.h>

class WizardProcessTest : public QObject {
    Q_OBJECT

private slots:
    // --help and --version print and end the program before the GUI starts:
    // with a platform that does not exist, starting it would abort.
    void informationOptions_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("error");
        const QString none = QStringLiteral("no-such-platform");
        QTest::newRow("--help") << QStringList{"--help"} << none << 0 << "Usage:" << "";
        QTest::newRow("-h after a document") << QStringList{"report.docx", "-h"} << none << 0 << "--version" << "";
        QTest::newRow("--version") << QStringList{"--version"} << none << 0 << "Glimmerdoc 4.01" << "";
        // A wrong option is found once the GUI has taken its own options out.
        QTest::newRow("a wrong option") << QStringList{"--bogus"} << "offscreen" << 2 << "" << "bogus";
    }
    void informationOptions() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, platform);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(QString, error);
        QTemporaryDir config;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        QProcess wizard;
        wizard.setProcessEnvironment(env);
        wizard.start(QStringLiteral(GLIMMERDOC_WIZARD), arguments);
        QVERIFY(wizard.waitForFinished(10000));
        const QString out = QString::fromLocal8Bit(wizard.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(wizard.readAllStandardError());
        QCOMPARE(wizard.exitStatus(), QProcess::NormalExit);
        QVERIFY2(wizard.exitCode() == exitCode, qPrintable(err));
        QVERIFY2(output.isEmpty() ? out.isEmpty() : out.contains(output), qPrintable(out));
        QVERIFY2(error.isEmpty() ? err.isEmpty() : err.contains(error), qPrintable(err));
        // No window, so no settings were written either.
        QVERIFY(QDir(config.path()).isEmpty());
    }

    // A logout or Ctrl-C closes the window like Exit: settings saved, the
    // private work folder removed, a normal exit status.
    void terminationSignalClosesCleanly_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << 15;
        QTest::newRow("SIGINT") << 2;
        QTest::newRow("SIGHUP") << 1;
    }
    void terminationSignalClosesCleanly() {
        QFETCH(int, signalNumber);
        QTemporaryDir temp, config;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TEMP"), temp.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        QProcess wizard;
        wizard.setProcessEnvironment(env);
        wizard.start(QStringLiteral(GLIMMERDOC_WIZARD), {});
        QVERIFY(wizard.waitForStarted());
        const QStringList workFolders = {QStringLiteral("glimmerdoc-*")};
        // The work folder exists once the window has started up.
        QTRY_COMPARE_WITH_TIMEOUT(QDir(temp.path()).entryList(workFolders, QDir::Dirs).size(), 1, 10000);
        ::kill(static_cast<pid_t>(wizard.processId()), signalNumber);
        QVERIFY(wizard.waitForFinished(10000));
        QCOMPARE(wizard.exitStatus(), QProcess::NormalExit);
        QCOMPARE(wizard.exitCode(), 0);
        QCOMPARE(QDir(temp.path()).entryList(workFolders, QDir::Dirs), QStringList());
        QVERIFY(QFile::exists(config.path() + QStringLiteral("/Quillmark/Glimmerdoc.conf")));
    }
};

QTEST_GUILESS_MAIN(WizardProcessTest)
#include "WizardProcessTest.moc"

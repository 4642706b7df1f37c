// The real glimmerdoc program, started as a user's desktop would start it.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <signal.h>

class WizardProcessTest : public QObject {
    Q_OBJECT

private slots:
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

// The platform store is pointed at a fresh XDG_CONFIG_HOME before Qt looks
// up any path, so no test touches the real per-user settings.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    QTemporaryDir configHome(QDir::tempPath() + "/glimmer-settings-XXXXXX");
    if (!configHome.isValid()) return 2;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

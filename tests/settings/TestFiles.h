/*
 * Lets the settings tests compare files on disk byte by byte. WriteBytes and ReadBytes open
 * without Qt's text mode, so line ends pass unchanged, and Visible turns them into printable text.
 * TempFolderTest holds its folder as a member, so it goes away with the fixture object that
 * GoogleTest makes for each test.
 */
#pragma once
// Byte-exact file helpers and a fresh folder per test.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace glimmer::settings::test {

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

inline QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    // Differs from the empty result of an empty file, so a failed open shows in the comparison.
    if (!file.open(QIODevice::ReadOnly)) return QByteArray("<cannot read>");
    return file.readAll();
}

// Shows CR and LF so that a failed comparison is readable.
inline std::string Visible(const QByteArray& bytes) {
    std::string out;
    for (char c : bytes) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

class TempFolderTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }
    QString path(const QString& name) const { return QDir(folder_.path()).filePath(name); }
    QString folder() const { return folder_.path(); }

    QTemporaryDir folder_;
};

}  // namespace glimmer::settings::test

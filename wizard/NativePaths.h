#pragma once
// Linux file names are bytes; the engine takes them as std::string, the
// window shows them as QString. Qt's file-name codec converts both ways so
// that names in the locale's encoding survive the trip.

#include <QFile>
#include <QString>
#include <string>

namespace glimmer::wizard {

inline std::string ToNative(const QString& path) { return QFile::encodeName(path).toStdString(); }
inline QString FromNative(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace glimmer::wizard

/*
 * Sends a read or write of one setting to one of two places: the sectioned text file when a path
 * is held, else the user's QSettings file. The two branches meet in the try functions, which
 * report failure as nullopt or false; the plain pair wraps them and drops that signal. No file
 * handle is kept between calls, so a store object is no more than its path.
 */
#include "SettingsStore.h"

#include <QSettings>
#include <utility>

#include "IniFile.h"
#include "PortableMode.h"

namespace glimmer::settings {
namespace {

constexpr char kProductName[] = "Glimmerdoc";

}  // namespace

// The empty path is the mark isIniStore() tests for, so it selects QSettings in both try
// functions.
SettingsStore SettingsStore::platformStore() { return SettingsStore(QString()); }

SettingsStore SettingsStore::iniStore(QString iniPath) { return SettingsStore(std::move(iniPath)); }

SettingsStore SettingsStore::forRun(const QString& appFolder, bool portableMode) {
    return portableMode ? iniStore(PortableSettingsPath(appFolder)) : platformStore();
}

std::optional<QString> SettingsStore::tryReadSetting(const QString& application,
                                                     const QString& section, const QString& key,
                                                     const QString& defaultText) const {
    if (isIniStore()) return ReadIniValue(iniPath_, section, key, defaultText);

    QSettings store(QSettings::NativeFormat, QSettings::UserScope, application,
                    QString::fromLatin1(kProductName));
    if (store.status() != QSettings::NoError) return std::nullopt;
    store.beginGroup(section);
    const QVariant value = store.value(key);
    // An invalid QVariant means the key is absent. A key stored with empty text is valid and comes
    // back as empty text, not as the default.
    if (!value.isValid()) return defaultText;
    return value.toString();
}

bool SettingsStore::tryWriteSetting(const QString& application, const QString& section,
                                    const QString& key, const QString& value) const {
    if (isIniStore()) return WriteIniValue(iniPath_, section, key, value);

    QSettings store(QSettings::NativeFormat, QSettings::UserScope, application,
                    QString::fromLatin1(kProductName));
    store.beginGroup(section);
    store.setValue(key, value);
    store.endGroup();
    // setValue() may leave the value in memory; sync() writes it out now, so the status read next
    // covers this write too.
    store.sync();
    return store.status() == QSettings::NoError;
}

QString SettingsStore::ReadSetting(const QString& application, const QString& section,
                                   const QString& key, const QString& defaultText) const {
    return tryReadSetting(application, section, key, defaultText).value_or(defaultText);
}

void SettingsStore::WriteSetting(const QString& application, const QString& section,
                                 const QString& key, const QString& value) const {
    tryWriteSetting(application, section, key, value);
}

}  // namespace glimmer::settings

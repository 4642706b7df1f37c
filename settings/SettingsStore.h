#pragma once
// Where the remembered settings live, hidden behind ReadSetting and
// WriteSetting: the platform's per-user store (QSettings in its native
// format, ~/.config/<application>/Glimmerdoc.conf, honouring
// XDG_CONFIG_HOME), or in portable mode one settings.ini file.
//
// A setting is addressed by application ("Quillmark"), section
// ("Glimmerdoc") and key; the ini file has no use for the application.
// Every value is text. Nothing here reports anything to the user.

#include <QString>
#include <optional>

namespace glimmer::settings {

inline constexpr char kApplicationName[] = "Quillmark";
inline constexpr char kSectionName[] = "Glimmerdoc";

class SettingsStore {
  public:
    // The per-user platform store. The product name "Glimmerdoc" names the
    // file below the application's folder.
    static SettingsStore platformStore();
    // The sectioned text file at iniPath (see IniFile.h).
    static SettingsStore iniStore(QString iniPath);
    // The store a run uses: settings.ini in appFolder in portable mode,
    // else the platform store.
    static SettingsStore forRun(const QString& appFolder, bool portableMode);

    bool isIniStore() const { return !iniPath_.isEmpty(); }
    const QString& iniPath() const { return iniPath_; }

    // The stored text, or defaultText when the key is not stored; also
    // defaultText when the store cannot be read.
    QString ReadSetting(const QString& application, const QString& section, const QString& key,
                        const QString& defaultText) const;
    // Stores value, creating section and key as needed. A failure loses
    // this one value silently.
    void WriteSetting(const QString& application, const QString& section, const QString& key,
                      const QString& value) const;

    // The same with the failure made visible, for callers that must leave
    // a control untouched when its setting cannot be read.
    std::optional<QString> tryReadSetting(const QString& application, const QString& section,
                                          const QString& key, const QString& defaultText) const;
    bool tryWriteSetting(const QString& application, const QString& section, const QString& key,
                         const QString& value) const;

  private:
    explicit SettingsStore(QString iniPath) : iniPath_(std::move(iniPath)) {}

    QString iniPath_;  // empty for the platform store
};

}  // namespace glimmer::settings

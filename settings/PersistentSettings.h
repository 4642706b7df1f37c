#pragma once
// The wizard's choices remembered between runs: read back into the window's
// controls once at start-up, written once when the window unloads.

#include <QString>

#include "SettingKeys.h"
#include "SettingsControls.h"
#include "SettingsStore.h"

namespace glimmer::settings {

// The process-wide settings state of one run: whether it runs in portable
// mode, the store that follows from it, and the flag that the large-font
// warning has been shown. The wizard window owns one and hands it to the
// start-up check and to RestoreSettings/SaveSettings.
class SettingsSession {
  public:
    // Detects portable mode in appFolder (the folder of the executable) and
    // picks the store; this is the only place the mode is decided, so no
    // setting can be read before it.
    explicit SettingsSession(const QString& appFolder);
    // A session over a given store, for tests.
    SettingsSession(SettingsStore store, bool portableMode);

    bool PortableMode() const { return portableMode_; }
    const SettingsStore& store() const { return store_; }

    QString ReadSetting(SettingKey key) const;
    void WriteSetting(SettingKey key, const QString& value) const;

    // Set by the large-font check once it has shown its warning; loaded and
    // saved under "bFontSizeWarningShown".
    bool FontSizeWarningShown = false;

  private:
    bool portableMode_;
    SettingsStore store_;
};

// Reads the stored settings into the controls, in an order that relies on
// the controls' change handling (see SettingsControls). Each setting is
// independent: one that cannot be read or whose text is no valid number
// for its control leaves that control as it is, and the others are still
// restored. The document, its output folder and base name come back only
// while the document exists as a file; the batch output folder only while
// it exists, else the first batch output option is selected. Run it while
// the welcome page is showing.
void RestoreSettings(SettingsControls& controls, SettingsSession& session);

// Writes all ten settings from the controls, in the order of kSettingKeys,
// also those that did not change. A failed write loses that value only.
void SaveSettings(const SettingsControls& controls, const SettingsSession& session);

}  // namespace glimmer::settings

#include "PersistentSettings.h"

#include <QFileInfo>
#include <optional>
#include <utility>

#include "PortableMode.h"

namespace glimmer::settings {
namespace {

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Check boxes and option buttons know two states; any other stored number
// is as unusable as a non-numeric text.
std::optional<int> toZeroOrOne(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    bool ok = false;
    const int value = text->trimmed().toInt(&ok);
    if (!ok || (value != 0 && value != 1)) return std::nullopt;
    return value;
}

// "True"/"False" as saved, or a number from an earlier installation's
// store, non-zero meaning true.
std::optional<bool> toFlag(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const QString t = text->trimmed();
    if (t.compare(u"True", Qt::CaseInsensitive) == 0) return true;
    if (t.compare(u"False", Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok) return std::nullopt;
    return value != 0.0;
}

std::optional<QString> read(const SettingsSession& session, SettingKey key) {
    const SettingKeyInfo& info = settingKeyInfo(key);
    return session.store().tryReadSetting(QString::fromLatin1(kApplicationName),
                                          QString::fromLatin1(kSectionName), toQString(info.name),
                                          toQString(info.defaultText));
}

QString flagText(bool flag) { return flag ? QStringLiteral("True") : QStringLiteral("False"); }

}  // namespace

SettingsSession::SettingsSession(const QString& appFolder)
    : portableMode_(DetectPortableMode(appFolder)),
      store_(SettingsStore::forRun(appFolder, portableMode_)) {}

SettingsSession::SettingsSession(SettingsStore store, bool portableMode)
    : portableMode_(portableMode), store_(std::move(store)) {}

QString SettingsSession::ReadSetting(SettingKey key) const {
    const SettingKeyInfo& info = settingKeyInfo(key);
    return read(*this, key).value_or(toQString(info.defaultText));
}

void SettingsSession::WriteSetting(SettingKey key, const QString& value) const {
    store_.WriteSetting(QString::fromLatin1(kApplicationName), QString::fromLatin1(kSectionName),
                        toQString(settingKeyInfo(key).name), value);
}

void RestoreSettings(SettingsControls& controls, SettingsSession& session) {
    if (auto state = toZeroOrOne(read(session, SettingKey::ChkSkipReadyPage)))
        controls.setChkSkipReadyPage(*state);

    if (auto flag = toFlag(read(session, SettingKey::FontSizeWarningShown)))
        session.FontSizeWarningShown = *flag;

    if (auto state = toZeroOrOne(read(session, SettingKey::ChkBatchCreateFolders)))
        controls.setChkBatchCreateFolders(*state);

    // A non-empty text selects the chosen-folder option through the box's
    // change handling; the stored option below has the last word.
    if (auto text = read(session, SettingKey::TxtBatchOutput)) controls.setTxtBatchOutput(*text);

    if (auto index = toZeroOrOne(read(session, SettingKey::OptBatchOutput)))
        controls.selectOptBatchOutput(*index);

    if (auto state = toZeroOrOne(read(session, SettingKey::ChkCreateFolders)))
        controls.setChkCreateFolders(*state);

    // A batch folder that is gone (or none at all) must not stay chosen:
    // Next would refuse, or the jobs would aim at a missing folder. Emptying
    // the text selects the chosen-folder option again, so the first option
    // is selected after it.
    if (!QFileInfo::exists(controls.txtBatchOutput())) {
        controls.setTxtBatchOutput(QString());
        controls.selectOptBatchOutput(0);
    }

    if (auto state = toZeroOrOne(read(session, SettingKey::ChkBatchMode)))
        controls.setChkBatchMode(*state);

    // The output folder and base name belong to the document and come back
    // only together with a document that still exists.
    const std::optional<QString> document = read(session, SettingKey::TxtInput);
    if (document && !document->isEmpty() && QFileInfo(*document).isFile()) {
        controls.setTxtInput(*document);
        if (auto folder = read(session, SettingKey::TxtOutput)) controls.setTxtOutput(*folder);
        if (auto base = read(session, SettingKey::TxtBasename)) controls.setTxtBasename(*base);
        controls.TakeDocument(controls.txtInput(), false);
    }
}

void SaveSettings(const SettingsControls& controls, const SettingsSession& session) {
    for (const SettingKeyInfo& info : kSettingKeys) {
        QString value;
        switch (info.id) {
            case SettingKey::TxtInput:
                value = controls.txtInput();
                break;
            case SettingKey::TxtOutput:
                value = controls.txtOutput();
                break;
            case SettingKey::TxtBasename:
                value = controls.txtBasename();
                break;
            case SettingKey::ChkSkipReadyPage:
                value = QString::number(controls.chkSkipReadyPage());
                break;
            case SettingKey::FontSizeWarningShown:
                value = flagText(session.FontSizeWarningShown);
                break;
            case SettingKey::ChkBatchMode:
                value = QString::number(controls.chkBatchMode());
                break;
            case SettingKey::ChkBatchCreateFolders:
                value = QString::number(controls.chkBatchCreateFolders());
                break;
            case SettingKey::ChkCreateFolders:
                value = QString::number(controls.chkCreateFolders());
                break;
            case SettingKey::TxtBatchOutput:
                value = controls.txtBatchOutput();
                break;
            case SettingKey::OptBatchOutput:
                value = QString::number(controls.optBatchOutput());
                break;
        }
        session.WriteSetting(info.id, value);
    }
}

}  // namespace glimmer::settings

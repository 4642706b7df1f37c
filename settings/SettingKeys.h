#pragma once
// The ten remembered settings, their keys and defaults, in the order
// SaveSettings writes them. In a new settings.ini each key is inserted
// directly below the header, so the file lists them in reverse order.

#include <array>
#include <cstddef>
#include <string_view>

namespace glimmer::settings {

enum class SettingKey : std::size_t {
    TxtInput,
    TxtOutput,
    TxtBasename,
    ChkSkipReadyPage,
    FontSizeWarningShown,
    ChkBatchMode,
    ChkBatchCreateFolders,
    ChkCreateFolders,
    TxtBatchOutput,
    OptBatchOutput,
};

struct SettingKeyInfo {
    SettingKey id;
    std::string_view name;  // named after the control whose state it holds
    std::string_view defaultText;
};

inline constexpr std::array<SettingKeyInfo, 10> kSettingKeys{{
    {SettingKey::TxtInput, "txtInput", ""},
    {SettingKey::TxtOutput, "txtOutput", ""},
    {SettingKey::TxtBasename, "txtBasename", ""},
    {SettingKey::ChkSkipReadyPage, "chkSkipReadyPage", "0"},
    {SettingKey::FontSizeWarningShown, "bFontSizeWarningShown", "False"},
    {SettingKey::ChkBatchMode, "chkBatchMode", "0"},
    {SettingKey::ChkBatchCreateFolders, "chkBatchCreateFolders", "0"},
    {SettingKey::ChkCreateFolders, "chkCreateFolders", "0"},
    {SettingKey::TxtBatchOutput, "txtBatchOutput", ""},
    {SettingKey::OptBatchOutput, "optBatchOutput", "0"},
}};

constexpr bool settingKeysIndexedById() {
    for (std::size_t i = 0; i < kSettingKeys.size(); ++i)
        if (static_cast<std::size_t>(kSettingKeys[i].id) != i) return false;
    return true;
}
static_assert(settingKeysIndexedById(), "kSettingKeys rows must follow the SettingKey order");

constexpr const SettingKeyInfo& settingKeyInfo(SettingKey id) {
    return kSettingKeys[static_cast<std::size_t>(id)];
}

}  // namespace glimmer::settings

/*
 * Constructs and tears down the base plug-in instance and provides its small helpers. The
 * constructor derives the version text and the module's folder and file name. The destructor
 * releases the row lists left behind, the notification list and the host module. The remaining
 * methods cover translator setup, active module types, declared items, dialog placement, and the
 * command and settings text the exports hand out.
 */
#include "module/plugin.h"

#include <filesystem>

#include "abi/params_list.h"
#include "platform/files.h"
#include "platform/module_facts.h"

namespace webrill::module {

TzunPlugin::TzunPlugin(const TPluginCallRec&) {
    const platform::ModuleVersion version = platform::OwnModuleVersion();
    // A version that is all zeros leaves VersionText empty. Otherwise 1.2.3 build 45 becomes
    // "1.2.3 build 45".
    if (version.major + version.minor + version.release + version.build != 0) {
        VersionText = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                      std::to_string(version.release) + " build " + std::to_string(version.build);
    }
    const std::string path = platform::OwnModulePath();
    const size_t slash = path.rfind('/');
    // The path splits at the last '/', which stays with the folder: "/opt/x/lib.so" gives
    // "/opt/x/" and "lib.so". A path without a slash is all file name, with an empty folder.
    ModuleFolder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    ModuleFileName = slash == std::string::npos ? path : path.substr(slash + 1);
}

TzunPlugin::~TzunPlugin() {
    ItemsText.clear();
    DeclaredItems.clear();
    // Destruction does not unload, so rows an unloaded host left behind are released here.
    abi::DestroyParamsList(OutputRows);
    abi::DestroyParamsList(EventRows);
    delete notifications_.exchange(nullptr);
    platform::ReleaseModule(HostModule);
}

void TzunPlugin::InstallTranslator(std::unique_ptr<ITranslator> translator, const std::string& languageFile) {
    Translator = std::move(translator);
    Language = "EN";
    std::error_code error;
    // Without the file, Language stays "EN". With it, the translator's default replaces "EN", even
    // when that default is empty.
    if (!languageFile.empty() && std::filesystem::exists(platform::PathOf(languageFile), error))
        Language = Translator->FileLanguage();
}

void TzunPlugin::AfterCreate() {
    if (Translator) ApplyLanguage();
}

TModuleTypes TzunPlugin::ActiveModuleTypes() const {
    TModuleTypes types = 0;
    for (int type = 0; type < 8; ++type) {
        // Each of the 8 state flags sets its own module bit, so states 0 and 2 give
        // WR_MODULE_BIT(0) | WR_MODULE_BIT(2).
        if (ModuleStates[type]) types = static_cast<TModuleTypes>(types | WR_MODULE_BIT(type));
    }
    return types;
}

size_t TzunPlugin::AddDeclaredItem(const std::string& name, const std::string& caption, uint8_t type,
                                   const std::string& extra) {
    DeclaredItems.push_back({name, caption, type, extra});
    return DeclaredItems.size() - 1;
}

bool TzunPlugin::DialogBoundsChanged(const TRect& form) const {
    // Having no owner window, or no remembered bounds, counts as unchanged.
    if (OwnerForm == 0 || DialogBounds == TRect{}) return false;
    return !(form == DialogBounds);
}

bool TzunPlugin::CenterOnOwner(TRect& form) const {
    TRect owner;
    if (OwnerForm == 0 || !ReadWindowRect || !ReadWindowRect(OwnerForm, owner)) return false;
    const int32_t width = form.Right - form.Left;
    const int32_t height = form.Bottom - form.Top;
    // The form keeps its size and is centred on the owner. A 200-wide form over an owner spanning
    // 100 to 500 gets Left 100 + (400 - 200) / 2 = 200.
    form.Left = owner.Left + (owner.Right - owner.Left - width) / 2;
    form.Top = owner.Top + (owner.Bottom - owner.Top - height) / 2;
    form.Right = form.Left + width;
    form.Bottom = form.Top + height;
    return true;
}

std::string TzunPlugin::CustomCommandsText() {
    std::string text;
    // Each command becomes one line of five '|'-separated fields ending in CRLF, read while the
    // list is locked for reading.
    for (const TCustomCommand& entry : *CustomCommands.LockRead()) {
        text += entry.Command + "|" + entry.Caption + "|" + entry.Hint + "|" + std::to_string(entry.Group) +
                "|" + std::to_string(entry.Flags) + "\r\n";
    }
    return text;
}

std::vector<std::string> TzunPlugin::ShortSettingsLines(const std::vector<std::string>& lines) {
    std::vector<std::string> shortLines;
    for (const std::string& line : lines) {
        shortLines.push_back(line);
        // The marker line itself is included; if there is no marker, every line is returned.
        if (line == kShortSettingsMarker) break;
    }
    return shortLines;
}

}  // namespace webrill::module

/*
 * Connects a plugin instance to the settings store. Each public call builds a fresh TSettingsStore
 * from the instance's registry roots, registry path, INI section prefix and settings file, copies
 * the given lines into it, and runs one operation on it. The instance's settings hooks are wrapped
 * in closures that pass the instance itself as their first argument, so the store never needs the
 * plugin type. The closures capture the instance by reference, so a store must not outlive the
 * call that made it; here every store is a temporary.
 */
#include "settings/settings_bridge.h"

#include "settings/settings_store.h"

namespace webrill::settings {

namespace {

// Maps a stored integer onto a registry root; anything outside 0..rrNone, e.g. -1 or 7, becomes
// rrNone instead of an out-of-range enum value.
TRegistryRoot RootOf(int root) {
    return root >= 0 && root <= static_cast<int>(TRegistryRoot::rrNone) ? static_cast<TRegistryRoot>(root)
                                                                        : TRegistryRoot::rrNone;
}

TSettingsStore MakeStore(const module::TzunPlugin& instance, const std::vector<std::string>& lines,
                         const std::string& settingsFile) {
    TSettingsStore store;
    store.RegistryRoot = RootOf(instance.RegistryRoot);
    store.SecondRegistryRoot = RootOf(instance.SecondRegistryRoot);
    store.RegistryPath = instance.RegistryPath;
    // An empty settingsFile means the caller named none, so the instance's current INI file is
    // used.
    store.INIFile = settingsFile.empty() ? instance.CurrentIniFile : settingsFile;
    store.INIFileSectionPrefix = instance.INISectionPrefix;
    store.Components = lines;
    // The hooks take the instance by non-const reference, so the closures capture this mutable
    // alias of the const parameter.
    auto& plugin = const_cast<module::TzunPlugin&>(instance);
    // Only hooks the instance has set are wrapped; an unset one leaves the store's function empty,
    // and the store checks for that before each call.
    if (instance.OnBeforeProcessSettingsItem) {
        store.OnBeforeProcessSettingsItem = [&plugin](const std::string& name, int32_t index, bool& process,
                                                      bool& isVirtual, int32_t& type) {
            plugin.OnBeforeProcessSettingsItem(plugin, name, index, process, isVirtual, type);
        };
    }
    if (instance.OnGetPropertyValue) {
        store.OnGetPropertyValue = [&plugin](const std::string& name, int32_t index, abi::Variant& value) {
            plugin.OnGetPropertyValue(plugin, name, index, value);
        };
    }
    if (instance.OnSetPropertyValue) {
        store.OnSetPropertyValue = [&plugin](const std::string& name, int32_t index,
                                             const abi::Variant& value) {
            plugin.OnSetPropertyValue(plugin, name, index, value);
        };
    }
    return store;
}

}  // namespace

bool LoadSettings(const module::TzunPlugin& instance, component::TComponent& target,
                  const std::vector<std::string>& lines, const std::string& settingsFile) {
    return MakeStore(instance, lines, settingsFile).Load(target);
}

bool SaveSettings(const module::TzunPlugin& instance, component::TComponent& target,
                  const std::vector<std::string>& lines, const std::string& settingsFile) {
    return MakeStore(instance, lines, settingsFile).Save(target);
}

// An empty line list is enough, because Location reads only the file, path and roots; e.g.
// "settings.ini cannot be written".
std::string UnwritableStoreMessage(const module::TzunPlugin& instance, const std::string& settingsFile) {
    return MakeStore(instance, {}, settingsFile).Location() + " cannot be written";
}

bool SaveWindowSettings(const module::TzunPlugin& instance, component::TComponent& target,
                        const std::vector<std::string>& lines, const std::string& settingsFile) {
    return SaveSettings(instance, target, module::TzunPlugin::ShortSettingsLines(lines), settingsFile);
}

}  // namespace webrill::settings

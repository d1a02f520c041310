/*
 * Loads or saves component properties line by line through one backend chosen per operation: the
 * custom store, an INI file or the registry. Run parses each settings line and asks the backend to
 * locate it. It resolves the line's dotted path to a property on the root or on an owned
 * component, and lets OnBeforeProcessSettingsItem veto it or turn it virtual. It then converts
 * between the property's value and a StoredValue. Typed backends keep integers as DWORDs and reals
 * as eight raw bytes; untyped ones keep every value as text. A failure on one line is swallowed so
 * the rest of the list still runs; only Finish during a save can throw to the caller.
 */
#include "settings/settings_store.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "abi/cp1252.h"
#include "module/thread_containers.h"
#include "platform/files.h"
#include "settings/ini_backend.h"
#include "settings/registry_backend.h"
#include "settings/text_encoding.h"

namespace webrill::settings {

namespace {

using component::PropertyInfo;
using component::PropertyKind;
using component::PropertyValue;
using component::TComponent;

// Thrown when a stored value has the wrong type or shape for its property; Run catches it and, on
// a typed backend, deletes the entry.
class ReadError : public std::runtime_error {
  public:
    ReadError() : std::runtime_error("settings value cannot be read") {}
};

// INI integers: decimal, or hexadecimal after "0x"; empty or unreadable text gives 0.
int32_t IniInteger(const std::string& text) {
    // "0x" alone (size 2) is not treated as hex; it falls to the decimal parse, which stops at 'x'
    // and gives 0. "0xFF" gives 255, and "0xFFFFFFFF" parses as unsigned and casts to -1.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* first = text.data() + (hex ? 2 : 0);
    const char* last = text.data() + text.size();
    if (hex) {
        uint32_t value = 0;
        const auto result = std::from_chars(first, last, value, 16);
        // The parse must both succeed and consume the whole text, so "12abc" gives 0, not 12.
        return result.ec == std::errc() && result.ptr == last ? static_cast<int32_t>(value) : 0;
    }
    int32_t value = 0;
    const auto result = std::from_chars(first, last, value);
    return result.ec == std::errc() && result.ptr == last ? value : 0;
}

// INI reals: "," read as the decimal point (the C locale's separator is "."); otherwise 0.
double IniReal(std::string text) {
    for (char& c : text) {
        if (c == ',') c = '.';
    }
    double value = 0;
    // "1,5" becomes "1.5" and reads as 1.5; "1.5x" is not consumed fully and gives 0.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() ? value : 0;
}

std::string RealText(double value) {
    char buffer[40];
    // Fifteen significant digits, so 0.1 writes as "0.1", and large values use an uppercase
    // exponent such as "1E+20"; 40 bytes hold the longest such form.
    std::snprintf(buffer, sizeof buffer, "%.15G", value);
    return buffer;
}

// Every line is followed by CRLF, the last one included: {"a","b"} gives "a\r\nb\r\n".
std::string LinesText(const component::StringList& lines) {
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    return text;
}

const std::string& TextOf(const StoredValue& value) {
    // Enumeration, Text, Lines and Variant values all need text, so a DWORD or binary entry for
    // them throws.
    if (value.ValueType != StoredValue::Type::Text) throw ReadError();
    return value.Data;
}

// The property a settings path names on the root, with the component that holds it.
struct Resolved {
    TComponent* Holder = nullptr;
    const PropertyInfo* Property = nullptr;
    std::string Name;
};

// For a configuration root the whole path is one property name on the root with dots made
// underscores, e.g. "Window.Left" gives "Window_Left". Otherwise each segment but the last names a
// component owned by the previous one: "Panel.Edit.Text" looks up "Panel", then "Edit" in it, and
// property "Text". A missing component returns an empty Resolved; a missing property leaves
// Property null. Run treats either as a virtual line.
Resolved Resolve(TComponent& root, const std::string& path) {
    Resolved resolved;
    if (root.IsConfigurationRoot()) {
        resolved.Name = path;
        for (char& c : resolved.Name) {
            if (c == '.') c = '_';
        }
        resolved.Holder = &root;
    } else {
        TComponent* holder = &root;
        std::string_view rest = path;
        for (size_t dot; (dot = rest.find('.')) != std::string_view::npos; rest = rest.substr(dot + 1)) {
            holder = holder->FindComponent(rest.substr(0, dot));
            if (holder == nullptr) return {};
        }
        resolved.Name = std::string(rest);
        resolved.Holder = holder;
    }
    resolved.Property = resolved.Holder->Properties().Find(resolved.Name);
    return resolved;
}

}  // namespace

// A value absent from the store leaves the property untouched; a property without a setter is
// skipped after the read.
void LoadProperty(SettingsBackend& backend, const SettingLine& line, TComponent& target,
                  const PropertyInfo& property) {
    const std::optional<StoredValue> stored = backend.Read(line);
    if (!stored) return;
    if (!property.Set) return;
    PropertyValue value;
    switch (property.Kind) {
        case PropertyKind::Integer:
            if (backend.Typed()) {
                // The unsigned DWORD is reinterpreted, so 0xFFFFFFFF loads as -1.
                if (stored->ValueType != StoredValue::Type::Dword) throw ReadError();
                value = static_cast<int32_t>(stored->Dword);
            } else {
                value = IniInteger(stored->Data);
            }
            break;
        case PropertyKind::Real:
            if (backend.Typed()) {
                // Reals must be exactly eight binary bytes: the in-memory double as SaveProperty
                // wrote it.
                if (stored->ValueType != StoredValue::Type::Binary || stored->Data.size() != 8)
                    throw ReadError();
                double real;
                std::memcpy(&real, stored->Data.data(), 8);
                value = real;
            } else {
                value = IniReal(stored->Data);
            }
            break;
        case PropertyKind::Enumeration: {
            const std::string& text = TextOf(*stored);
            // Empty text keeps the current enumeration value, no error.
            if (text.empty()) return;
            int32_t index = -1;
            // Names match case-insensitively in ASCII; the loop does not break, so when two names
            // match, the last index wins.
            for (size_t i = 0; i < property.EnumNames.size(); ++i) {
                if (abi::AsciiLowerCase(property.EnumNames[i]) == abi::AsciiLowerCase(text))
                    index = static_cast<int32_t>(i);
            }
            // A name that matches none throws; so does the decimal text SaveProperty writes for an
            // out-of-range index, e.g. "5".
            if (index < 0) throw ReadError();
            value = component::EnumValue{index};
            break;
        }
        case PropertyKind::Text:
            value = DecodeSettingText(TextOf(*stored));
            break;
        case PropertyKind::Lines:
            value = module::TThreadStringList::SplitLines(DecodeSettingText(TextOf(*stored)));
            break;
        case PropertyKind::Variant:
            // The text becomes an OLE string variant as stored, without the percent decoding Text
            // and Lines get.
            value = abi::Variant::Adopt(abi::VarOleText(TextOf(*stored)));
            break;
    }
    property.Set(target, value);
}

void SaveProperty(SettingsBackend& backend, const SettingLine& line, const TComponent& target,
                  const PropertyInfo& property) {
    // The std::get calls below expect Get to return the alternative that fits Kind; a mismatch
    // throws std::bad_variant_access, which Run catches.
    const PropertyValue value = property.Get(target);
    StoredValue stored;
    switch (property.Kind) {
        case PropertyKind::Integer:
            if (backend.Typed()) {
                stored.ValueType = StoredValue::Type::Dword;
                // Negative integers go out as two's complement: -1 is stored as 0xFFFFFFFF.
                stored.Dword = static_cast<uint32_t>(std::get<int32_t>(value));
            } else {
                stored.Data = std::to_string(std::get<int32_t>(value));
            }
            break;
        case PropertyKind::Real:
            if (backend.Typed()) {
                stored.ValueType = StoredValue::Type::Binary;
                const double real = std::get<double>(value);
                // The raw bytes of the double in host byte order, read back by memcpy in
                // LoadProperty.
                stored.Data.assign(reinterpret_cast<const char*>(&real), 8);
            } else {
                stored.Data = RealText(std::get<double>(value));
            }
            break;
        case PropertyKind::Enumeration: {
            const int32_t index = std::get<component::EnumValue>(value).Index;
            // An index in range stores its name; any other index stores its decimal number, e.g.
            // -1 gives "-1".
            stored.Data = index >= 0 && static_cast<size_t>(index) < property.EnumNames.size()
                              ? property.EnumNames[static_cast<size_t>(index)]
                              : std::to_string(index);
            break;
        }
        case PropertyKind::Text:
            stored.Data = EncodeSettingText(std::get<std::string>(value));
            break;
        case PropertyKind::Lines:
            // Lines are joined with CRLF before encoding, so the breaks become "%0D%0A";
            // LoadProperty decodes and then splits them again.
            stored.Data = EncodeSettingText(LinesText(std::get<component::StringList>(value)));
            break;
        case PropertyKind::Variant: {
            const auto& variant = std::get<abi::Variant>(value);
            // An empty or null variant removes the entry instead of writing empty text.
            if (abi::VarIsEmptyOrNull(variant.Raw())) return backend.Delete(line);
            stored.Data = abi::VarToText(variant.Raw());
            break;
        }
    }
    backend.Write(line, stored);
}

// Handles lines with no matching property, or ones the hook marked virtual, through
// OnGetPropertyValue and OnSetPropertyValue; a missing hook skips the line. On save an empty or
// null value deletes the entry. Text variants are percent-encoded and other kinds are written as
// VarToText gives them; on load the stored text is always decoded and handed over as a string
// variant.
void TSettingsStore::RunVirtualLine(SettingsBackend& backend, const SettingLine& line,
                                    const std::string& name, int32_t index, bool saving) {
    if (saving) {
        if (!OnGetPropertyValue) return;
        abi::Variant value;
        OnGetPropertyValue(name, index, value);
        if (abi::VarIsEmptyOrNull(value.Raw())) return backend.Delete(line);
        const std::string text = abi::VarToText(value.Raw());
        backend.Write(line, StoredValue{StoredValue::Type::Text, 0,
                                        abi::VarIsText(value.Raw()) ? EncodeSettingText(text) : text});
        return;
    }
    if (!OnSetPropertyValue) return;
    const std::optional<StoredValue> stored = backend.Read(line);
    if (!stored) return;
    OnSetPropertyValue(name, index, abi::Variant::Adopt(abi::VarOleText(DecodeSettingText(TextOf(*stored)))));
}

std::unique_ptr<SettingsBackend> TSettingsStore::OpenBackend(bool saving) {
    // The custom marker is checked first, so "$CUSTOM$" is never taken as a file path.
    if (INIFile == kCustomIniFile) return std::make_unique<CustomBackend>();
    std::error_code error;
    // A save uses the INI file whether or not it exists yet. A load uses it only if it exists, and
    // else falls back to the registry; a filesystem error counts as not existing.
    if (!INIFile.empty() && (saving || std::filesystem::exists(platform::PathOf(INIFile), error))) {
        return std::make_unique<IniBackend>(INIFile, INIFileSectionPrefix);
    }
    // May return null, which Run reports as false.
    return RegistryBackend::Open(RegistryRoot, SecondRegistryRoot, RegistryPath, saving);
}

bool TSettingsStore::Run(TComponent& root, bool saving) {
    // An empty list gives false before any backend is opened.
    if (Components.empty()) return false;
    std::unique_ptr<SettingsBackend> backend = OpenBackend(saving);
    if (!backend) return false;
    for (size_t index = 0; index < Components.size(); ++index) {
        const auto line = ParseSettingLine(Components[index]);
        // Lines that do not parse, or that the backend cannot locate, are skipped without effect.
        if (!line || !backend->Locate(*line, saving)) continue;
        try {
            const Resolved resolved = Resolve(root, line->Path);
            // Defaults before the hook: a found property is processed for real with its kind as
            // type; no property makes the line virtual with type -1, which stays skipped unless
            // the hook sets process and a non-negative type.
            bool process = resolved.Property != nullptr;
            bool isVirtual = !process;
            int32_t itemType = process ? static_cast<int32_t>(resolved.Property->Kind) : -1;
            if (OnBeforeProcessSettingsItem) {
                // The hook gets an empty name when no property was found.
                OnBeforeProcessSettingsItem(resolved.Property ? resolved.Name : std::string(),
                                            static_cast<int32_t>(index), process, isVirtual, itemType);
            }
            // Also skipped: a line the hook makes non-virtual although no property exists, since
            // there would be nothing to read or write.
            if (!process || itemType < 0 || (!isVirtual && resolved.Property == nullptr)) continue;
            if (isVirtual) {
                // The name passed on is the resolved one, which is empty when a component on the
                // path was missing.
                RunVirtualLine(*backend, *line, resolved.Name, static_cast<int32_t>(index), saving);
                continue;
            }
            if (saving) {
                SaveProperty(*backend, *line, *resolved.Holder, *resolved.Property);
            } else {
                LoadProperty(*backend, *line, *resolved.Holder, *resolved.Property);
            }
        } catch (const std::exception&) {
            // A value that does not read, or does not write, is removed from a typed store.
            if (backend->Typed()) {
                // Delete may throw as well; that is swallowed so the loop goes on.
                try {
                    backend->Delete(*line);
                } catch (...) {
                }
            }
        }
    }
    if (saving) {
        backend->Finish();  // a store that cannot be written says why: the caller reports it
    } else {
        // On load the values are already applied, so a failing Finish is ignored.
        try {
            backend->Finish();
        } catch (...) {
        }
    }
    // True even when every line failed.
    return true;
}

bool TSettingsStore::Load(TComponent& root) {
    return Run(root, false);
}

bool TSettingsStore::Save(TComponent& root) {
    return Run(root, true);
}

std::string TSettingsStore::Location() const {
    // Follows OpenBackend's order, but names the INI file without checking that it exists.
    if (INIFile == kCustomIniFile) return "the custom settings store";
    if (!INIFile.empty()) return INIFile;
    return "registry key \"" + RegistryPath + "\" in " +
           RegistryBackend::HiveFiles(RegistryRoot, SecondRegistryRoot);
}

}  // namespace webrill::settings

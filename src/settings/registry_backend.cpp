/*
 * Keeps settings under a base key of an emulated registry hive. Open probes the first root and
 * then the second, taking the first hive where, with full access, the key can be created (saving)
 * or is found (loading); each setting line then addresses a subkey of that base. A saving backend
 * starts a transaction in the constructor that Finish commits. Strings come back as text,
 * four-byte DWORDs as numbers and binary data as binary; any other stored value is handed on as
 * Other.
 */
#include "settings/registry_backend.h"

#include <cstring>

#include "settings/settings_store.h"

namespace webrill::settings {

namespace {

using platform::RegistryHiveName;

// Only these two roots map to a hive, so a probe of any other root fails and the second root is
// tried.
std::optional<RegistryHiveName> HiveOf(TRegistryRoot root) {
    switch (root) {
        case TRegistryRoot::rrHKEY_LOCAL_MACHINE:
            return RegistryHiveName::LocalMachine;
        case TRegistryRoot::rrHKEY_CURRENT_USER:
            return RegistryHiveName::CurrentUser;
        default:
            return std::nullopt;  // the emulation keeps no other hives
    }
}

// The key test of the probe: a save makes the key, a load only opens it; both need full access.
std::unique_ptr<platform::RegistryHive> Probe(TRegistryRoot root, const std::string& path, bool saving) {
    const auto name = HiveOf(root);
    if (!name) return nullptr;
    auto hive = platform::RegistryHive::OpenFullAccess(*name, saving);
    if (!hive) return nullptr;
    // A failure to create or look up the key counts as a failed probe instead of an error, leaving
    // the second root a chance.
    try {
        if (saving) {
            hive->CreateKey(path);
        } else if (!hive->KeyExists(path)) {
            return nullptr;
        }
    } catch (const std::exception&) {
        return nullptr;
    }
    return hive;
}

}  // namespace

std::unique_ptr<RegistryBackend> RegistryBackend::Open(TRegistryRoot root, TRegistryRoot secondRoot,
                                                       const std::string& registryPath, bool saving) {
    // rrNone as first root means no registry storage, even with a second root set.
    if (root == TRegistryRoot::rrNone) return nullptr;
    std::string base = registryPath;
    // One trailing backslash is dropped; the probe also drops one leading backslash. Example:
    // "\Software\App\" gives base "\Software\App" and probed "Software\App"; "\" gives an empty
    // path.
    if (!base.empty() && base.back() == '\\') base.pop_back();
    const std::string probed = !base.empty() && base.front() == '\\' ? base.substr(1) : base;
    if (probed.empty()) return nullptr;  // values at a hive's root would never be read back
    auto hive = Probe(root, probed, saving);
    // The second root is tried only when the first gives no hive.
    if (!hive && secondRoot != TRegistryRoot::rrNone) hive = Probe(secondRoot, probed, saving);
    if (!hive) return nullptr;
    return std::unique_ptr<RegistryBackend>(new RegistryBackend(std::move(hive), base, saving));
}

// The hive file paths of the mappable roots, joined with " or "; "no hive" when neither maps.
std::string RegistryBackend::HiveFiles(TRegistryRoot root, TRegistryRoot secondRoot) {
    std::string files;
    for (const TRegistryRoot each : {root, secondRoot}) {
        const auto name = HiveOf(each);
        if (!name) continue;
        files += (files.empty() ? "" : " or ") + platform::RegistryHive::FilePath(*name);
    }
    return files.empty() ? "no hive" : files;
}

RegistryBackend::RegistryBackend(std::unique_ptr<platform::RegistryHive> hive, std::string basePath,
                                 bool saving)
    : hive_(std::move(hive)), basePath_(std::move(basePath)) {
    // A save is one transaction, so a kill midway leaves the old or the new settings.
    if (saving) {
        hive_->Begin();
        inTransaction_ = true;
    }
}

RegistryBackend::~RegistryBackend() = default;  // an uncommitted transaction rolls back on close

std::string RegistryBackend::KeyOf(const SettingLine& line) const {
    return line.SubPath.empty() ? basePath_ : basePath_ + "\\" + line.SubPath;
}

// Saving creates the line's key; loading only tests for it; any exception from the hive reports
// the key as absent.
bool RegistryBackend::Locate(const SettingLine& line, bool saving) {
    try {
        if (saving) {
            hive_->CreateKey(KeyOf(line));
            return true;
        }
        return hive_->KeyExists(KeyOf(line));
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<StoredValue> RegistryBackend::Read(const SettingLine& line) {
    const auto value = hive_->GetValue(KeyOf(line), line.ValueName);
    if (!value) return std::nullopt;
    using Type = platform::RegistryValue::Type;
    switch (value->ValueType) {
        case Type::String:
        case Type::ExpandString:
            return StoredValue{StoredValue::Type::Text, 0, value->Data};
        case Type::Dword: {
            // A DWORD whose data is not exactly four bytes cannot be read as a number and is
            // handed on raw as Other.
            if (value->Data.size() != 4) return StoredValue{StoredValue::Type::Other, 0, value->Data};
            uint32_t dword;
            std::memcpy(&dword, value->Data.data(), 4);
            return StoredValue{StoredValue::Type::Dword, dword, {}};
        }
        case Type::Binary:
            return StoredValue{StoredValue::Type::Binary, 0, value->Data};
    }
    // Value types not listed in the switch also come back as Other with their raw data.
    return StoredValue{StoredValue::Type::Other, 0, value->Data};
}

void RegistryBackend::Write(const SettingLine& line, const StoredValue& value) {
    platform::RegistryValue stored;
    switch (value.ValueType) {
        case StoredValue::Type::Dword:
            stored.ValueType = platform::RegistryValue::Type::Dword;
            // The four bytes are copied in host order, the same order Read copies them back in.
            stored.Data.assign(reinterpret_cast<const char*>(&value.Dword), 4);
            break;
        case StoredValue::Type::Binary:
            stored.ValueType = platform::RegistryValue::Type::Binary;
            stored.Data = value.Data;
            break;
        // Text and Other values keep RegistryValue's default type and carry Data as it is.
        default:
            stored.Data = value.Data;
            break;
    }
    hive_->SetValue(KeyOf(line), line.ValueName, stored);
}

void RegistryBackend::Delete(const SettingLine& line) {
    hive_->DeleteValue(KeyOf(line), line.ValueName);
}

void RegistryBackend::Finish() {
    // Only the first Finish of a saving backend commits; later calls and loading backends do
    // nothing, and a Commit that throws leaves inTransaction_ set.
    if (inTransaction_) {
        hive_->Commit();
        inTransaction_ = false;
    }
}

}  // namespace webrill::settings

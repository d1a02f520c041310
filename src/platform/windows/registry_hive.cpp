/*
 * Backs RegistryHive with the live Windows registry, rooted at HKEY_LOCAL_MACHINE or
 * HKEY_CURRENT_USER. Each read or delete opens its key through OpenKey, which closes the key when
 * it leaves scope, while each write first creates the key. Execute does nothing, like Begin and
 * Commit.
 */
#include "platform/registry_hive.h"

#include <windows.h>

#include <stdexcept>
#include <string>

namespace webrill::platform {

// Windows' own registry. The library's texts are single-byte (Windows-1252), so keys and values go
// through the ANSI functions. Each write stands alone: Begin and Commit mark nothing here.
namespace {

HKEY RootOf(void* database) {
    return static_cast<HKEY>(database);
}

std::string Path(std::string_view key) {
    std::string path(key);
    // Leading backslashes are stripped because registry subkey paths must be relative; for
    // example, "\Software\X" becomes "Software\X".
    while (!path.empty() && path.front() == '\\')
        path.erase(0, 1);
    return path;
}

// An open key, closed on every path.
class OpenKey {
  public:
    OpenKey(HKEY root, std::string_view key, REGSAM access) {
        // A failed open is recorded rather than thrown, so callers check Open() before using
        // Get().
        status_ = RegOpenKeyExA(root, Path(key).c_str(), 0, access, &key_);
    }
    ~OpenKey() {
        // Only a successfully opened key is closed; a failed open leaves key_ null.
        if (status_ == ERROR_SUCCESS) RegCloseKey(key_);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    bool Open() const { return status_ == ERROR_SUCCESS; }
    HKEY Get() const { return key_; }

  private:
    HKEY key_ = nullptr;
    LONG status_;
};

void Check(LONG status, const char* what) {
    // Any status other than success throws, with the action named in the message.
    if (status != ERROR_SUCCESS) throw std::runtime_error(std::string("registry: cannot ") + what);
}

}  // namespace

std::string RegistryHive::FilePath(RegistryHiveName hive) {
    // Returns the root key's name; any hive other than LocalMachine names the current user.
    return hive == RegistryHiveName::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

// The bool argument is ignored. The predefined root needs no opening, so a hive is always
// returned.
std::unique_ptr<RegistryHive> RegistryHive::OpenFullAccess(RegistryHiveName hive, bool) {
    HKEY root = hive == RegistryHiveName::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    return std::unique_ptr<RegistryHive>(new RegistryHive(root));
}

RegistryHive::~RegistryHive() = default;  // the predefined roots are never closed

void RegistryHive::Execute(const char*) {}

void RegistryHive::Begin() {}

void RegistryHive::Commit() {}

bool RegistryHive::KeyExists(std::string_view key) {
    // A key counts as existing only if it can be opened for reading, so a key without read access
    // reports false.
    return OpenKey(RootOf(database_), key, KEY_READ).Open();
}

void RegistryHive::CreateKey(std::string_view key) {
    HKEY created = nullptr;
    // Creates any missing keys along the path and opens an existing key without error.
    Check(RegCreateKeyExA(RootOf(database_), Path(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_ALL_ACCESS, nullptr, &created, nullptr),
          "create a key");
    // The handle only confirms creation, so it is closed at once.
    RegCloseKey(created);
}

std::optional<RegistryValue> RegistryHive::GetValue(std::string_view key, std::string_view name) {
    OpenKey opened(RootOf(database_), key, KEY_READ);
    if (!opened.Open()) return std::nullopt;
    const std::string valueName(name);
    DWORD type = 0, size = 0;
    // The first query passes no buffer and asks only for the type and size.
    if (RegQueryValueExA(opened.Get(), valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    std::string data(size, '\0');
    if (RegQueryValueExA(opened.Get(), valueName.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The second query updates size to the bytes actually written.
    data.resize(size);
    // String values are stored with their terminating null; one trailing null is dropped so Data
    // holds only the text.
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && !data.empty() && data.back() == '\0') data.pop_back();
    // Windows' type code is cast straight into RegistryValue::Type, and SetValue casts it back the
    // same way.
    return RegistryValue{static_cast<RegistryValue::Type>(type), data};
}

void RegistryHive::SetValue(std::string_view key, std::string_view name, const RegistryValue& value) {
    // The key is created first, so writing to a new path succeeds.
    CreateKey(key);
    OpenKey opened(RootOf(database_), key, KEY_SET_VALUE);
    if (!opened.Open()) throw std::runtime_error("registry: cannot open a key for writing");
    const bool text = value.ValueType == RegistryValue::Type::String ||
                      value.ValueType == RegistryValue::Type::ExpandString;
    // String types get one null appended, the counterpart of the null GetValue removes.
    const std::string data = text ? value.Data + '\0' : value.Data;
    Check(RegSetValueExA(opened.Get(), std::string(name).c_str(), 0, static_cast<DWORD>(value.ValueType),
                         reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size())),
          "write a value");
}

void RegistryHive::DeleteValue(std::string_view key, std::string_view name) {
    OpenKey opened(RootOf(database_), key, KEY_SET_VALUE);
    // A missing key or value is ignored without error.
    if (opened.Open()) RegDeleteValueA(opened.Get(), std::string(name).c_str());
}

}  // namespace webrill::platform

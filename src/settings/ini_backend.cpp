/*
 * Keeps settings in an INI file through SimpleIni: the constructor loads the file when it exists,
 * Read, Write and Delete work on the document in memory, and Finish writes it back only after a
 * change. A setting's sub-path names its section, with backslashes turned into dots and the prefix
 * put in front. Locate always succeeds because writing creates any section. Values go in and out
 * as text.
 */
#include "settings/ini_backend.h"

// The implementation is compiled here rather than linked from the packaged library.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "platform/files.h"
#include "platform/guid.h"

namespace webrill::settings {

struct IniBackend::Document {
    CSimpleIniA ini{false, false, false};  // single-byte, one value per key, no multi-line values
    Document() { ini.SetSpaces(false); }   // "key=value"
};

// ASCII letters are lower-cased, digits kept and every other character becomes "_": "C:\Cfg\A.ini"
// gives "c__cfg_a_ini", the same name as "c:/cfg/a.ini".
std::string IniBackend::LockName(const std::string& path) {
    std::string name;
    for (char c : path) {
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        name += ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) ? lower : '_';
    }
    return name;
}

IniBackend::IniBackend(std::string path, std::string sectionPrefix)
    : path_(std::move(path)),
      prefix_(std::move(sectionPrefix)),
      lock_(LockName(path_)),
      document_(new Document) {
    std::error_code error;
    // With the error_code overload, a failed existence check counts as no file and starts an empty
    // document; only a file that exists but fails to load throws.
    if (std::filesystem::exists(platform::PathOf(path_), error) &&
        document_->ini.LoadFile(platform::PathOf(path_).c_str()) < 0) {
        throw std::runtime_error("Cannot read the settings file " + path_);
    }
}

IniBackend::~IniBackend() = default;

std::string IniBackend::SectionOf(const SettingLine& line) const {
    // Example: sub-path "Net\Proxy" with prefix "App" gives section "App.Net.Proxy"; an empty
    // sub-path gives "App.Common".
    std::string section = line.SubPath.empty() ? "Common" : line.SubPath;
    for (char& c : section) {
        if (c == '\\') c = '.';
    }
    return prefix_.empty() ? section : prefix_ + "." + section;
}

bool IniBackend::Locate(const SettingLine&, bool) {
    return true;
}

std::optional<StoredValue> IniBackend::Read(const SettingLine& line) {
    const char* value = document_->ini.GetValue(SectionOf(line).c_str(), line.ValueName.c_str(), nullptr);
    if (value == nullptr) return std::nullopt;
    return StoredValue{StoredValue::Type::Text, 0, value};
}

void IniBackend::Write(const SettingLine& line, const StoredValue& value) {
    const std::string section = SectionOf(line);
    const char* old = document_->ini.GetValue(section.c_str(), line.ValueName.c_str(), nullptr);
    // An equal value is not set again, so changed_ stays false and Finish writes nothing.
    if (old != nullptr && value.Data == old) return;
    if (document_->ini.SetValue(section.c_str(), line.ValueName.c_str(), value.Data.c_str()) < 0) {
        throw std::runtime_error("Cannot set " + line.ValueName);
    }
    changed_ = true;
}

void IniBackend::Delete(const SettingLine& line) {
    if (document_->ini.Delete(SectionOf(line).c_str(), line.ValueName.c_str())) changed_ = true;
}

void IniBackend::Finish() {
    if (!changed_) return;
    std::string text;
    // A failed save to text leaves changed_ true and the file untouched.
    if (document_->ini.Save(text) < 0) return;
    // Written beside the file and renamed over it: readers see the old file or the new one.
    const std::string temporary = path_ + ".tmp-" + platform::NewGuidText();
    try {
        platform::WriteFileDurably(temporary, text);
        std::filesystem::rename(platform::PathOf(temporary), platform::PathOf(path_));
        changed_ = false;
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(platform::PathOf(temporary), ignored);
        throw;
    }
}

}  // namespace webrill::settings

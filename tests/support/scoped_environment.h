#pragma once

#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace webrill::testing {

// Sets environment variables for the object's life and puts back what was there before (a value,
// or no variable at all), in reverse order, so that nested scopes restore each other's values.
class ScopedEnvironment {
  public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() {
        for (auto entry = saved_.rbegin(); entry != saved_.rend(); ++entry) {
            if (entry->second)
                SetVariable(entry->first, *entry->second);
            else
                UnsetVariable(entry->first);
        }
    }

    void Set(const std::string& name, const std::string& value) {
        Save(name);
        SetVariable(name, value);
    }
    void Unset(const std::string& name) {
        Save(name);
        UnsetVariable(name);
    }

  private:
#ifdef _WIN32
    static void SetVariable(const std::string& name, const std::string& value) {
        _putenv_s(name.c_str(), value.c_str());
    }
    static void UnsetVariable(const std::string& name) {
        _putenv_s(name.c_str(), "");
    }  // "" removes it
#else
    static void SetVariable(const std::string& name, const std::string& value) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    static void UnsetVariable(const std::string& name) {
        unsetenv(name.c_str());
    }
#endif
    void Save(const std::string& name) {
        const char* before = getenv(name.c_str());
        saved_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace webrill::testing

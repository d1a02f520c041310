#pragma once

#include <functional>
#include <string>

#include "rules/config_object.h"
#include "texts/text_resources.h"

namespace webrill::rules {

// What filters, items and conversions read of the plug-in instance: its current settings, its
// message table, and its log (each message written at once as an error).
struct TRuleContext {
    const TProxyCodeObject& Config;
    const texts::TTextResources& Texts;
    std::function<void(const std::string& message)> LogError;

    void Log(std::string_view format, std::initializer_list<texts::FormatArgument> arguments) const {
        if (LogError) LogError(texts::FormatMessage(format, arguments));
    }
};

}  // namespace webrill::rules

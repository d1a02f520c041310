#pragma once

#include <functional>
#include <string>

#include "platform/local_time.h"
#include "rules/config_object.h"
#include "texts/text_resources.h"

namespace webrill::rules {

using LocalTime = platform::TSystemTime;

// The settings the conversions read, converted once from the configuration object.
struct ConversionSettings {
    bool LeftTrim = false;
    bool RightTrim = false;
    std::string DateFormat = "DD.MM.YYYY";
    std::string TimeFormat = "HH\":\"NN\":\"SS";
    std::string DateTimeFormat = "DD.MM.YYYY HH\":\"NN\":\"SS";
    bool UseCurrentDate = false;
    bool UseCurrentTime = false;
    int32_t LocaleId = 1033;  // 0 for a setting that is no valid identifier
};
ConversionSettings ConversionSettingsOf(const TProxyCodeObject& config);

// What filters, items and conversions read: the settings, the message table, the log (each
// message goes to it as an error) and, for the templates that fill in today's date or time, the
// local time of the request (none: read when needed).
struct TRuleContext {
    const ConversionSettings& Settings;
    const texts::TTextResources& Texts;
    std::function<void(const std::string& message)> LogError;
    const LocalTime* Now = nullptr;

    void Log(std::string_view format, std::initializer_list<texts::FormatArgument> arguments) const {
        if (LogError) LogError(texts::FormatMessage(format, arguments));
    }
};

}  // namespace webrill::rules

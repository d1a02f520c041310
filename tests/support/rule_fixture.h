#pragma once

#include <string>
#include <vector>

#include "rules/rule_context.h"

namespace webrill::testing {

// Settings, a message table and a log that keeps what the rules write, for calling the rules as
// the plug-in instance does. The settings are read from Config when the context is made.
struct RuleFixture {
    rules::TProxyCodeObject Config;
    texts::TTextResources Texts;
    std::vector<std::string> Logged;

    rules::TRuleContext Context() {
        settings_ = rules::ConversionSettingsOf(Config);
        return {settings_, Texts, [this](const std::string& message) { Logged.push_back(message); }};
    }

  private:
    rules::ConversionSettings settings_;
};

}  // namespace webrill::testing

#include "engine/data_source_cfg.h"

#include "engine/plugin_dm.h"
#include "settings/settings_bridge.h"
#include "texts/text_resources.h"

namespace webrill::engine {

void TDataSourceCfg::Reload(int32_t moduleTypes) {
    // The configuration object belongs to the commands and the dialog; requests read only the rule
    // set made from it, which takes the place of the old one at the end.
    settings::LoadSettings(owner_, *this, owner_.Properties);
    const auto types = static_cast<TModuleTypes>(moduleTypes > 255 ? 255 : moduleTypes);
    const bool rebuildLists = (types & WR_MODULE_BIT(mttDataParser)) != 0;
    std::shared_ptr<const RuleSet> current;
    {
        std::lock_guard processing(owner_.ProcessingLock);
        current = owner_.Rules;
    }
    try {
        owner_.ReplaceRules(
            BuildRuleSet(*this, owner_.ModuleState(mttDataParser), rebuildLists ? nullptr : current.get()));
    } catch (const std::exception& error) {
        owner_.LogNow(module::kLogError,
                      texts::FormatMessage(owner_.TextResources->MsgConfigError, {error.what()}));
    }
}

}  // namespace webrill::engine

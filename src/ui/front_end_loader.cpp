/*
 * Loads the front end module and makes its front end through the module's exported creator.
 */
#include "ui/front_end_loader.h"

#include "platform/host_module.h"

namespace webrill::ui {

std::unique_ptr<IDialogFrontEnd> LoadFrontEnd(const std::string& modulePath, std::string& reason) {
    platform::ModuleHandle module = platform::LoadModule(modulePath, reason);
    if (module == nullptr) return nullptr;
    auto create =
        reinterpret_cast<TCreateDialogFrontEnd>(platform::ModuleSymbol(module, kCreateDialogFrontEnd));
    if (create == nullptr) {
        reason = modulePath + " does not export " + kCreateDialogFrontEnd;
        return nullptr;
    }
    // The creator writes its failure reason into why. Reason receives it only when no front end
    // comes back, and is empty if the creator wrote nothing.
    char why[512] = "";
    std::unique_ptr<IDialogFrontEnd> frontEnd(create(why, sizeof why));
    if (!frontEnd) reason = why;
    return frontEnd;
}

}  // namespace webrill::ui

#pragma once

#include <memory>
#include <string>

#include "ui/front_end.h"

namespace webrill::ui {

#ifdef _WIN32
inline constexpr char kFrontEndModuleName[] = "webrill-options.dll";
#else
inline constexpr char kFrontEndModuleName[] = "webrill-options.so";
#endif

// A front end made by the module at modulePath; null, with the reason, when the module is missing
// or cannot show a dialog here. The module stays loaded: Qt cannot be unloaded and loaded again
// within one process.
std::unique_ptr<IDialogFrontEnd> LoadFrontEnd(const std::string& modulePath, std::string& reason);

}  // namespace webrill::ui

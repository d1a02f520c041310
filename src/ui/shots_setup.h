#pragma once

// What the front ends' page-picture tools do before they draw: the plug-in reads the settings file
// given and, with a language file, is translated as if that file stood beside the library.
#include <cctype>
#include <filesystem>
#include <string>

namespace webrill::ui {

// From the tools' arguments (OUTPUT-FOLDER [SETTINGS.ini [LANGUAGE-FILE]]); the pictures' file name
// prefix: "dialog-", or "dialog-LANGUAGE-" when translated.
template <class Plugin>
std::string SetUpForShots(Plugin& plugin, int argc, char** argv, const char* libraryExtension) {
    plugin.CurrentIniFile = argc > 2 ? argv[2] : "";
    std::string prefix = "dialog-";
    if (argc <= 3) return prefix;
    const std::filesystem::path language = std::filesystem::absolute(argv[3]);
    plugin.ModuleFolder = language.parent_path().string() + "/";
    plugin.ModuleFileName = language.stem().string() + libraryExtension;
    plugin.MakeTranslator();
    for (char c : plugin.Language)
        prefix += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return prefix + "-";
}

}  // namespace webrill::ui

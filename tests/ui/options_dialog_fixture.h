/*
 * Each test opens forms with Open, drives them through scripted answers, and reads the INI file
 * directly with StoredKeys or Stored to see what OK saved. Attribute reaches one node of the item
 * tree by its item and attribute positions. The members depend on each other in declaration order:
 * temp first, then the INI path inside it, then the plug-in, whose paths the constructor points
 * there.
 */
#pragma once

// An options dialog on an instance whose settings file and module folder are in a temporary folder,
// with scripted services.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/plugin_dm.h"
#include "rules/config_object.h"
#include "settings/text_encoding.h"
#include "support/scripted_services.h"
#include "support/temp_folder.h"
#include "ui/options_dialog.h"

namespace webrill::ui {

class OptionsDialogTest : public ::testing::Test {
  protected:
    OptionsDialogTest() : plugin(Record()) {
        plugin.CurrentIniFile = ini.string();
        // The module folder is given with a trailing slash.
        plugin.ModuleFolder = temp.Path().string() + "/";
        plugin.ModuleFileName = "webrill.so";
    }
    static TPluginCallRec Record() {
        TPluginCallRec rec{};
        rec.RecSize = sizeof rec;
        rec.InstanceId = 77;
        return rec;
    }
    std::unique_ptr<TfrmOption> Open() {
        // The form gets the plug-in's settings lines, this regular-expression error template and
        // the scripted services. It is shown before it is returned.
        auto form = std::make_unique<TfrmOption>(plugin, rules::PluginSettingsLines(),
                                                 "An invalid regular expression "
                                                 "%s [%s]. Please, use valid regexp syntax.",
                                                 services);
        form->Show();
        return form;
    }
    // The INI file's keys in order.
    std::vector<std::string> StoredKeys() {
        std::vector<std::string> keys;
        std::ifstream file(ini);
        for (std::string line; std::getline(file, line);) {
            const size_t equals = line.find('=');
            if (equals != std::string::npos) keys.push_back(line.substr(0, equals));
        }
        return keys;
    }
    std::string Stored(const std::string& key) {
        std::ifstream file(ini);
        for (std::string line; std::getline(file, line);) {
            // The match is a prefix test on key plus "=". So "Open files dir" does not match the
            // line "Open files dir filter index=3". The first matching line's value is decoded,
            // and a key that is absent yields "(none)".
            if (line.rfind(key + "=", 0) == 0)
                return settings::DecodeSettingText(line.substr(key.size() + 1));
        }
        return "(none)";
    }
    TTreeNode& Attribute(TfrmOption& form, size_t item, size_t attribute) {
        // at() throws on an item or attribute index out of range.
        return *form.Control<TItemTree>("Param")->Root->Children.at(item)->Children.at(attribute);
    }

    // temp is declared first so that ini, and the paths set in the constructor, can use its
    // folder.
    testing::TempFolder temp;
    std::filesystem::path ini = temp / "webrill.ini";
    engine::TaPlugin plugin;
    testing::ScriptedServices services;
};

}  // namespace webrill::ui

// The dialog's file dialogs: where they open, what they remember, and saving over a file.
#include <gtest/gtest.h>

#include "platform/files.h"
#include "ui/filter_grid.h"
#include "ui/options_dialog_fixture.h"

namespace webrill::ui {
namespace {

using testing::ReadFile;

TEST_F(OptionsDialogTest, FileDialogsOpenWhereTheLastFileWasChosenAndRememberIt) {
    const auto folder = temp.Path() / platform::PathOf("rules dä");
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "a.flt") << "Contains\tText\tx\tParse\r\n";
    std::ofstream(folder / "a.bnd") << "T|t|5|Integer|||||42|||\r\n";
    auto form = Open();
    // First opens: the module folder, each list's own filter.
    services.Files = {platform::Utf8Of(folder / "a.flt")};
    services.ChosenFilters = {3};
    form->Command("btnFilterOpen");
    EXPECT_EQ(services.FileChoices.back().InitialFolder, plugin.ModuleFolder);
    EXPECT_EQ(services.FileChoices.back().FilterIndex, 2);
    // The next open dialog, for items this time, opens where the user was, with the filter left.
    services.Files = {platform::Utf8Of(folder / "a.bnd")};
    form->Command("btnOpen");
    EXPECT_EQ(services.FileChoices.back().InitialFolder, platform::Utf8Of(folder));
    EXPECT_EQ(services.FileChoices.back().FilterIndex, 3);
    // The save dialog keeps its own.
    services.Files = {(temp / "saved.bnd").string()};
    form->Command("btnSave");
    EXPECT_EQ(services.FileChoices.back().InitialFolder, plugin.ModuleFolder);
    EXPECT_EQ(services.FileChoices.back().FilterIndex, 1);
    // OK stores the choices with the other settings; the next dialog starts from them.
    form->Command("btnOK");
    form->Close(ModalResult::OK);
    EXPECT_EQ(Stored("Open files dir"), platform::Utf8Of(folder / "a.bnd"));
    EXPECT_EQ(Stored("Open files dir filter index"), "3");
    EXPECT_EQ(Stored("Save files dir"), (temp / "saved.bnd").string());
    auto next = Open();
    services.Files = {std::nullopt};
    next->Command("btnFilterOpen");
    EXPECT_EQ(services.FileChoices.back().InitialFolder, platform::Utf8Of(folder));
    EXPECT_EQ(services.FileChoices.back().FilterIndex, 3);
}

TEST_F(OptionsDialogTest, SavingTakesANewNameAndAsksBeforeReplacingAFile) {
    auto form = Open();
    form->Command("btnAddFilter");
    const auto file = temp / "new.flt";
    services.Files = {file.string()};
    form->Command("btnFilterSave");
    EXPECT_TRUE(services.Prompts.empty());  // a new name is taken without a question
    EXPECT_EQ(ReadFile(file), "Disabled\tText\t\tIgnore\r\n");
    const struct {
        bool replace;
        const char* expected;
    } cases[] = {{false, "kept"}, {true, "Disabled\tText\t\tIgnore\r\n"}};
    for (const auto& c : cases) {
        std::ofstream(file, std::ios::trunc) << "kept";
        services.Files = {file.string()};
        services.Answers = {c.replace};
        form->Command("btnFilterSave");
        EXPECT_EQ(services.Prompts.back(), file.string() + " already exists. Do you want to replace it?");
        EXPECT_EQ(ReadFile(file), c.expected) << c.replace;
    }
    // The items' save asks the same.
    services.Inputs = {"Item"};
    form->Command("btnAdd");
    std::ofstream(temp / "items.bnd") << "kept";
    services.Files = {(temp / "items.bnd").string()};
    services.Answers = {false};
    form->Command("btnSave");
    EXPECT_EQ(ReadFile(temp / "items.bnd"), "kept");
}

TEST_F(OptionsDialogTest, FilesThatCannotBeWrittenOrReadAreReported) {
    auto form = Open();
    form->Command("btnAddFilter");
    services.Inputs = {"Item"};
    form->Command("btnAdd");
    const std::string missingFolder = (temp / "no such folder" / "x").string();
    services.Files = {missingFolder + ".flt", missingFolder + ".bnd", missingFolder + ".flt"};
    form->Command("btnFilterSave");
    form->Command("btnSave");
    form->Command("btnFilterOpen");
    EXPECT_EQ(services.Warnings,
              (std::vector<std::string>{"Cannot create file \"" + missingFolder + ".flt\"",
                                        "Cannot create file \"" + missingFolder + ".bnd\"",
                                        "Cannot open file \"" + missingFolder + ".flt\""}));
}

}  // namespace
}  // namespace webrill::ui

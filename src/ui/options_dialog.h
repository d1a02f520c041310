#pragma once

#include <memory>
#include <string>
#include <vector>

#include "module/plugin.h"
#include "ui/controls.h"
#include "ui/dialog_services.h"
#include "ui/file_chooser.h"
#include "ui/front_end.h"
#include "ui/item_editor.h"

namespace webrill::ui {

inline constexpr int32_t kNoTranslationTag = 9999;

// The side bar text: a line without a leading space starts a group; " Caption;icon" is an entry.
std::vector<SideBarEntry> ParseSideBar(std::string_view text);

// The options dialog as a headless model: every control as a named component of the form (the
// names the settings list addresses), and every behaviour; the user is reached only through the
// services. A front end draws it and forwards clicks and edits.
class TfrmOption : public TControl, public IOptionsDialog {
  public:
    TfrmOption(module::TzunPlugin& instance, std::vector<std::string> settingsLines,
               std::string regExpErrorFormat, IDialogServices& services);
    const char* ClassName() const override { return "TfrmOption"; }

    // The control of that name and class (nullptr when there is none).
    template <class T>
    T* Control(std::string_view name) const {
        return dynamic_cast<T*>(FindComponent(name));
    }
    TParserItemEditor& Items() { return *items_; }
    const std::vector<SideBarEntry>& SideBar() const { return sideBar_; }
    std::string CreationError;  // an error met while the dialog was made, shown by the front end

    void Show();
    // Selects side-bar entry n (group n / 10, entry n % 10); nothing when there is no such entry.
    void SelectEntry(int n) override;
    void ClickOK();
    void ClickCancel();
    // Saves all settings (OK) or only the placement (otherwise); errors are shown to the user.
    void Close(ModalResult result);

    void ResponseTypeChanged();
    void AddFilter();
    void DeleteFilter();
    void UpdateFilterButtons();
    void LoadFilters();
    void SaveFilters();
    // Button placement of the bottom panel and of a page's load/save buttons for a panel width.
    void PlaceBottomButtons(int32_t panelWidth);
    static void PlaceFileButtons(TButton& load, TButton& save, int32_t panelWidth);
    std::string DialogText(const std::string& name) const;

    // What a front end calls.
    TControl& FormControl() override { return *this; }
    TControl* FindControl(std::string_view name) override {
        return dynamic_cast<TControl*>(FindComponent(name));
    }
    const std::vector<SideBarEntry>& Entries() const override { return sideBar_; }
    void Command(std::string_view name) override;
    void SelectNode(TTreeNode* node) override;
    void ClickValue(TTreeNode& node) override { items_->ClickValue(node); }
    void ChangeValue(TTreeNode& node, const std::string& value) override { items_->ChangeValue(node, value); }
    bool NodeValue(const std::string& nodeText, NodeAnchor& anchor) override {
        return ReadAnchor(nodeText, anchor);
    }
    std::string Text(const std::string& name) const override { return DialogText(name); }
    std::string ErrorToShow() const override { return CreationError; }
    std::vector<std::string> FilterChoices(size_t column) const override;
    int FilterChoiceIndex(size_t row, size_t column) const override;
    void ChooseFilter(size_t row, size_t column, int index) override;
    DialogLook Look() const override { return look_; }
    // The help file (the library's path with ".html") at the section of the page shown.
    void ShowHelp();
    std::string HelpFile() const;
    std::string HelpAnchor() const;

  private:
    template <class T>
    T& Make(const std::string& name, const std::string& caption = {}, int32_t tag = 0);
    void MakeGeneralPage();
    void MakeFilterPage();
    void MakeItemPage();
    void MakeFormatPage();
    void MakeResponsePage();
    void MakeDialogTexts();
    void Create();
    void TranslateForm();
    TFilterGrid::Row* FilterRow(size_t row) const;

    module::TzunPlugin& instance_;
    const std::vector<std::string> settingsLines_;
    const std::string regExpErrorFormat_;
    IDialogServices& services_;
    std::vector<SideBarEntry> sideBar_;
    std::unique_ptr<FileChooser> files_;
    std::unique_ptr<TParserItemEditor> items_;
    DialogLook look_;
};

}  // namespace webrill::ui

#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "component/component.h"

namespace webrill::ui {

// What every visible part of the dialog has. Captions and hints are the texts a translator sees.
class TControl : public component::TComponent {
  public:
    using TComponent::TComponent;
    const char* ClassName() const override { return "TControl"; }
    const component::PropertyTable& Properties() const override;

    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    bool Visible = true;
    bool Enabled = true;
    std::string Caption;
    std::string Hint;
};

class TLabel : public TControl {
  public:
    using TControl::TControl;
    const char* ClassName() const override { return "TLabel"; }
};

class TButton : public TControl {
  public:
    using TControl::TControl;
    const char* ClassName() const override { return "TButton"; }
};

class TCheckBox : public TControl {
  public:
    using TControl::TControl;
    const char* ClassName() const override { return "TCheckBox"; }
    const component::PropertyTable& Properties() const override;
    bool Checked = false;
};

class TEdit : public TControl {
  public:
    using TControl::TControl;
    const char* ClassName() const override { return "TEdit"; }
    const component::PropertyTable& Properties() const override;
    std::string Text;
};

// A number with bounds (none when both are 0); Hexadecimal only changes how it is shown.
class TSpinEdit : public TControl {
  public:
    using TControl::TControl;
    const char* ClassName() const override { return "TSpinEdit"; }
    const component::PropertyTable& Properties() const override;
    double Value = 0;
    double MinValue = 0, MaxValue = 0;
    bool Hexadecimal = false;
};

// A drop-down list; ItemIndex -1 is no selection.
class TComboBox : public TControl {
  public:
    using TControl::TControl;
    const char* ClassName() const override { return "TComboBox"; }
    const component::PropertyTable& Properties() const override;
    component::StringList Items;
    int32_t ItemIndex = -1;
};

class TMemo : public TControl {
  public:
    using TControl::TControl;
    const char* ClassName() const override { return "TMemo"; }
    const component::PropertyTable& Properties() const override;
    component::StringList Lines;
};

// A page book whose pages are selected by name.
class TPageBook : public TControl {
  public:
    using TControl::TControl;
    const char* ClassName() const override { return "TPageBook"; }
    const component::PropertyTable& Properties() const override;
    component::StringList Pages;
    std::string ActivePage;
};

// The filter grid: four columns of texts; each choice column offers its choices. The rows hold the
// choices' own (English) texts, which the settings and filter files keep; Columns and ComboItems
// are what the grid shows, translated with the form.
class TFilterGrid : public TControl {
  public:
    using TControl::TControl;
    const char* ClassName() const override { return "TFilterGrid"; }
    const component::PropertyTable& Properties() const override;
    using Row = std::array<std::string, 4>;
    std::vector<Row> Rows;  // data rows; the header row is not stored
    int32_t CurrentRow = -1;
    component::StringList Columns;     // the header captions
    component::StringList ComboItems;  // the choices of the choice columns, one after the other
};

// A node of the item tree; its text may hold <A href="..."> values.
struct TTreeNode {
    std::string Text;
    TTreeNode* Parent = nullptr;
    std::vector<std::unique_ptr<TTreeNode>> Children;
    bool Expanded = false;

    TTreeNode* Add(std::string text);
};

class TItemTree : public TControl {
  public:
    using TControl::TControl;
    const char* ClassName() const override { return "TItemTree"; }
    std::unique_ptr<TTreeNode> Root;  // made with the first item
    TTreeNode* Selected = nullptr;
    // The node's level: 0 the root, 1 an item, 2 an attribute; -1 for none.
    int Level(const TTreeNode* node) const;
};

// An open or save file dialog's settings.
class TFileDialog : public component::TComponent {
  public:
    using TComponent::TComponent;
    const char* ClassName() const override { return "TFileDialog"; }
    const component::PropertyTable& Properties() const override;
    std::string FileName;
    int32_t FilterIndex = 1;
    std::string Filter;
};

// A menu item that only carries a text (the dialog's prompts and warnings).
class TMenuItem : public component::TComponent {
  public:
    using TComponent::TComponent;
    const char* ClassName() const override { return "TMenuItem"; }
    const component::PropertyTable& Properties() const override;
    std::string Caption;
};

}  // namespace webrill::ui

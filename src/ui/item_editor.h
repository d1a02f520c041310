#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ui/controls.h"
#include "ui/dialog_services.h"
#include "ui/file_chooser.h"

namespace webrill::ui {

// An <A href="..."> value in a node text.
struct NodeAnchor {
    std::string Href;
    std::string Class;  // "LIST", "SPIN" or empty
    std::string Props;  // the LIST's choices, "|"-separated
    std::string Value;  // unescaped
};
// The node's first anchor; false when it has none.
bool ReadAnchor(const std::string& nodeText, NodeAnchor& anchor);
std::string HtmlEscapeValue(std::string_view text);
std::string HtmlUnescapeValue(std::string_view text);

// The list of parser type names, shared by all dialogs; translated in place as one text.
std::string& ParserTypeList();
inline constexpr std::string_view kDataTypeList =
    "String|Memo|Bytes|Blob|Boolean|Float|Smallint|Word|Integer|Date|Time|DateTime|DWord|Byte|Shortint|Int64|"
    "Currency|";

// The parser item editor: the item tree, its buttons and file commands.
class TParserItemEditor {
  public:
    struct Parts {
        TItemTree& Tree;
        TButton& DeleteButton;
        TButton& SaveButton;
        IDialogServices& Services;
        // The dialog text of that name ("ITEMS1", "ItemName", "MsgAttention", ...).
        std::function<std::string(const std::string& name)> Text;
        std::string RegExpErrorFormat;  // the instance's MsgRegExpError
        FileChooser& Files;
    };
    explicit TParserItemEditor(Parts parts) : p_(std::move(parts)) {}

    struct ItemFields {
        std::string Caption, Name, ParserType, DataType, Position, Length, Delimiter, Ordinal, Default,
            Pattern, Entrance;
    };
    // The item list text into the tree, after what is there.
    void ReadItemList(std::string_view text);
    // The tree as item list text.
    std::string WriteItemList() const;
    void AddItem(const ItemFields& fields);
    void UpdateButtons();

    // The commands of the buttons and the context menu.
    void AddItemCommand();
    void DeleteItemCommand();
    void ChangeDescription();
    void ClearItems(bool ask);
    void LoadItems();
    void SaveItems(std::string& paramHint);
    // A click on a value: values without a class are edited through the input box.
    void ClickValue(TTreeNode& node);
    // A value the tree changed itself (drop-down list, spin editor) or the input box gave.
    void ChangeValue(TTreeNode& node, const std::string& value);

  private:
    TTreeNode* SelectedItem() const;
    void AddTypeNodes(TTreeNode& item, int type, const ItemFields& fields);
    void SetAnchorValue(TTreeNode& node, const std::string& value);
    // Checks a changed value and applies what follows from it; false puts the old value back.
    bool AcceptChange(TTreeNode& node, const std::string& href, const std::string& newValue);
    std::string Label(const char* name) const { return p_.Text(name); }

    Parts p_;
};

}  // namespace webrill::ui

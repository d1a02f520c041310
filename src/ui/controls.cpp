/*
 * Builds each control's property table, the list of named fields bound to members by kind, and the
 * item tree's node helpers. Each table is a function-local static, built once on its first call,
 * and names its base class's table first, so a subclass lists only its own fields. Members left
 * out of a table, such as TSpinEdit's Hexadecimal, TPageBook's Pages, TFilterGrid's Rows and
 * TFileDialog's Filter, are not among its properties. TLabel, TButton and TItemTree have no
 * override and use TControl's table.
 */
#include "ui/controls.h"

namespace webrill::ui {

using component::PropertyTable;

const PropertyTable& TControl::Properties() const {
    using T = TControl;
    // The first argument lists the parent tables, so every control's table reaches TComponent's
    // through this one.
    static const PropertyTable table({&TComponent::Properties()},
                                     {
                                         component::IntegerProperty("Left", &T::Left),
                                         component::IntegerProperty("Top", &T::Top),
                                         component::IntegerProperty("Width", &T::Width),
                                         component::IntegerProperty("Height", &T::Height),
                                         component::BooleanProperty("Visible", &T::Visible),
                                         component::BooleanProperty("Enabled", &T::Enabled),
                                         component::TextProperty("Caption", &T::Caption),
                                         component::TextProperty("Hint", &T::Hint),
                                     });
    return table;
}

const PropertyTable& TCheckBox::Properties() const {
    // Only Checked is added here; the position, size, Caption and Hint come from TControl's table.
    static const PropertyTable table({&TControl::Properties()},
                                     {component::BooleanProperty("Checked", &TCheckBox::Checked)});
    return table;
}

const PropertyTable& TEdit::Properties() const {
    static const PropertyTable table({&TControl::Properties()},
                                     {component::TextProperty("Text", &TEdit::Text)});
    return table;
}

const PropertyTable& TSpinEdit::Properties() const {
    using T = TSpinEdit;
    static const PropertyTable table({&TControl::Properties()},
                                     {
                                         component::RealProperty("Value", &T::Value),
                                         component::RealProperty("MinValue", &T::MinValue),
                                         component::RealProperty("MaxValue", &T::MaxValue),
                                     });
    return table;
}

const PropertyTable& TComboBox::Properties() const {
    using T = TComboBox;
    // The whole Items list is one Lines property, and ItemIndex keeps -1 for no selection.
    static const PropertyTable table({&TControl::Properties()},
                                     {
                                         component::LinesProperty("Items", &T::Items),
                                         component::IntegerProperty("ItemIndex", &T::ItemIndex),
                                     });
    return table;
}

const PropertyTable& TMemo::Properties() const {
    static const PropertyTable table({&TControl::Properties()},
                                     {component::LinesProperty("Lines", &TMemo::Lines)});
    return table;
}

const PropertyTable& TPageBook::Properties() const {
    static const PropertyTable table({&TControl::Properties()},
                                     {component::TextProperty("ActivePage", &TPageBook::ActivePage)});
    return table;
}

const PropertyTable& TFilterGrid::Properties() const {
    using T = TFilterGrid;
    // The shown header captions and choices are the listed fields; the data Rows, which keep
    // English texts, are not.
    static const PropertyTable table({&TControl::Properties()},
                                     {
                                         component::LinesProperty("Columns", &T::Columns),
                                         component::LinesProperty("ComboItems", &T::ComboItems),
                                     });
    return table;
}

const PropertyTable& TFileDialog::Properties() const {
    using T = TFileDialog;
    // File dialogs are components, not controls, so their table builds on TComponent's and has no
    // position, Caption or Hint.
    static const PropertyTable table({&TComponent::Properties()},
                                     {
                                         component::TextProperty("FileName", &T::FileName),
                                         component::IntegerProperty("FilterIndex", &T::FilterIndex),
                                     });
    return table;
}

const PropertyTable& TMenuItem::Properties() const {
    static const PropertyTable table({&TComponent::Properties()},
                                     {component::TextProperty("Caption", &TMenuItem::Caption)});
    return table;
}

// Children owns the new node through unique_ptr. The returned pointer stays valid when the vector
// grows, because reallocation moves the pointers, not the nodes.
TTreeNode* TTreeNode::Add(std::string text) {
    auto node = std::make_unique<TTreeNode>();
    node->Text = std::move(text);
    node->Parent = this;
    Children.push_back(std::move(node));
    return Children.back().get();
}

// Counts the steps up the Parent chain. A node under an item under the root takes three steps, so
// -1 + 3 = 2. The root gives 0, and null gives -1.
int TItemTree::Level(const TTreeNode* node) const {
    int level = -1;
    for (; node != nullptr; node = node->Parent)
        ++level;
    return level;
}

}  // namespace webrill::ui

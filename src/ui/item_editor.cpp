/*
 * Keeps parser items as a tree of node texts and converts them to and from the "|"-separated item
 * list text. Each item is a bold caption under a shared root, with one child node per value. The
 * value is kept only in that child's anchor, along with its href, class and props. ReadItemList
 * and AddItem build the nodes, and WriteItemList reads them back through ReadAnchor in a fixed
 * attribute order. The commands edit the tree through the dialog services and the file chooser.
 * ChangeValue applies an edit, and AcceptChange can reject it so the old value is put back.
 */
#include "ui/item_editor.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "abi/cp1252.h"
#include "platform/files.h"
#include "rules/regex.h"
#include "rules/text_tokens.h"
#include "texts/text_resources.h"

namespace webrill::ui {

namespace {

// Shown in place of an empty value so the anchor still has text. ClickValue offers it as an empty
// input, and ChangeValue stores an empty input as this mark.
constexpr char kEmptyMark[] = "?";

std::string Lower(std::string_view text) {
    return abi::AsciiLowerCase(text);
}

// Searches a lowercased copy so the attribute name matches in any case, but copies the value from
// the original tag so its case is kept. The value runs to the next quote, or to the end when none
// follows. Example: tag <A HREF="Name" with name href gives Name.
std::string Attribute(std::string_view tag, std::string_view name) {
    const std::string lower = Lower(tag);
    const size_t at = lower.find(std::string(name) + "=\"");
    if (at == std::string::npos) return {};
    const size_t start = at + name.size() + 2;
    const size_t end = tag.find('"', start);
    return std::string(
        tag.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

// Drops <b> and </b> in any case and keeps every other character. Each step lowercases a
// four-character window so both tags are checked from one copy. Example: "<B>Host</b>" gives
// "Host".
std::string WithoutBold(std::string_view text) {
    std::string result;
    for (size_t i = 0; i < text.size();) {
        const std::string rest = Lower(text.substr(i, 4));
        if (rest.starts_with("<b>")) {
            i += 3;
        } else if (rest == "</b>") {
            i += 4;
        } else {
            result += text[i++];
        }
    }
    return result;
}

// Tokens are counted from 1, so type 0 is the first name. A type past the end of the list gives an
// empty string, which is what the search loops stop on.
std::string TypeName(int type) {
    return rules::NthToken(ParserTypeList(), "|", type + 1, false);
}

// A parser type field: a decimal number, else the position of the exact name in the list, else 0.
int ParserTypeOf(const std::string& field) {
    int value = 0;
    const auto read = std::from_chars(field.data(), field.data() + field.size(), value);
    // The whole field must parse as a number, and from_chars accepts a leading minus. "3" gives 3
    // and "-1" gives -1, while "3x" falls through to the name search. "Delimited" then gives 4,
    // its position in the list.
    if (!field.empty() && read.ec == std::errc() && read.ptr == field.data() + field.size()) return value;
    for (int type = 0; !TypeName(type).empty(); ++type) {
        if (TypeName(type) == field) return type;
    }
    return 0;
}

// Also true for an empty text, so the number() fallback in AddTypeNodes keeps an empty value
// instead of replacing it.
bool IsDigitsAndMinus(std::string_view text) {
    return text.find_first_not_of("0123456789-") == std::string_view::npos;
}

// Stricter than IsDigitsAndMinus: it needs at least one digit and allows no minus, so "" and "-1"
// both fail.
bool IsDecimal(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A name made from a caption: ASCII capitals, digits, "-", "_"; spaces become "_".
std::string NameFromCaption(std::string_view caption) {
    std::string name;
    for (char c : caption) {
        // Lowercase ASCII letters become capitals by subtracting 32. Any other character except
        // space, such as "#" or a non-ASCII byte, is dropped. Example: "Item #1" gives ITEM_1.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            name += c;
        } else if (c == ' ') {
            name += '_';
        }
    }
    return name;
}

// Builds the text ReadAnchor parses: the label, then an underlined anchor whose class and props
// attributes appear only when given. The value is escaped so it cannot close the tag early, but
// props are inserted as they are.
std::string ValueNode(const std::string& label, const char* href, const char* cls, const std::string& props,
                      const std::string& value) {
    std::string text = label + " : <U><A href=\"" + href + "\"";
    if (*cls) text += std::string(" class=\"") + cls + "\"";
    if (!props.empty()) text += " props=\"" + props + "\"";
    return text + ">" + HtmlEscapeValue(value) + "</A></u>";
}

}  // namespace

// A function-local static, so every caller shares the same text and may overwrite it.
// TranslateForm replaces it with its translation in place.
std::string& ParserTypeList() {
    static std::string list =
        "None|Http header field|Query string field|Fixed position|Delimited|Default value|Regular expression";
    return list;
}

// Escapes the four characters that could break the anchor markup; HtmlUnescapeValue turns back
// exactly these.
std::string HtmlEscapeValue(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// Only the four entities HtmlEscapeValue produces are turned back, and any other "&" sequence is
// copied unchanged. Escaping and then unescaping therefore returns the original text.
std::string HtmlUnescapeValue(std::string_view text) {
    std::string plain;
    for (size_t i = 0; i < text.size();) {
        static constexpr std::pair<std::string_view, char> kEntities[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
        bool replaced = false;
        for (const auto& [entity, c] : kEntities) {
            if (text.substr(i, entity.size()) == entity) {
                plain += c;
                i += entity.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) plain += text[i++];
    }
    return plain;
}

// Finds the first "<a " in a lowercased copy, then the next '>', then the first "</a>" after it.
// Positions found in the copy are used on the original text. When any part is missing it returns
// false and leaves anchor untouched.
bool ReadAnchor(const std::string& nodeText, NodeAnchor& anchor) {
    const std::string lower = Lower(nodeText);
    const size_t open = lower.find("<a ");
    if (open == std::string::npos) return false;
    const size_t tagEnd = nodeText.find('>', open);
    const size_t close = lower.find("</a>", tagEnd);
    if (tagEnd == std::string::npos || close == std::string::npos) return false;
    const std::string_view tag = std::string_view(nodeText).substr(open, tagEnd - open);
    anchor.Href = Attribute(tag, "href");
    anchor.Class = Attribute(tag, "class");
    anchor.Props = Attribute(tag, "props");
    anchor.Value = HtmlUnescapeValue(std::string_view(nodeText).substr(tagEnd + 1, close - tagEnd - 1));
    return true;
}

// Finds the anchor the same way ReadAnchor does and replaces only the text between '>' and "</a>".
// The label, href, class and props stay, and a node without a complete anchor is left as it is.
void TParserItemEditor::SetAnchorValue(TTreeNode& node, const std::string& value) {
    const std::string lower = Lower(node.Text);
    const size_t open = lower.find("<a ");
    if (open == std::string::npos) return;
    const size_t tagEnd = node.Text.find('>', open);
    const size_t close = lower.find("</a>", tagEnd);
    if (tagEnd == std::string::npos || close == std::string::npos) return;
    node.Text.replace(tagEnd + 1, close - tagEnd - 1, HtmlEscapeValue(value));
}

// Each line is one item. Bars become line breaks so SplitRuleLines cuts the line into fields, and
// only after that is "[7C]" turned back into "|", so an escaped bar stays inside its field.
void TParserItemEditor::ReadItemList(std::string_view text) {
    for (const std::string& line : rules::SplitRuleLines(text)) {
        std::vector<std::string> fields =
            rules::SplitRuleLines(rules::ReplaceAll(rules::ReplaceAll(line, "|", "\r"), "[7C]", "|"));
        // Lines with 8 or fewer fields are skipped. Lines with 9 or 10 fields are padded to 11 and
        // given pattern "(.+)" and entrance 1, which replaces a tenth field if there is one.
        if (fields.size() <= 8) continue;
        if (fields.size() < 11) {
            fields.resize(11);
            fields[9] = "(.+)";
            fields[10] = "1";
        }
        AddItem({fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], fields[7],
                 fields[8], fields[9], fields[10]});
    }
}

// Creates the root on first use. It then adds the item as a bold caption with its four common
// value nodes and the nodes of its type, and expands and selects it.
void TParserItemEditor::AddItem(const ItemFields& fields) {
    TItemTree& tree = p_.Tree;
    if (!tree.Root) {
        tree.Root = std::make_unique<TTreeNode>();
        tree.Root->Text = "<B>" + Label("ITEMS1") + "</B>";
    }
    TTreeNode& item = *tree.Root->Add("<B>" + fields.Caption + "</B>");
    std::string name = fields.Name;
    if (name.empty()) name = NameFromCaption(fields.Caption);
    // The last fallback is ITEM plus the new item's zero-based position. Example: a third item
    // whose caption is "***" and whose name is empty becomes ITEM2.
    if (name.empty()) name = "ITEM" + std::to_string(tree.Root->Children.size() - 1);
    // A type the lists do not know is shown, and written back, as it is stored.
    const int type = ParserTypeOf(fields.ParserType);
    // A number past the end of the list, such as 12, has no name and is shown as "12". A name that
    // is not in the list parses as 0 and is shown as the first name.
    const std::string typeName = TypeName(type).empty() ? fields.ParserType : TypeName(type);
    item.Add(ValueNode(Label("ItemName"), "name", "", "", name));
    // The LIST class carries the type names as props. A choice made there comes back through
    // ChangeValue as the chosen name.
    item.Add(ValueNode(Label("ItemType"), "parsertype", "LIST", ParserTypeList(), typeName));
    item.Add(ValueNode(Label("ItemDataType"), "datatype", "LIST", std::string(kDataTypeList),
                       fields.DataType.empty() ? "String" : fields.DataType));
    item.Add(ValueNode(Label("ItemDefault"), "default", "", "", fields.Default));
    AddTypeNodes(item, type, fields);
    tree.Root->Expanded = true;
    item.Expanded = true;
    tree.Selected = &item;
}

// Adds the nodes of types 3, 4 and 6 (fixed position, delimited, regular expression in
// ParserTypeList); other types get none. A SPIN value with characters other than digits and minus
// signs is replaced by the fallback, so position "abc" shows 0, while an empty value stays empty.
void TParserItemEditor::AddTypeNodes(TTreeNode& item, int type, const ItemFields& fields) {
    auto number = [](const std::string& value, const char* fallback) {
        return IsDigitsAndMinus(value) ? value : std::string(fallback);
    };
    switch (type) {
        case 3:
            item.Add(ValueNode(Label("ItemFixPos"), "fixpos", "SPIN", "", number(fields.Position, "0")));
            item.Add(ValueNode(Label("ItemFixedLen"), "fixlen", "SPIN", "", number(fields.Length, "0")));
            break;
        case 4:
            item.Add(ValueNode(Label("ItemFieldsDel"), "enumsep", "", "", fields.Delimiter));
            item.Add(ValueNode(Label("ItemDelPos"), "enumpos", "SPIN", "", number(fields.Ordinal, "0")));
            break;
        case 6:
            item.Add(ValueNode(Label("ItemRegExp"), "regexp", "", "", fields.Pattern));
            item.Add(
                ValueNode(Label("ItemRegExpPos"), "regexpcnt", "SPIN", "", number(fields.Entrance, "1")));
            break;
        default:
            break;
    }
}

// Writes one line per item: the caption without bold, then the ten attributes in the order
// ReadItemList reads them, each followed by "|", and finally CR LF. An attribute with no node,
// such as fixpos on a delimited item, is written empty.
std::string TParserItemEditor::WriteItemList() const {
    static constexpr const char* kAttributes[] = {"name",    "parsertype", "datatype", "fixpos", "fixlen",
                                                  "enumsep", "enumpos",    "default",  "regexp", "regexpcnt"};
    std::string text;
    if (!p_.Tree.Root) return text;
    for (const auto& item : p_.Tree.Root->Children) {
        // "|" travels as "[7C]" in the caption too: the reader turns it back.
        text += rules::ReplaceAll(WithoutBold(item->Text), "|", "[7C]") + "|";
        for (const char* attribute : kAttributes) {
            std::string value;
            for (const auto& child : item->Children) {
                NodeAnchor anchor;
                if (ReadAnchor(child->Text, anchor) && Lower(anchor.Href) == attribute) {
                    value = anchor.Value;
                    break;
                }
            }
            if (std::string_view(attribute) == "parsertype") {
                // A numeric value is kept and any other text starts as -1. A name found in the
                // list then replaces it with its position, so "Regular expression" writes 6 and
                // "Foo" writes -1.
                std::string code = !value.empty() && IsDigitsAndMinus(value) ? value : "-1";
                for (int type = 0; !TypeName(type).empty(); ++type) {
                    if (TypeName(type) == value) code = std::to_string(type);
                }
                text += code + "|";
            } else {
                text += rules::ReplaceAll(value, "|", "[7C]") + "|";
            }
        }
        text += "\r\n";
    }
    return text;
}

// Only a selection at level 1 counts as an item. A selected value node or the root gives null,
// which disables deleting and changing the description.
TTreeNode* TParserItemEditor::SelectedItem() const {
    return p_.Tree.Level(p_.Tree.Selected) == 1 ? p_.Tree.Selected : nullptr;
}

void TParserItemEditor::UpdateButtons() {
    p_.DeleteButton.Enabled = SelectedItem() != nullptr;
    // Saving is offered only while the tree has at least one item.
    p_.SaveButton.Enabled = p_.Tree.Root && !p_.Tree.Root->Children.empty();
}

void TParserItemEditor::AddItemCommand() {
    std::string caption = Label("NewItem");
    if (p_.Services.InputQuery(Label("QueryDialog"), Label("EnterDesc"), caption, false) && !caption.empty())
        AddItem({caption, "", "None", "String", "0", "0", kEmptyMark, "0", kEmptyMark, "(.+)", "1"});
    UpdateButtons();
}

void TParserItemEditor::DeleteItemCommand() {
    TTreeNode* item = SelectedItem();
    if (item != nullptr && p_.Services.Question(Label("MsgAttention"), Label("MsgAreYousure"))) {
        auto& siblings = item->Parent->Children;
        // Erasing the owning pointer destroys the item and its value nodes. Selected is cleared
        // next so it does not point at freed memory.
        std::erase_if(siblings, [&](const auto& node) { return node.get() == item; });
        p_.Tree.Selected = nullptr;
    }
    UpdateButtons();
}

void TParserItemEditor::ChangeDescription() {
    TTreeNode* item = SelectedItem();
    if (item == nullptr) return;
    // The caption is edited without its bold tags and stored back between lowercase <b> tags. A
    // cancelled query changes nothing.
    std::string caption = WithoutBold(item->Text);
    if (p_.Services.InputQuery(Label("QueryDialog"), Label("EnterDesc"), caption, false))
        item->Text = "<b>" + caption + "</b>";
}

// Removes the items but keeps the root and its caption. LoadItems passes ask as false because it
// has already asked.
void TParserItemEditor::ClearItems(bool ask) {
    if (!p_.Tree.Root) return;
    if (ask && !p_.Services.Question(Label("MsgAttention"), Label("MsgAreYousure"))) return;
    p_.Tree.Root->Children.clear();
    p_.Tree.Selected = nullptr;
    UpdateButtons();
}

void TParserItemEditor::LoadItems() {
    // The items go only once a file has been read: a cancelled choice keeps them.
    const bool replace = p_.Tree.Root && !p_.Tree.Root->Children.empty() &&
                         p_.Services.Question(Label("MsgAttention"), Label("MsgClearBefore"));
    const auto path = p_.Files.Open(1, "bnd");
    if (!path) return;
    // Opened in binary so CR LF line ends reach ReadItemList as written; the whole file is read
    // into one string before anything is cleared.
    std::ifstream file(platform::PathOf(*path), std::ios::binary);
    if (!file) {
        p_.Services.Warning(Label("MsgAttention"),
                            texts::FormatMessage(Label("MsgCannotOpen"), {PathForMessage(*path)}));
        return;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (replace) ClearItems(false);
    ReadItemList(text.str());
    UpdateButtons();
}

// paramHint gets the list text before the file is opened, so the caller's copy is updated even
// when writing fails. The warning is shown when the stream fails on write or on flush.
void TParserItemEditor::SaveItems(std::string& paramHint) {
    const auto path = p_.Files.Save(1, "bnd");
    if (!path) return;
    paramHint = WriteItemList();
    std::ofstream file(platform::PathOf(*path), std::ios::binary | std::ios::trunc);
    if (!(file << paramHint) || !file.flush())
        p_.Services.Warning(Label("MsgAttention"),
                            texts::FormatMessage(Label("MsgCannotCreate"), {PathForMessage(*path)}));
}

// Only values without a class and with one of the four hrefs below open an input box. LIST and
// SPIN values return at once, and other hrefs do nothing. An empty mark is offered as empty text.
void TParserItemEditor::ClickValue(TTreeNode& node) {
    NodeAnchor anchor;
    if (!ReadAnchor(node.Text, anchor) || !anchor.Class.empty()) return;
    static constexpr std::pair<const char*, const char*> kPrompts[] = {
        {"name", "EnterName"}, {"enumsep", "EnterSep"}, {"default", "EnterDef"}, {"regexp", "EnterRegExp"}};
    for (const auto& [href, prompt] : kPrompts) {
        if (Lower(anchor.Href) != href) continue;
        std::string value = anchor.Value == kEmptyMark ? std::string() : anchor.Value;
        if (p_.Services.InputQuery(Label("QueryDialog"), Label(prompt), value,
                                   std::string_view(href) == "name"))
            ChangeValue(node, value);
        return;
    }
}

// The new value is set first and AcceptChange is asked afterwards; a rejected value is put back
// from the anchor read at the start. Example: clearing a default that already shows ? stores ?,
// which equals the old value, so nothing happens.
void TParserItemEditor::ChangeValue(TTreeNode& node, const std::string& value) {
    NodeAnchor anchor;
    if (!ReadAnchor(node.Text, anchor)) return;
    const std::string stored = value.empty() ? std::string(kEmptyMark) : value;
    if (stored == anchor.Value) return;
    SetAnchorValue(node, stored);
    // AcceptChange gets the raw value, so an emptied numeric field is checked as empty and
    // rejected, not checked as ?.
    if (!AcceptChange(node, Lower(anchor.Href), value)) SetAnchorValue(node, anchor.Value);
}

bool TParserItemEditor::AcceptChange(TTreeNode& node, const std::string& href, const std::string& newValue) {
    // Numeric fields need a non-empty run of digits. "12" is accepted, while "-1" and "" bring a
    // warning and are rolled back.
    if (href == "fixpos" || href == "fixlen" || href == "enumpos" || href == "regexpcnt") {
        if (IsDecimal(newValue)) return true;
        p_.Services.Warning(Label("MsgAttention"), texts::FormatMessage(Label("MsgInvalidPar"), {newValue}));
        return false;
    }
    if (href == "parsertype") {
        TTreeNode& item = *node.Parent;
        // The first four children are the common value nodes made by AddItem, and everything after
        // them belongs to the old type. Those are dropped, and the new type's nodes are added with
        // default values. A name that is not in the list gives index -1, which is clamped to 0.
        if (item.Children.size() > 4) item.Children.resize(4);
        const int32_t type = std::max(0, rules::IndexInList(ParserTypeList(), newValue, false));
        AddTypeNodes(item, type, {"", "", "", "", "0", "0", kEmptyMark, "0", "", "(.+)", "1"});
        return true;
    }
    if (href == "regexp") {
        const rules::CompiledPattern pattern(newValue);
        // Accepted when the pattern compiles, or when compiling fails without an error
        // description. The error offset is shown counted from 1.
        if (pattern.Valid() || pattern.ErrorDescription().empty()) return true;
        p_.Services.Warning(Label("MsgAttention"),
                            texts::FormatMessage(p_.RegExpErrorFormat,
                                                 {newValue, pattern.ErrorDescription() + " at " +
                                                                std::to_string(pattern.ErrorOffset() + 1)}));
        return false;
    }
    return true;
}

}  // namespace webrill::ui

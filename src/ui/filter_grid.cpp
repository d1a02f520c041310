/*
 * Converts filter rows between the grid, the filter list text and tab-separated filter files. A
 * choice column's code is the choice's position in FilterColumnChoices. The list text stores
 * codes, while rows and files store the English choice texts. ShownChoices maps those positions to
 * the grid's ComboItems, which may be translated.
 */
#include "ui/filter_grid.h"

#include "rules/text_tokens.h"

namespace webrill::ui {

namespace {

// Only a field of one to three digits counts as a code, which keeps stoul from throwing. A code in
// range gives its choice, so "2" in column 0 gives "Not contains". Any other field is text with
// "[7C]" turned back into "|"; this includes out-of-range numbers, such as "7" in column 0 or any
// number in the expression column.
std::string CellFromField(size_t column, const std::string& field) {
    const auto& choices = FilterColumnChoices(column);
    if (!field.empty() && field.find_first_not_of("0123456789") == std::string::npos && field.size() < 4) {
        const size_t code = std::stoul(field);
        if (code < choices.size()) return choices[code];
    }
    return rules::ReplaceAll(field, "[7C]", "|");
}

std::string FieldFromCell(size_t column, const std::string& cell) {
    // A cell must match an English choice exactly to become its code, e.g. "Parse" in column 3
    // gives "1".
    if (const int code = ChoiceIndex(column, cell); code >= 0) return std::to_string(code);
    // "|" travels as "[7C]" in every column: a cell ending in "|" would otherwise join the separator.
    return rules::ReplaceAll(cell, "|", "[7C]");
}

std::string QuotedCell(const std::string& cell) {
    // The cell a"b is written as "a""b".
    if (cell.find_first_of("\"\t\r\n") == std::string::npos) return cell;
    return "\"" + rules::ReplaceAll(cell, "\"", "\"\"") + "\"";
}

}  // namespace

const std::vector<std::string>& FilterColumnChoices(size_t column) {
    static const std::vector<std::string> kChoices[4] = {
        {"Disabled", "Contains", "Not contains"}, {"Text", "Reg. expr."}, {}, {"Ignore", "Parse"}};
    // Columns 0, 1 and 3 have 3, 2 and 2 choices. Any column past 3 reads as the choice-less
    // column 2.
    return kChoices[column < 4 ? column : 2];
}

void SetUpFilterGrid(TFilterGrid& grid) {
    grid.Columns = {"Situation", "Type", "Expression", "Action"};
    grid.ComboItems.clear();
    // ComboItems gets the choices in column order: 3 + 2 + 0 + 2 = 7 lines.
    for (size_t column = 0; column < 4; ++column) {
        const auto& choices = FilterColumnChoices(column);
        grid.ComboItems.insert(grid.ComboItems.end(), choices.begin(), choices.end());
    }
}

std::vector<std::string> ShownChoices(const TFilterGrid& grid, size_t column) {
    size_t first = 0;
    // A column's choices start after those of the columns before it, so column 3 starts at 3 + 2 +
    // 0 = 5.
    for (size_t before = 0; before < column && before < 4; ++before)
        first += FilterColumnChoices(before).size();
    std::vector<std::string> shown;
    for (size_t i = 0; i < FilterColumnChoices(column).size(); ++i) {
        // a translated list that lost lines still offers every choice
        const size_t at = first + i;
        shown.push_back(at < grid.ComboItems.size() ? grid.ComboItems[at] : FilterColumnChoices(column)[i]);
    }
    return shown;
}

int ChoiceIndex(size_t column, const std::string& cell) {
    const auto& choices = FilterColumnChoices(column);
    for (size_t code = 0; code < choices.size(); ++code) {
        if (choices[code] == cell) return static_cast<int>(code);
    }
    return -1;
}

TFilterGrid::Row NewFilterRow() {
    TFilterGrid::Row row;
    for (size_t column = 0; column < 4; ++column) {
        const auto& choices = FilterColumnChoices(column);
        // Column 2 stays empty, so a new row is Disabled, Text, empty, Ignore.
        if (!choices.empty()) row[column] = choices.front();
    }
    return row;
}

std::vector<TFilterGrid::Row> ReadFilterList(std::string_view text) {
    std::vector<TFilterGrid::Row> rows;
    for (const std::string& line : rules::SplitRuleLines(text)) {
        const std::string trimmed = rules::TrimControls(line);
        if (trimmed.empty()) continue;
        TFilterGrid::Row row;
        for (size_t column = 0; column < 4; ++column)
            row[column] =
                CellFromField(column, rules::NthToken(trimmed, "||", static_cast<int32_t>(column) + 1, true));
        rows.push_back(row);
    }
    return rows;
}

std::string WriteFilterList(const std::vector<TFilterGrid::Row>& rows) {
    std::string text;
    for (const auto& row : rows) {
        for (size_t column = 0; column < 4; ++column)
            text += (column > 0 ? "||" : "") + FieldFromCell(column, row[column]);
        text += "\r\n";
    }
    return text;
}

std::string WriteFilterFile(const std::vector<TFilterGrid::Row>& rows) {
    std::string text;
    for (const auto& row : rows) {
        for (size_t column = 0; column < 4; ++column)
            text += (column > 0 ? "\t" : "") + QuotedCell(row[column]);
        text += "\r\n";
    }
    return text;
}

std::vector<TFilterGrid::Row> ReadFilterFile(std::string_view text) {
    std::vector<TFilterGrid::Row> rows;
    TFilterGrid::Row row;
    size_t column = 0;
    std::string cell;
    bool quoted = false, inRow = false;
    // Cells after the fourth advance column but are dropped. Missing cells stay empty because the
    // row is reset at each row end.
    auto endCell = [&] {
        if (column < 4) row[column] = cell;
        ++column;
        cell.clear();
    };
    auto endRow = [&] {
        endCell();
        rows.push_back(row);
        row = {};
        column = 0;
        inRow = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
            continue;
        }
        // A quote opens quoting only at the start of a cell; later quotes are kept as text. Quoted
        // text may hold tabs and line breaks.
        if (c == '"' && cell.empty()) {
            quoted = inRow = true;
        } else if (c == '\t') {
            endCell();
            inRow = true;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            // Any character, tab or opening quote sets inRow. So a blank line adds no row, but a
            // line of only tabs or "" adds one. CRLF counts as one break.
            if (inRow || !cell.empty()) endRow();
        } else {
            cell += c;
            inRow = true;
        }
    }
    // The last line needs no break, and an unclosed quote takes the rest of the text into its
    // cell.
    if (inRow || !cell.empty()) endRow();
    return rows;
}

}  // namespace webrill::ui

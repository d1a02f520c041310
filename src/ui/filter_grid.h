#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/controls.h"

namespace webrill::ui {

// The choices of a grid column (none for the expression column); a choice's code is its position.
const std::vector<std::string>& FilterColumnChoices(size_t column);
// A grid with its header captions and its choices as shown, in English until the form is translated.
void SetUpFilterGrid(TFilterGrid& grid);
// The choices the grid shows in a column, by position.
std::vector<std::string> ShownChoices(const TFilterGrid& grid, size_t column);
// The position of a cell's choice in its column; -1 for a text that is none of them.
int ChoiceIndex(size_t column, const std::string& cell);
// A new row: each choice column holds its first choice, as the grid shows it.
TFilterGrid::Row NewFilterRow();

// The filter list text ("situation||type||expression||action" lines) into grid rows and back. Choice
// columns show their texts; "|" in a cell travels as "[7C]".
std::vector<TFilterGrid::Row> ReadFilterList(std::string_view text);
std::string WriteFilterList(const std::vector<TFilterGrid::Row>& rows);

// Filter files: one line per row (blank lines add none), the four cells as the grid shows them separated by
// tabs; a cell with a double quote, a tab or a line break is quoted, quotes doubled.
std::string WriteFilterFile(const std::vector<TFilterGrid::Row>& rows);
std::vector<TFilterGrid::Row> ReadFilterFile(std::string_view text);

}  // namespace webrill::ui

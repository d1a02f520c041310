#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/controls.h"

namespace webrill::ui {

// The choices of a grid column (none for the expression column); a choice's code is its position.
const std::vector<std::string>& FilterColumnChoices(size_t column);

// The filter list text ("situation||type||expression||action" lines) into grid rows and back. Choice
// columns show their texts; "|" in a cell travels as "[7C]".
std::vector<TFilterGrid::Row> ReadFilterList(std::string_view text);
std::string WriteFilterList(const std::vector<TFilterGrid::Row>& rows);

// Filter files: one line per row, the four cells as the grid shows them separated by tabs; a cell
// with a double quote, a tab or a line break is quoted, quotes doubled.
std::string WriteFilterFile(const std::vector<TFilterGrid::Row>& rows);
std::vector<TFilterGrid::Row> ReadFilterFile(std::string_view text);

}  // namespace webrill::ui

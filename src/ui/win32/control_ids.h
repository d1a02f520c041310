#pragma once

// The control identifiers of the options dialog's Windows front end, by the names of the model's
// controls: the window looks its controls up by them, and so can a program that drives it.
#include <string_view>

namespace webrill::ui::win32 {

struct ControlId {
    std::string_view Name;
    int Id;
};

inline constexpr ControlId kControlIds[] = {
    {"btnOK", 1},  // IDOK and IDCANCEL: Enter and Escape reach them as a dialog's keys do
    {"btnCancel", 2},
    {"SideBar", 1000},
    {"lblTitle", 1001},
    {"lblMaxSize", 1010},
    {"spMaxSize", 1011},
    {"lblReqTimeout", 1012},
    {"spReqTimeout", 1013},
    {"chkExportAll", 1014},
    {"chkParseInv", 1015},
    {"Filters", 1020},
    {"btnAddFilter", 1021},
    {"btnDelFilter", 1022},
    {"btnFilterOpen", 1023},
    {"btnFilterSave", 1024},
    {"FiltersList", 1025},  // the in-place drop-down list of a choice cell
    {"FiltersEdit", 1026},  // the in-place edit of an expression cell
    {"lblParam", 1030},
    {"Param", 1031},
    {"btnAdd", 1032},
    {"btnDel", 1033},
    {"btnOpen", 1034},
    {"btnSave", 1035},
    {"ParamList", 1036},  // the in-place drop-down list of a value with choices
    {"ParamSpin", 1037},  // the in-place number edit of a numeric value
    {"grpText", 1040},
    {"LeftTrim", 1041},
    {"RightTrim", 1042},
    {"grpDateTime", 1043},
    {"lblFmtDate", 1044},
    {"FmtDate", 1045},
    {"lblFmtTime", 1046},
    {"FmtTime", 1047},
    {"lblFmtDateTime", 1048},
    {"FmtDateTime", 1049},
    {"lblFormatNote", 1050},
    {"chkUseNowDate", 1051},
    {"chkUseNowTime", 1052},
    {"lblLocale", 1053},
    {"spLocaleID", 1054},
    {"lblLocaleNote", 1055},
    {"lblResp", 1060},
    {"comboRespType", 1061},
    {"comboContType", 1062},
    {"lblHTMLResp", 1063},
    {"edtHTMLResp", 1064},
    {"lblHTMLFile", 1065},
    {"edtHTMLFile", 1066},
    {"edtHTMLFileBrowse", 1067},
    {"lblHTMLFolder", 1068},
    {"edtHTMLFolder", 1069},
    {"edtHTMLFolderBrowse", 1070},
    {"InputPrompt", 1100},  // the input box's prompt and edit
    {"InputEdit", 1101},
};

// The identifier of the control of that name; 0 when there is none.
constexpr int IdOf(std::string_view name) {
    for (const ControlId& control : kControlIds) {
        if (control.Name == name) return control.Id;
    }
    return 0;
}

// The name of the control with that identifier; empty when there is none.
constexpr std::string_view NameOf(int id) {
    for (const ControlId& control : kControlIds) {
        if (control.Id == id) return control.Name;
    }
    return {};
}

}  // namespace webrill::ui::win32

/*
 * Runs the open and save file dialogs through IDialogServices and writes each choice back into its
 * TFileDialog component. A save also asks before it replaces an existing file.
 */
#include "ui/file_chooser.h"

#include <filesystem>

#include "abi/utf8.h"
#include "platform/files.h"
#include "texts/text_resources.h"

namespace webrill::ui {

namespace {

// An empty last file, or one whose folder no longer exists, gives the fallback. The error_code
// form keeps a bad path from throwing.
std::string FolderOf(const std::string& lastFile, const std::string& fallback) {
    if (lastFile.empty()) return fallback;
    std::error_code error;
    const std::filesystem::path folder = platform::PathOf(lastFile).parent_path();
    return std::filesystem::is_directory(folder, error) ? platform::Utf8Of(folder) : fallback;
}

}  // namespace

std::string PathForMessage(const std::string& path) {
    return abi::Cp1252FromUtf8(path);
}

std::optional<std::string> FileChooser::Open(int32_t filterIndex, const std::string& extension) {
    return Choose(p_.OpenDialog, false, filterIndex, extension);
}

std::optional<std::string> FileChooser::Save(int32_t filterIndex, const std::string& extension) {
    auto path = Choose(p_.SaveDialog, true, filterIndex, extension);
    std::error_code error;
    // By this point Choose has already stored the path in SaveDialog.FileName, even if the user
    // then keeps the existing file and nothing is returned.
    if (path && std::filesystem::exists(platform::PathOf(*path), error) &&
        !p_.Services.Question(p_.Text("MsgAttention"),
                              texts::FormatMessage(p_.Text("MsgReplaceFile"), {PathForMessage(*path)}))) {
        return std::nullopt;
    }
    return path;
}

std::optional<std::string> FileChooser::Choose(TFileDialog& dialog, bool save, int32_t filterIndex,
                                               const std::string& extension) {
    // While FileName is empty, nothing has been chosen yet, so the caller's filter index is used;
    // after that, the one the user last left selected is used.
    IDialogServices::FileChoice choice{dialog.Filter,
                                       dialog.FileName.empty() ? filterIndex : dialog.FilterIndex, extension,
                                       FolderOf(dialog.FileName, p_.ModuleFolder)};
    std::string path;
    const bool chosen = save ? p_.Services.SaveFile(choice, path) : p_.Services.OpenFile(choice, path);
    // A cancel leaves the component unchanged.
    if (!chosen) return std::nullopt;
    dialog.FileName = path;
    dialog.FilterIndex = choice.FilterIndex;
    return path;
}

}  // namespace webrill::ui

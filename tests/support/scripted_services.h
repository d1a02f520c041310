#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ui/dialog_services.h"

namespace webrill::testing {

// Dialog services that answer from scripts and keep what they were asked. An input box or file
// dialog without a scripted answer is cancelled; a question without one is answered No.
class ScriptedServices : public ui::IDialogServices {
  public:
    std::deque<std::optional<std::string>> Inputs;  // nothing: cancel
    std::deque<bool> Answers;
    std::deque<std::optional<std::string>> Files;
    std::vector<std::string> Warnings;
    std::vector<std::string> Prompts;
    std::vector<FileChoice> FileChoices;  // as the dialogs were opened
    std::deque<int> ChosenFilters;        // the filter index the user leaves; nothing: as opened
    std::vector<std::pair<std::string, std::string>> HelpShown;  // file and anchor

    bool InputQuery(const std::string&, const std::string& prompt, std::string& value,
                    bool upperCase) override {
        Prompts.push_back(prompt);
        if (Inputs.empty() || !Inputs.front()) return Pop(Inputs), false;
        value = *Inputs.front();
        if (upperCase) {
            for (char& c : value)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        }
        Inputs.pop_front();
        return true;
    }
    bool Question(const std::string&, const std::string& text) override {
        Prompts.push_back(text);
        if (Answers.empty()) return false;
        const bool yes = Answers.front();
        Answers.pop_front();
        return yes;
    }
    void Warning(const std::string&, const std::string& text) override { Warnings.push_back(text); }
    bool OpenFile(FileChoice& choice, std::string& path) override { return File(choice, path); }
    bool SaveFile(FileChoice& choice, std::string& path) override { return File(choice, path); }
    bool ShowHelp(const std::string& file, const std::string& anchor) override {
        HelpShown.emplace_back(file, anchor);
        return true;
    }

  private:
    template <class Queue>
    static void Pop(Queue& queue) {
        if (!queue.empty()) queue.pop_front();
    }
    bool File(FileChoice& choice, std::string& path) {
        FileChoices.push_back(choice);
        if (Files.empty() || !Files.front()) return Pop(Files), false;
        path = *Files.front();
        Files.pop_front();
        if (!ChosenFilters.empty()) {
            choice.FilterIndex = ChosenFilters.front();
            ChosenFilters.pop_front();
        }
        return true;
    }
};

}  // namespace webrill::testing

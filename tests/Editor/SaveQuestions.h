// Takes the editor's save questions ("Save changes to ...?") while it lives:
// each question's text is kept, and each gets the answer set last.
#pragma once

#include <string>
#include <vector>

#include "editor/widgets/CMessage.h"

class SaveQuestions {
public:
    explicit SaveQuestions(CMessageAnswer answer = CMessageAnswer::Cancel) : answer(answer)
    {
        CMessage_SetSaveSink([this](const QString& text) {
            asked.push_back(text.toStdString());
            return this->answer;
        });
    }
    ~SaveQuestions() { CMessage_SetSaveSink(nullptr); }
    SaveQuestions(const SaveQuestions&) = delete;
    SaveQuestions& operator=(const SaveQuestions&) = delete;

    CMessageAnswer answer;
    std::vector<std::string> asked;
};

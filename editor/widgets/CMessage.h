// The editor's message boxes: top-most, with the application's name as the
// caption, the text also on standard error. Tests catch them instead.
#pragma once

#include <QString>
#include <functional>

class QWidget;

// `caption`: the box's title when it is not the application's name.
void CMessage_Show(QWidget* parent, const QString& text, const QString& caption = QString());
// Yes or No; true for Yes.
bool CMessage_Ask(QWidget* parent, const QString& text, const QString& caption = QString());
// Two answers named by the caller and a way out (`neither`, which Escape and
// the box's close button also answer): "not now" leaves things as they are.
enum class CMessageChoice { First, Second, Neither };
CMessageChoice CMessage_Choose(QWidget* parent, const QString& text, const QString& first, const QString& second,
                               const QString& neither, const QString& caption = QString());
// While set, choices go to this sink; without it, but with the sink below,
// they are shown to that one and answered First for Yes, Second for No.
void CMessage_SetChoiceSink(std::function<CMessageChoice(const QString& text)> sink);
// Save, Discard or Cancel, the question before unsaved work would be dropped.
enum class CMessageAnswer { Save, Discard, Cancel };
CMessageAnswer CMessage_AskSave(QWidget* parent, const QString& text);
// While set, boxes go to the sink (answering Yes to questions when it says so).
void CMessage_SetSink(std::function<bool(const QString& text)> sink);
// While set, save questions go to this sink; without it, but with the sink
// above, they are shown to that one and answered Discard.
void CMessage_SetSaveSink(std::function<CMessageAnswer(const QString& text)> sink);

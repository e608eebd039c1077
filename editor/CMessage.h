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
// While set, boxes go to the sink (answering Yes to questions when it says so).
void CMessage_SetSink(std::function<bool(const QString& text)> sink);

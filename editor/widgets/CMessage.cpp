#include "editor/widgets/CMessage.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <utility>

#include "GSys/Lua/GWatchdog.h"

namespace {

std::function<bool(const QString&)> gSink;
std::function<CMessageAnswer(const QString&)> gSaveSink;
std::function<CMessageChoice(const QString&)> gChoiceSink;

int Box(QWidget* parent, const QString& text, const QString& caption, QMessageBox::StandardButtons buttons,
        QMessageBox::StandardButton preferred = QMessageBox::NoButton)
{
    std::fprintf(stderr, "KRE_Edit: %s\n", text.toLocal8Bit().constData());
    // A box shown from inside a script call waits on the designer, not on the script.
    const GWatchdog::Wait waiting;
    QMessageBox box(QMessageBox::NoIcon, caption.isEmpty() ? QString("KRE_Edit") : caption, text, buttons, parent);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (preferred != QMessageBox::NoButton)
        box.setDefaultButton(preferred);
    // Alt and a letter answers from the keyboard, whatever the desktop's
    // own button texts are.
    const std::pair<QMessageBox::StandardButton, const char*> mnemonics[] = {
        {QMessageBox::Save, "&Save"}, {QMessageBox::Discard, "&Discard"}, {QMessageBox::Cancel, "&Cancel"}};
    for (const auto& [button, label] : mnemonics)
        if (QAbstractButton* shown = box.button(button))
            shown->setText(label);
    return box.exec();
}

}  // namespace

void CMessage_Show(QWidget* parent, const QString& text, const QString& caption)
{
    if (gSink)
        gSink(text);
    else
        Box(parent, text, caption, QMessageBox::Ok);
}

bool CMessage_Ask(QWidget* parent, const QString& text, const QString& caption)
{
    if (gSink)
        return gSink(text);
    return Box(parent, text, caption, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

CMessageChoice CMessage_Choose(QWidget* parent, const QString& text, const QString& first, const QString& second,
                               const QString& neither, const QString& caption)
{
    if (gChoiceSink)
        return gChoiceSink(text);
    if (gSink)
        return gSink(text) ? CMessageChoice::First : CMessageChoice::Second;
    std::fprintf(stderr, "KRE_Edit: %s\n", text.toLocal8Bit().constData());
    QMessageBox box(QMessageBox::NoIcon, caption.isEmpty() ? QString("KRE_Edit") : caption, text,
                    QMessageBox::NoButton, parent);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    QAbstractButton* firstButton = box.addButton(first, QMessageBox::AcceptRole);
    QAbstractButton* secondButton = box.addButton(second, QMessageBox::DestructiveRole);
    QAbstractButton* way = box.addButton(neither, QMessageBox::RejectRole);
    box.setDefaultButton(qobject_cast<QPushButton*>(firstButton));
    box.setEscapeButton(way);
    const GWatchdog::Wait waiting;
    box.exec();
    if (box.clickedButton() == firstButton)
        return CMessageChoice::First;
    return box.clickedButton() == secondButton ? CMessageChoice::Second : CMessageChoice::Neither;
}

void CMessage_SetChoiceSink(std::function<CMessageChoice(const QString& text)> sink)
{
    gChoiceSink = std::move(sink);
}

CMessageAnswer CMessage_AskSave(QWidget* parent, const QString& text)
{
    if (gSaveSink)
        return gSaveSink(text);
    if (gSink) {
        gSink(text);
        return CMessageAnswer::Discard;
    }
    // Escape and the box's close button answer Cancel.
    switch (Box(parent, text, QString(), QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                QMessageBox::Save)) {
    case QMessageBox::Save: return CMessageAnswer::Save;
    case QMessageBox::Discard: return CMessageAnswer::Discard;
    default: return CMessageAnswer::Cancel;
    }
}

void CMessage_SetSink(std::function<bool(const QString&)> sink)
{
    gSink = std::move(sink);
}

void CMessage_SetSaveSink(std::function<CMessageAnswer(const QString&)> sink)
{
    gSaveSink = std::move(sink);
}

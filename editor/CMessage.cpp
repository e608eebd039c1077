#include "editor/CMessage.h"

#include <QMessageBox>
#include <cstdio>

namespace {

std::function<bool(const QString&)> gSink;

int Box(QWidget* parent, const QString& text, const QString& caption, QMessageBox::StandardButtons buttons)
{
    std::fprintf(stderr, "KRE_Edit: %s\n", text.toLocal8Bit().constData());
    QMessageBox box(QMessageBox::NoIcon, caption.isEmpty() ? QString("KRE_Edit") : caption, text, buttons, parent);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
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

void CMessage_SetSink(std::function<bool(const QString&)> sink)
{
    gSink = std::move(sink);
}

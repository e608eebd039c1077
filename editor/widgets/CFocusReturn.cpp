#include "editor/widgets/CFocusReturn.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>

CFocusReturn::CFocusReturn(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

CFocusReturn::~CFocusReturn()
{
    qApp->removeEventFilter(this);
}

bool CFocusReturn::eventFilter(QObject* watched, QEvent* event)
{
    const auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->isModal())
        return false;
    if (event->type() == QEvent::Show) {
        QWidget* had = QApplication::focusWidget();
        if (had && had->window() != dialog)
            before_[watched] = had;
    } else if (event->type() == QEvent::Hide) {
        const auto found = before_.find(watched);
        if (found != before_.end()) {
            const QPointer<QWidget> had = found->second;
            before_.erase(found);
            if (had && had->isVisible()) {
                had->window()->activateWindow();
                had->setFocus(Qt::OtherFocusReason);
            }
        }
    }
    return false;
}

#include "shell/CFullScreenWindow.h"

#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <optional>

#include "GSys/GConsole.h"
#include "GSys/GDraw/GDisplay.h"
#include "platform/KeyMap.h"
#include "shell/CMainFrame.h"
#include "shell/KREScript.h"

namespace {

// The back buffer's size when scripts ask for a window.
constexpr int kWidth = 800, kHeight = 600;

std::optional<GMouseButton> ButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return GMouseButton::Left;
    case Qt::MiddleButton: return GMouseButton::Middle;
    case Qt::RightButton: return GMouseButton::Right;
    default: return std::nullopt;
    }
}

}  // namespace

CFullScreenWindow::CFullScreenWindow(CMainFrame* frame, bool windowed)
    : QWidget(nullptr, windowed ? Qt::Window : Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      frame_(frame),
      presenter_(this)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowTitle(QString("Brannok ") + KRE_VERSION);
    setCursor(Qt::BlankCursor);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    // The origin is left at 0: GMouse_SetPos then hands over back-buffer
    // pixels, which only this window can scale to the screen.
    GMouse::Instance().SetClientOrigin(0, 0);
    GMouse::Instance().SetCursorHook([this](int x, int y) { MoveCursorTo(x, y); });
    if (windowed) {
        resize(kWidth, kHeight);
        show();
    } else {
        showFullScreen();
    }
}

CFullScreenWindow::~CFullScreenWindow()
{
    GDisplay& display = GDisplay::Instance();
    if (&display.GetPresenter() == &presenter_)
        display.SetPresenter(nullptr);
    if (GMouse::Instance().Window() == Handle()) {
        GMouse::Instance().SetWindow(0);
        GMouse::Instance().SetCursorHook(nullptr);
    }
}

void CFullScreenWindow::ShowAsWindow()
{
    setWindowFlags(Qt::Window);
    setCursor(Qt::ArrowCursor);
    showNormal();
    resize(kWidth, kHeight);
}

void CFullScreenWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    presenter_.Paint(painter);
}

void CFullScreenWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F12 && (event->modifiers() & Qt::ControlModifier)) {
        frame_->ShowEditor();
        return;
    }
    // A held key repeats its press; the key stays down from the first one.
    if (!event->isAutoRepeat())
        GKeyboard::Instance().SetDown(KeyMap_VirtualKey(event->key()), true);
    if (GMouse::Instance().IsMinimised())
        return;
    for (const char character : event->text().toLatin1()) {
        GKeyboard::Instance().AddCharacter(character, 1);
        GConsole::Instance().Character(static_cast<unsigned char>(character));
    }
}

void CFullScreenWindow::keyReleaseEvent(QKeyEvent* event)
{
    if (!event->isAutoRepeat())
        GKeyboard::Instance().SetDown(KeyMap_VirtualKey(event->key()), false);
}

bool CFullScreenWindow::ToBuffer(QPointF position, int& x, int& y) const
{
    const QRect area = presenter_.FrameRect();
    const GBuffer16& buffer = GDisplay::Instance().BackBuffer();
    if (area.isEmpty() || buffer.width <= 0)
        return false;
    x = static_cast<int>((position.x() - area.left()) * buffer.width / area.width());
    y = static_cast<int>((position.y() - area.top()) * buffer.height / area.height());
    return true;
}

void CFullScreenWindow::MoveCursorTo(int x, int y)
{
    const QRect area = presenter_.FrameRect();
    const GBuffer16& buffer = GDisplay::Instance().BackBuffer();
    if (area.isEmpty() || buffer.width <= 0)
        return;
    const QPoint local(area.left() + x * area.width() / buffer.width, area.top() + y * area.height() / buffer.height);
    QCursor::setPos(mapToGlobal(local));
}

void CFullScreenWindow::mouseMoveEvent(QMouseEvent* event)
{
    int x = 0, y = 0;
    if (ToBuffer(event->position(), x, y))
        GMouse::Instance().Move(x, y);
}

void CFullScreenWindow::Button(QMouseEvent* event, GButtonEvent kind)
{
    mouseMoveEvent(event);
    if (const auto button = ButtonOf(event->button()))
        GMouse::Instance().Button(*button, kind);
}

void CFullScreenWindow::mousePressEvent(QMouseEvent* event)
{
    Button(event, GButtonEvent::Down);
}

void CFullScreenWindow::mouseReleaseEvent(QMouseEvent* event)
{
    Button(event, GButtonEvent::Up);
}

void CFullScreenWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    Button(event, GButtonEvent::DoubleClick);
}

void CFullScreenWindow::focusInEvent(QFocusEvent*)
{
    GMouse::Instance().SetFocus(true);
}

void CFullScreenWindow::focusOutEvent(QFocusEvent*)
{
    GMouse::Instance().SetFocus(false);
}

void CFullScreenWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange)
        GMouse::Instance().SetMinimised(isMinimized());
    QWidget::changeEvent(event);
}

void CFullScreenWindow::closeEvent(QCloseEvent* event)
{
    // The whole program closes, through the frame's closing sequence, once
    // this window has gone.
    frame_->RequestClose();
    event->accept();
}

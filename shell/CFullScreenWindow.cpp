#include "shell/CFullScreenWindow.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <algorithm>

#include "GSys/Input/GInput.h"
#include "GSys/Lua/GHost.h"
#include "GSys/Pictures/GDisplay.h"

namespace {

// The back buffer's size when scripts ask for a window.
constexpr int kWidth = 800, kHeight = 600;

}  // namespace

CFullScreenWindow::CFullScreenWindow(Owner owner, bool windowed)
    : QWidget(nullptr, windowed ? Qt::Window : Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      owner_(std::move(owner)),
      presenter_(this),
      input_(gameInput_, [this](QPointF position) { return ToBuffer(position); })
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
        PlaceAsWindow();
        show();
        PlaceAsWindow();
    } else {
        // Also the screen's whole geometry: where no window manager honours
        // the full-screen state (a bare X server, a kiosk) it still covers it.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            setGeometry(screen->geometry());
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

void CFullScreenWindow::PlaceAsWindow()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        resize(kWidth, kHeight);
        return;
    }
    // The window manager's frame counts too: known once the window is
    // shown, a title bar's height before.
    const QRect outer = frameGeometry(), inner = geometry();
    QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                   outer.bottom() - inner.bottom());
    if (frame.top() <= 0)
        frame.setTop(style()->pixelMetric(QStyle::PM_TitleBarHeight));
    // Centred on the screen's free part, smaller where it would not fit:
    // the frames are scaled to the window.
    const QRect area = screen->availableGeometry().marginsRemoved(frame);
    QRect placed(0, 0, std::min(kWidth, area.width()), std::min(kHeight, area.height()));
    placed.moveCenter(area.center());
    setGeometry(placed);
}

void CFullScreenWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    presenter_.Paint(painter);
}

void CFullScreenWindow::keyPressEvent(QKeyEvent* event)
{
    const bool ctrlF12 = event->key() == Qt::Key_F12 && (event->modifiers() & Qt::ControlModifier);
    if (ctrlF12 || (event->key() == Qt::Key_Escape && owner_.escapeShowsEditor)) {
        if (owner_.showEditor)
            owner_.showEditor();
        return;
    }
    input_.Key(*event);
}

void CFullScreenWindow::keyReleaseEvent(QKeyEvent* event)
{
    input_.Key(*event);
}

std::optional<QPoint> CFullScreenWindow::ToBuffer(QPointF position) const
{
    const QRect area = presenter_.FrameRect();
    const GBuffer16& buffer = GDisplay::Instance().BackBuffer();
    if (area.isEmpty() || buffer.width <= 0)
        return std::nullopt;
    return QPoint(static_cast<int>((position.x() - area.left()) * buffer.width / area.width()),
                  static_cast<int>((position.y() - area.top()) * buffer.height / area.height()));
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
    input_.Mouse(*event);
}

void CFullScreenWindow::mousePressEvent(QMouseEvent* event)
{
    input_.Mouse(*event);
}

void CFullScreenWindow::mouseReleaseEvent(QMouseEvent* event)
{
    input_.Mouse(*event);
}

void CFullScreenWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    input_.Mouse(*event);
}

void CFullScreenWindow::focusInEvent(QFocusEvent*)
{
    input_.FocusIn();
}

void CFullScreenWindow::focusOutEvent(QFocusEvent*)
{
    input_.FocusOut();
}

void CFullScreenWindow::hideEvent(QHideEvent* event)
{
    input_.Release();
    QWidget::hideEvent(event);
}

void CFullScreenWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange)
        GMouse::Instance().SetMinimised(isMinimized());
    QWidget::changeEvent(event);
}

void CFullScreenWindow::closeEvent(QCloseEvent* event)
{
    // The whole program closes through the frame's closing sequence, which
    // deletes this window; until then it stays, so that a close the
    // designer cancels (unsaved edits) leaves the game as it was.
    if (owner_.requestClose)
        owner_.requestClose();
    event->ignore();
}

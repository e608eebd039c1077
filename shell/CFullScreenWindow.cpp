#include "shell/CFullScreenWindow.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <optional>

#include "GSys/Display/GConsole.h"
#include "GSys/Lua/GHost.h"
#include "GSys/Pictures/GDisplay.h"
#include "platform/GameText.h"
#include "platform/KeyMap.h"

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

CFullScreenWindow::CFullScreenWindow(Owner owner, bool windowed)
    : QWidget(nullptr, windowed ? Qt::Window : Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      owner_(std::move(owner)),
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

void CFullScreenWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    presenter_.Paint(painter);
}

void CFullScreenWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F12 && (event->modifiers() & Qt::ControlModifier)) {
        if (owner_.showEditor)
            owner_.showEditor();
        return;
    }
    // A held key repeats its press; the key stays down from the first one.
    if (!event->isAutoRepeat())
        SetKeys(event, true);
    if (GMouse::Instance().IsMinimised())
        return;
    for (const char character : GameText_FromQt(event->text())) {
        GKeyboard::Instance().AddCharacter(character, 1);
        GConsole::Instance().Character(static_cast<unsigned char>(character));
    }
}

void CFullScreenWindow::keyReleaseEvent(QKeyEvent* event)
{
    if (!event->isAutoRepeat())
        SetKeys(event, false);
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
    ReleaseInput();
}

void CFullScreenWindow::hideEvent(QHideEvent* event)
{
    ReleaseInput();
    QWidget::hideEvent(event);
}

void CFullScreenWindow::ReleaseInput()
{
    // Their releases go to another window now: without this, a key held
    // during the switch (Alt of Alt+Tab) would stay down in the game.
    GKeyboard::Instance().ReleaseAll();
    GMouse::Instance().ReleaseButtons();
}

void CFullScreenWindow::SetKeys(QKeyEvent* event, bool down)
{
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    for (const int code : KeyMap_VirtualKeys(event->key(), keypad, event->nativeVirtualKey()))
        GKeyboard::Instance().SetDown(code, down);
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

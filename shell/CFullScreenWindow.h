// The window the game is shown in: frameless over the whole screen, or an
// ordinary window. It feeds its key and mouse events to the engine's input
// through the input adapter and shows the frames the display presents.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "GSys/Display/GWindowInput.h"
#include "platform/InputAdapter.h"
#include "platform/QtPresenter.h"
#include "platform/ScreenSaverBlock.h"

class CFullScreenWindow : public QWidget {
public:
    // What the window asks of the program that owns it.
    struct Owner {
        std::function<void()> showEditor;    // Ctrl+F12
        std::function<void()> requestClose;  // the window was closed
        bool escapeShowsEditor = false;      // Escape does as Ctrl+F12, the game never sees it
    };

    CFullScreenWindow(Owner owner, bool windowed);
    ~CFullScreenWindow() override;

    // The number scripts know this window by.
    std::uintptr_t Handle() const { return reinterpret_cast<std::uintptr_t>(this); }
    QtPresenter& Presenter() { return presenter_; }
    // Leaves the full-screen presentation: an ordinary 800 x 600 window.
    void ShowAsWindow();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // An ordinary window of the back buffer's size, whole on the screen
    // with its frame.
    void PlaceAsWindow();
    // Widget pixels to back-buffer pixels; none without a shown frame.
    std::optional<QPoint> ToBuffer(QPointF position) const;
    void MoveCursorTo(int x, int y);

    Owner owner_;
    QtPresenter presenter_;
    GWindowInput gameInput_{GWindowInput::Window::Game};
    InputAdapter input_;
    // No screen saver or display power-off while the game is shown.
    ScreenSaverBlock screenSaverBlock_;
};

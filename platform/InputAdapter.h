// One window's Qt input events as the game's input: keys as Windows
// virtual-key codes through the key map, typed text in the game's code page,
// the cursor and the buttons in the game's pixels. The level view and the
// game window both translate their events here alone.
#pragma once

#include <QPoint>
#include <QPointF>
#include <functional>
#include <optional>

#include "platform/InputSink.h"

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

class InputAdapter {
public:
    // A point of the widget in the game's pixels, as the window shows the
    // game (each scales and places the frame its own way); none off the frame.
    using ToGame = std::function<std::optional<QPoint>(QPointF widget)>;

    InputAdapter(InputSink& sink, ToGame toGame);

    // A key press or release.
    void Key(const QKeyEvent& event);
    // A move, press, release or double click.
    void Mouse(const QMouseEvent& event);
    void FocusIn();
    // Also releases everything held: the releases go to another window now.
    void FocusOut();
    // Every held key and button goes up (the window was hidden).
    void Release();

    // Which way the wheel turned: 1 up (away from the player), -1 down, 0
    // sideways. Scripts read no wheel, so the game is told nothing; a window
    // that uses the wheel itself (the level view's zoom) asks here.
    static int WheelDirection(const QWheelEvent& event);

private:
    void SetKeys(const QKeyEvent& event, bool down);

    InputSink& sink_;
    ToGame toGame_;
};

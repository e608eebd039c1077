// The level view: the frame's central view, in which the game draws the
// current level while the editor is on screen. It scrolls the level by
// telling the scripts the new origin (Lev.x, Lev.y), feeds the engine's
// mouse and keys so the game's editor scripts can act on them, and asks the
// scripts which object lies under a right click.
#pragma once

#include <QAbstractScrollArea>
#include <cstdint>
#include <functional>
#include <string>

#include "GSys/Display/GWindowInput.h"
#include "platform/InputAdapter.h"
#include "platform/QtPresenter.h"

class CKRE_EditView : public QAbstractScrollArea {
public:
    // Scroll codes of one axis, as the scroll bars report them.
    enum ScrollCode {
        kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3, kThumbPosition = 4,
        kThumbTrack = 5, kTop = 6, kBottom = 7, kEndScroll = 8, kNone = 0xFF,
    };
    // The object menu's commands, by their ids, on the picked object's name.
    using ObjectCommand = std::function<void(int id, const std::string& name)>;

    explicit CKRE_EditView(QWidget* parent = nullptr);

    QtPresenter& Presenter() { return presenter_; }
    // The number scripts know the view by.
    std::uintptr_t Handle() const { return reinterpret_cast<std::uintptr_t>(this); }
    // After a level was loaded or made: the scroll sizes from Lev._w and
    // Lev._h, the positions from Lev.x and Lev.y.
    void AdjustScrollBars();
    // One scroll step: the horizontal code in the low byte, the vertical in
    // the high byte; `thumb` is the position of a thumb track.
    void Scroll(int codes, int thumb);
    // Asks the scripts for the object at the view position; answers its
    // name, empty when there is none.
    std::string Pick(QPoint position);
    void SetObjectCommand(ObjectCommand command) { objectCommand_ = std::move(command); }
    // Told where the cursor is over the game's frame, in the frame's pixels.
    void SetHoverHook(std::function<void(QPoint frame)> hover) { hover_ = std::move(hover); }
    // Told when the left button goes down in the view, before the game
    // sees it, and when it comes up, after the game was given it.
    void SetStrokeHooks(std::function<void()> began, std::function<void()> ended)
    {
        strokeBegan_ = std::move(began);
        strokeEnded_ = std::move(ended);
    }
    // Told the object a left click chose with Objects mode on.
    void SetChosenHook(std::function<void(const std::string& name)> chosen) { chosen_ = std::move(chosen); }
    // The name the last pick remembered.
    const std::string& PickedObject() const { return picked_; }
    // Runs an object command on the picked object, as the menu does.
    void RunObjectCommand(int id);

    // The game's frame shown at `zoom` view pixels per frame pixel (1 when
    // the view opens); 0 fits it to the view.
    void SetZoom(double zoom);
    // The zoom in force, also when fitted (then the fitted scale).
    double Zoom() const;
    // The next step up or down of kZoomSteps from the zoom in force.
    void ZoomIn();
    void ZoomOut();
    // Told the zoom after every change.
    void SetZoomHook(std::function<void(double zoom)> zoomed) { zoomed_ = std::move(zoomed); }
    static constexpr double kZoomSteps[] = {0.25, 0.5, 0.75, 1, 1.5, 2, 3, 4};
    // A point of the viewport in the game frame's pixels.
    QPoint ToFrame(QPointF at) const;
    // The middle of the frame's part the view shows, in frame pixels.
    QPoint VisibleCentre() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int Step(QScrollBar* bar, int code, int thumb) const;
    void SendOrigin(int x, int y);
    void ShowObjectMenu(QPoint globalPosition);

    QtPresenter presenter_;
    GWindowInput gameInput_{GWindowInput::Window::LevelView};
    InputAdapter input_;
    ObjectCommand objectCommand_;
    std::function<void()> strokeBegan_, strokeEnded_;
    std::function<void(QPoint)> hover_;
    std::function<void(double)> zoomed_;
    std::function<void(const std::string&)> chosen_;
    std::string picked_;
    bool scrolling_ = false;  // our own scroll bar changes, not the user's
};

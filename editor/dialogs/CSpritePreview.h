// The sprite builder's preview: one animation of a sprite playing at its
// rate over the level view's ground grid, drawn by the engine's own sprite
// drawing; with turning on, the animations NAME_0 ... NAME_7 take turns, a
// direction a second. A click says where on the drawn frame it fell.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <string>

class GSpr;
class QTimer;

class CSpritePreview : public QWidget {
public:
    static constexpr int kSize = 200;  // pixels of the drawn square
    static constexpr int kTickMs = 20;

    explicit CSpritePreview(QWidget* parent = nullptr);

    // The sprite shown (not owned; null shows the grid alone) and its animation.
    void Show(GSpr* sprite, const std::string& animation);
    void SetTurning(bool turning) { turning_ = turning; }
    // Advances the play by `ms` milliseconds and draws.
    void Advance(int ms);
    // Called with the frame pixel under a click, from the frame's top-left.
    std::function<void(int x, int y)> onFramePoint;

    const QImage& Picture() const { return picture_; }
    // The animation and frame drawn last; -1 when none.
    int Animation() const { return drawnAnimation_; }
    int Frame() const { return drawnFrame_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int ChosenAnimation() const;
    void Draw();
    QRect PictureRect() const;

    GSpr* sprite_ = nullptr;
    std::string animation_;
    bool turning_ = false;
    int elapsedMs_ = 0;
    int drawnAnimation_ = -1, drawnFrame_ = -1;
    QImage picture_;
    QTimer* timer_;
};

// Frames shown in a Qt widget: the 16-bit back buffer scaled to the widget,
// by whole multiples where possible, centred on black, gamma applied; or at
// a chosen zoom (the editor's view), centred where it is smaller than the
// widget and from the top left where it is larger.
#pragma once

#include <QImage>
#include <QWidget>

#include "platform/Presenter.h"

class QtPresenter : public Presenter {
public:
    // Shows frames in `widget` (not owned), which calls Paint from its paintEvent.
    explicit QtPresenter(QWidget* widget);

    bool Open(std::uintptr_t window, int width, int height, bool fullScreen) override;
    void Close() override;
    void Present(const std::uint16_t* pixels, int width, int height, int pitch, bool is565) override;
    void SetGamma(const GammaRamp& ramp) override { gamma_ = ramp; }
    int ClientWidth() const override;
    int ClientHeight() const override;

    void Paint(QPainter& painter) const;
    // Where the frame lies in the widget; widget pixels map back to frame
    // pixels through it (for the mouse).
    QRect FrameRect() const;
    // Widget pixels per frame pixel; 0 (the default) fits the frame to the
    // widget as above.
    void SetZoom(double zoom) { zoom_ = zoom; }
    double Zoom() const { return zoom_; }
    QWidget* Widget() const { return widget_; }

private:
    QWidget* widget_;
    QImage frame_;
    GammaRamp gamma_{};
    double zoom_ = 0;
};

#include "platform/QtPresenter.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

QtPresenter::QtPresenter(QWidget* widget) : widget_(widget) {}

bool QtPresenter::Open(std::uintptr_t, int width, int height, bool)
{
    frame_ = QImage(width, height, QImage::Format_RGB16);
    frame_.fill(Qt::black);
    for (int i = 0; i < 256; ++i)
        gamma_[i] = static_cast<std::uint16_t>(i * 65535 / 255);
    return widget_ != nullptr;
}

void QtPresenter::Close()
{
    frame_ = QImage();
    if (widget_)
        widget_->update();
}

void QtPresenter::Present(const std::uint16_t* pixels, int width, int height, int pitch, bool is565)
{
    // Qt's 5-5-5 format has the layout of the back buffer's, so both copy as they are.
    const QImage::Format format = is565 ? QImage::Format_RGB16 : QImage::Format_RGB555;
    if (frame_.format() != format || frame_.width() != width || frame_.height() != height)
        frame_ = QImage(width, height, format);
    for (int y = 0; y < height; ++y)
        std::memcpy(frame_.scanLine(y), pixels + static_cast<std::ptrdiff_t>(y) * pitch,
                    static_cast<std::size_t>(width) * 2);
    // The ramp also maps the few padding bytes at row ends; they are never shown.
    Presenter_ApplyGamma(reinterpret_cast<std::uint16_t*>(frame_.bits()), frame_.sizeInBytes() / 2, is565, gamma_);
    if (widget_)
        widget_->update();
}

int QtPresenter::ClientWidth() const
{
    return frame_.width();
}

int QtPresenter::ClientHeight() const
{
    return frame_.height();
}

void QtPresenter::Paint(QPainter& painter) const
{
    if (!widget_)
        return;
    painter.fillRect(widget_->rect(), Qt::black);
    if (frame_.isNull())
        return;
    // Whole multiples keep every pixel sharp; a fraction smooths, so that
    // one-pixel lines stay visible when the frame is shown smaller.
    const QRect area = FrameRect();
    const bool whole = area.width() % frame_.width() == 0 && area.height() % frame_.height() == 0;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !whole);
    painter.drawImage(area, frame_);
}

QRect QtPresenter::FrameRect() const
{
    if (!widget_ || frame_.isNull())
        return QRect();
    const int areaWidth = widget_->width();
    const int areaHeight = widget_->height();
    const int width = frame_.width();
    const int height = frame_.height();
    if (zoom_ > 0) {
        const QSize size(static_cast<int>(width * zoom_ + 0.5), static_cast<int>(height * zoom_ + 0.5));
        return QRect(QPoint(std::max(0, (areaWidth - size.width()) / 2), std::max(0, (areaHeight - size.height()) / 2)),
                     size);
    }
    const int scale = std::min(areaWidth / width, areaHeight / height);
    QSize size(width * scale, height * scale);
    // Smaller than the frame: the largest size of the frame's shape that fits.
    if (scale == 0)
        size = QSize(width, height).scaled(areaWidth, areaHeight, Qt::KeepAspectRatio);
    return QRect(QPoint((areaWidth - size.width()) / 2, (areaHeight - size.height()) / 2), size);
}

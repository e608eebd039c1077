/*
 * Renders the sprite builder's preview into a fixed 200-pixel square through the engine's display:
 * a background, a diagonal ground grid, and the current frame of the chosen animation with its hot
 * spot on the foot point. A 20 ms timer advances the play time only while the widget is visible,
 * and each advance redraws. The draw records which animation and frame it used. The mouse handler
 * uses that record to turn a click back into frame pixels. paintEvent only scales the last picture
 * by a whole factor into the widget's middle.
 */
#include "editor/dialogs/CSpritePreview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <vector>

#include "GSys/Pictures/GDisplay.h"
#include "GSys/Sprites/GSpr.h"
#include "editor/widgets/EnginePicture.h"

namespace {

// The hot spot stands here, on a crossing of the grid.
constexpr int kFootX = CSpritePreview::kSize / 2;
// With kSize 200 the foot stands at (100, 150), leaving more room above it for the sprite's body.
constexpr int kFootY = CSpritePreview::kSize * 3 / 4;
// The level view's ground cells: diamonds 64 pixels wide, half as high.
constexpr int kCellH = 32;
// In turning mode each direction stays on screen this long before the next one is tried.
constexpr int kTurnMs = 1000;

}  // namespace

CSpritePreview::CSpritePreview(QWidget* parent) : QWidget(parent), timer_(new QTimer(this))
{
    setMinimumSize(kSize, kSize);
    // A hidden preview does not advance, so its play time stands still until it is shown again.
    connect(timer_, &QTimer::timeout, this, [this] {
        if (isVisible())
            Advance(kTickMs);
    });
    timer_->start(kTickMs);
    Draw();
}

void CSpritePreview::Show(GSpr* sprite, const std::string& animation)
{
    sprite_ = sprite;
    animation_ = animation;
    // A new sprite or animation always restarts play from the first frame and, when turning, from
    // the named direction.
    elapsedMs_ = 0;
    Draw();
    update();
}

void CSpritePreview::Advance(int ms)
{
    elapsedMs_ += ms;
    Draw();
    update();
}

int CSpritePreview::ChosenAnimation() const
{
    if (!sprite_)
        return -1;
    const std::size_t cut = animation_.find_last_of('_');
    // Directed means the name ends in "_" and one digit 0 to 7, such as "walk_3"; "walk_12" or
    // "walk" is not directed.
    const bool directed = cut != std::string::npos && animation_.size() == cut + 2 && animation_[cut + 1] >= '0' &&
                          animation_[cut + 1] <= '7';
    if (turning_ && directed) {
        // Example: "walk_3" after 2500 ms gives (3 + 2) % 8 = 5, so "walk_5". When that animation
        // is missing, the plain name is used instead.
        const int first = animation_[cut + 1] - '0';
        const int turned = sprite_->FindAnimation(animation_.substr(0, cut + 1) +
                                                  std::to_string((first + elapsedMs_ / kTurnMs) % 8));
        if (turned >= 0)
            return turned;
    }
    return sprite_->FindAnimation(animation_);
}

void CSpritePreview::Draw()
{
    const PixelFormat& format = GDisplay::Instance().Format();
    // The buffer is 200 × 200 pixels, each set to the background colour packed in the display's
    // own pixel format.
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(kSize) * kSize, format.Pack(0x30, 0x38, 0x30));
    picture_ = EnginePicture_Draw(pixels, kSize, kSize, [this] {
        std::vector<GSegment> grid;
        // With kSize 200 and kCellH 32, k runs from -7 to 7. Each pair of lines crosses at (100,
        // 150 + 32k), so the foot point lies on the k = 0 crossing. Lines with slope ±1/2 spaced
        // 32 apart vertically make diamonds 64 wide and 32 high.
        for (int k = -kSize / kCellH - 1; k <= kSize / kCellH + 1; ++k) {
            const int y = kFootY + k * kCellH;  // each line passes (kFootX, y) at slope 1/2
            grid.push_back({kFootX - kSize, y - kSize / 2, kFootX + kSize, y + kSize / 2});
            grid.push_back({kFootX - kSize, y + kSize / 2, kFootX + kSize, y - kSize / 2});
        }
        GDisplay::Instance().Lines(grid, 1, 0x505850);
        // Recorded so that Animation(), Frame() and a later click refer to what is actually on
        // screen; both stay -1 when nothing is drawn.
        drawnAnimation_ = ChosenAnimation();
        drawnFrame_ = -1;
        const GAnimation* animation = sprite_ ? sprite_->Animation(drawnAnimation_) : nullptr;
        if (animation && !animation->frames.empty()) {
            const long long count = static_cast<long long>(animation->frames.size());
            // Example: 2500 ms at 12 fps over 8 frames gives 2500 * 12 / 1000 = 30, and 30 % 8 =
            // 6. The product is taken in long long.
            drawnFrame_ = static_cast<int>(static_cast<long long>(elapsedMs_) * animation->fps / 1000 % count);
            sprite_->PutFrame(kFootX, kFootY, drawnAnimation_, drawnFrame_, 1, nullptr, false, 0);
        }
    });
}

QRect CSpritePreview::PictureRect() const
{
    // The side is the largest whole multiple of 200 that fits, and never less than 200. A 450 ×
    // 500 widget gives 400, centred with 25 pixels spare at each side.
    const int side = kSize * std::max(1, std::min(width(), height()) / kSize);
    return {(width() - side) / 2, (height() - side) / 2, side, side};
}

void CSpritePreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.drawImage(PictureRect(), picture_);
}

void CSpritePreview::mousePressEvent(QMouseEvent* event)
{
    // This is the frame from the last draw, not one recomputed now, so the click matches the
    // picture the user saw.
    const GSurface* frame = sprite_ ? sprite_->GetFrame(drawnAnimation_, drawnFrame_) : nullptr;
    const QRect area = PictureRect();
    if (!frame || !onFramePoint || !area.contains(event->position().toPoint()))
        return;
    // The side is a whole multiple of kSize, so the integer scale maps widget pixels back onto
    // picture pixels exactly.
    const int scale = area.width() / kSize;
    const int x = (event->position().toPoint().x() - area.left()) / scale;
    const int y = (event->position().toPoint().y() - area.top()) / scale;
    // Where the frame's top-left corner was drawn.
    const GAnimation& animation = *sprite_->Animation(drawnAnimation_);
    const int left = kFootX + animation.offsetX - frame->hotX, top = kFootY + animation.offsetY - frame->hotY;
    // The point can fall outside the frame: a click left of or above it gives negative values.
    // Example: foot x 100, offsetX 0, hotX 16 puts the left edge at 84, so a click at picture x
    // 100 reports 16.
    onFramePoint(x - left, y - top);
}

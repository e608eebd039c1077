#include "editor/widgets/CAppearancePreview.h"

#include <QPainter>
#include <QTimer>

#include "GSys/Pictures/GDisplay.h"
#include "GSys/Sprites/GSpr.h"
#include "platform/GameText.h"
#include "platform/PathResolver.h"

namespace {

constexpr int kFrameMs = 1000 / 12;
// Where the layers' hot spots (between the feet) stand in the square.
constexpr int kFootX = CAppearancePreview::kSize / 2;
constexpr int kFootY = CAppearancePreview::kSize * 7 / 8;

}  // namespace

CAppearancePreview::CAppearancePreview(const std::vector<std::string>& layers, QWidget* parent)
    : QWidget(parent, Qt::Window), pixels_(static_cast<std::size_t>(kSize) * kSize)
{
    setWindowTitle("Preview");
    setAttribute(Qt::WA_DeleteOnClose);
    for (const std::string& path : layers) {
        if (path.empty())
            continue;
        auto sprite = std::make_unique<GSpr>();
        if (sprite->LoadFrom(path))
            sprites_.push_back(std::move(sprite));
        else
            missing_.push_back(path);
    }
    setMinimumSize(kSize * 2, kSize * 2 + 40);
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &CAppearancePreview::Tick);
    timer_->start(kFrameMs);
    Draw();
}

CAppearancePreview::~CAppearancePreview() = default;

void CAppearancePreview::Tick()
{
    ++tick_;
    if (tick_ % kTicksPerDirection == 0)
        direction_ = (direction_ + 1) % 8;
    Draw();
    update();
}

void CAppearancePreview::Draw()
{
    GDisplay& display = GDisplay::Instance();
    const PixelFormat& format = display.Format();
    std::fill(pixels_.begin(), pixels_.end(), format.Pack(0x40, 0x48, 0x50));
    // Drawn by the engine into a buffer of our own; the game's render target
    // is given back afterwards.
    const GBuffer16 previous = display.Target();
    const bool onBackBuffer = previous.pixels == display.BackBuffer().pixels;
    const GBuffer16 target{pixels_.data(), kSize, kSize, kSize};
    display.SetRenderTarget(target);
    const std::string walk = "Walk_" + std::to_string(direction_);
    for (const auto& sprite : sprites_) {
        int animation = sprite->FindAnimation(walk);
        if (animation < 0)
            animation = sprite->AnimationCount() > 0 ? direction_ % sprite->AnimationCount() : 0;
        const GAnimation* frames = sprite->Animation(animation);
        const int count = frames ? static_cast<int>(frames->frames.size()) : 0;
        if (count > 0)
            sprite->PutFrame(kFootX, kFootY, animation, tick_ % count, 1, nullptr, false, 0);
    }
    if (onBackBuffer || !previous.pixels)
        display.SetDefaultRenderTarget();
    else
        display.SetRenderTarget(previous);
    picture_ = QImage(kSize, kSize, QImage::Format_RGB32);
    for (int y = 0; y < kSize; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture_.scanLine(y));
        for (int x = 0; x < kSize; ++x) {
            const std::uint16_t pixel = pixels_[static_cast<std::size_t>(y) * kSize + x];
            row[x] = qRgb(format.Red(pixel), format.Green(pixel), format.Blue(pixel));
        }
    }
}

void CAppearancePreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const int scale = std::max(1, std::min(width(), height() - 40) / kSize);
    const int side = kSize * scale;
    painter.drawImage(QRect((width() - side) / 2, 0, side, side), picture_);
    painter.setPen(Qt::white);
    QString note = sprites_.empty() ? QString("Nothing to draw.") : QString();
    for (const std::string& path : missing_)
        note += (note.isEmpty() ? "" : " ") + GameText_ToQt(path) + " cannot be read.";
    painter.drawText(QRect(4, side + 4, width() - 8, 36), Qt::AlignLeft | Qt::TextWordWrap, note);
}

bool CAppearancePreview::SpriteBuilderPresent()
{
    // Started in "Data/" as "Data/sprbuilder.exe": either place may hold it.
    PathResolver& resolver = PathResolver::instance();
    return resolver.find("Data/Data/sprbuilder.exe") || resolver.find("Data/sprbuilder.exe");
}

#include "editor/widgets/CAppearancePreview.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "GSys/Pictures/GDisplay.h"
#include "GSys/Pictures/GSurfBZ.h"
#include "GSys/Sprites/GSpr.h"
#include "editor/widgets/EnginePicture.h"
#include "platform/GameName.h"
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
        if (GameName_Lower(path).ends_with(".bgz")) {
            if (!DrawBackground(path))
                missing_.push_back(path);
            continue;
        }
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

void CAppearancePreview::ShowBeside(QDialog* dialog)
{
    connect(dialog, &QDialog::finished, this, &QWidget::close);
    resize(sizeHint().expandedTo(minimumSize()));
    QPoint at = dialog->frameGeometry().topRight() + QPoint(8, 0);
    if (const QScreen* screen = dialog->screen()) {
        const QRect area = screen->availableGeometry();
        // No room on the right: the left side, else over the dialog's edge.
        if (at.x() + width() > area.right())
            at.setX(std::max(area.left(), dialog->frameGeometry().left() - width() - 8));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(at);
    show();
}

void CAppearancePreview::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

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
    const PixelFormat& format = GDisplay::Instance().Format();
    std::fill(pixels_.begin(), pixels_.end(), format.Pack(0x40, 0x48, 0x50));
    const std::string walk = "Walk_" + std::to_string(direction_);
    picture_ = EnginePicture_Draw(pixels_, kSize, kSize, [&] {
        for (const auto& sprite : sprites_) {
            int animation = sprite->FindAnimation(walk);
            if (animation < 0)
                animation = sprite->AnimationCount() > 0 ? direction_ % sprite->AnimationCount() : 0;
            const GAnimation* frames = sprite->Animation(animation);
            const int count = frames ? static_cast<int>(frames->frames.size()) : 0;
            if (count > 0)
                sprite->PutFrame(kFootX, kFootY, animation, tick_ % count, 1, nullptr, false, 0);
        }
    });
}

bool CAppearancePreview::DrawBackground(const std::string& path)
{
    GSurfBZ background;
    if (!GDisplay::Instance().IsReady() || !background.LoadFrom(path.c_str()))
        return false;
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(background.Width()) * background.Height());
    background_ = EnginePicture_Draw(pixels, background.Width(), background.Height(), [&] { background.Put(0, 0, false); });
    setWindowTitle("Preview: " + GameText_ToQt(path));
    return true;
}

void CAppearancePreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!background_.isNull()) {
        const QSize shown = background_.size().scaled(size(), Qt::KeepAspectRatio);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown),
                          background_);
        return;
    }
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

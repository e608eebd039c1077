#include "editor/level/CKRE_EditView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <climits>

#include "GSys/Display/GConsole.h"
#include "editor/level/CObjectMenu.h"
#include "editor/model/GameCalls.h"

namespace {

// The scripts keep the level's origin 40 pixels above the view's top.
constexpr int kTopOffset = 40;
// Of the level's height, this much is shown without scrolling.
constexpr int kShownHeight = 440;

}  // namespace

CKRE_EditView::CKRE_EditView(QWidget* parent)
    : QAbstractScrollArea(parent),
      presenter_(viewport()),
      input_(gameInput_, [this](QPointF at) { return std::optional<QPoint>(ToFrame(at)); })
{
    presenter_.SetZoom(1);
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The scripts draw the level at its new origin: the view never moves
    // its contents itself.
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        connect(bar, &QScrollBar::actionTriggered, this, [this, bar](int action) {
            if (scrolling_)
                return;
            const bool vertical = bar == verticalScrollBar();
            int code = kNone;
            switch (action) {
            case QAbstractSlider::SliderSingleStepSub: code = kLineUp; break;
            case QAbstractSlider::SliderSingleStepAdd: code = kLineDown; break;
            case QAbstractSlider::SliderPageStepSub: code = kPageUp; break;
            case QAbstractSlider::SliderPageStepAdd: code = kPageDown; break;
            case QAbstractSlider::SliderToMinimum: code = kTop; break;
            case QAbstractSlider::SliderToMaximum: code = kBottom; break;
            case QAbstractSlider::SliderMove: code = kThumbTrack; break;
            default: break;
            }
            Scroll(vertical ? (code << 8 | kNone) : (kNone << 8 | code), bar->sliderPosition());
        });
    }
}

void CKRE_EditView::AdjustScrollBars()
{
    const GameCalls::LevelArea level = GameCalls::ReadLevelArea();
    // The level shown at once: the frame's part the view holds.
    const QRect frame = presenter_.FrameRect();
    const auto shown = [&](int view, int framePixels, int frameWidget) {
        return frame.isEmpty() ? view : std::min(framePixels, view * framePixels / frameWidget);
    };
    const int shownWidth = shown(viewport()->width(), presenter_.ClientWidth(), frame.width());
    const int shownHeight = shown(viewport()->height(), presenter_.ClientHeight(), frame.height());
    const long long totalHeight = static_cast<long long>(shownHeight) + level.height - kShownHeight;
    const auto setBar = [this](QScrollBar* bar, long long total, int shown, int position) {
        const int maximum = static_cast<int>(std::clamp<long long>(total - shown, 0, INT_MAX));
        // Page a tenth of the whole, line a tenth of the page.
        const int page = static_cast<int>(std::clamp<long long>(total / 10, 1, INT_MAX));
        scrolling_ = true;
        bar->setRange(0, maximum);
        bar->setPageStep(page);
        bar->setSingleStep(std::max(page / 10, 1));
        bar->setValue(position);
        scrolling_ = false;
    };
    setBar(verticalScrollBar(), totalHeight, shownHeight, level.y);
    setBar(horizontalScrollBar(), level.width, shownWidth, level.x);
    viewport()->repaint();
}

int CKRE_EditView::Step(QScrollBar* bar, int code, int thumb) const
{
    const long long position = bar->value();
    long long next = position;
    switch (code) {
    case kLineUp: next = position - bar->singleStep(); break;
    case kLineDown: next = position + bar->singleStep(); break;
    case kPageUp: next = position - bar->pageStep(); break;
    case kPageDown: next = position + bar->pageStep(); break;
    case kThumbTrack: next = thumb; break;
    case kTop: next = 0; break;
    case kBottom: next = INT_MAX; break;
    default: break;
    }
    return static_cast<int>(std::clamp<long long>(next, INT_MIN, INT_MAX));
}

void CKRE_EditView::Scroll(int codes, int thumb)
{
    const int x = Step(horizontalScrollBar(), codes & 0xFF, thumb);
    const int y = Step(verticalScrollBar(), codes >> 8 & 0xFF, thumb);
    scrolling_ = true;
    verticalScrollBar()->setValue(y);
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setSliderPosition(verticalScrollBar()->value());
    horizontalScrollBar()->setSliderPosition(horizontalScrollBar()->value());
    scrolling_ = false;
    // The computed positions go to the scripts, not the ones the bars keep.
    SendOrigin(x, y);
    GameCalls::DrawLevel();
}

void CKRE_EditView::SendOrigin(int x, int y)
{
    GameCalls::SetLevelOrigin(x, static_cast<int>(std::max<long long>(static_cast<long long>(y) - kTopOffset, INT_MIN)));
}

void CKRE_EditView::SetZoom(double zoom)
{
    presenter_.SetZoom(zoom);
    AdjustScrollBars();
    if (zoomed_)
        zoomed_(Zoom());
}

double CKRE_EditView::Zoom() const
{
    const QRect frame = presenter_.FrameRect();
    if (presenter_.Zoom() > 0 || frame.isEmpty() || presenter_.ClientWidth() <= 0)
        return presenter_.Zoom() > 0 ? presenter_.Zoom() : 1;
    return static_cast<double>(frame.width()) / presenter_.ClientWidth();
}

void CKRE_EditView::ZoomIn()
{
    const double now = Zoom();
    for (const double step : kZoomSteps)
        if (step > now + 1e-9) {
            SetZoom(step);
            return;
        }
}

void CKRE_EditView::ZoomOut()
{
    const double now = Zoom();
    for (auto step = std::rbegin(kZoomSteps); step != std::rend(kZoomSteps); ++step)
        if (*step < now - 1e-9) {
            SetZoom(*step);
            return;
        }
}

void CKRE_EditView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Fitted, the scale follows the view.
    if (presenter_.Zoom() == 0 && zoomed_)
        zoomed_(Zoom());
}

void CKRE_EditView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        const int direction = InputAdapter::WheelDirection(*event);
        if (direction > 0)
            ZoomIn();
        else if (direction < 0)
            ZoomOut();
        event->accept();
        return;
    }
    scrolling_ = true;
    QAbstractScrollArea::wheelEvent(event);
    scrolling_ = false;
    SendOrigin(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

std::string CKRE_EditView::Pick(QPoint position)
{
    picked_ = GameCalls::PickObject(position.x(), position.y());
    return picked_;
}

void CKRE_EditView::ShowObjectMenu(QPoint globalPosition)
{
    if (const int id = CObjectMenu_Exec(this, globalPosition))
        RunObjectCommand(id);
}

void CKRE_EditView::RunObjectCommand(int id)
{
    if (objectCommand_)
        objectCommand_(id, picked_);
    // Whatever the command, the game's clock restarts after it: no time jump.
    GameCalls::ResetClock();
}

void CKRE_EditView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    presenter_.Paint(painter);
}

QPoint CKRE_EditView::ToFrame(QPointF at) const
{
    const QRect area = presenter_.FrameRect();
    if (area.isEmpty() || presenter_.ClientWidth() <= 0)
        return at.toPoint();
    return {static_cast<int>((at.x() - area.left()) * presenter_.ClientWidth() / area.width()),
            static_cast<int>((at.y() - area.top()) * presenter_.ClientHeight() / area.height())};
}

QPoint CKRE_EditView::VisibleCentre() const
{
    const QRect shown = presenter_.FrameRect().intersected(viewport()->rect());
    if (shown.isEmpty())
        return {presenter_.ClientWidth() / 2, presenter_.ClientHeight() / 2};
    return ToFrame(QPointF(shown.center()));
}

void CKRE_EditView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && strokeBegan_)
        strokeBegan_();
    input_.Mouse(*event);
    // The game's frame is shown scaled in the view: the scripts pick in
    // the frame's pixels, as they draw.
    if (event->button() == Qt::RightButton && !Pick(ToFrame(event->position())).empty())
        ShowObjectMenu(event->globalPosition().toPoint());
}

void CKRE_EditView::mouseReleaseEvent(QMouseEvent* event)
{
    input_.Mouse(*event);
    if (event->button() != Qt::LeftButton)
        return;
    if (strokeEnded_)
        strokeEnded_();
    if (chosen_ && GameCalls::CurrentEditModes().objects) {
        const std::string name = Pick(ToFrame(event->position()));
        if (!name.empty())
            chosen_(name);
    }
}

void CKRE_EditView::mouseDoubleClickEvent(QMouseEvent* event)
{
    input_.Mouse(*event);
}

void CKRE_EditView::mouseMoveEvent(QMouseEvent* event)
{
    input_.Mouse(*event);
    if (hover_)
        hover_(ToFrame(event->position()));
}

bool CKRE_EditView::event(QEvent* event)
{
    // While the game's console is open, the keys the editor uses as
    // shortcuts (the edit modes' 1, 2, 3) are typed into it.
    if (event->type() == QEvent::ShortcutOverride && GConsole::Instance().IsEnabled()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->text().isEmpty() && !(key->modifiers() & Qt::ControlModifier)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void CKRE_EditView::keyPressEvent(QKeyEvent* event)
{
    input_.Key(*event);
    QAbstractScrollArea::keyPressEvent(event);
}

void CKRE_EditView::keyReleaseEvent(QKeyEvent* event)
{
    input_.Key(*event);
    QAbstractScrollArea::keyReleaseEvent(event);
}

void CKRE_EditView::focusOutEvent(QFocusEvent* event)
{
    input_.FocusOut();
    QAbstractScrollArea::focusOutEvent(event);
}

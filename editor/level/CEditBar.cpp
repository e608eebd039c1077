#include "editor/level/CEditBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QAction>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/model/CEditorHost.h"
#include "editor/model/GameCalls.h"
#include "editor/widgets/CMessage.h"
#include "platform/GameText.h"
#include "platform/PathResolver.h"

namespace {

// Larger brushes cover more than any level's walk map.
constexpr int kLargestRadius = 1000;

QFrame* Separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The k-th colour's swatch (from 1); no picture when the game has no colours.
QIcon Swatch(const std::vector<GameCalls::Rgb>& colours, int k)
{
    if (colours.empty())
        return QIcon();
    const GameCalls::Rgb& colour = colours[static_cast<std::size_t>(k - 1)];
    QPixmap pixmap(16, 12);
    pixmap.fill(QColor(colour.red, colour.green, colour.blue));
    return QIcon(pixmap);
}

// The six small pictures of the grid, depth and alpha buttons, up and down.
QIcon Picture(const char* name, bool down)
{
    QPixmap pixmap(20, 16);
    pixmap.fill(down ? QColor(90, 90, 90) : QColor(220, 220, 220));
    QPainter painter(&pixmap);
    painter.setPen(down ? Qt::white : Qt::black);
    const QString kind = name;
    if (kind == "grid") {
        for (int i = 2; i < 20; i += 5) {
            painter.drawLine(i, 1, i, 14);
            painter.drawLine(1, i - 1, 18, i - 1);
        }
    } else if (kind == "zbuffer") {
        for (int i = 0; i < 5; ++i)
            painter.fillRect(2 + i * 3, 12 - i * 2, 3, 2 + i * 2, QColor(40 + i * 50, 40 + i * 50, 40 + i * 50));
    } else {
        painter.setBrush(QColor(200, 60, 60, down ? 255 : 120));
        painter.drawEllipse(3, 2, 9, 9);
        painter.setBrush(QColor(60, 60, 200, down ? 255 : 120));
        painter.drawEllipse(8, 5, 9, 9);
    }
    return QIcon(pixmap);
}

}  // namespace

CEditBar::CEditBar(CEditorHost& host, QWidget* parent) : QWidget(parent), host_(host)
{
    AddControls();
}

void CEditBar::AddControls()
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    objects = new QCheckBox("Objects", this);
    areas = new QCheckBox("Areas", this);
    map = new QCheckBox("Map", this);
    radiusField = new QLineEdit("0", this);
    radiusField->setReadOnly(true);
    radiusField->setFixedWidth(36);
    radiusField->setValidator(new QIntValidator(1, kLargestRadius, radiusField));
    // Only the arrows are used: each click is one step, the box is set back to 0.
    radiusSpin = new QSpinBox(this);
    radiusSpin->setRange(-1000000, 1000000);
    radiusSpin->setFixedWidth(18);
    radiusSpin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    radiusSpin->setEnabled(false);
    const auto allowUpdates = [this](bool allowed) { host_.SetGameUpdateAllowed(allowed); };
    groundColours = new CColourList(allowUpdates, this);
    blockedColours = new CColourList(allowUpdates, this);
    save = new QPushButton("S", this);
    save->setFixedWidth(24);
    grid = PictureButton("grid", [](bool) { GameCalls::ToggleGrid(); });
    zbuffer = PictureButton("zbuffer", [](bool) { GameCalls::ToggleZBuffer(); });
    alphaOff = PictureButton("alpha", [](bool down) { GameCalls::EnableAlpha(!down); });

    const std::pair<QWidget*, const char*> tips[] = {
        {objects, "Objects mode: drag characters and things (1)"},
        {areas, "Areas mode: add and drag the corners of zones (2)"},
        {map, "Map mode: paint the walk map; Ctrl paints no-entry (3)"},
        {radiusField, "Brush radius in walk-map cells of 8 pixels: type a number and Enter, or use the arrows"},
        {groundColours, "Colour of walkable ground the brush paints"},
        {blockedColours, "Height of the no-entry cells the brush paints with Ctrl"},
        {save, "S: save the walk map of the level"},
        {grid, "Show the ground grid"},
        {zbuffer, "Show the depth buffer"},
        {alphaOff, "Draw without alpha blending"},
    };
    for (const auto& [widget, tip] : tips)
        widget->setToolTip(tip);

    for (QWidget* widget : std::initializer_list<QWidget*>{objects, Separator(this), areas, map, Separator(this),
                                                             radiusField, radiusSpin, groundColours, blockedColours,
                                                             save, Separator(this), grid, zbuffer, alphaOff})
        row->addWidget(widget);
    row->addStretch();

    connect(objects, &QCheckBox::clicked, [] { GameCalls::ToggleObjectEditing(); });
    connect(areas, &QCheckBox::clicked, [] { GameCalls::ToggleAreaEditing(); });
    connect(map, &QCheckBox::clicked, [this](bool down) {
        GameCalls::SetMapEditing(down);
        radiusSpin->setEnabled(down);
        radiusField->setReadOnly(!down);
    });
    connect(radiusField, &QLineEdit::editingFinished, [this] {
        bool ok = false;
        const int typed = radiusField->text().toInt(&ok);
        if (ok && typed != radius_)
            SetRadius(typed);
        else
            radiusField->setText(QString::number(radius_));
    });
    connect(radiusSpin, &QSpinBox::valueChanged, [this](int value) {
        if (value != 0) {
            // The up arrow reports a step of -1, as an up-down control with
            // its default range does.
            StepRadius(-value);
            const QSignalBlocker blocker(radiusSpin);
            radiusSpin->setValue(0);
        }
    });
    connect(groundColours, &QComboBox::activated, [this](int index) {
        host_.Window()->setFocus();
        GameCalls::SetGroundColour(index + 1);
    });
    connect(blockedColours, &QComboBox::activated, [this](int index) {
        host_.Window()->setFocus();
        const std::string text = GameText_FromQt(blockedColours->itemText(index));
        GameCalls::SetObstacleHeight(std::atoi(text.c_str()));
    });
    connect(save, &QPushButton::clicked, [this] { SaveWalkMap(); });
    AddModeActions();
}

void CEditBar::AddModeActions()
{
    const struct {
        QCheckBox* box;
        const char* text;
        const char* key;
    } modes[] = {{objects, "&Objects Mode", "1"}, {areas, "&Areas Mode", "2"}, {map, "&Map Mode", "3"}};
    for (const auto& mode : modes) {
        auto* action = new QAction(mode.text, this);
        action->setCheckable(true);
        action->setShortcut(QKeySequence(mode.key));
        action->setToolTip(mode.box->toolTip());
        QCheckBox* box = mode.box;
        connect(action, &QAction::triggered, box, [box] { box->click(); });
        connect(box, &QCheckBox::toggled, action, &QAction::setChecked);
        modeActions_.push_back(action);
    }
}

QToolButton* CEditBar::PictureButton(const char* name, std::function<void(bool)> toggled)
{
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setIcon(Picture(name, false));
    connect(button, &QToolButton::clicked, [button, name, toggled](bool down) {
        button->setIcon(Picture(name, down));
        toggled(down);
    });
    return button;
}

void CEditBar::StepRadius(int delta)
{
    // The step is negated: the up arrow (-1) makes the brush larger.
    SetRadius(radius_ - delta);
}

void CEditBar::SetRadius(int radius)
{
    radius_ = std::clamp(radius, 1, kLargestRadius);
    radiusField->setText(QString::number(radius_));
    GameCalls::SetMapRadius(radius_);
}

CColourList::CColourList(std::function<void(bool)> allowUpdates, QWidget* parent)
    : QComboBox(parent), allowUpdates_(std::move(allowUpdates))
{
}

void CColourList::showPopup()
{
    // The level stops updating while the list is open.
    allowUpdates_(false);
    QComboBox::showPopup();
}

void CColourList::focusOutEvent(QFocusEvent* event)
{
    allowUpdates_(true);
    QComboBox::focusOutEvent(event);
}

void CEditBar::FillColourLists()
{
    groundColours->clear();
    blockedColours->clear();
    const std::vector<GameCalls::Rgb> ground = GameCalls::GroundColours(9);
    const std::vector<GameCalls::Rgb> blocked = GameCalls::ObstacleColours(33);
    for (int k = 1; k <= 9; ++k)
        groundColours->addItem(Swatch(ground, k), QString("%1 ground").arg(k));
    // The leading number is the obstacle's height.
    for (int k = 1; k <= 33; ++k)
        blockedColours->addItem(Swatch(blocked, k), QString("%1 obstacle").arg((k - 1) * 10));
}

void CEditBar::SaveWalkMap()
{
    const std::string level = GameCalls::LevelName().value_or("");
    const auto folder = PathResolver::instance().find("data/levels/" + level);
    if (level.empty() || !folder || !std::filesystem::is_directory(*folder)) {
        CMessage_Show(host_.Window(), "Edytowany level jeszcze nie zostal zapisany !!!");
        return;
    }
    if (GameCalls::SaveWalkMap(level) && mapSaved)
        mapSaved();
}

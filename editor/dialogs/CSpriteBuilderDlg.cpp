#include "editor/dialogs/CSpriteBuilderDlg.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "GSys/Sprites/GSpr.h"
#include "editor/dialogs/CSpritePreview.h"
#include "editor/widgets/CAppearancePreview.h"
#include "platform/GameText.h"
#include "platform/ToolLauncher.h"

namespace {

QSpinBox* Spin(QWidget* parent, int low, int high)
{
    auto* box = new QSpinBox(parent);
    box->setRange(low, high);
    return box;
}

}  // namespace

CSpriteBuilderDlg::CSpriteBuilderDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Sprite Builder");
    setObjectName("SpriteBuilder");
    preview = new CSpritePreview(this);
    preview->onFramePoint = [this](int x, int y) { SetHotSpot(x, y); };
    status = new QLabel(this);
    status->setWordWrap(true);
    auto* patterns = new QLabel(QString::fromUtf8(SpriteFrames::kPatterns), this);
    patterns->setWordWrap(true);

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(AnimationBox());
    left->addWidget(OutputBox());
    columns->addLayout(left);
    columns->addWidget(preview, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SourceRow());
    layout->addWidget(patterns);
    layout->addLayout(columns, 1);
    layout->addWidget(status);
    resize(820, 620);
    ShowAnimation();
}

CSpriteBuilderDlg::~CSpriteBuilderDlg()
{
    // The preview draws the sprite until it goes.
    preview->Show(nullptr, {});
}

QWidget* CSpriteBuilderDlg::SourceRow()
{
    auto* row = new QWidget(this);
    auto* folder = new QPushButton("Frames &folder...", row);
    auto* sheet = new QPushButton("Sprite &sheet...", row);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(folder);
    layout->addWidget(sheet);
    layout->addStretch();
    connect(folder, &QPushButton::clicked, this, [this] { ChooseFolder(); });
    connect(sheet, &QPushButton::clicked, this, [this] { ChooseSheet(); });
    return row;
}

QWidget* CSpriteBuilderDlg::AnimationBox()
{
    auto* box = new QGroupBox("Animations", this);
    animations = new QTreeWidget(box);
    animations->setRootIsDecorated(false);
    animations->setHeaderLabels({"Animation", "Frames"});
    fps = Spin(box, 1, 1000);
    offsetX = Spin(box, -10000, 10000);
    offsetY = Spin(box, -10000, 10000);
    bottomCentre = new QCheckBox("Bottom centre of each frame", box);
    hotX = Spin(box, -10000, 10000);
    hotY = Spin(box, -10000, 10000);
    turning = new QCheckBox("Turn through the directions (NAME_0 ... NAME_7)", box);
    auto* offset = new QHBoxLayout;
    offset->addWidget(offsetX);
    offset->addWidget(offsetY);
    auto* hot = new QHBoxLayout;
    hot->addWidget(hotX);
    hot->addWidget(hotY);
    auto* form = new QFormLayout;
    form->addRow("Frames per second", fps);
    form->addRow("Offset x, y", offset);
    form->addRow("Hot spot", bottomCentre);
    form->addRow("Hot spot x, y (or click the preview)", hot);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(animations);
    layout->addLayout(form);
    layout->addWidget(turning);
    connect(animations, &QTreeWidget::currentItemChanged, this, [this] { ShowAnimation(); });
    for (QSpinBox* spin : {fps, offsetX, offsetY, hotX, hotY})
        connect(spin, &QSpinBox::valueChanged, this, [this] { TakeAnimationSettings(); });
    connect(bottomCentre, &QCheckBox::toggled, this, [this] { TakeAnimationSettings(); });
    connect(turning, &QCheckBox::toggled, this, [this](bool on) { preview->SetTurning(on); });
    return box;
}

QWidget* CSpriteBuilderDlg::OutputBox()
{
    auto* box = new QGroupBox("Sprite", this);
    useKey = new QCheckBox("Colour key (else the alpha channel)", box);
    key = new QLineEdit("ff00ff", box);
    key->setInputMask("HHHHHH");
    depth = new QCheckBox("Store depth", box);
    sounds = new QLineEdit(box);
    sounds->setPlaceholderText("walk_0,2,step; walk_0,6,step");
    target = new QLineEdit(box);
    target->setToolTip("A .sp8 path in the data tree; in an animdesc folder it is packed through the sprite index");
    write = new QPushButton("&Write", box);
    auto* form = new QFormLayout(box);
    form->addRow(useKey, key);
    form->addRow(depth);
    form->addRow("Frame sounds", sounds);
    form->addRow("Sprite file", target);
    form->addRow(write);
    for (QCheckBox* check : {useKey, depth})
        connect(check, &QCheckBox::toggled, this, [this] { TakeSpriteSettings(); });
    for (QLineEdit* line : {key, sounds})
        connect(line, &QLineEdit::editingFinished, this, [this] { TakeSpriteSettings(); });
    connect(write, &QPushButton::clicked, this, [this] { WriteSprite(); });
    return box;
}

void CSpriteBuilderDlg::OpenOrLaunch(QWidget* parent)
{
    // The Windows tool where the system can start it, else the built-in builder.
    if (CAppearancePreview::SpriteBuilderPresent() && LaunchTool("Data/sprbuilder.exe", "Data/"))
        return;
    auto* dialog = parent ? dynamic_cast<CSpriteBuilderDlg*>(
                                parent->findChild<QWidget*>("SpriteBuilder", Qt::FindDirectChildrenOnly))
                          : nullptr;
    if (!dialog)
        dialog = new CSpriteBuilderDlg(parent);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void CSpriteBuilderDlg::ChooseFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, "Frames folder");
    if (!folder.isEmpty())
        Gather(folder);
}

void CSpriteBuilderDlg::ChooseSheet()
{
    const QString picture =
        QFileDialog::getOpenFileName(this, "Sprite sheet", {}, "Pictures (*.png *.tga *.bmp *.PNG *.TGA *.BMP)");
    if (picture.isEmpty())
        return;
    bool ok = false;
    const QString grid = QInputDialog::getText(this, "Sprite sheet", "Columns x rows (a row is an animation)",
                                               QLineEdit::Normal, "8x8", &ok);
    const QStringList parts = grid.split('x');
    if (ok && parts.size() == 2)
        Gather(picture, std::make_pair(parts[0].toInt(), parts[1].toInt()));
}

bool CSpriteBuilderDlg::Gather(const QString& path, std::optional<std::pair<int, int>> sheet)
{
    std::string error;
    const std::filesystem::path from = path.toStdString();
    const bool gathered = sheet ? frames_.FromSheet(from, sheet->first, sheet->second, error)
                                : frames_.FromFolder(from, error);
    animations->clear();
    settings_.animations.clear();
    for (const SpriteFrames::Animation& a : frames_.Animations()) {
        auto* item = new QTreeWidgetItem(animations, {GameText_ToQt(a.name), QString::number(a.frames.size())});
        item->setData(0, Qt::UserRole, QByteArray::fromStdString(a.name));
        settings_.animations[a.name] = settings_.all;
    }
    if (target->text().isEmpty()) {
        const std::string stem = GameText_FromQt(QString::fromStdString(from.stem().string()));
        target->setText(GameText_ToQt(GSpr::Name("data/graphic/animdata/" + stem + ".sp8")));
    }
    if (!animations->topLevelItemCount()) {
        status->setText(QString::fromStdString(error));
    } else {
        animations->setCurrentItem(animations->topLevelItem(0));
        Rebuild();
    }
    return gathered;
}

std::string CSpriteBuilderDlg::Current() const
{
    const QTreeWidgetItem* item = animations->currentItem();
    return item ? item->data(0, Qt::UserRole).toByteArray().toStdString() : std::string();
}

void CSpriteBuilderDlg::ShowAnimation()
{
    const SpriteAnimationSettings& s = settings_.For(Current());
    showing_ = true;
    fps->setValue(s.fps);
    offsetX->setValue(s.offsetX);
    offsetY->setValue(s.offsetY);
    bottomCentre->setChecked(!s.hotSpot);
    hotX->setEnabled(s.hotSpot.has_value());
    hotY->setEnabled(s.hotSpot.has_value());
    if (s.hotSpot) {
        hotX->setValue(s.hotSpot->first);
        hotY->setValue(s.hotSpot->second);
    }
    showing_ = false;
    preview->Show(built_.get(), Current());
}

void CSpriteBuilderDlg::TakeAnimationSettings()
{
    if (showing_ || Current().empty())
        return;
    SpriteAnimationSettings& s = settings_.animations[Current()];
    s.fps = fps->value();
    s.offsetX = offsetX->value();
    s.offsetY = offsetY->value();
    s.hotSpot.reset();
    if (!bottomCentre->isChecked())
        s.hotSpot = std::make_pair(hotX->value(), hotY->value());
    hotX->setEnabled(s.hotSpot.has_value());
    hotY->setEnabled(s.hotSpot.has_value());
    Rebuild();
}

void CSpriteBuilderDlg::TakeSpriteSettings()
{
    settings_.key.reset();
    if (useKey->isChecked())
        settings_.key = key->text().toUInt(nullptr, 16);
    settings_.depth = depth->isChecked();
    settings_.sounds.clear();
    QStringList refused;
    for (const QString& entry : sounds->text().split(';', Qt::SkipEmptyParts)) {
        const auto sound = SpriteBuild::ParseSound(GameText_FromQt(entry.trimmed()));
        if (sound)
            settings_.sounds.push_back(*sound);
        else
            refused << entry.trimmed();
    }
    Rebuild();
    if (!refused.isEmpty())
        status->setText("Not a frame sound (ANIMATION,FRAME,SOUND): " + refused.join("; "));
}

// A click on the preview: the frame's pixel there becomes the animation's
// hot spot, in the picture's own rows (a row the writer added on top is not
// one). While the preview turns to another direction a click sets nothing.
void CSpriteBuilderDlg::SetHotSpot(int x, int y)
{
    const GSurface* drawn = built_ ? built_->GetFrame(preview->Animation(), preview->Frame()) : nullptr;
    const SpriteFrames::Animation* a = drawn ? frames_.Find(built_->Animation(preview->Animation())->name.c_str()) : nullptr;
    if (!a || a->name != Current() || preview->Frame() >= static_cast<int>(a->frames.size()))
        return;
    const int added = drawn->Height() - a->frames[static_cast<std::size_t>(preview->Frame())].height;
    showing_ = true;
    hotX->setValue(x);
    hotY->setValue(y - added);
    bottomCentre->setChecked(false);
    showing_ = false;
    TakeAnimationSettings();
}

// The sprite of the frames and settings, read by the engine for the preview.
void CSpriteBuilderDlg::Rebuild()
{
    std::string error;
    preview->Show(nullptr, {});
    built_ = frames_.Animations().empty() ? nullptr : SpriteBuild::Preview(SpriteBuild::Source(frames_, settings_), error);
    preview->Show(built_.get(), Current());
    status->setText(built_ ? "Preview of the frames as the game will draw them." : QString::fromStdString(error));
    write->setEnabled(built_ != nullptr);
}

bool CSpriteBuilderDlg::WriteSprite()
{
    const std::string path = GameText_FromQt(target->text().trimmed());
    std::string error = SpriteBuild::PathProblem(path);
    if (!error.empty() || frames_.Animations().empty()) {
        status->setText(error.empty() ? QString("No frames to write.") : QString::fromStdString(error));
        return false;
    }
    const QString question = target->text() + " exists. Replace it?";
    if (SpriteBuild::Exists(path) &&
        !(ask ? ask(question)
              : QMessageBox::question(this, windowTitle(), question) == QMessageBox::Yes)) {
        status->setText("Not written: " + target->text() + " was kept.");
        return false;
    }
    if (!SpriteBuild::Write(path, SpriteBuild::Source(frames_, settings_), error)) {
        status->setText(QString::fromStdString(error));
        return false;
    }
    // From now on the preview shows the sprite as the game loads it.
    GSpr* written = SpriteBuild::LoadWritten(path);
    preview->Show(written, Current());
    status->setText(written ? "Written; the preview shows " + GameText_ToQt(SpriteBuild::ReadPath(path)) +
                                  " as the game loads it."
                            : "Written, but the game cannot read " + GameText_ToQt(SpriteBuild::ReadPath(path)) +
                                  " (see gsys.log).");
    return written != nullptr;
}

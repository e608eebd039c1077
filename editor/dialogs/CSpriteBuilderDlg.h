// "Sprite Builder": turns a folder of frame pictures, or a sprite sheet, into
// a sprite of the game. It shows the animations found and gathers the
// settings; the model (SpriteFrames, SpriteBuild) reads, decides and writes.
// The preview plays the sprite the settings make, drawn by the engine; after
// writing, the sprite as the game loads it from the written files.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

#include "editor/model/SpriteBuild.h"
#include "editor/model/SpriteFrames.h"

class CSpritePreview;
class GSpr;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;

class CSpriteBuilderDlg : public QDialog {
public:
    explicit CSpriteBuilderDlg(QWidget* parent = nullptr);
    ~CSpriteBuilderDlg() override;

    // The menu command: the Windows tool when it is in the data tree and can
    // run here, else this window (one per parent, shown again).
    static void OpenOrLaunch(QWidget* parent);

    // Gathers the frames (a sheet when `sheet` holds columns and rows); false
    // when none, the reason shown.
    bool Gather(const QString& path, std::optional<std::pair<int, int>> sheet = std::nullopt);
    // Writes to the path in `target`, asking first when a sprite is there.
    bool WriteSprite();
    // Asked before an existing sprite is replaced; a message box unless set.
    std::function<bool(const QString& question)> ask;

    QTreeWidget* animations = nullptr;  // name, frame count
    QSpinBox* fps = nullptr;
    QSpinBox* offsetX = nullptr;
    QSpinBox* offsetY = nullptr;
    QCheckBox* bottomCentre = nullptr;
    QSpinBox* hotX = nullptr;
    QSpinBox* hotY = nullptr;
    QCheckBox* useKey = nullptr;
    QLineEdit* key = nullptr;  // RRGGBB
    QCheckBox* depth = nullptr;
    QCheckBox* turning = nullptr;
    QLineEdit* sounds = nullptr;  // "ANIMATION,FRAME,SOUND; ..."
    QLineEdit* target = nullptr;
    QPushButton* write = nullptr;
    QLabel* status = nullptr;
    CSpritePreview* preview = nullptr;

private:
    QWidget* SourceRow();
    QWidget* AnimationBox();
    QWidget* OutputBox();
    std::string Current() const;
    void ShowAnimation();
    void TakeAnimationSettings();
    void TakeSpriteSettings();
    void SetHotSpot(int x, int y);
    void Rebuild();
    void ChooseFolder();
    void ChooseSheet();

    SpriteFrames frames_;
    SpriteSettings settings_;
    std::unique_ptr<GSpr> built_;
    bool showing_ = false;  // settings shown, not taken from the fields
};

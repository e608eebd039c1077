// The edit bar: what the designer is editing (objects, areas, the walk map
// with its brush and colours) and how the level is shown (grid, depth,
// alpha). Each control runs a statement that keeps the game's editor
// scripts' globals in step.
#pragma once

#include <QComboBox>
#include <QWidget>
#include <functional>
#include <vector>

class CEditorHost;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

// A colour list that tells when it opens (dropped down) and when it loses
// the focus.
class CColourList : public QComboBox {
public:
    CColourList(std::function<void(bool allowed)> allowUpdates, QWidget* parent);
    void showPopup() override;

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::function<void(bool)> allowUpdates_;
};

class CEditBar : public QWidget {
public:
    CEditBar(CEditorHost& host, QWidget* parent = nullptr);
    // Told when "S" saved the walk map.
    std::function<void()> mapSaved;

    // The two colour lists from the walk map's colours the game's scripts
    // define (MapColGround, MapColNoEntry).
    void FillColourLists();
    int Radius() const { return radius_; }
    // The radius spin moved by `delta` steps (up is positive).
    void StepRadius(int delta);
    // "S": saves the walk map of the level being edited.
    void SaveWalkMap();
    // The three edit modes as checkable actions on the keys 1, 2 and 3,
    // kept in step with their boxes.
    const std::vector<QAction*>& ModeActions() const { return modeActions_; }

    QCheckBox* objects = nullptr;
    QCheckBox* areas = nullptr;
    QCheckBox* map = nullptr;
    QLineEdit* radiusField = nullptr;
    QSpinBox* radiusSpin = nullptr;
    CColourList* groundColours = nullptr;
    CColourList* blockedColours = nullptr;
    QPushButton* save = nullptr;
    QToolButton* grid = nullptr;
    QToolButton* zbuffer = nullptr;
    QToolButton* alphaOff = nullptr;

private:
    void AddControls();
    QToolButton* PictureButton(const char* name, std::function<void(bool)> toggled);

    void AddModeActions();
    void SetRadius(int radius);

    CEditorHost& host_;
    int radius_ = 0;
    std::vector<QAction*> modeActions_;
};

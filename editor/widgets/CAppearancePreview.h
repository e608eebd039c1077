// The preview drawn by the engine when the sprite builder is not installed:
// the chosen layers (head, torso, legs, or one item graphic) put over each
// other, walking and turning through the eight directions; or a background
// (".bgz") drawn whole, scaled to the window.
#pragma once

#include <QImage>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class GSpr;
class QDialog;
class GSurfBZ;
class QTimer;

class CAppearancePreview : public QWidget {
public:
    static constexpr int kSize = 160;           // pixels of the drawn square
    static constexpr int kTicksPerDirection = 24;

    // `layers`: sprite or picture paths of the data tree, bottom first;
    // empty names are skipped.
    CAppearancePreview(const std::vector<std::string>& layers, QWidget* parent = nullptr);
    ~CAppearancePreview() override;

    // Shows the preview to the right of its dialog (inside the screen), and
    // closes it when the dialog is done.
    void ShowBeside(QDialog* dialog);

    // Whether the sprite builder ("Data/sprbuilder.exe") is in the data
    // tree; without it the editor shows this preview instead.
    static bool SpriteBuilderPresent();

    // The next picture: one frame further, a direction further every
    // kTicksPerDirection frames.
    void Tick();
    // How many layers could be read.
    int LayerCount() const { return static_cast<int>(sprites_.size()); }
    // The last picture drawn.
    const QImage& Picture() const { return background_.isNull() ? picture_ : background_; }
    int Direction() const { return direction_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Escape closes the preview.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Draw();
    // Draws the background at the path into background_; false when it
    // cannot be read.
    bool DrawBackground(const std::string& path);

    std::vector<std::unique_ptr<GSpr>> sprites_;
    std::vector<std::string> missing_;
    std::vector<std::uint16_t> pixels_;
    QImage picture_;
    QImage background_;
    QTimer* timer_ = nullptr;
    int tick_ = 0;
    int direction_ = 0;
};

// The sprite builder window on a prepared folder of frames: the animations
// it lists, the preview the engine draws, the settings it gathers, and the
// sprite it writes (asking before it replaces one).
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTreeWidget>
#include <fstream>

#include "EngineFixture.h"
#include "GSys/Pictures/GDisplay.h"
#include "TestApplication.h"
#include "editor/dialogs/CSpriteBuilderDlg.h"
#include "editor/dialogs/CSpritePreview.h"

namespace {

constexpr QRgb kRed = qRgb(248, 0, 0);

// A 4 x 6 frame: transparent but for a red column x = 1 and a blue pixel
// at the bottom right.
QImage Frame()
{
    QImage image(4, 6, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < 6; ++y)
        image.setPixel(1, y, kRed);
    image.setPixel(3, 5, qRgb(0, 0, 248));
    return image;
}

class SpriteBuilderTest : public EngineFixture {
protected:
    void SetUp() override
    {
        TestApplication();
        EngineFixture::SetUp();
        GDisplay::Instance().Init(64, 64, PixelFormat::RGB565());
        std::filesystem::create_directories("frames");
        for (const char* name : {"walk_0_1.png", "walk_0_2.png", "walk_1_1.png", "idle.png"})
            Frame().save(QString("frames/") + name);
        dialog_ = std::make_unique<CSpriteBuilderDlg>();
        dialog_->ask = [this](const QString& question) {
            questions_ << question;
            return answer_;
        };
    }
    void TearDown() override
    {
        dialog_.reset();
        GDisplay::Instance().Release();
        EngineFixture::TearDown();
    }
    // The preview's pixel at the frame's (x, y), drawn with its hot spot on the foot point.
    QRgb Drawn(int x, int y, int hotX, int hotY) const
    {
        return dialog_->preview->Picture().pixel(CSpritePreview::kSize / 2 - hotX + x,
                                                 CSpritePreview::kSize * 3 / 4 - hotY + y);
    }
    static std::string Read(const char* path)
    {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }

    std::unique_ptr<CSpriteBuilderDlg> dialog_;
    QStringList questions_;
    bool answer_ = false;
};

TEST_F(SpriteBuilderTest, BuildsPreviewsAndWritesAFolderOfFrames)
{
    ASSERT_TRUE(dialog_->Gather("frames"));
    QTreeWidget& list = *dialog_->animations;
    ASSERT_EQ(list.topLevelItemCount(), 3);
    EXPECT_EQ(list.topLevelItem(0)->text(0), "idle");
    EXPECT_EQ(list.topLevelItem(1)->text(0), "walk_0");
    EXPECT_EQ(list.topLevelItem(1)->text(1), "2");
    EXPECT_EQ(dialog_->target->text(), "data/graphic/animdata/frames.sp8");

    // The preview: the frame's hot spot (bottom centre, (2, 5)) on the foot point.
    EXPECT_EQ(Drawn(1, 0, 2, 5), kRed);
    EXPECT_EQ(Drawn(3, 5, 2, 5), qRgb(0, 0, 248));

    // walk_0 at 8 frames a second with a hot spot clicked on the preview.
    list.setCurrentItem(list.topLevelItem(1));
    dialog_->fps->setValue(8);
    dialog_->preview->onFramePoint(1, 0);
    EXPECT_FALSE(dialog_->bottomCentre->isChecked());
    EXPECT_EQ(std::make_pair(dialog_->hotX->value(), dialog_->hotY->value()), std::make_pair(1, 0));
    dialog_->preview->Advance(0);
    EXPECT_EQ(Drawn(1, 0, 1, 0), kRed);

    // Turning: a second on, walk_1 plays (animation 2); a click on it sets
    // nothing for walk_0.
    dialog_->turning->setChecked(true);
    dialog_->preview->Advance(1000);
    EXPECT_EQ(dialog_->preview->Animation(), 2);
    dialog_->preview->onFramePoint(3, 3);
    EXPECT_EQ(dialog_->hotX->value(), 1);
    dialog_->turning->setChecked(false);

    dialog_->target->setText("data/graphic/animdata/hero.sp8");
    ASSERT_TRUE(dialog_->WriteSprite()) << dialog_->status->text().toStdString();
    EXPECT_TRUE(questions_.isEmpty());
    EXPECT_EQ(Drawn(1, 0, 1, 0), kRed);  // now drawn from the written file
    ASSERT_EQ(LuaDoString("i = GFX_Load('animdata/hero.sp8') fps = GFX_AGetFPS(i, GFX_AFind(i, 'walk_0'))"
                          " w, h, x, y = GFX_AGetFrmExtent(i, GFX_AFind(i, 'walk_0'), 0)"), 0);
    EXPECT_EQ(LuaGetNumber("fps"), 8);
    EXPECT_EQ(LuaGetNumber("x"), -1);  // offset 0 less the hot spot's x

    // Writing again asks; a No keeps the file as it was, a Yes replaces it.
    const std::string first = Read("data/graphic/animdata/hero.sp8");
    dialog_->fps->setValue(9);
    EXPECT_FALSE(dialog_->WriteSprite());
    ASSERT_EQ(questions_.size(), 1);
    EXPECT_TRUE(questions_[0].contains("hero.sp8"));
    EXPECT_EQ(Read("data/graphic/animdata/hero.sp8"), first);
    answer_ = true;
    EXPECT_TRUE(dialog_->WriteSprite());
    EXPECT_NE(Read("data/graphic/animdata/hero.sp8"), first);
}

TEST_F(SpriteBuilderTest, AFolderWithoutFramesSaysSo)
{
    std::filesystem::create_directories("empty");
    EXPECT_FALSE(dialog_->Gather("empty"));
    EXPECT_EQ(dialog_->animations->topLevelItemCount(), 0);
    EXPECT_TRUE(dialog_->status->text().contains("no frame pictures")) << dialog_->status->text().toStdString();
    EXPECT_FALSE(dialog_->WriteSprite());
}

}  // namespace

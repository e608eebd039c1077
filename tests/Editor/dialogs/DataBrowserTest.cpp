// The data browser over a small data tree: what it lists in each mode, how
// folders open, and what it returns as a chooser.
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "GSys/Lua/GLua.h"
#include "GSys/Pictures/GDisplay.h"
#include "TestApplication.h"
#include "editor/dialogs/CDataBrowserDlg.h"
#include "editor/widgets/CAppearancePreview.h"

namespace fs = std::filesystem;

namespace {

class DataBrowserTest : public EngineFixture {
protected:
    void SetUp() override
    {
        TestApplication();
        EngineFixture::SetUp();
        for (const char* file : {"Data/Graphic/intro.AVI", "Data/Graphic/hero.spx", "Data/Graphic/readme.txt",
                                 "Data/Graphic/.hidden.tga", "Data/Graphic/Town/well.tga", "Data/Sound/step.wav",
                                 "Data/Sound/Ambient/wind.wav", "Data/Sound/notes.txt"}) {
            fs::create_directories(fs::path(file).parent_path());
            Write(file, "x");
        }
        PathResolver::instance().invalidate();
        DataBrowser_RememberedPath().clear();
        GLua_SetStatementHook([this](const std::string& statement) { ran_.push_back(statement); });
    }

    void TearDown() override
    {
        GLua_SetStatementHook(nullptr);
        EngineFixture::TearDown();
    }

    static std::vector<std::string> Names(const QTreeWidget* tree)
    {
        std::vector<std::string> names;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            names.push_back(tree->topLevelItem(i)->text(0).toStdString());
        return names;
    }

    static QTreeWidgetItem* Item(const QTreeWidget* tree, const std::string& name)
    {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0).toStdString() == name)
                return tree->topLevelItem(i);
        return nullptr;
    }

    std::vector<std::string> ran_;
};

TEST_F(DataBrowserTest, ListsEachModesFilesBeforeOrAfterItsFolders)
{
    // Sorted by image: graphic files (0) before folders (3) before sound files (5).
    CDataBrowserDlg graphics(CDataBrowserDlg::kGraphics, "");
    std::vector<std::string> names = Names(graphics.tree);
    // The files come in the directory's own order.
    std::sort(names.begin(), names.end() - 1);
    EXPECT_EQ(names, (std::vector<std::string>{"hero.spx", "intro.AVI", "Town"}));

    CDataBrowserDlg sound(CDataBrowserDlg::kSound, "");
    EXPECT_EQ(Names(sound.tree), (std::vector<std::string>{"Ambient", "step.wav"}));
}

TEST_F(DataBrowserTest, AFolderOpensOnDoubleClickAndClosesAgain)
{
    CDataBrowserDlg graphics(CDataBrowserDlg::kGraphics, "");
    QTreeWidgetItem* town = Item(graphics.tree, "Town");
    ASSERT_TRUE(town);
    graphics.Activate(town);
    ASSERT_EQ(town->childCount(), 1);
    EXPECT_EQ(town->child(0)->text(0), "well.tga");
    EXPECT_EQ(town->data(0, Qt::UserRole).toInt(), CDataBrowserDlg::kOpenedFolder);
    graphics.Activate(town);
    EXPECT_EQ(town->data(0, Qt::UserRole).toInt(), CDataBrowserDlg::kClosedFolder);
}

TEST_F(DataBrowserTest, ChoosesASoundByNameWithoutItsExtension)
{
    CDataBrowserDlg sound(CDataBrowserDlg::kSound, "");
    QTreeWidgetItem* ambient = Item(sound.tree, "Ambient");
    sound.Activate(ambient);
    ASSERT_EQ(ambient->childCount(), 1);
    sound.Activate(ambient->child(0));
    EXPECT_EQ(sound.result(), QDialog::Accepted);
    EXPECT_EQ(sound.Value(), "Ambient/wind");
    // and it is remembered for the next browser
    sound.tree->setCurrentItem(ambient->child(0));
    CDataBrowserDlg next(CDataBrowserDlg::kSound, "");
    ASSERT_TRUE(next.tree->currentItem());
    EXPECT_EQ(CDataBrowserDlg::PathOf(next.tree->currentItem(), '/'), "Ambient/wind.wav");
}

TEST_F(DataBrowserTest, ThePresetBecomesTheListAndOkJoinsIt)
{
    CDataBrowserDlg sound(CDataBrowserDlg::kSound, "step;Ambient/wind;");
    ASSERT_EQ(sound.chosen->count(), 2);
    sound.tree->setCurrentItem(Item(sound.tree, "step.wav"));
    sound.AddChosen();
    ASSERT_EQ(sound.chosen->count(), 3);
    EXPECT_EQ(sound.chosen->item(2)->text(), "step") << "lower case, without .wav";
    sound.chosen->setCurrentRow(2);
    sound.RemoveChosen();
    EXPECT_EQ(sound.chosen->currentRow(), 1) << "the last entry takes the removed one's place";
    sound.Accept();
    EXPECT_EQ(sound.Value(), "step;Ambient/wind");

    CDataBrowserDlg blank(CDataBrowserDlg::kSound, "step");
    blank.Blank();
    EXPECT_EQ(blank.result(), QDialog::Accepted);
    EXPECT_EQ(blank.Value(), "");
}

// A 2 x 2 true-colour TGA, rows bottom first.
std::string SmallTga()
{
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = 2;
    tga[14] = 2;
    tga[16] = 24;
    return tga + std::string(12, '\x80');
}

TEST_F(DataBrowserTest, WithoutTheSpriteBuilderTheEngineShowsTheGraphic)
{
    Write("Data/Graphic/Town/well.tga", SmallTga());
    CDataBrowserDlg graphics(CDataBrowserDlg::kGraphics, "");
    QTreeWidgetItem* town = Item(graphics.tree, "Town");
    graphics.Activate(town);
    graphics.tree->setCurrentItem(town->child(0));
    // Small enough that the preview fits beside it on the test's screen.
    graphics.setGeometry(0, 0, 300, 300);
    graphics.previewPlay->click();
    CAppearancePreview* preview = graphics.Preview();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->LayerCount(), 1);
    // Beside its dialog, closed by Escape, and with the dialog.
    EXPECT_GE(preview->x(), graphics.frameGeometry().right());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(graphics.Preview(), &escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(graphics.Preview());
    graphics.previewPlay->click();
    ASSERT_TRUE(graphics.Preview());
    graphics.reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(graphics.Preview());
}

TEST_F(DataBrowserTest, ASpriteBuilderThatCannotRunHereLeavesThePreviewToTheEngine)
{
    // The Windows program, marked runnable, which no Linux system starts.
    Write("Data/sprbuilder.exe", "MZ\x90");
    std::filesystem::permissions("Data/sprbuilder.exe", std::filesystem::perms::owner_all);
    Write("Data/Graphic/Town/well.tga", SmallTga());
    CDataBrowserDlg graphics(CDataBrowserDlg::kGraphics, "");
    QTreeWidgetItem* town = Item(graphics.tree, "Town");
    graphics.Activate(town);
    graphics.tree->setCurrentItem(town->child(0));
    graphics.previewPlay->click();
    ASSERT_TRUE(graphics.Preview());
    EXPECT_EQ(graphics.Preview()->LayerCount(), 1);
}

TEST_F(DataBrowserTest, SpritesAreListedAndABackgroundIsShownWhole)
{
    // The sample game's own background and sprite.
    fs::create_directories("Data/Graphic/animdesc");
    fs::copy_file(KRE_SAMPLE_TREE "/data/graphic/village.bgz", "Data/Graphic/village.bgz");
    fs::copy_file(KRE_SAMPLE_TREE "/data/graphic/animdesc/monk.sp8", "Data/Graphic/animdesc/monk.sp8");
    PathResolver::instance().invalidate();
    GDisplay::Instance().Init(800, 600, PixelFormat::RGB565());
    CDataBrowserDlg graphics(CDataBrowserDlg::kGraphics, "");
    QTreeWidgetItem* sprites = Item(graphics.tree, "animdesc");
    ASSERT_TRUE(sprites);
    graphics.Activate(sprites);
    ASSERT_EQ(sprites->childCount(), 1);
    EXPECT_EQ(sprites->child(0)->text(0), "monk.sp8");
    graphics.tree->setCurrentItem(Item(graphics.tree, "village.bgz"));
    graphics.previewPlay->click();
    CAppearancePreview* preview = graphics.Preview();
    ASSERT_TRUE(preview);
    EXPECT_GE(preview->Picture().width(), 800);
    EXPECT_GE(preview->Picture().height(), 600);
    // Many colours: the level's picture was drawn, not a blank.
    std::set<QRgb> colours;
    for (int y = 0; y < preview->Picture().height(); y += 7)
        for (int x = 0; x < preview->Picture().width(); x += 7)
            colours.insert(preview->Picture().pixel(x, y));
    EXPECT_GT(colours.size(), 8u);
    GDisplay::Instance().Release();
}

TEST_F(DataBrowserTest, PlayRunsTheSoundThroughTheGame)
{
    CDataBrowserDlg sound(CDataBrowserDlg::kSound, "");
    sound.tree->setCurrentItem(Item(sound.tree, "step.wav"));
    ran_.clear();
    sound.previewPlay->click();
    EXPECT_EQ(ran_, (std::vector<std::string>{"GS_Sound(\"Data/Sound/step.wav\",100,0)"}));
}

}  // namespace

// The cache monitor: the statements it runs to read the cache, and the rows
// it shows for them. The cache's functions are stood in for by scripts, so
// that each case decides what the cache holds.
#include <QApplication>
#include <QPushButton>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "GSys/Lua/GLua.h"
#include "TestApplication.h"
#include "editor/dialogs/CCacheMonitorDlg.h"

namespace {

using Statements = std::vector<std::string>;

class CacheMonitorTest : public EngineFixture {
protected:
    void SetUp() override
    {
        TestApplication();
        EngineFixture::SetUp();
        // Two entries: a loaded sprite used 1.5 s ago, a sound not loaded.
        ASSERT_EQ(LuaDoString("entries = { { 'data/graphic/hero.sp8', 'GSpr', 1500, 1 },"
                              "            { 'data/sound/step.wav', 'GSnd', -1, 0 } }"
                              "function GC_GCount() return getn(entries) end "
                              "function GC_GPath(i) return entries[i + 1][1] end "
                              "function GC_GType(i) return entries[i + 1][2] end "
                              "function GC_GAccessDelay(i) return entries[i + 1][3] end "
                              "function GC_IsLoaded(i) return entries[i + 1][4] end "
                              "unloads, preloads = 0, 0 "
                              "function GC_UnloadAll() unloads = unloads + 1 end "
                              "function GC_PreloadAll() preloads = preloads + 1 end"),
                  0);
        GLua_SetStatementHook([this](const std::string& statement) { ran_.push_back(statement); });
        dialog_ = std::make_unique<CCacheMonitorDlg>();
    }

    void TearDown() override
    {
        dialog_.reset();
        GLua_SetStatementHook(nullptr);
        EngineFixture::TearDown();
    }

    Statements Ran()
    {
        Statements ran;
        ran.swap(ran_);
        return ran;
    }

    QString Cell(int row, int column) const { return dialog_->list->topLevelItem(row)->text(column); }

    static const Statements& Clearing()
    {
        static const Statements clearing = {"tmp = nil", "tmp1 = nil", "tmp2 = nil", "tmp3 = nil", "tmp4 = nil"};
        return clearing;
    }

    std::unique_ptr<CCacheMonitorDlg> dialog_;
    Statements ran_;
};

TEST_F(CacheMonitorTest, ListsEveryEntryWithItsTypeAndSecondsSinceUse)
{
    EXPECT_TRUE(Ran().empty()) << "made, the dialog reads nothing until it is shown";
    dialog_->Open();
    Statements expected = {"tmp = GC_GCount()"};
    for (int i = 0; i < 2; ++i)
        for (const char* read : {"tmp1 = GC_GPath(%d)", "tmp2 = GC_GType(%d)", "tmp3 = GC_GAccessDelay(%d)",
                                 "tmp4 = GC_IsLoaded(%d)"})
            expected.push_back(QString::asprintf(read, i).toStdString());
    expected.insert(expected.end(), Clearing().begin(), Clearing().end());
    EXPECT_EQ(Ran(), expected);

    ASSERT_EQ(dialog_->list->topLevelItemCount(), 2);
    EXPECT_EQ(Cell(0, 0), "data/graphic/hero.sp8");
    EXPECT_EQ(Cell(0, 1), "GSpr");
    EXPECT_EQ(Cell(0, 2), "1.500");
    EXPECT_EQ(Cell(1, 0), "data/sound/step.wav");
    EXPECT_EQ(Cell(1, 2), "") << "a sound not loaded has no time of use";
    EXPECT_TRUE(dialog_->isVisible());
}

TEST_F(CacheMonitorTest, AnEmptyCacheStillClearsTheGlobals)
{
    ASSERT_EQ(LuaDoString("entries = {}"), 0);
    Ran();
    dialog_->Open();
    Statements expected = {"tmp = GC_GCount()"};
    expected.insert(expected.end(), Clearing().begin(), Clearing().end());
    EXPECT_EQ(Ran(), expected);
    EXPECT_EQ(dialog_->list->topLevelItemCount(), 0);
    EXPECT_FALSE(LuaGetString("tmp"));
}

TEST_F(CacheMonitorTest, UnloadRefreshesAndConvertDoesNot)
{
    dialog_->Open();
    Ran();
    dialog_->unload->click();
    Statements ran = Ran();
    ASSERT_FALSE(ran.empty());
    EXPECT_EQ(ran.front(), "GC_UnloadAll()");
    EXPECT_EQ(ran[1], "tmp = GC_GCount()") << "the list is read again";

    dialog_->convert->click();
    EXPECT_EQ(Ran(), (Statements{"GC_PreloadAll()", "GC_UnloadAll()"}));
    EXPECT_EQ(LuaGetNumber("preloads"), 1);
    EXPECT_EQ(LuaGetNumber("unloads"), 2);
}

}  // namespace

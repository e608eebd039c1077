// The editor's console bar: each statement echoed with what it printed and
// its error, and the shared history on Up and Down.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <memory>

#include "EngineFixture.h"
#include "GSys/Display/GConsole.h"
#include "GSys/Lua/GLua.h"
#include "TestApplication.h"
#include "editor/widgets/CConsoleBar.h"

namespace {

class ConsoleBarTest : public EngineFixture {
protected:
    void SetUp() override
    {
        TestApplication();
        EngineFixture::SetUp();
        GConsole::Instance().Reset();
        bar_ = std::make_unique<CConsoleBar>();
    }

    void Type(const QString& line)
    {
        bar_->input->setText(line);
        bar_->Run();
    }

    void Press(Qt::Key key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(bar_->input, &press);
    }

    std::unique_ptr<CConsoleBar> bar_;
};

TEST_F(ConsoleBarTest, EachStatementIsEchoedWithWhatItSaid)
{
    const struct {
        const char* typed;
        const char* shown;  // what the output area gains
    } cases[] = {
        {"x = 41 + 1", "> x = 41 + 1"},
        {"print('x is', x)", "> print('x is', x)\nx is\t42"},
        {"_ALERT('careful')", "> _ALERT('careful')\nLUA: careful"},
        {"print('żółw')", "> print('żółw')\nżółw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        bar_->output->clear();
        Type(QString::fromUtf8(c.typed));
        EXPECT_EQ(bar_->output->toPlainText().toStdString(), c.shown);
        EXPECT_TRUE(bar_->input->text().isEmpty());
    }
    // An error is shown under its statement, and the bar stays usable.
    bar_->output->clear();
    Type("x = = 1");
    const QString shown = bar_->output->toPlainText();
    EXPECT_TRUE(shown.startsWith("> x = = 1\n")) << shown.toStdString();
    EXPECT_GT(shown.count('\n'), 0);
    Type("x = 7");
    EXPECT_EQ(LuaGetNumber("x"), 7);
}

TEST_F(ConsoleBarTest, UpAndDownBrowseTheSharedHistory)
{
    Type("a = 1");
    Type("b = 2");
    bar_->input->setText("c = ");
    Press(Qt::Key_Up);
    EXPECT_EQ(bar_->input->text(), "b = 2");
    Press(Qt::Key_Up);
    EXPECT_EQ(bar_->input->text(), "a = 1");
    Press(Qt::Key_Up);
    EXPECT_EQ(bar_->input->text(), "a = 1");
    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    EXPECT_EQ(bar_->input->text(), "c = ");
    // The in-game console holds the same lines.
    EXPECT_EQ(GConsole::Instance().History(), (std::vector<std::string>{"b = 2", "a = 1"}));
}

}  // namespace

TEST_F(ConsoleBarTest, APressOnSelectedOutputStartsANewSelectionInsteadOfADrag)
{
    Type("print('one two three')");
    bar_->output->selectAll();
    bar_->resize(400, 200);
    bar_->show();
    QTextCursor third(bar_->output->document());
    third.setPosition(3);
    const QPoint inside = bar_->output->cursorRect(third).center();
    QMouseEvent press(QEvent::MouseButtonPress, inside, bar_->output->viewport()->mapToGlobal(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar_->output->viewport(), &press);
    EXPECT_FALSE(bar_->output->textCursor().hasSelection());
}

// The script editor: files written back byte for byte as they were read,
// edits saved through the safe replacement, the question before unsaved work
// is dropped, Lua colouring over lines, find and replace, and the jump to an
// error's place.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cstring>
#include <chrono>
#include <thread>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "Editor/SaveQuestions.h"
#include "TestApplication.h"
#include "editor/widgets/CMessage.h"
#include "editor/widgets/CScriptEditor.h"
#include "editor/widgets/LuaHighlighter.h"

namespace fs = std::filesystem;

namespace {

class ScriptEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication();
        folder_ = fs::temp_directory_path() /
                  ("kre_script_editor_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        CMessage_SetSink([this](const QString& text) {
            messages_.push_back(text.toStdString());
            return yes_;
        });
        editor_ = std::make_unique<CScriptEditor>();
        QObject::connect(editor_.get(), &CScriptEditor::saved, [this](const QString& path) {
            saved_.push_back(path.toStdString());
        });
    }

    void TearDown() override
    {
        editor_.reset();
        CMessage_SetSink(nullptr);
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder_);
    }

    QString Make(const std::string& name, const std::string& bytes)
    {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
        return QString::fromStdString((folder_ / name).string());
    }

    std::string Read(const std::string& name)
    {
        std::ifstream file(folder_ / name, std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }

    QPlainTextEdit* Text() { return editor_->Text(editor_->tabs->currentIndex()); }

    void Type(const QString& text)
    {
        QTextCursor cursor = Text()->textCursor();
        cursor.insertText(text);
        Text()->setTextCursor(cursor);
    }

    fs::path folder_;
    std::unique_ptr<CScriptEditor> editor_;
    std::vector<std::string> messages_, saved_;
    bool yes_ = true;
    SaveQuestions saves_;
};

std::string AllBytes()
{
    std::string bytes;
    for (int value = 0; value < 256; ++value)
        bytes += static_cast<char>(value);
    return bytes;
}

TEST_F(ScriptEditorTest, AnUneditedFileSavesByteForByte)
{
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"Polish, CRLF, no final line end",
         "-- \xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF\r\ns = \"\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF\"\r\nreturn s"},
        {"LF with a final line end", "a = 1\nb = 2\n"},
        {"line ends mixed, a lone CR among them", "a\r\nb\nc\rd\r\n\r\n"},
        {"every byte value", AllBytes()},
        {"empty", ""},
        {"only line ends", "\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = Make("script.lua", c.bytes);
        ASSERT_TRUE(editor_->Open(path));
        EXPECT_EQ(editor_->tabs->tabText(0), "script.lua");
        EXPECT_TRUE(editor_->Save());
        EXPECT_EQ(Read("script.lua"), c.bytes);
        EXPECT_TRUE(messages_.empty()) << messages_.front();
        EXPECT_EQ(saved_, std::vector<std::string>{path.toStdString()});
        EXPECT_TRUE(editor_->CloseTab(0));
        saved_.clear();
    }
}

TEST_F(ScriptEditorTest, ATypedEditIsSavedInTheFilesCodePageAndLineEnds)
{
    Make("hero.scr", "a = 1\r\nb = 2");
    ASSERT_TRUE(editor_->Open(QString::fromStdString((folder_ / "hero.scr").string()), 2));
    Type(QString::fromUtf8("-- żółw\n"));
    EXPECT_EQ(editor_->tabs->tabText(0), "hero.scr*");
    EXPECT_TRUE(editor_->Save());
    EXPECT_EQ(Read("hero.scr"), "a = 1\r\n-- \xBF\xF3\xB3w\r\nb = 2");
    EXPECT_EQ(editor_->tabs->tabText(0), "hero.scr");
    EXPECT_FALSE(Text()->document()->isModified());
}

TEST_F(ScriptEditorTest, CharactersTheCodePageLacksAreNamedBeforeSaving)
{
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        Make("a.lua", "x = 1");
        ASSERT_TRUE(editor_->Open(QString::fromStdString((folder_ / "a.lua").string())));
        Type(QString::fromUtf8("-- → ą\n"));
        yes_ = yes;
        messages_.clear();
        EXPECT_EQ(editor_->Save(), yes);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_NE(messages_[0].find("→"), std::string::npos) << messages_[0];
        EXPECT_EQ(messages_[0].find("ą"), std::string::npos) << messages_[0];
        EXPECT_EQ(Read("a.lua"), yes ? "-- ? \xB9\nx = 1" : "x = 1");
        EXPECT_EQ(Text()->document()->isModified(), !yes);
        yes_ = true;
        saves_.answer = CMessageAnswer::Discard;
        EXPECT_TRUE(editor_->CloseTab(0));
    }
}

TEST_F(ScriptEditorTest, SavingReplacesTheFileOrLeavesItAndSaysWhy)
{
    const QString path = Make("game.lua", "old");
    ASSERT_TRUE(editor_->Open(path));
    Type("new ");
    ASSERT_TRUE(editor_->Save());
    EXPECT_EQ(Read("game.lua"), "new old");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"game.lua"}) << "no temporary left behind";

    // A folder now stands where the file was: the save fails and says so.
    Type("newer ");
    fs::remove(folder_ / "game.lua");
    fs::create_directories(folder_ / "game.lua" / "inside");
    saved_.clear();
    EXPECT_FALSE(editor_->Save());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("was not saved: " + (folder_ / "game.lua").string() + ": "), std::string::npos)
        << messages_[0];
    EXPECT_TRUE(fs::exists(folder_ / "game.lua" / "inside"));
    EXPECT_TRUE(saved_.empty());
    EXPECT_TRUE(Text()->document()->isModified());
    EXPECT_EQ(editor_->tabs->tabText(0), "game.lua*");
}

TEST_F(ScriptEditorTest, AReadOnlyFolderKeepsTheOldFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    const QString path = Make("game.lua", "old");
    ASSERT_TRUE(editor_->Open(path));
    Type("new ");
    fs::permissions(folder_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_FALSE(editor_->Save());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("was not saved"), std::string::npos) << messages_[0];
    EXPECT_EQ(Read("game.lua"), "old");
    EXPECT_TRUE(Text()->document()->isModified());
}

TEST_F(ScriptEditorTest, DroppingUnsavedWorkAsksFirst)
{
    const struct {
        CMessageAnswer answer;
        bool window;      // closing the window rather than the tab
        bool closed;      // the tab or window went away
        const char* file; // the file afterwards
    } cases[] = {
        {CMessageAnswer::Save, false, true, "edited x"},   {CMessageAnswer::Discard, false, true, "x"},
        {CMessageAnswer::Cancel, false, false, "x"},       {CMessageAnswer::Save, true, true, "edited x"},
        {CMessageAnswer::Discard, true, true, "x"},        {CMessageAnswer::Cancel, true, false, "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.answer) << (c.window ? " window" : " tab"));
        editor_ = std::make_unique<CScriptEditor>();
        editor_->show();
        ASSERT_TRUE(editor_->Open(Make("kept.lua", "k")));
        ASSERT_TRUE(editor_->Open(Make("a.lua", "x")));
        Type("edited ");
        saves_.asked.clear();
        saves_.answer = c.answer;
        const bool closed = c.window ? editor_->close() : editor_->CloseTab(1);
        EXPECT_EQ(closed, c.closed);
        ASSERT_EQ(saves_.asked.size(), 1u) << "only the edited file is asked about";
        EXPECT_NE(saves_.asked[0].find("a.lua"), std::string::npos) << saves_.asked[0];
        EXPECT_EQ(editor_->Count(), c.closed && !c.window ? 1 : 2);
        EXPECT_EQ(Read("a.lua"), c.file);
    }
    // Nothing edited: nothing asked.
    saves_.asked.clear();
    editor_ = std::make_unique<CScriptEditor>();
    ASSERT_TRUE(editor_->Open(Make("a.lua", "x")));
    EXPECT_TRUE(editor_->CloseTab(0));
    EXPECT_TRUE(saves_.asked.empty());
}

TEST_F(ScriptEditorTest, EachFileHasOneTabAndUnreadableOnesNone)
{
    fs::create_directories(folder_ / "Logic");
    const QString path = Make("Logic/Game.lua", "a\nb\nc\nd\n");
    Make("other.lua", "");
    ASSERT_TRUE(editor_->Open(path));
    ASSERT_TRUE(editor_->Open(QString::fromStdString((folder_ / "other.lua").string())));
    // Another spelling of the same file: its tab comes forward at the line.
    const QString spelled = QString::fromStdString((folder_ / "logic" / ".." / "LOGIC" / "game.LUA").string());
    ASSERT_TRUE(editor_->Open(spelled, 3));
    EXPECT_EQ(editor_->Count(), 2);
    EXPECT_EQ(editor_->tabs->currentIndex(), 0);
    EXPECT_EQ(Text()->textCursor().blockNumber(), 2);

    for (const fs::path& bad : {folder_ / "missing.lua", folder_ / "Logic"}) {
        SCOPED_TRACE(bad.string());
        messages_.clear();
        EXPECT_FALSE(editor_->Open(QString::fromStdString(bad.string())));
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_NE(messages_[0].find("cannot be opened"), std::string::npos) << messages_[0];
        EXPECT_EQ(editor_->Count(), 2);
    }
}

TEST_F(ScriptEditorTest, AFileNotMadeYetOpensEmptyAndTheSaveMakesIt)
{
    const QString path = QString::fromStdString((folder_ / "monk.scr").string());
    ASSERT_TRUE(editor_->Create(path));
    EXPECT_EQ(editor_->Count(), 1);
    EXPECT_TRUE(Text()->toPlainText().isEmpty());
    Type("monk = 1");
    ASSERT_TRUE(editor_->Save());
    EXPECT_EQ(Read("monk.scr"), "monk = 1");

    EXPECT_FALSE(editor_->Create(QString::fromStdString((folder_ / "gone" / "x.scr").string())));
    EXPECT_EQ(editor_->Count(), 1);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("its folder does not exist"), std::string::npos) << messages_[0];
}

TEST_F(ScriptEditorTest, GoToLineStaysWithinTheFile)
{
    ASSERT_TRUE(editor_->Open(Make("a.lua", "1\n2\n3\n4")));
    const struct {
        int line, block;
    } cases[] = {{3, 2}, {1, 0}, {99, 3}, {0, 3}, {-5, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        editor_->GoToLine(c.line);
        EXPECT_EQ(Text()->textCursor().blockNumber(), c.block);
    }
}

TEST_F(ScriptEditorTest, FindAndReplace)
{
    ASSERT_TRUE(editor_->Open(Make("a.lua", "foo = Foo\nFOO()\nbar")));
    editor_->findText->setText("foo");
    EXPECT_TRUE(editor_->FindNext());
    EXPECT_EQ(Text()->textCursor().selectionStart(), 0);
    EXPECT_TRUE(editor_->FindNext());
    EXPECT_EQ(Text()->textCursor().selectionStart(), 6);
    EXPECT_TRUE(editor_->FindNext(true));
    EXPECT_EQ(Text()->textCursor().selectionStart(), 0);
    EXPECT_TRUE(editor_->FindNext(true)) << "round the start to the last match";
    EXPECT_EQ(Text()->textCursor().selectionStart(), 10);
    editor_->caseSensitive->setChecked(true);
    EXPECT_TRUE(editor_->FindNext()) << "round the end";
    EXPECT_EQ(Text()->textCursor().selectionStart(), 0);
    editor_->findText->setText("baz");
    EXPECT_FALSE(editor_->FindNext());

    // Replace one: the selected match, then on to the next.
    editor_->caseSensitive->setChecked(false);
    editor_->findText->setText("foo");
    editor_->replaceText->setText("x");
    Text()->moveCursor(QTextCursor::Start);
    editor_->FindNext();
    editor_->ReplaceNext();
    EXPECT_EQ(Text()->toPlainText(), "x = Foo\nFOO()\nbar");
    EXPECT_EQ(Text()->textCursor().selectedText(), "Foo");

    // Replace all, the replacement holding what is searched: one undo step.
    const struct {
        bool caseSensitive;
        int replaced;
        const char* text;
    } cases[] = {{false, 2, "x = Foo2\nFoo2()\nbar"}, {true, 0, "x = Foo\nFOO()\nbar"}};
    editor_->replaceText->setText("Foo2");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caseSensitive);
        editor_->caseSensitive->setChecked(c.caseSensitive);
        EXPECT_EQ(editor_->ReplaceAll(), c.replaced);
        EXPECT_EQ(Text()->toPlainText(), c.text);
        if (c.replaced) {
            Text()->undo();
            EXPECT_EQ(Text()->toPlainText(), "x = Foo\nFOO()\nbar");
        }
    }
}

TEST_F(ScriptEditorTest, TheErrorBarOpensTheFileAtTheLine)
{
    const QString path = Make("hero.scr", "a\nb\nc\n");
    editor_->show();
    EXPECT_FALSE(editor_->jumpBar->isVisible());
    editor_->OfferJump(path, 2, "error: hero.scr:2: attempt to call a nil value");
    EXPECT_TRUE(editor_->jumpBar->isVisible());
    EXPECT_EQ(editor_->jumpMessage->text(), "error: hero.scr:2: attempt to call a nil value");
    EXPECT_EQ(editor_->Count(), 0) << "nothing opens before it is asked";
    editor_->jumpBar->findChild<QPushButton*>()->click();
    ASSERT_EQ(editor_->Count(), 1);
    EXPECT_EQ(Text()->textCursor().blockNumber(), 1);
    EXPECT_FALSE(editor_->jumpBar->isVisible());

    // A long name Lua shortened to its tail finds the open file.
    editor_->OfferJump("...RO.SCR", 3, "error: ...RO.SCR:3: x");
    editor_->jumpBar->findChild<QPushButton*>()->click();
    EXPECT_EQ(editor_->Count(), 1);
    EXPECT_EQ(Text()->textCursor().blockNumber(), 2);
}

// Lua colouring: which kind each marked word got, long brackets spanning lines.
TEST(LuaHighlighterTest, LongBracketsCarryOverLines)
{
    TestApplication();
    // In a text edit, as in the editor: a document without a layout reports no changes.
    QPlainTextEdit edit;
    QTextDocument& document = *edit.document();
    edit.setPlainText("x = [==[ if then\n"
                          "end ]] still ]==] while y\n"
                          "--[[ function\n"
                          "local ]] return 0x1F 1e-3 .5 a..5\n"
                          "s = 'a\\'end' .. \"do\" -- for\n"
                          "--[=[ ]] ]=] nil");
    LuaHighlighter highlighter(&document);
    // The first colouring waits for the event loop, as in a window.
    QCoreApplication::processEvents();
    const struct {
        int block;
        const char* word;
        LuaHighlighter::Kind kind;
    } cases[] = {
        {0, "x", LuaHighlighter::kPlain},      {0, "if", LuaHighlighter::kString},
        {1, "end", LuaHighlighter::kString},   {1, "]==]", LuaHighlighter::kString},
        {1, "while", LuaHighlighter::kKeyword}, {1, "y", LuaHighlighter::kPlain},
        {2, "function", LuaHighlighter::kComment}, {3, "local", LuaHighlighter::kComment},
        {3, "return", LuaHighlighter::kKeyword}, {3, "0x1F", LuaHighlighter::kNumber},
        {3, "1e-3", LuaHighlighter::kNumber},  {3, ".5", LuaHighlighter::kNumber},
        {3, "..", LuaHighlighter::kPlain},
        {4, "end", LuaHighlighter::kString},   {4, "do", LuaHighlighter::kString},
        {4, "..", LuaHighlighter::kPlain},     {4, "for", LuaHighlighter::kComment},
        {5, "]]", LuaHighlighter::kComment},   {5, "nil", LuaHighlighter::kKeyword},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.block << " " << c.word);
        const QTextBlock block = document.findBlockByNumber(c.block);
        const int column = static_cast<int>(block.text().indexOf(QString::fromUtf8(c.word)));
        ASSERT_GE(column, 0);
        for (int at = column; at < column + static_cast<int>(std::strlen(c.word)); ++at)
            EXPECT_EQ(LuaHighlighter::KindAt(block, at), c.kind) << "column " << at;
    }
    // Closing the string earlier frees the lines after it.
    const QTextBlock first = document.firstBlock();
    QTextCursor cursor(&document);
    cursor.setPosition(first.position() + first.length() - 1);
    cursor.insertText("]==]");
    ASSERT_EQ(first.text(), "x = [==[ if then]==]");
    EXPECT_EQ(LuaHighlighter::KindAt(document.findBlockByNumber(1), 0), LuaHighlighter::kKeyword);
}

}  // namespace

// A file another program changed is read again: at once when its tab holds
// no edits, when the designer says so otherwise (asked once per change);
// the editor's own save is no change. The watcher finds the change by itself.
TEST_F(ScriptEditorTest, AFileChangedOnDiskIsReadAgain)
{
    const QString path = Make("game.lua", "a = 1\n");
    ASSERT_TRUE(editor_->Open(path));
    Make("game.lua", "a = 2\n");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Text()->toPlainText() != "a = 2\n" && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(Text()->toPlainText(), "a = 2\n");
    EXPECT_FALSE(Text()->document()->isModified());
    EXPECT_TRUE(messages_.empty());

    Type("-- mine\n");
    ASSERT_TRUE(editor_->Save());
    editor_->CheckDisk();
    EXPECT_TRUE(messages_.empty()) << "its own save is no change";

    const struct {
        bool reload;
        const char* text;  // in the tab afterwards
    } answers[] = {{false, "-- mine\n-- edited\na = 2\n"}, {true, "b = 4\n"}};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.reload ? "reload" : "keep");
        Text()->moveCursor(QTextCursor::Start);
        if (!answer.reload) {
            Text()->moveCursor(QTextCursor::Down);
            Type("-- edited\n");
        }
        messages_.clear();
        yes_ = answer.reload;
        Make("game.lua", answer.reload ? "b = 4\n" : "b = 3\n");
        editor_->CheckDisk();
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_NE(messages_[0].find("game.lua was changed on disk"), std::string::npos) << messages_[0];
        EXPECT_EQ(Text()->toPlainText().toStdString(), answer.text);
        EXPECT_EQ(Text()->document()->isModified(), !answer.reload);
        editor_->CheckDisk();
        EXPECT_EQ(messages_.size(), 1u) << "asked once";
    }
}

// Colours Lua source as the game's scripts are written (Lua 4 and 5.1):
// keywords, strings, comments and numbers. A long string or long comment
// ("[[ ... ]]", "[==[ ... ]==]", "--[[ ... ]]") carries over lines through
// the block state, which holds the open bracket's level and kind.
#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class QTextBlock;

class LuaHighlighter : public QSyntaxHighlighter {
public:
    enum Kind { kPlain, kKeyword, kString, kComment, kNumber };

    explicit LuaHighlighter(QTextDocument* document);

    // The kind the character at `column` of `block` was coloured as.
    static Kind KindAt(const QTextBlock& block, int column);

protected:
    void highlightBlock(const QString& text) override;

private:
    // Colours from `start` to the close of a long bracket of `level`, looked
    // for from `from` (past the opening bracket), and returns the position
    // after it, or -1 when the bracket stays open.
    int CloseLongBracket(const QString& text, int start, int from, int level, Kind kind);
    int QuotedString(const QString& text, int start);
    int Number(const QString& text, int start);
    int Word(const QString& text, int start);

    void Colour(int start, int end, Kind kind);

    QTextCharFormat formats_[kNumber + 1];
};

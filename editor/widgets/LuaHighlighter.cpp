#include "editor/widgets/LuaHighlighter.h"

#include <QTextBlock>
#include <QTextLayout>
#include <QStringView>

namespace {

// The format property that records a range's kind, for KindAt.
constexpr int kKindProperty = QTextFormat::UserProperty + 1;

// Block states: 0 when nothing is open at the block's end, otherwise
// 1 + (level << 1 | comment) for an open long bracket of that level.
int OpenState(int level, bool comment)
{
    return 1 + (level << 1 | (comment ? 1 : 0));
}

bool IsWordStart(QChar c)
{
    return c == u'_' || (c.unicode() < 0x80 && c.isLetter());
}

bool IsWordPart(QChar c)
{
    return IsWordStart(c) || (c.unicode() < 0x80 && c.isDigit());
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The level of a long bracket opening at `start` ("[", "="s, "["), or -1.
int OpenLevel(const QString& text, int start)
{
    if (start >= text.size() || text[start] != u'[')
        return -1;
    int at = start + 1;
    while (at < text.size() && text[at] == u'=')
        ++at;
    return at < text.size() && text[at] == u'[' ? at - start - 1 : -1;
}

bool IsKeyword(QStringView word)
{
    static const char16_t* const keywords[] = {u"and",   u"break", u"do",     u"else", u"elseif", u"end",
                                               u"false", u"for",   u"function", u"if", u"in",     u"local",
                                               u"nil",   u"not",   u"or",     u"repeat", u"return", u"then",
                                               u"true",  u"until", u"while"};
    for (const char16_t* keyword : keywords)
        if (word == QStringView(keyword))
            return true;
    return false;
}

}  // namespace

LuaHighlighter::LuaHighlighter(QTextDocument* document) : QSyntaxHighlighter(document)
{
    const QColor colours[] = {QColor(), QColor(0, 0, 160), QColor(160, 32, 0), QColor(0, 128, 0),
                              QColor(128, 0, 128)};
    for (int kind = kKeyword; kind <= kNumber; ++kind) {
        formats_[kind].setForeground(colours[kind]);
        formats_[kind].setProperty(kKindProperty, kind);
    }
    formats_[kKeyword].setFontWeight(QFont::Bold);
    formats_[kComment].setFontItalic(true);
}

LuaHighlighter::Kind LuaHighlighter::KindAt(const QTextBlock& block, int column)
{
    if (!block.isValid() || !block.layout())
        return kPlain;
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (column >= range.start && column < range.start + range.length)
            return static_cast<Kind>(range.format.intProperty(kKindProperty));
    return kPlain;
}

void LuaHighlighter::highlightBlock(const QString& text)
{
    setCurrentBlockState(0);
    int at = 0;
    const int previous = previousBlockState();
    if (previous > 0) {
        const int open = previous - 1;
        at = CloseLongBracket(text, 0, 0, open >> 1, open & 1 ? kComment : kString);
    }
    while (at >= 0 && at < text.size()) {
        const QChar c = text[at];
        if (c == u'-' && at + 1 < text.size() && text[at + 1] == u'-') {
            const int level = OpenLevel(text, at + 2);
            if (level < 0) {
                Colour(at, text.size(), kComment);
                return;
            }
            at = CloseLongBracket(text, at, at + 2 + level + 2, level, kComment);
        } else if (const int level = OpenLevel(text, at); level >= 0) {
            at = CloseLongBracket(text, at, at + level + 2, level, kString);
        } else if (c == u'"' || c == u'\'') {
            at = QuotedString(text, at);
        } else if (c == u'.' && at + 1 < text.size() && text[at + 1] == u'.') {
            // ".." and "...": the digit after them starts a number of its own.
            while (at < text.size() && text[at] == u'.')
                ++at;
        } else if (IsDigit(c) || (c == u'.' && at + 1 < text.size() && IsDigit(text[at + 1]))) {
            at = Number(text, at);
        } else if (IsWordStart(c)) {
            at = Word(text, at);
        } else {
            ++at;
        }
    }
}

int LuaHighlighter::CloseLongBracket(const QString& text, int start, int from, int level, Kind kind)
{
    const QString close = u']' + QString(level, u'=') + u']';
    const int found = text.indexOf(close, from);
    if (found < 0) {
        Colour(start, text.size(), kind);
        setCurrentBlockState(OpenState(level, kind == kComment));
        return -1;
    }
    const int end = found + close.size();
    Colour(start, end, kind);
    return end;
}

int LuaHighlighter::QuotedString(const QString& text, int start)
{
    const QChar quote = text[start];
    int at = start + 1;
    while (at < text.size() && text[at] != quote)
        at += text[at] == u'\\' ? 2 : 1;
    const int end = std::min<int>(at + 1, text.size());
    Colour(start, end, kString);
    return end;
}

int LuaHighlighter::Number(const QString& text, int start)
{
    int at = start;
    const bool hex = text[at] == u'0' && at + 1 < text.size() && (text[at + 1] == u'x' || text[at + 1] == u'X');
    if (hex) {
        at += 2;
        while (at < text.size() && (IsDigit(text[at]) || QStringView(u"abcdefABCDEF").contains(text[at])))
            ++at;
    } else {
        while (at < text.size() && (IsDigit(text[at]) || text[at] == u'.'))
            ++at;
        if (at < text.size() && (text[at] == u'e' || text[at] == u'E')) {
            ++at;
            if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
                ++at;
            while (at < text.size() && IsDigit(text[at]))
                ++at;
        }
    }
    Colour(start, at, kNumber);
    return at;
}

int LuaHighlighter::Word(const QString& text, int start)
{
    int at = start;
    while (at < text.size() && IsWordPart(text[at]))
        ++at;
    if (IsKeyword(QStringView(text).mid(start, at - start)))
        Colour(start, at, kKeyword);
    return at;
}

void LuaHighlighter::Colour(int start, int end, Kind kind)
{
    if (end > start)
        setFormat(start, end - start, formats_[kind]);
}

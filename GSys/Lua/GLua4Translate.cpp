// Translation of Lua 4 source into Lua 5.1 source (see GLua4.h): a small
// tokenizer finds the upvalue marks and the table-for loops to rewrite, and
// rendering keeps every line where it was.
#include "GSys/Lua/GLua4.h"
#include "GSys/Core/GMem.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

constexpr std::size_t npos = std::string_view::npos;

// ------------------------------------------------------------------ tokens

enum class Kind { Space, Comment, Name, Keyword, Number, String, Op };

struct Token {
    Kind kind;
    std::size_t begin;
    std::size_t end;
    bool nestedLong = false;  // a [[...]] with nested [[...]] pairs, which Lua 5.1 rejects
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

bool isNameChar(char c) { return isNameStart(c) || isDigit(c); }

bool isKeyword(std::string_view word)
{
    static constexpr std::array<std::string_view, 21> kKeywords = {
        "and", "break", "do", "else", "elseif", "end", "false", "for", "function", "if", "in",
        "local", "nil", "not", "or", "repeat", "return", "then", "true", "until", "while"};
    return std::find(kKeywords.begin(), kKeywords.end(), word) != kKeywords.end();
}

// Level of the long bracket opening at s[i] ("[[" is 0, "[==[" is 2), or -1.
int longBracketLevel(std::string_view s, std::size_t i)
{
    std::size_t j = i + 1;
    while (j < s.size() && s[j] == '=')
        ++j;
    return j < s.size() && s[j] == '[' ? static_cast<int>(j - i - 1) : -1;
}

// End of a long bracket whose body starts at `i`. At level 0 inner [[...]]
// pairs nest, as Lua 4 read them; `nested` tells whether a closed one did.
std::size_t longBracketEnd(std::string_view s, std::size_t i, int level, bool& nested)
{
    if (level > 0) {
        const std::string close = "]" + std::string(static_cast<std::size_t>(level), '=') + "]";
        const std::size_t at = s.find(close, i);
        return at == npos ? s.size() : at + close.size();
    }
    int depth = 0;
    bool sawNested = false;
    while (i + 1 < s.size()) {
        if (s[i] == '[' && s[i + 1] == '[') {
            ++depth;
            sawNested = true;
            i += 2;
        } else if (s[i] == ']' && s[i + 1] == ']') {
            if (depth-- == 0) {
                nested = sawNested;
                return i + 2;
            }
            i += 2;
        } else {
            ++i;
        }
    }
    return s.size();
}

// s[i] is the quote. An unfinished string stops before the line break, so
// the break stays a token of its own and Lua reports the string.
std::size_t shortStringEnd(std::string_view s, std::size_t i)
{
    const char quote = s[i];
    std::size_t j = i + 1;
    while (j < s.size()) {
        const char c = s[j];
        if (c == quote)
            return j + 1;
        if (c == '\n' || c == '\r')
            return j;
        if (c == '\\' && j + 1 < s.size()) {
            j += 2;
            const bool crlf = j < s.size() && ((s[j - 1] == '\r' && s[j] == '\n') || (s[j - 1] == '\n' && s[j] == '\r'));
            j += crlf ? 1 : 0;
        } else {
            ++j;
        }
    }
    return j;
}

// The numeral rule of the Lua 5.1 lexer: digits and dots, an exponent sign,
// then any name characters (so a malformed numeral stays one token).
std::size_t numberEnd(std::string_view s, std::size_t i)
{
    while (i < s.size() && (isDigit(s[i]) || s[i] == '.'))
        ++i;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
    }
    while (i < s.size() && isNameChar(s[i]))
        ++i;
    return i;
}

std::size_t commentEnd(std::string_view s, std::size_t i, bool& nested)
{
    const std::size_t body = i + 2;
    if (body < s.size() && s[body] == '[') {
        const int level = longBracketLevel(s, body);
        if (level >= 0)
            return longBracketEnd(s, body + static_cast<std::size_t>(level) + 2, level, nested);
    }
    const std::size_t eol = s.find_first_of("\r\n", body);
    return eol == npos ? s.size() : eol;
}

std::size_t opEnd(std::string_view s, std::size_t i)
{
    if (s.compare(i, 3, "...") == 0)
        return i + 3;
    for (std::string_view op : {"..", "==", "~=", "<=", ">="}) {
        if (s.compare(i, 2, op) == 0)
            return i + 2;
    }
    return i + 1;
}

Token lexToken(std::string_view s, std::size_t i)
{
    const char c = s[i];
    const char following = i + 1 < s.size() ? s[i + 1] : '\0';
    Token t{Kind::Op, i, i + 1};
    if (isSpace(c)) {
        t.kind = Kind::Space;
        while (t.end < s.size() && isSpace(s[t.end]))
            ++t.end;
    } else if (c == '-' && following == '-') {
        t.kind = Kind::Comment;
        t.end = commentEnd(s, i, t.nestedLong);
    } else if (isNameStart(c)) {
        while (t.end < s.size() && isNameChar(s[t.end]))
            ++t.end;
        t.kind = isKeyword(s.substr(i, t.end - i)) ? Kind::Keyword : Kind::Name;
    } else if (isDigit(c) || (c == '.' && isDigit(following))) {
        t.kind = Kind::Number;
        t.end = numberEnd(s, i);
    } else if (c == '"' || c == '\'') {
        t.kind = Kind::String;
        t.end = shortStringEnd(s, i);
    } else if (c == '[' && longBracketLevel(s, i) >= 0) {
        const int level = longBracketLevel(s, i);
        t.kind = Kind::String;
        t.end = longBracketEnd(s, i + static_cast<std::size_t>(level) + 2, level, t.nestedLong);
    } else {
        t.end = opEnd(s, i);
    }
    return t;
}

// ------------------------------------------------------------- translation

struct Edit {
    std::string before;
    std::string after;
    bool drop = false;
};

// A chunk as tokens; the analysis walks the significant ones (no blanks or
// comments) by their index k in `sig`.
struct Chunk {
    std::string_view src;
    GVector<Token> tokens;
    GVector<std::size_t> sig;
    GVector<Edit> edits;  // one per token

    const Token& at(std::size_t k) const { return tokens[sig[k]]; }
    std::string_view text(std::size_t k) const { return src.substr(at(k).begin, at(k).end - at(k).begin); }
    bool is(std::size_t k, Kind kind, std::string_view word) const
    {
        return k < sig.size() && at(k).kind == kind && text(k) == word;
    }
    bool isName(std::size_t k) const { return k < sig.size() && at(k).kind == Kind::Name; }
};

Chunk tokenize(std::string_view src, std::size_t start)
{
    Chunk c{src, {}, {}, {}};
    for (std::size_t i = start; i < src.size();) {
        const Token t = lexToken(src, i);
        if (t.kind != Kind::Space && t.kind != Kind::Comment)
            c.sig.push_back(c.tokens.size());
        c.tokens.push_back(t);
        i = t.end;
    }
    c.edits.resize(c.tokens.size());
    return c;
}

// A token after which "%" is the modulo operator.
bool endsOperand(const Chunk& c, std::size_t k)
{
    switch (c.at(k).kind) {
    case Kind::Name:
    case Kind::Number:
    case Kind::String:
        return true;
    case Kind::Keyword:
        return c.text(k) == "nil" || c.text(k) == "true" || c.text(k) == "false" || c.text(k) == "end";
    case Kind::Op:
        return c.text(k) == ")" || c.text(k) == "]" || c.text(k) == "}" || c.text(k) == "...";
    default:
        return false;
    }
}

// For every ")" the index of its "(", npos for the others.
GVector<std::size_t> matchParentheses(const Chunk& c)
{
    GVector<std::size_t> openOf(c.sig.size(), npos);
    GVector<std::size_t> open;
    for (std::size_t k = 0; k < c.sig.size(); ++k) {
        if (c.is(k, Kind::Op, "(")) {
            open.push_back(k);
        } else if (c.is(k, Kind::Op, ")") && !open.empty()) {
            openOf[k] = open.back();
            open.pop_back();
        }
    }
    return openOf;
}

// Whether the ")" at k closes the parameters of "function name.a:b(...)":
// a statement starts after it, although ")" normally ends an operand.
bool closesParameters(const Chunk& c, std::size_t k, const GVector<std::size_t>& openOf)
{
    std::size_t j = openOf[k];
    if (j == npos)
        return false;
    while (j > 0 && (c.isName(j - 1) || c.is(j - 1, Kind::Op, ".") || c.is(j - 1, Kind::Op, ":")))
        --j;
    return j > 0 && c.is(j - 1, Kind::Keyword, "function");
}

bool firstOnLine(const Chunk& c, std::size_t k)
{
    const std::size_t from = c.at(k - 1).end;
    return c.src.substr(from, c.at(k).begin - from).find('\n') != npos;
}

// "%name" reads an upvalue where an expression or a statement starts. Lua 4
// had no modulo operator, so "%name" opening a line after a complete
// statement is an upvalue as well; "a % b" and "x%2" stay modulo.
void dropUpvalueMarks(Chunk& c)
{
    const GVector<std::size_t> openOf = matchParentheses(c);
    for (std::size_t k = 0; k + 1 < c.sig.size(); ++k) {
        if (!c.is(k, Kind::Op, "%") || !c.isName(k + 1) || c.at(k + 1).begin != c.at(k).end)
            continue;
        const bool upvalue = k == 0 || !endsOperand(c, k - 1) || firstOnLine(c, k)
                             || (c.is(k - 1, Kind::Op, ")") && closesParameters(c, k - 1, openOf));
        c.edits[c.sig[k]].drop = upvalue;
    }
}

// Index of the "do" that ends the expression list of a generic for starting
// at k: outside brackets and outside the blocks of a function literal.
std::size_t findLoopDo(const Chunk& c, std::size_t k)
{
    int brackets = 0;
    int blocks = 0;
    int pendingDo = 0;  // "while"/"for" inside a function literal whose "do" is still ahead
    for (; k < c.sig.size(); ++k) {
        const std::string_view w = c.text(k);
        if (c.at(k).kind == Kind::Op) {
            if (w == "(" || w == "[" || w == "{")
                ++brackets;
            else if ((w == ")" || w == "]" || w == "}") && --brackets < 0)
                return npos;
        } else if (c.at(k).kind == Kind::Keyword) {
            if (w == "do" && brackets == 0 && blocks == 0)
                return k;
            if (w == "do" && pendingDo > 0) {
                --pendingDo;
            } else if (w == "do" || w == "function" || w == "if" || w == "repeat") {
                ++blocks;
            } else if (w == "while" || w == "for") {
                ++blocks;
                ++pendingDo;
            } else if ((w == "end" || w == "until") && --blocks < 0) {
                return npos;
            }
        }
    }
    return npos;
}

// "for k, v in t do" iterates the table t in Lua 4: the expression list goes
// through __lua4_iter, which passes Lua 5.1 iterators through unchanged.
void wrapTableFors(Chunk& c)
{
    for (std::size_t k = 0; k < c.sig.size(); ++k) {
        if (!c.is(k, Kind::Keyword, "for") || !c.isName(k + 1))
            continue;
        std::size_t j = k + 2;
        while (c.is(j, Kind::Op, ",") && c.isName(j + 1))
            j += 2;
        if (!c.is(j, Kind::Keyword, "in"))
            continue;
        const std::size_t stop = findLoopDo(c, j + 1);
        if (stop == npos || stop == j + 1)
            continue;
        c.edits[c.sig[j + 1]].before += "__lua4_iter(";
        c.edits[c.sig[stop - 1]].after += ")";
    }
}

// A [[...]] holding nested [[...]] (Lua 4) rewritten with the lowest long
// bracket level whose closing bracket first appears at its end.
std::string relevel(std::string_view text, std::size_t prefix)
{
    const std::string_view body = text.substr(prefix + 2, text.size() - prefix - 4);
    std::string eq = "=";
    while ((std::string(body) + "]" + eq + "]").find("]" + eq + "]") != body.size())
        eq += '=';
    return std::string(text.substr(0, prefix)) + "[" + eq + "[" + std::string(body) + "]" + eq + "]";
}

std::string render(const Chunk& c)
{
    std::string out;
    out.reserve(c.src.size() + c.sig.size() / 8);
    for (std::size_t i = 0; i < c.tokens.size(); ++i) {
        const Token& t = c.tokens[i];
        const std::string_view text = c.src.substr(t.begin, t.end - t.begin);
        out += c.edits[i].before;
        if (t.nestedLong)
            out += relevel(text, t.kind == Kind::Comment ? 2 : 0);
        else if (!c.edits[i].drop)
            out += text;
        out += c.edits[i].after;
    }
    return out;
}

}  // namespace

std::string GLua4_Translate(std::string_view source)
{
    // A "#" first line (a Unix script header) is blanked; its line break stays.
    std::size_t start = 0;
    if (!source.empty() && source[0] == '#')
        start = std::min(source.find('\n'), source.size());
    // Every rewrite needs one of these: an upvalue mark, a table-for, a
    // nested long bracket. Most of a level's object files have none.
    if (start == 0 && source.find('%') == npos && source.find("for") == npos && source.find("[[") == npos)
        return std::string(source);
    Chunk chunk = tokenize(source, start);
    dropUpvalueMarks(chunk);
    wrapTableFors(chunk);
    return render(chunk);
}

#include "editor/widgets/CScriptEditor.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <iterator>
#include <optional>

#include "editor/widgets/CMessage.h"
#include "editor/widgets/LuaHighlighter.h"
#include "platform/FileReplace.h"
#include "platform/GameText.h"
#include "platform/PathResolver.h"
#include "platform/Windows1250.h"

namespace {

// The line end a block had in its file ("\r\n", "\n" or a lone "\r"); a block
// without one (typed since) takes the file's most common line end.
struct LineEnd : QTextBlockUserData {
    explicit LineEnd(std::string bytes) : bytes(std::move(bytes)) {}
    std::string bytes;
};

// A file's lines, each with the line end that followed it; the last has none.
struct SplitText {
    std::vector<std::string> lines;
    std::vector<std::string> ends;
    std::string commonEnd = "\n";
};

SplitText Split(std::string_view bytes)
{
    SplitText split;
    std::size_t crlf = 0, lf = 0, cr = 0, start = 0;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (bytes[at] != '\n' && bytes[at] != '\r')
            continue;
        const std::size_t width = bytes.substr(at, 2) == "\r\n" ? 2 : 1;
        const std::string end(bytes.substr(at, width));
        (end == "\r\n" ? crlf : end == "\n" ? lf : cr) += 1;
        split.lines.emplace_back(bytes.substr(start, at - start));
        split.ends.push_back(end);
        at += width - 1;
        start = at + 1;
    }
    split.lines.emplace_back(bytes.substr(start));
    if (crlf > lf && crlf >= cr)
        split.commonEnd = "\r\n";
    else if (cr > lf && cr > crlf)
        split.commonEnd = "\r";
    return split;
}

std::optional<std::string> ReadFile(const std::filesystem::path& path, std::string* reason)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        *reason = std::filesystem::exists(path, error) ? "it is not a file" : "there is no such file";
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (!file.is_open() || file.bad()) {
        *reason = "it cannot be read";
        return std::nullopt;
    }
    return bytes;
}

// The characters of `text` that Windows-1250 cannot hold, each once.
QString Unwritable(const QString& text)
{
    QString found;
    std::set<char32_t> seen;
    for (const char32_t c : text.toUcs4())
        if (c != U'?' && Windows1250_FromUnicode(c) == '?' && seen.insert(c).second)
            found += QString::fromUcs4(&c, 1);
    return found;
}

// The strip left of the text that shows each line's number.
class CLineNumbers : public QWidget {
public:
    explicit CLineNumbers(CScriptPage* page);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CScriptPage* page_;
};

}  // namespace

// One open file: its text, where it lives and how its lines end.
class CScriptPage : public QPlainTextEdit {
public:
    CScriptPage(const QString& path, std::string_view bytes, QWidget* parent) : QPlainTextEdit(parent), path(path)
    {
        setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        setLineWrapMode(QPlainTextEdit::NoWrap);
        Load(bytes);
        new LuaHighlighter(document());
        numbers_ = new CLineNumbers(this);
        connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { FitNumbers(); });
        connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
            if (dy)
                numbers_->scroll(0, dy);
            else
                numbers_->update(0, rect.y(), numbers_->width(), rect.height());
        });
        FitNumbers();
    }

    // The file's bytes for the text as it stands.
    std::string Bytes() const
    {
        std::string bytes;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            bytes += GameText_FromQt(block.text());
            if (!block.next().isValid())
                break;
            const auto* end = static_cast<const LineEnd*>(block.userData());
            bytes += end ? end->bytes : commonEnd_;
        }
        return bytes;
    }

    int NumbersWidth() const
    {
        const int digits = QString::number(std::max(1, blockCount())).size();
        return 6 + fontMetrics().horizontalAdvance(u'9') * digits;
    }

    void PaintNumbers(QPaintEvent* event)
    {
        QPainter painter(numbers_);
        painter.fillRect(event->rect(), palette().alternateBase());
        painter.setPen(palette().placeholderText().color());
        QTextBlock block = firstVisibleBlock();
        int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
        while (block.isValid() && top <= event->rect().bottom()) {
            const int bottom = top + qRound(blockBoundingRect(block).height());
            if (block.isVisible() && bottom >= event->rect().top())
                painter.drawText(0, top, numbers_->width() - 3, fontMetrics().height(), Qt::AlignRight,
                                 QString::number(block.blockNumber() + 1));
            block = block.next();
            top = bottom;
        }
    }

    // The text read again from the file, the cursor kept on its line.
    void Reload(std::string_view bytes)
    {
        const int line = textCursor().blockNumber();
        Load(bytes);
        onDisk = std::string(bytes);
        QTextCursor cursor(document()->findBlockByNumber(std::min(line, blockCount() - 1)));
        setTextCursor(cursor);
    }

    const QString path;
    // The file's bytes when it was last read or written here: a change on
    // disk that matches them is the editor's own save.
    std::string onDisk;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QPlainTextEdit::resizeEvent(event);
        const QRect area = contentsRect();
        numbers_->setGeometry(area.left(), area.top(), NumbersWidth(), area.height());
    }

private:
    void Load(std::string_view bytes)
    {
        const SplitText split = Split(bytes);
        commonEnd_ = split.commonEnd;
        QStringList lines;
        for (const std::string& line : split.lines)
            lines += GameText_ToQt(line);
        setPlainText(lines.join(u'\n'));
        QTextBlock block = document()->begin();
        for (const std::string& end : split.ends) {
            block.setUserData(new LineEnd(end));
            block = block.next();
        }
        document()->setModified(false);
    }

    void FitNumbers() { setViewportMargins(NumbersWidth(), 0, 0, 0); }

    std::string commonEnd_;
    CLineNumbers* numbers_ = nullptr;
};

namespace {

CLineNumbers::CLineNumbers(CScriptPage* page) : QWidget(page), page_(page) {}

QSize CLineNumbers::sizeHint() const
{
    return {page_->NumbersWidth(), 0};
}

void CLineNumbers::paintEvent(QPaintEvent* event)
{
    page_->PaintNumbers(event);
}

// Where a script lives on disk: found without regard to case, as the engine
// finds it, and made canonical so each file has one tab.
std::filesystem::path Locate(const QString& path)
{
    const std::string given = std::filesystem::path(path.toStdString()).lexically_normal().string();
    const auto found = PathResolver::instance().find(given);
    const std::filesystem::path located = found ? *found : std::filesystem::path(given);
    std::error_code error;
    const auto canonical = std::filesystem::weakly_canonical(located, error);
    return error ? located : canonical;
}

}  // namespace

CScriptEditor::CScriptEditor(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle("Script editor");
    tabs = new QTabWidget(this);
    tabs->setTabsClosable(true);
    tabs->setMovable(true);
    tabs->setDocumentMode(true);
    connect(tabs, &QTabWidget::tabCloseRequested, this, [this](int index) { CloseTab(index); });
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(MakeJumpBar());
    layout->addWidget(tabs, 1);
    layout->addWidget(MakeFindBar());
    setCentralWidget(central);
    MakeMenus();
    resize(900, 700);
    diskSettle_.setSingleShot(true);
    diskSettle_.setInterval(200);
    connect(&diskSettle_, &QTimer::timeout, this, [this] { CheckDisk(); });
    connect(&disk_, &QFileSystemWatcher::fileChanged, &diskSettle_, qOverload<>(&QTimer::start));
    connect(&disk_, &QFileSystemWatcher::directoryChanged, &diskSettle_, qOverload<>(&QTimer::start));
}

void CScriptEditor::Watch(const QString& path)
{
    if (QFileInfo::exists(path) && !disk_.files().contains(path))
        disk_.addPath(path);
    const QString folder = QFileInfo(path).absolutePath();
    if (!disk_.directories().contains(folder))
        disk_.addPath(folder);
}

void CScriptEditor::CheckDisk()
{
    // A question is open: the check runs again after it.
    if (checking_)
        return;
    checking_ = true;
    for (int index = 0; index < Count(); ++index) {
        CScriptPage* page = Page(index);
        Watch(page->path);
        std::string reason;
        const std::optional<std::string> bytes = ReadFile(page->path.toStdString(), &reason);
        if (bytes && *bytes != page->onDisk)
            DiskChanged(page, *bytes);
    }
    checking_ = false;
}

void CScriptEditor::DiskChanged(CScriptPage* page, const std::string& bytes)
{
    const QString name = QFileInfo(page->path).fileName();
    if (page->document()->isModified()) {
        tabs->setCurrentWidget(page);
        const bool reload = CMessage_Ask(this, "The script " + name + " was changed on disk by another program. "
                                               "Reload it and drop your unsaved changes?");
        if (!reload) {
            // Kept: asked once for this change; a save writes the text over it.
            page->onDisk = bytes;
            return;
        }
    }
    page->Reload(bytes);
    statusBar()->showMessage(name + " was changed on disk and read again.", 10000);
}

void CScriptEditor::MakeMenus()
{
    QMenu* file = menuBar()->addMenu("&File");
    file->addAction("&Save", QKeySequence::Save, this, [this] { Save(); });
    file->addAction("Save &All", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this, [this] { SaveAll(); });
    file->addAction("&Close", QKeySequence(Qt::CTRL | Qt::Key_W), this, [this] { CloseTab(tabs->currentIndex()); });
    QMenu* edit = menuBar()->addMenu("&Edit");
    edit->addAction("&Find...", QKeySequence(Qt::CTRL | Qt::Key_F), this, [this] { ShowFind(false); });
    edit->addAction("&Replace...", QKeySequence(Qt::CTRL | Qt::Key_H), this, [this] { ShowFind(true); });
    edit->addAction("Find &Next", QKeySequence(Qt::Key_F3), this, [this] { FindNext(); });
    edit->addAction("Find &Previous", QKeySequence(Qt::SHIFT | Qt::Key_F3), this, [this] { FindNext(true); });
    edit->addAction("&Go to Line...", QKeySequence(Qt::CTRL | Qt::Key_G), this, [this] { AskLine(); });
}

QWidget* CScriptEditor::MakeFindBar()
{
    findBar_ = new QWidget(this);
    findText = new QLineEdit(findBar_);
    findText->setObjectName("findText");
    replaceText = new QLineEdit(findBar_);
    replaceText->setObjectName("replaceText");
    caseSensitive = new QCheckBox("Match &case", findBar_);
    auto* next = new QPushButton("&Next", findBar_);
    auto* previous = new QPushButton("&Previous", findBar_);
    auto* replace = new QPushButton("&Replace", findBar_);
    auto* all = new QPushButton("Replace &all", findBar_);
    auto* close = new QToolButton(findBar_);
    close->setText("×");
    auto* findRow = new QHBoxLayout;
    findRow->addWidget(new QLabel("Find:", findBar_));
    findRow->addWidget(findText, 1);
    findRow->addWidget(next);
    findRow->addWidget(previous);
    findRow->addWidget(caseSensitive);
    findRow->addWidget(close);
    replaceRow_ = new QWidget(findBar_);
    auto* replaceRow = new QHBoxLayout(replaceRow_);
    replaceRow->setContentsMargins(0, 0, 0, 0);
    replaceRow->addWidget(new QLabel("Replace with:", replaceRow_));
    replaceRow->addWidget(replaceText, 1);
    replaceRow->addWidget(replace);
    replaceRow->addWidget(all);
    auto* layout = new QVBoxLayout(findBar_);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addLayout(findRow);
    layout->addWidget(replaceRow_);
    connect(findText, &QLineEdit::returnPressed, this, [this] { FindNext(); });
    connect(next, &QPushButton::clicked, this, [this] { FindNext(); });
    connect(previous, &QPushButton::clicked, this, [this] { FindNext(true); });
    connect(replace, &QPushButton::clicked, this, [this] { ReplaceNext(); });
    connect(all, &QPushButton::clicked, this, [this] { ReplaceAll(); });
    connect(close, &QToolButton::clicked, findBar_, &QWidget::hide);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), findBar_);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, findBar_, &QWidget::hide);
    findBar_->hide();
    return findBar_;
}

QWidget* CScriptEditor::MakeJumpBar()
{
    jumpBar = new QWidget(this);
    jumpMessage = new QLabel(jumpBar);
    jumpMessage->setWordWrap(true);
    jumpMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* go = new QPushButton("&Go to", jumpBar);
    auto* close = new QToolButton(jumpBar);
    close->setText("×");
    auto* layout = new QHBoxLayout(jumpBar);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(jumpMessage, 1);
    layout->addWidget(go);
    layout->addWidget(close);
    connect(go, &QPushButton::clicked, this, [this] {
        if (Open(jumpFile_, jumpLine_))
            jumpBar->hide();
    });
    connect(close, &QToolButton::clicked, jumpBar, &QWidget::hide);
    jumpBar->hide();
    return jumpBar;
}

bool CScriptEditor::Open(const QString& path, int line)
{
    const std::filesystem::path located = Locate(path);
    const QString canonical = QString::fromStdString(located.string());
    // Lua shortens a long file name in its messages to "..." and the tail.
    const QString tail = path.startsWith("...") ? path.mid(3) : QString();
    for (int index = 0; index < Count(); ++index) {
        const QString& open = Page(index)->path;
        if (open == canonical || (!tail.isEmpty() && open.endsWith(tail, Qt::CaseInsensitive))) {
            tabs->setCurrentIndex(index);
            GoToLine(line);
            return true;
        }
    }
    std::string reason;
    const std::optional<std::string> bytes = ReadFile(located, &reason);
    if (!bytes) {
        CMessage_Show(this, "The script " + path + " cannot be opened: " + QString::fromStdString(reason) + ".");
        return false;
    }
    AddPage(canonical, *bytes);
    GoToLine(line);
    return true;
}

bool CScriptEditor::Create(const QString& path)
{
    std::error_code error;
    const std::filesystem::path file = std::filesystem::absolute(path.toStdString(), error);
    if (std::filesystem::exists(file, error))
        return Open(path);
    if (!std::filesystem::is_directory(file.parent_path(), error)) {
        CMessage_Show(this, "The script " + path + " cannot be made: its folder does not exist.");
        return false;
    }
    AddPage(QString::fromStdString(file.string()), std::string());
    tabs->setTabToolTip(tabs->currentIndex(), QString::fromStdString(file.string()) + " (new: saving makes it)");
    return true;
}

void CScriptEditor::AddPage(const QString& path, const std::string& bytes)
{
    auto* page = new CScriptPage(path, bytes, tabs);
    page->onDisk = bytes;
    Watch(path);
    const int index = tabs->addTab(page, QFileInfo(path).fileName());
    tabs->setTabToolTip(index, path);
    connect(page->document(), &QTextDocument::modificationChanged, this, [this, page] { UpdateTitle(page); });
    tabs->setCurrentIndex(index);
}

void CScriptEditor::OfferJump(const QString& file, int line, const QString& message)
{
    jumpFile_ = file;
    jumpLine_ = line;
    jumpMessage->setText(message);
    jumpBar->show();
}

bool CScriptEditor::Save()
{
    return Current() && SavePage(Current());
}

bool CScriptEditor::SaveAll()
{
    bool all = true;
    for (int index = 0; index < Count(); ++index)
        if (Page(index)->document()->isModified())
            all = SavePage(Page(index)) && all;
    return all;
}

bool CScriptEditor::SavePage(CScriptPage* page)
{
    const QString name = QFileInfo(page->path).fileName();
    const QString lost = Unwritable(page->toPlainText());
    const QString question = "The script " + name + " holds characters that Windows-1250, the game's code page, " +
                             "cannot hold: " + lost + "\nThey will be written as \"?\". Save anyway?";
    if (!lost.isEmpty() && !CMessage_Ask(this, question))
        return false;
    std::string reason;
    const std::string bytes = page->Bytes();
    if (!FileReplace_Write(page->path.toStdString(), bytes, &reason)) {
        CMessage_Show(this, "The script " + page->path + " was not saved: " + QString::fromLocal8Bit(reason.c_str()) +
                                ". The file on disk is as it was.");
        return false;
    }
    PathResolver::instance().invalidate();
    page->onDisk = bytes;
    page->document()->setModified(false);
    emit saved(page->path);
    return true;
}

bool CScriptEditor::MayDrop(CScriptPage* page)
{
    if (!page->document()->isModified())
        return true;
    tabs->setCurrentWidget(page);
    switch (CMessage_AskSave(this, "Save changes to script '" + QFileInfo(page->path).fileName() + "'?")) {
    case CMessageAnswer::Save:
        return SavePage(page);
    case CMessageAnswer::Discard:
        return true;
    case CMessageAnswer::Cancel:
        break;
    }
    return false;
}

bool CScriptEditor::CloseTab(int index)
{
    CScriptPage* page = Page(index);
    if (!page || !MayDrop(page))
        return false;
    tabs->removeTab(index);
    page->deleteLater();
    return true;
}

bool CScriptEditor::MayClose()
{
    for (int index = 0; index < Count(); ++index)
        if (!MayDrop(Page(index)))
            return false;
    return true;
}

QStringList CScriptEditor::KeepUnsaved(const QString& folder)
{
    QStringList kept;
    std::error_code error;
    for (int index = 0; index < Count(); ++index) {
        CScriptPage* page = Page(index);
        if (!page->document()->isModified())
            continue;
        std::filesystem::create_directories(folder.toStdString(), error);
        // Two tabs of one name (from two folders) keep both.
        QString target = folder + "/" + QFileInfo(page->path).fileName();
        for (int n = 2; QFileInfo::exists(target) || kept.contains(target); ++n)
            target = folder + "/" + QString::number(n) + "-" + QFileInfo(page->path).fileName();
        if (FileReplace_Write(target.toStdString(), page->Bytes()))
            kept << target;
    }
    return kept;
}

void CScriptEditor::closeEvent(QCloseEvent* event)
{
    if (MayClose())
        event->accept();
    else
        event->ignore();
}

void CScriptEditor::UpdateTitle(CScriptPage* page)
{
    const int index = tabs->indexOf(page);
    const QString name = QFileInfo(page->path).fileName();
    tabs->setTabText(index, page->document()->isModified() ? name + "*" : name);
}

void CScriptEditor::GoToLine(int line)
{
    CScriptPage* page = Current();
    if (!page || line <= 0)
        return;
    const QTextBlock block = page->document()->findBlockByNumber(std::min(line, page->blockCount()) - 1);
    page->setTextCursor(QTextCursor(block));
    page->centerCursor();
    page->setFocus();
}

void CScriptEditor::AskLine()
{
    CScriptPage* page = Current();
    if (!page)
        return;
    bool ok = false;
    const int line = QInputDialog::getInt(this, "Go to Line", "Line:", page->textCursor().blockNumber() + 1, 1,
                                          page->blockCount(), 1, &ok);
    if (ok)
        GoToLine(line);
}

void CScriptEditor::ShowFind(bool withReplace)
{
    findBar_->show();
    replaceRow_->setVisible(withReplace);
    if (CScriptPage* page = Current(); page && page->textCursor().hasSelection())
        findText->setText(page->textCursor().selectedText());
    findText->setFocus();
    findText->selectAll();
}

bool CScriptEditor::FindNext(bool backward)
{
    CScriptPage* page = Current();
    if (!page || findText->text().isEmpty())
        return false;
    QTextDocument::FindFlags flags;
    if (backward)
        flags |= QTextDocument::FindBackward;
    if (caseSensitive->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    QTextCursor found = page->document()->find(findText->text(), page->textCursor(), flags);
    if (found.isNull()) {
        // Round the end of the file, as the search goes.
        QTextCursor from(page->document());
        if (backward)
            from.movePosition(QTextCursor::End);
        found = page->document()->find(findText->text(), from, flags);
    }
    if (found.isNull())
        return false;
    page->setTextCursor(found);
    return true;
}

void CScriptEditor::ReplaceNext()
{
    CScriptPage* page = Current();
    if (!page)
        return;
    QTextCursor cursor = page->textCursor();
    const Qt::CaseSensitivity sensitivity = caseSensitive->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (cursor.hasSelection() && cursor.selectedText().compare(findText->text(), sensitivity) == 0)
        cursor.insertText(replaceText->text());
    page->setTextCursor(cursor);
    FindNext();
}

int CScriptEditor::ReplaceAll()
{
    CScriptPage* page = Current();
    if (!page || findText->text().isEmpty())
        return 0;
    const QTextDocument::FindFlags flags =
        caseSensitive->isChecked() ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags();
    QTextCursor edit(page->document());
    edit.beginEditBlock();
    int replaced = 0;
    // Each search starts after the last replacement, so a replacement that
    // holds the searched text is never searched again.
    for (QTextCursor found = page->document()->find(findText->text(), 0, flags); !found.isNull();
         found = page->document()->find(findText->text(), found, flags)) {
        found.insertText(replaceText->text());
        ++replaced;
    }
    edit.endEditBlock();
    return replaced;
}

int CScriptEditor::Count() const
{
    return tabs->count();
}

QPlainTextEdit* CScriptEditor::Text(int index) const
{
    return Page(index);
}

QString CScriptEditor::PathOf(int index) const
{
    return Page(index) ? Page(index)->path : QString();
}

CScriptPage* CScriptEditor::Page(int index) const
{
    return dynamic_cast<CScriptPage*>(tabs->widget(index));
}

CScriptPage* CScriptEditor::Current() const
{
    return Page(tabs->currentIndex());
}

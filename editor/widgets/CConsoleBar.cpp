#include "editor/widgets/CConsoleBar.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "GSys/Core/GError.h"
#include "GSys/Display/GConsole.h"
#include "editor/model/GameCalls.h"
#include "platform/GameText.h"

namespace {

// Lines the output area keeps; older ones scroll away.
constexpr int kKeptLines = 2000;
// Lines the output area shows at first.
constexpr int kShownLines = 4;

}  // namespace

CConsoleBar::CConsoleBar(QWidget* parent) : QWidget(parent)
{
    output = new QPlainTextEdit(this);
    output->setObjectName("consoleOutput");
    output->setReadOnly(true);
    output->setMaximumBlockCount(kKeptLines);
    output->setFocusPolicy(Qt::ClickFocus);
    output->setMinimumHeight(fontMetrics().height() * 2);
    output->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    input = new QLineEdit(this);
    input->setObjectName("console");
    input->installEventFilter(this);
    output->viewport()->installEventFilter(this);
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel("Console:", this));
    line->addWidget(input);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(output, 1);
    layout->addLayout(line);
    connect(input, &QLineEdit::returnPressed, this, [this] { Run(); });
}

QSize CConsoleBar::sizeHint() const
{
    return {QWidget::sizeHint().width(), fontMetrics().height() * (kShownLines + 2) + input->sizeHint().height()};
}

void CConsoleBar::Run()
{
    const std::string statement = GameText_FromQt(input->text());
    output->appendPlainText("> " + input->text());
    GOutputCapture capture;
    GameCalls::RunTyped(statement);
    QString said = GameText_ToQt(capture.Text());
    if (said.endsWith('\n'))
        said.chop(1);
    if (!said.isEmpty())
        output->appendPlainText(said);
    GConsole::Instance().Remember(GString(std::string_view(statement)));
    browsed_ = -1;
    typed_.clear();
    input->clear();
}

void CConsoleBar::Browse(int step)
{
    const std::vector<std::string> history = GConsole::Instance().History();
    const int next = std::clamp(browsed_ + step, -1, static_cast<int>(history.size()) - 1);
    if (next == browsed_)
        return;
    if (browsed_ == -1)
        typed_ = input->text();
    browsed_ = next;
    input->setText(next == -1 ? typed_ : GameText_ToQt(history[static_cast<std::size_t>(next)]));
}

void CConsoleBar::Say(const QString& text)
{
    const QString said = text.endsWith('\n') ? text.chopped(1) : text;
    if (!said.isEmpty())
        output->appendPlainText(said);
}

bool CConsoleBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == input && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Browse(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    if (watched == output->viewport() && event->type() == QEvent::MouseButtonPress) {
        // A press on selected text would start dragging it out, and a drag
        // dropped on the editor's own bars left the next popup menu stuck
        // under X11; here a press always starts a new selection (Ctrl+C
        // still copies one).
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton && output->textCursor().hasSelection())
            output->setTextCursor(output->cursorForPosition(press->position().toPoint()));
    }
    return QWidget::eventFilter(watched, event);
}

// The editor's console bar: a statement typed on its line runs on Enter;
// above the line, each statement is echoed with what it printed and its
// error, if any. Up and Down browse the console's history, which the
// in-game console shares.
#pragma once

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

// Q_OBJECT gives the bar its own type for findChild: without it the frame's
// lookup took the first widget it met for the console.
class CConsoleBar : public QWidget {
    Q_OBJECT

public:
    explicit CConsoleBar(QWidget* parent = nullptr);

    // Runs the line's statement, as Enter does.
    void Run();
    // Lines that did not come from a typed statement (a script reloaded).
    void Say(const QString& text);
    // A few lines of output above the input: the level view keeps its room.
    QSize sizeHint() const override;

    QLineEdit* input = nullptr;
    QPlainTextEdit* output = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One step back (up) or forward (down) in the history.
    void Browse(int step);

    int browsed_ = -1;  // the history line shown; -1 for the line being typed
    QString typed_;     // that line, kept while browsing
};

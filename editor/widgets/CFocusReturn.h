// Gives the keyboard back to the widget that had it when a modal dialog
// (a box, a list, an editor) closes: without it the window manager may give
// it to nothing until the next click.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <map>

class CFocusReturn : public QObject {
public:
    // Watches every modal dialog of the application while it lives.
    explicit CFocusReturn(QObject* parent = nullptr);
    ~CFocusReturn() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::map<QObject*, QPointer<QWidget>> before_;  // a shown dialog -> who had the keyboard
};

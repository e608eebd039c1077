// "Data Cache Monitor": the engine's cached resources with their type and
// the seconds since each was last used, read through the cache's script
// functions; unload all, preload all. Modeless, made once and shown again.
#pragma once

#include <QDialog>

class QPushButton;
class QTimer;
class QTreeWidget;

class CCacheMonitorDlg : public QDialog {
public:
    // While shown the list is read again every kRefreshMs.
    static constexpr int kRefreshMs = 1000;

    explicit CCacheMonitorDlg(QWidget* parent = nullptr);

    // Shows the dialog with a fresh list (the menu command; the first one
    // makes the dialog, which reads the list once).
    void Open();
    void Refresh();
    void UnloadAll();
    // Loads every entry and lets them all go again.
    void Convert();

    QTreeWidget* list = nullptr;
    QPushButton* unload = nullptr;
    QPushButton* refresh = nullptr;
    QPushButton* convert = nullptr;

private:
    QTimer* timer_;
};

// "Lua Monitor v. 2.0": the game's global table and any table below it,
// one level at a time; a double click on a table goes into it, "<< Back"
// goes up, and at the top a filter keeps only the objects of one class.
// Made once and shown again; the filter lasts while the editor runs.
#pragma once

#include <QDialog>
#include <string>

#include "GSys/Lua/GLua.h"

class CFieldListModel;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeView;

class CLuaMonitorDlg : public QDialog {
public:
    explicit CLuaMonitorDlg(QWidget* parent = nullptr);

    // The menu command: back at the global table, read afresh, shown.
    void Open();
    void FillRows();
    // Into the table of that row; other rows do nothing.
    void Descend(int row);
    void Back();
    // The filter list's entry at that position; 0 ("All") clears it.
    void SetFilter(int position);

    // The path shown, names joined by ".".
    std::string Path() const { return LuaJoinPath(path_); }
    const std::string& Filter() const { return filter_; }

    QTreeView* list = nullptr;
    CFieldListModel* rows = nullptr;
    QPushButton* backButton = nullptr;
    QLineEdit* pathEdit = nullptr;
    QComboBox* filterList = nullptr;

private:
    // "All" and the classes of the game's objects.
    void FillFilter();

    GLuaKeys path_;
    std::string filter_;
};

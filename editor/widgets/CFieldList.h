// The rows of a Lua table as the properties dialog and the Lua monitor list
// them: name, type, value; text fields first, then numbers, tables,
// functions and the rest, internal fields (a leading "_") last.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <span>
#include <string>
#include <vector>

#include "GSys/Lua/GLua.h"

struct CFieldRow {
    GLuaKey key;
    bool reachable = true;     // a string or number key: a path leads to it
    std::string name;          // the key's text (game bytes)
    const char* type = "???";  // "str", "num", "tbl", "fnc", "???"
    std::string value;         // game bytes
    int group = 5;             // sort group: 1 str, 2 num, 3 tbl, 4 fnc, 5 others
};

// One row per field. `classAsValue`: a table shows its `_class` when it has
// one (the monitor), else "...".
std::vector<CFieldRow> CFieldList_Rows(std::span<const GLuaField> fields, bool classAsValue);
// Names without a leading "_" first; then by group; then by name, byte by byte.
void CFieldList_Sort(std::vector<CFieldRow>& rows);
bool CFieldList_Before(const CFieldRow& a, const CFieldRow& b);

// The rows as a three-column list ("Name", "Type", "Value").
class CFieldListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetRows(std::vector<CFieldRow> rows);
    const std::vector<CFieldRow>& Rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<CFieldRow> rows_;
    std::vector<QString> shown_;  // three texts per row, converted once
};

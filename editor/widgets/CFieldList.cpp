#include "editor/widgets/CFieldList.h"

#include <algorithm>
#include <cstring>

#include "GSys/Core/GError.h"
#include "platform/GameText.h"

std::vector<CFieldRow> CFieldList_Rows(std::span<const GLuaField> fields, bool classAsValue)
{
    std::vector<CFieldRow> rows;
    rows.reserve(fields.size());
    for (const GLuaField& field : fields) {
        CFieldRow row;
        row.key = field.key;
        row.reachable = field.reachable;
        row.name = field.key.text;
        const char* type = field.value.type;
        if (std::strcmp(type, "string") == 0) {
            row.type = "str";
            row.value = field.value.text;
            row.group = 1;
        } else if (std::strcmp(type, "number") == 0) {
            row.type = "num";
            row.value = GSys_Format("%f", field.value.number);
            row.group = 2;
        } else if (std::strcmp(type, "table") == 0) {
            row.type = "tbl";
            row.value = classAsValue && field.className ? std::string_view(*field.className) : "...";
            row.group = 3;
        } else if (std::strcmp(type, "function") == 0) {
            row.type = "fnc";
            row.value = "...";
            row.group = 4;
        } else {
            row.value = "...";
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

bool CFieldList_Before(const CFieldRow& a, const CFieldRow& b)
{
    const bool aInternal = !a.name.empty() && a.name.front() == '_';
    const bool bInternal = !b.name.empty() && b.name.front() == '_';
    if (aInternal != bInternal)
        return bInternal;
    if (a.group != b.group)
        return a.group < b.group;
    // Byte by byte, as unsigned bytes.
    return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                        [](char x, char y) {
                                            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
                                        });
}

void CFieldList_Sort(std::vector<CFieldRow>& rows)
{
    std::stable_sort(rows.begin(), rows.end(), CFieldList_Before);
}

void CFieldListModel::SetRows(std::vector<CFieldRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    shown_.clear();
    shown_.reserve(rows_.size() * 3);
    for (const CFieldRow& row : rows_) {
        shown_.push_back(GameText_ToQt(row.name));
        shown_.push_back(QString::fromLatin1(row.type));
        shown_.push_back(GameText_ToQt(row.value));
    }
    endResetModel();
}

int CFieldListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CFieldListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant CFieldListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= static_cast<int>(rows_.size()))
        return {};
    return shown_[static_cast<std::size_t>(index.row()) * 3 + static_cast<std::size_t>(index.column())];
}

QVariant CFieldListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* const kTitles[] = {"Name", "Type", "Value"};
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section > 2)
        return {};
    return QString(kTitles[section]);
}

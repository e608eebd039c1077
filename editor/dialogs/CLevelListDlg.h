// "Select Level:": the levels of the data tree with their display names;
// OK or a double click loads the chosen one, "Text Export" exports its texts.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QCheckBox;
class QPushButton;
class QTreeWidget;

class CLevelListDlg : public QDialog {
public:
    // `load` runs when a level is chosen, with its name and the box's state.
    CLevelListDlg(bool leavePortable, std::function<void(const std::string&, bool)> load, QWidget* parent = nullptr);

    bool LeavePortable() const { return leavePortable_; }
    // The chosen row's level; empty with no row chosen.
    std::string Selected() const;
    void Choose();
    void ExportText();

    QTreeWidget* list = nullptr;
    QCheckBox* leavePortableBox = nullptr;
    QPushButton* textExport = nullptr;

private:
    void Fill();

    bool leavePortable_;
    std::function<void(const std::string&, bool)> load_;
};

// "Select Level:": the levels of the data tree with their display names;
// OK, Enter or a double click loads the chosen one, "Text Export" exports
// its texts and says where they went.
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
    // The row of `current` (else the first row) is chosen when it opens.
    CLevelListDlg(bool leavePortable, std::function<void(const std::string&, bool)> load, QWidget* parent = nullptr,
                  const std::string& current = {});

    bool LeavePortable() const { return leavePortable_; }
    // The chosen row's level; empty with no row chosen.
    std::string Selected() const;
    void Choose();
    void ExportText();

    QTreeWidget* list = nullptr;
    QCheckBox* leavePortableBox = nullptr;
    QPushButton* textExport = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill(const std::string& current);

    bool leavePortable_;
    std::function<void(const std::string&, bool)> load_;
};

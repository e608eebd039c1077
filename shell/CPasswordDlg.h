// The password asked at start when the game's scripts want one.
#pragma once

#include <QDialog>

class QLineEdit;

class CPasswordDlg : public QDialog {
public:
    explicit CPasswordDlg(QWidget* parent = nullptr);
    QString Password() const;

private:
    QLineEdit* edit_;
};

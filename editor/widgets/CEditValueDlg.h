// "Edit Vaule:": one value. Given an object and a field, it shows the
// field's current value and assigns the edited one on OK (a number when the
// field holds a number, else the text as typed); given none, it only hands
// back the typed text.
#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "GSys/Lua/GLua.h"

class QLabel;
class QLineEdit;

class CEditValueDlg : public QDialog {
public:
    // The field `field` of the object named `object`.
    CEditValueDlg(const std::string& object, const GLuaKey& field, QWidget* parent = nullptr);
    // A text with no field behind it; `label` names it.
    CEditValueDlg(const QString& label, const QString& text, QWidget* parent = nullptr);

    QString Text() const;
    void accept() override;

    // The decimal number at the text's start, 0 when there is none (as the
    // C library reads it); none when it does not fit a double. For values
    // the game stored; what a designer types is read by TypedNumber.
    static std::optional<double> ReadNumber(const std::string& text);

    QLineEdit* edit = nullptr;
    QLabel* label = nullptr;

private:
    void Build();

    std::optional<GLuaKeys> path_;
};

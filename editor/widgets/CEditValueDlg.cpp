#include "editor/widgets/CEditValueDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "GSys/Core/GError.h"
#include "editor/model/GameCalls.h"
#include "editor/model/TypedNumber.h"
#include "editor/widgets/CMessage.h"
#include "platform/GameText.h"

CEditValueDlg::CEditValueDlg(const std::string& object, const GLuaKey& field, QWidget* parent)
    : QDialog(parent), path_(GLuaKeys{GLuaKey{object}, field})
{
    Build();
    label->setText(GameText_ToQt(field.text));
    const GLuaValue value = LuaGetValue(*path_);
    if (std::strcmp(value.type, "number") == 0)
        edit->setText(QString::fromStdString(GSys_Format("%.14g", value.number)));
    else
        edit->setText(GameText_ToQt(value.text));
}

CEditValueDlg::CEditValueDlg(const QString& labelText, const QString& text, QWidget* parent) : QDialog(parent)
{
    Build();
    label->setText(labelText);
    edit->setText(text);
}

void CEditValueDlg::Build()
{
    setWindowTitle("Edit Vaule:");
    label = new QLabel(this);
    edit = new QLineEdit(this);
    auto* ok = new QPushButton("OK", this);
    auto* cancel = new QPushButton("Cancel", this);
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addLayout(buttons);
    resize(320, 110);
    connect(ok, &QPushButton::clicked, this, &CEditValueDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CEditValueDlg::reject);
}

QString CEditValueDlg::Text() const
{
    return edit->text();
}

std::optional<double> CEditValueDlg::ReadNumber(const std::string& text)
{
    // Only the decimal form: "inf", "nan" and hexadecimal read as no number
    // at all, as the game's tools always read them.
    std::size_t at = text.find_first_not_of(" \t");
    if (at == std::string::npos)
        return 0.0;
    std::size_t end = at;
    if (text[end] == '+' || text[end] == '-')
        ++end;
    const auto digits = [&](std::size_t from) {
        std::size_t i = from;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i;
    };
    const std::size_t integral = digits(end);
    std::size_t stop = integral;
    if (stop < text.size() && text[stop] == '.')
        stop = digits(stop + 1);
    if (stop == end || (stop == end + 1 && text[end] == '.'))
        return 0.0;
    if (stop < text.size() && (text[stop] == 'e' || text[stop] == 'E')) {
        std::size_t exponent = stop + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        const std::size_t exponentEnd = digits(exponent);
        if (exponentEnd > exponent)
            stop = exponentEnd;
    }
    const double value = std::strtod(text.substr(at, stop - at).c_str(), nullptr);
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

void CEditValueDlg::accept()
{
    if (path_) {
        const std::string typed = GameText_FromQt(edit->text());
        if (std::strcmp(LuaGetValue(*path_).type, "number") == 0) {
            const TypedNumber number = TypedNumber::Read(typed);
            if (!number.value) {
                CMessage_Show(this, "\"" + edit->text() + "\"" +
                                        (number.problem == TypedNumber::kTooLarge ? " is too large for a number"
                                                                                  : " is not a number") +
                                        ": the value stays as it was.");
                return;
            }
            GameCalls::SetValueNumber(*path_, *number.value);
        } else {
            GameCalls::SetValueText(*path_, typed);
        }
    }
    QDialog::accept();
}

#pragma once
// Checks a screen test makes of a built page: what a field's validator
// lets a person type, the stop the Tab key reaches after a widget, and a
// page's buttons by their text.

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QWidget>
#include <string>
#include <vector>

namespace varnek::test {

// Whether the field's validator takes the whole text as a finished entry;
// a field without validator takes everything.
inline bool accepts(QLineEdit* edit, const std::string& text) {
    QString s = QString::fromStdString(text);
    int pos = 0;
    const QValidator* v = edit->validator();
    return !v || v->validate(s, pos) == QValidator::Acceptable;
}
// Whether a person can type the text at all (nothing refuses a key on the
// way).
inline bool typable(QLineEdit* edit, const std::string& text) {
    QString s = QString::fromStdString(text);
    int pos = 0;
    const QValidator* v = edit->validator();
    return !v || v->validate(s, pos) != QValidator::Invalid;
}

// The member of `chain` a focus stop belongs to: the widget itself, or the
// line edit inside an editable combo box or a date field.
inline QWidget* chain_member(QWidget* w, const std::vector<QWidget*>& chain) {
    for (QWidget* m : chain)
        if (w == m || (w && w->parentWidget() == m && qobject_cast<QLineEdit*>(w))) return m;
    return nullptr;
}

// The next member of `chain` that Tab reaches from `from`.
inline QWidget* next_tab_stop(QWidget* from, const std::vector<QWidget*>& chain) {
    QWidget* w = from->focusProxy() ? from->focusProxy() : from;
    for (int guard = 0; guard < 500; ++guard) {
        w = w->nextInFocusChain();
        QWidget* m = chain_member(w, chain);
        if (m && m != from) return m;
    }
    return nullptr;
}

// The page's push button with exactly that text.
inline QPushButton* button_with_text(QWidget& page, const QString& text) {
    for (QPushButton* b : page.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

}  // namespace varnek::test

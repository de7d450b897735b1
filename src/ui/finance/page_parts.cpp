/*
 * Turns language keys into finished Qt widgets and connects controls to window steps. The text
 * helpers send each translation through ui::label_text, and button uses them for its caption.
 * Widgets are returned without a parent, so the caller must put them into a layout. The focus
 * chain is set after that.
 */
#include "ui/finance/page_parts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <vector>

#include "core/config/constants.h"
#include "ui/finance/finance_manager.h"
#include "ui/finance/lang_text.h"
#include "ui/host/page_set.h"
#include "ui/host/screen_host.h"
#include "ui/services/label_text.h"

namespace varnek::finance::parts {

QString text(const ui::Shell& app, const std::string& key) { return ui::label_text(tr(app.lang(), key)); }

QString label(const ui::Shell& app, const std::string& key, const char* suffix) {
    return ui::label_text(tr(app.lang(), key) + suffix);
}

QLineEdit* amount_entry(int precision) {
    auto* edit = new QLineEdit;
    QRegularExpressionValidator* validator = ui::float_validator(precision);
    // setValidator takes no ownership, so this parent is what deletes the validator with its
    // field.
    validator->setParent(edit);
    edit->setValidator(validator);
    return edit;
}

QComboBox* currency_combo(const std::string& preset) {
    auto* combo = new QComboBox;
    for (const std::string& code : config::SUPPORTED_CURRENCIES()) combo->addItem(QString::fromStdString(code));
    // An empty or unsupported preset gives -1 and leaves the first entry current; "usd" does not
    // match "USD".
    const int found = combo->findText(QString::fromStdString(preset), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0) combo->setCurrentIndex(found);
    return combo;
}

QHBoxLayout* side_by_side(QWidget* first, QWidget* second) {
    auto* row = new QHBoxLayout;
    row->addWidget(first);
    row->addWidget(second);
    return row;
}

QPushButton* button(ui::Shell& app, const char* icon, const std::string& text_key, const char* object_name,
                    bool auto_default) {
    auto* b = new QPushButton(text(app, text_key));
    if (icon && *icon) b->setIcon(app._get_icon(icon));
    if (object_name) b->setObjectName(object_name);
    b->setAutoDefault(auto_default);
    return b;
}

void tab_chain(std::initializer_list<QWidget*> chain) {
    // Nulls are dropped before linking, so a, null, b still links a to b.
    std::vector<QWidget*> present;
    for (QWidget* w : chain)
        if (w) present.push_back(w);
    // Written as i + 1 because size() - 1 would wrap around on an empty list.
    for (std::size_t i = 0; i + 1 < present.size(); ++i) QWidget::setTabOrder(present[i], present[i + 1]);
}

void run_window_step(ui::Shell& app, ui::Step step) {
    finance::guarded(app, ui::step_name(step), [&app, step] { app.pages().run(step); });
}

}  // namespace varnek::finance::parts

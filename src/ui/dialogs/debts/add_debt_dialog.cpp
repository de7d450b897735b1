/*
 * Shows one of two field groups, money or goods, and turns the entries into a map. The cash radio
 * button decides the mode throughout: its toggled signal switches the visible group, and
 * entry_problem and get_data read the same button to know which fields count. accept lets the
 * dialog close only when entry_problem returns an empty text. get_data reads the widgets afresh
 * and repeats the checks, so it also holds up on a form that was not accepted.
 */
#include "ui/dialogs/debts/add_debt_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "core/config/constants.h"
#include "ui/dialogs/debts/debt_dialog_fields.h"
#include "ui/dialogs/transactions/edit_transaction_dialog.h"
#include "ui/finance/lang_text.h"
#include "ui/host/screen_host.h"
#include "ui/prompter.h"

namespace varnek::ui {

using debts::key_text;

namespace {

QString label_text(const config::SafeLangDict& lang, const std::string& key) { return key_text(lang, key) + ":"; }

// A form of its own without margins, for a group the mode shows or hides.
QFormLayout* group_form(QWidget* group) {
    auto* form = new QFormLayout(group);
    // Without margins the nested rows start at the left edge of their group, which the shared
    // label width set at the end of the constructor relies on to line up the fields.
    form->setContentsMargins(0, 0, 0, 0);
    return form;
}

}  // namespace

AddDebtDialog::AddDebtDialog(std::string type, const std::string& person_name, const config::SafeLangDict& texts,
                             const std::vector<std::string>& product_names,
                             const std::vector<std::string>& depot_names, const std::vector<db::Record>& cash_accounts,
                             const std::vector<db::Record>& card_accounts, QWidget* parent)
    : QDialog(parent), record_type(std::move(type)), lang(texts), main_app(parent) {
    // Anything other than "Receivable" is handled as a payable. The choice affects the title and
    // the captions: a receivable names the account and depot as sources, a payable as
    // destinations. The map keys stay the same for both.
    const bool receivable = record_type == "Receivable";
    setWindowTitle(key_text(lang, receivable ? "add_receivable" : "add_payable") + " - " +
                   QString::fromStdString(person_name));
    setMinimumWidth(500);
    auto* layout = new QFormLayout(this);

    date_entry = debts::date_field(this);
    date_entry->setDate(QDate::currentDate());
    layout->addRow(label_text(lang, "date"), date_entry);

    layout->addRow(debts::due_date_row(due_date_checkbox, due_date_entry, lang, this));

    description_entry = new QLineEdit(this);
    layout->addRow(label_text(lang, "description"), description_entry);

    auto* type_row = new QHBoxLayout;
    type_cash_radio = new QRadioButton(key_text(lang, "cash"), this);
    type_product_radio = new QRadioButton(key_text(lang, "product"), this);
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(type_cash_radio);
    kinds->addButton(type_product_radio);
    // Checked before the toggled signal is connected, so this runs no slot. The direct call at the
    // end of the constructor sets the matching visibility.
    type_cash_radio->setChecked(true);
    type_row->addWidget(type_cash_radio);
    type_row->addWidget(type_product_radio);
    type_row->addStretch();
    layout->addRow(label_text(lang, "debt_type"), type_row);

    cash_widgets = new QWidget(this);
    QFormLayout* cash_form = group_form(cash_widgets);
    amount_label = new QLabel(label_text(lang, "amount"), cash_widgets);
    auto* amount_row = new QHBoxLayout;
    cash_amount_entry = debts::number_field(2, cash_widgets);
    cash_currency_combo = new QComboBox(cash_widgets);
    for (const auto& code : config::SUPPORTED_CURRENCIES()) cash_currency_combo->addItem(QString::fromStdString(code));
    amount_row->addWidget(cash_amount_entry, 1);
    amount_row->addWidget(cash_currency_combo);
    cash_form->addRow(amount_label, amount_row);
    source_label = new QLabel(label_text(lang, receivable ? "source_account" : "destination_account"), cash_widgets);
    source_combo = new QComboBox(cash_widgets);
    // The kind serves twice, as the language key of the shown text and as the first entry of the
    // item's data. A cash account with id "7" carries {"cash", "7"}, which get_data splits into
    // source_type and source_id, so the order of the two entries must stay. Cash accounts are
    // listed first, and the pairs hold pointers so that the vectors are not copied.
    for (const auto& [kind, accounts] : {std::pair{"cash", &cash_accounts}, std::pair{"card", &card_accounts}})
        for (const db::Record& account : *accounts)
            source_combo->addItem(key_text(lang, kind) + " - " + QString::fromStdString(account.text("name")),
                                  QStringList{kind, QString::fromStdString(account.text("id"))});
    cash_form->addRow(source_label, source_combo);
    layout->addRow(cash_widgets);

    product_widgets = new QWidget(this);
    QFormLayout* product_form = group_form(product_widgets);
    product_type_label = new QLabel(label_text(lang, "product"), product_widgets);
    product_combo = new QComboBox(product_widgets);
    for (const auto& name : product_names) product_combo->addItem(QString::fromStdString(name));
    product_form->addRow(product_type_label, product_combo);
    product_quantity_label = new QLabel(label_text(lang, "quantity"), product_widgets);
    product_quantity_entry = debts::number_field(3, product_widgets);
    product_form->addRow(product_quantity_label, product_quantity_entry);
    // The depot combo offers names and carries no id, so get_data passes the depot on by its shown
    // text.
    product_depot_label = new QLabel(label_text(lang, receivable ? "source_depot" : "destination_depot"),
                                     product_widgets);
    product_depot_combo = new QComboBox(product_widgets);
    for (const auto& name : depot_names) product_depot_combo->addItem(QString::fromStdString(name));
    product_form->addRow(product_depot_label, product_depot_combo);
    affect_stock_checkbox = new QCheckBox(key_text(lang, "record_stock_flow_now"), product_widgets);
    affect_stock_checkbox->setChecked(true);
    product_form->addRow(affect_stock_checkbox);
    layout->addRow(product_widgets);

    buttons = ok_cancel_buttons(*this);
    buttons->setParent(this);
    layout->addRow(buttons);

    // Runs after the last row is added, because rows added later would not be measured. Both
    // groups are included, so the field column stays in place when the mode changes.
    debts::align_labels({layout, cash_form, product_form});

    // One connection is enough: the buttons exclude each other, so choosing goods unchecks the
    // cash button and arrives here as false.
    connect(type_cash_radio, &QRadioButton::toggled, this, [this](bool on) { _toggle_debt_type_widgets(on); });
    _toggle_debt_type_widgets(true);
}

void AddDebtDialog::_toggle_debt_type_widgets(bool is_cash) {
    cash_widgets->setVisible(is_cash);
    product_widgets->setVisible(!is_cash);
    // The box lies inside product_widgets and would disappear with it. Setting it separately also
    // makes its own hidden state follow the mode.
    affect_stock_checkbox->setVisible(!is_cash);
}

bool AddDebtDialog::_get_main_affect_cash_value() const {
    // Without a parent given at construction, a parent the dialog received later is used.
    QWidget* window = main_app ? main_app : parentWidget();
    Shell* shell = shell_of(window);
    // A window without the account page's switch counts as switched on;
    // the look-up is by the page's name, never a name no page offers.
    auto* box = shell ? shell->widget_as<QCheckBox>("affect_cash_checkbox") : nullptr;
    return box ? box->isChecked() : true;
}

// Checks only the visible mode, and the first problem found is the one reported. In money mode an
// amount of 0 with no account on offer gives "invalid_amount"; the missing account is reported
// once the amount is above 0.
std::string AddDebtDialog::entry_problem() const {
    if (type_cash_radio->isChecked()) {
        // An empty field gives no number, which must be tested before the value is read. An amount
        // of 0.01 passes, 0 does not.
        const auto amount = debts::typed_number(cash_amount_entry->text());
        if (!amount || *amount <= 0) return finance::tr(lang, "invalid_amount");
        if (source_combo->count() == 0) return finance::tr(lang, "no_account_available");
        return "";
    }
    const auto quantity = debts::typed_number(product_quantity_entry->text());
    if (!quantity || *quantity <= 0) return finance::tr(lang, "invalid_quantity");
    // An empty depot list leaves the current text empty, so this covers having no depots as well
    // as having none selected.
    if (product_depot_combo->currentText().isEmpty()) return finance::tr(lang, "no_depot_selected");
    return "";
}

void AddDebtDialog::warn(const std::string& text) { app_prompter().warning(this, finance::tr(lang, "warning"), text); }

void AddDebtDialog::accept() {
    const std::string problem = entry_problem();
    if (!problem.empty()) {
        warn(problem);
        return;
    }
    QDialog::accept();
}

// Not const, because it may select an account in the combo and may show a warning. It leaves the
// dialog open or closed as it was.
std::optional<Map> AddDebtDialog::get_data() {
    const bool cash = type_cash_radio->isChecked();
    // These four entries are common to both modes. The rest is added by branch, so a map never
    // mixes money and goods keys.
    Map data{{"transaction_date", debts::date_text(date_entry)},
             {"due_date", debts::due_date_text(due_date_checkbox, due_date_entry)},
             {"description", description_entry->text().trimmed().toStdString()},
             {"debt_type", cash ? "Cash" : "Product"}};
    if (cash) {
        const auto amount = debts::typed_number(cash_amount_entry->text());
        if (!amount || *amount <= 0) return std::nullopt;
        data.set("amount", *amount);
        data.set("currency", cash_currency_combo->currentText().toStdString());
        QStringList entry = source_combo->currentData().toStringList();
        // With no current item the combo's data is an invalid QVariant, which converts to an empty
        // list. The first account is then selected and read instead, so the form shows the account
        // that is returned. The size is tested again before entry[0] and entry[1] are used, since
        // indexing a shorter list would be out of range.
        if (entry.size() < 2) {
            if (source_combo->count() == 0) return std::nullopt;
            source_combo->setCurrentIndex(0);
            entry = source_combo->currentData().toStringList();
            if (entry.size() < 2) return std::nullopt;
        }
        data.set("source_type", entry[0].toStdString());
        data.set("source_id", entry[1].toStdString());
        // Read at the moment of this call, not when the dialog opened, so a switch changed in
        // between counts.
        data.set("affect_cash", _get_main_affect_cash_value());
        return data;
    }
    const auto quantity = debts::typed_number(product_quantity_entry->text());
    // Returns without a message, unlike the depot check below; accept has its own message for a
    // bad quantity.
    if (!quantity || *quantity <= 0) return std::nullopt;
    data.set("quantity", *quantity);
    const QString depot = product_depot_combo->currentText();
    if (depot.isEmpty()) {
        warn(finance::tr(lang, "no_depot_selected"));
        return std::nullopt;
    }
    data.set("product_type", product_combo->currentText().toStdString());
    data.set("depot_name", depot.toStdString());
    data.set("affect_stock", affect_stock_checkbox->isChecked());
    return data;
}

}  // namespace varnek::ui

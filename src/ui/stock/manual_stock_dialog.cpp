/*
 * Lays out the manual stock form once in the constructor and turns its fields into a Map on
 * request. The constructor's mode and stock type only choose wording: titles, field labels and the
 * price caption. Validators narrow what can be typed into the two number fields, and get_data()
 * then converts their text, so range checks and booking are left to the caller. Enter in a text
 * field and the OK button both end in accept(), after which the caller reads the result.
 */
#include "ui/stock/manual_stock_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "core/config/constants.h"
#include "core/number_text.h"
#include "core/text.h"

namespace varnek::ui {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Up to nine whole digits and `decimals` places after a "." or ",", no
// sign; whatever the desktop's locale.
QRegularExpressionValidator* amount_validator(int decimals, QObject* parent) {
    // With 3 decimals "12,345" and ".5" pass while "12.3456" and "-1" cannot be typed. Every
    // prefix of a valid amount matches too, so typing is never blocked halfway.
    return new QRegularExpressionValidator(
        QRegularExpression(QString("^$|^\\d{0,9}([.,]\\d{0,%1})?$").arg(decimals)), parent);
}

// An empty field counts as 0 so that the price can be left out; "12,5" becomes "12.5" and reads as
// 12.5. No value means the text did not read as a number, which get_data() handles.
std::optional<double> field_number(const QLineEdit* edit) {
    const std::string t = text::replace_all(edit->text().toStdString(), ",", ".");
    if (t.empty()) return 0.0;
    return number::plain_decimal(t);
}

}  // namespace

ManualStockDialog::ManualStockDialog(std::string mode_arg, const std::string& stock_type,
                                     const std::vector<std::string>& product_list,
                                     const std::vector<std::string>& depot_list, config::SafeLangDict lang_arg,
                                     QWidget* parent)
    : QDialog(parent), mode(std::move(mode_arg)), lang(std::move(lang_arg)) {
    // Tests the member because mode_arg has already been moved from.
    const bool entry = mode == "In";
    const std::string action = entry ? "Girişi (Ekleme)" : "Çıkışı (Düşme)";
    const std::string word = stock_type == "Product" ? "Ürün" : "Hurda";
    setWindowTitle(q("Manuel " + word + " " + action));
    setMinimumWidth(400);

    auto* form = new QFormLayout(this);
    depot_combo = new QComboBox(this);
    for (const auto& d : depot_list) depot_combo->addItem(q(d));
    form->addRow(q("İşlem Deposu:"), depot_combo);

    product_combo = new QComboBox(this);
    // Editable, so a name outside the list can be entered; get_data() takes the visible text, not
    // an index.
    product_combo->setEditable(true);
    for (const auto& p : product_list) product_combo->addItem(q(p));
    form->addRow(q(word + " Seçimi:"), product_combo);

    qty_entry = new QLineEdit(this);
    qty_entry->setValidator(amount_validator(3, qty_entry));
    qty_entry->setPlaceholderText("0.00");
    form->addRow(q(stock_type == "Product" ? "Adet/Gram (Kapanmis barkod ise miktar):" : "Miktar (gr):"), qty_entry);

    // Created without a parent; addRow() below hands the layout to the form.
    auto* price_row = new QHBoxLayout();
    price_entry = new QLineEdit(this);
    price_entry->setValidator(amount_validator(2, price_entry));
    price_entry->setPlaceholderText(q(lang.text("unit_price_ph", "Unit Price")));
    currency_combo = new QComboBox(this);
    for (const auto& c : config::SUPPORTED_CURRENCIES()) currency_combo->addItem(q(c));
    // Selects the entry only if the list holds it; otherwise the first currency stays selected.
    currency_combo->setCurrentText("TRY");
    price_row->addWidget(price_entry);
    price_row->addWidget(currency_combo);
    form->addRow(q(entry ? "Birim Maliyet (Giriş Fiyatı):" : "Çıkış Değeri (Opsiyonel):"),
                 price_row);

    desc_entry = new QLineEdit(this);
    desc_entry->setPlaceholderText(q("Örn: Sayım fazlası, Hediye, Kayıp vb."));
    form->addRow(q("Açıklama:"), desc_entry);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);

    // Enter in any field books at once.
    for (QLineEdit* edit : {product_combo->lineEdit(), qty_entry.data(), price_entry.data(), desc_entry.data()})
        connect(edit, &QLineEdit::returnPressed, this, &QDialog::accept);
}

Map ManualStockDialog::get_data() const {
    std::optional<double> quantity = field_number(qty_entry);
    std::optional<double> price = field_number(price_entry);
    // One unreadable field zeroes both numbers, so a quantity is never returned beside a misread
    // price; the caller books nothing at quantity 0.
    if (!quantity || !price) quantity = price = 0.0;
    return Map{{"depot", depot_combo->currentText().toStdString()},
               {"product", product_combo->currentText().toStdString()},
               {"quantity", *quantity},
               {"description", desc_entry->text().toStdString()},
               {"price", *price},
               {"currency", currency_combo->currentText().toStdString()}};
}

}  // namespace varnek::ui

/*
 * Builds modal choice dialogs from one shared base: PostingChooser lays out the buttons and
 * handles the clicks, while the derived classes supply only titles, labels and result strings. A
 * click runs _select(), which stores the button's value and accepts; cancelling rejects and leaves
 * the value empty. Callers branch on these fixed strings, which do not change with the language as
 * the labels do.
 */
#include "ui/crm/posting_choosers.h"

#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "modules/crm/statement_texts.h"

namespace varnek::crm {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

QString person_line(const config::SafeLangDict& lang, const std::string& person) {
    return qs(lang.text("person", "Kişi") + ": " + person);
}

// The prompt with the person's name filled in.
QString prompt(const config::SafeLangDict& lang, const char* key, const char* fallback, const std::string& name) {
    // A translation that lacks the {person_name} placeholder is shown as it is, without the name.
    QString text = qs(lang.text(key, fallback));
    // The prompt is rich text; the name is shown as typed, never as markup.
    text.replace("{person_name}", qs(name).toHtmlEscaped());
    return text;
}

}  // namespace

PostingChooser::PostingChooser(const QString& title, const QString& top_line, bool bold_person_line,
                               const std::vector<Choice>& choices, int button_height, int min_height,
                               const QString& cancel, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    setMinimumWidth(400);
    // 0 means no minimum, so the layout alone decides the height.
    if (min_height > 0) setMinimumHeight(min_height);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QLabel(top_line, this);
    if (bold_person_line) {
        // QLabel would otherwise detect markup by itself, and a name containing tags would be
        // rendered as such. The prompts passed with bold_person_line false need that detection for
        // their own bold tags, so they arrive with the name already escaped.
        top->setTextFormat(Qt::PlainText);
        top->setStyleSheet("font-weight: bold; font-size: 12px;");
    }
    layout->addWidget(top);
    layout->addWidget(new QLabel(this));
    // Shortcuts follow list order, while the digits in the labels come from the derived classes.
    // Reordering choices means renumbering their labels too, or key 2 would trigger a button
    // labelled 3.
    int number = 1;
    for (const Choice& choice : choices) {
        auto* button = new QPushButton(choice.text, this);
        button->setMinimumHeight(button_height);
        button->setStyleSheet("font-size: 14px; font-weight: bold;");
        button->setShortcut(QKeySequence(QString::number(number)));
        if (number == 1) {
            button->setDefault(true);
            button->setAutoDefault(true);
        }
        // The click comes after the constructor has returned, when the caller's temporary choices
        // list is gone, so the lambda must own a copy of the value.
        const std::string value = choice.value;
        connect(button, &QPushButton::clicked, this, [this, value] { _select(value); });
        layout->addWidget(button);
        ++number;
    }
    layout->addStretch();
    auto* cancel_button = new QPushButton(cancel, this);
    // Push buttons in a dialog are auto-default; switching that off keeps Enter from cancelling
    // when this button has the focus.
    cancel_button->setAutoDefault(false);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(cancel_button);
}

void PostingChooser::_select(const std::string& value) {
    // Stored before accept(), so that code reacting to the dialog's end already finds the value in
    // chosen().
    chosen_ = value;
    accept();
}

CashTransactionsDialog::CashTransactionsDialog(const std::string& person, const config::SafeLangDict& lang,
                                               QWidget* parent)
    : PostingChooser(qs(lang.text("cash_transactions", "Nakit İşlemleri")), person_line(lang, person), true,
                     {{qs("1. " + lang.text("cash_in", "Nakit Girişi")), "cash_in"},
                      {qs("2. " + lang.text("cash_out", "Nakit Çıkışı")), "cash_out"}},
                     60, 200, qs(lang.text("cancel", "İptal")), parent) {}

namespace {

// The match is exact, and every kind other than these two gets the product title.
QString stock_title(const config::SafeLangDict& lang, const std::string& kind) {
    if (kind == "Ziynet") return qs(lang.text("ziynet_transactions", "Ziynet İşlemleri"));
    if (kind == "Scrap") return qs(lang.text("scrap_transactions", "Hurda İşlemleri"));
    return qs(lang.text("product_transactions", "Altın İşlemleri"));
}

}  // namespace

// The label keys and the results differ for the last two actions: "bedelli_entry" picks the text,
// but the caller receives "paid_entry". Four buttons also explain the lower button height and the
// taller dialog.
ProductTransactionsDialog::ProductTransactionsDialog(const std::string& person, const std::string& stock_type,
                                                     const config::SafeLangDict& lang, QWidget* parent)
    : PostingChooser(stock_title(lang, stock_type), person_line(lang, person), true,
                     {{qs("1. " + stock_label(lang, stock_type, "purchase")), "purchase"},
                      {qs("2. " + stock_label(lang, stock_type, "sale")), "sale"},
                      {qs("3. " + stock_label(lang, stock_type, "bedelli_entry")), "paid_entry"},
                      {qs("4. " + stock_label(lang, stock_type, "bedelli_exit")), "paid_exit"}},
                     50, 300, qs(lang.text("cancel", "İptal")), parent) {}

// The numbers here are part of the translatable text, not added in code as in the cash and stock
// choosers, so a translation must keep "1." and "2." in this order to match the shortcut keys.
ExchangeSelectionDialog::ExchangeSelectionDialog(const std::string& person_name, const config::SafeLangDict& lang,
                                                 QWidget* parent)
    : PostingChooser(qs(lang.text("exchange_transaction", "ÇEVİRİ")),
                     prompt(lang, "exchange_type_select_prompt",
                            "<b>Person: {person_name}</b> - Select Exchange Type:", person_name),
                     false,
                     {{qs(lang.text("exchange_debt_btn", "1. EXCHANGE - DEBT")), "ExchangePayable"},
                      {qs(lang.text("exchange_credit_btn", "2. EXCHANGE - CREDIT")), "ExchangeReceivable"}},
                     60, 0, qs(lang.text("cancel", "İptal")), parent) {}

// Key 1 gives "VirmanPayable" and key 2 "VirmanReceivable", the same debt-then-credit order as in
// the exchange chooser.
VirmanSelectionDialog::VirmanSelectionDialog(const std::string& person_name, const config::SafeLangDict& lang,
                                             QWidget* parent)
    : PostingChooser(qs(lang.text("transfer_transaction", "VİRMAN")),
                     prompt(lang, "virman_type_select_prompt",
                            "<b>Person: {person_name}</b> - Select Transfer Type:", person_name),
                     false,
                     {{qs(lang.text("virman_debt_btn", "1. TRANSFER - DEBT")), "VirmanPayable"},
                      {qs(lang.text("virman_credit_btn", "2. TRANSFER - CREDIT")), "VirmanReceivable"}},
                     60, 0, qs(lang.text("cancel", "İptal")), parent) {}

}  // namespace varnek::crm

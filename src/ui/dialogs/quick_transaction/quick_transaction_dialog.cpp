// The window's frame (title, date and description, buttons, shortcuts, the
// Enter key, the consideration table's Tab key) and its standard layout
// with the account, type and payment-type lists.

#include "ui/dialogs/quick_transaction/quick_transaction_dialog.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>
#include <map>

#include "core/config/constants.h"
#include "core/number_text.h"
#include "core/text.h"
#include "modules/cash/account_managers.h"
#include "modules/crm/person_manager.h"
#include "modules/stock/depot_manager.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_manager.h"
#include "modules/tax/tax_engine.h"
#include "modules/tax/tax_managers.h"
#include "ui/dialogs/quick_transaction/quick_modes.h"
#include "ui/host/screen_host.h"
#include "ui/prompter.h"
#include "ui/tax_dialogs/tax_selection_dialog.h"

namespace varnek::ui::quick {
namespace {

// Marks the fields whose Enter runs the submit action.
constexpr const char* ENTER_WIRED = "quick_enter_wired";

}  // namespace

// Collects the addresses of managers that belong to s, so the result owns nothing and must not be
// used after s is gone. The fields are filled by position: this order has to follow the
// declaration of QuickManagers, and a swap between two fields of compatible pointer types would
// still compile.
QuickManagers QuickManagers::of(const ProfileServices& s) {
    return QuickManagers{&s.cash_account_manager, &s.card_account_manager, &s.product_manager,
                         &s.ziynet_manager,       &s.scrap_manager,        &s.stock_manager,
                         &s.ziynet_stock_manager, &s.scrap_stock_manager,  &s.depot_manager,
                         &s.person_manager};
}

// Bundles the two given pointers with the real tax calculation and the real tax selection dialog.
// Both functions capture nothing, so copies of the result can be passed around freely; the
// pointers are stored as given and not owned.
QuickServices QuickServices::standard(documents::DocumentService* documents, tax::TaxDefinitionManager* taxes) {
    QuickServices s;
    s.document_service = documents;
    s.tax_definition_manager = taxes;
    s.tax_engine = [](const List& items, const std::string& currency, const List& selected, bool apply,
                      const std::string& customer, const std::string& note) {
        // The order of arguments changes here: apply is fourth in this function's own list but
        // goes last into compute_snapshot, after customer and note.
        return tax::TaxEngine::compute_snapshot(Value(items), Value(currency), Value(selected), Value(customer),
                                                Value(note), apply);
    };
    s.tax_choice = [](const std::vector<db::Record>& available, const std::vector<std::string>& ids,
                      QWidget* parent) -> std::optional<List> {
        TaxSelectionDialog dialog(available, ids, parent);
        // Cancelling gives no value, which the caller can tell apart from an empty list, the
        // answer when the dialog was accepted with no tax chosen.
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.get_selected_taxes();
    };
    return s;
}

// Looks the mode up by its whole name, unlike the word tests that choose the layout. A mode
// missing from the table gets the general title, so a new mode still opens with a heading. The
// table is built once, on the first call.
std::string mode_title(const std::string& mode) {
    static const std::map<std::string, std::string> titles = {
        {"CashIn", "NAKİT GİRİŞİ (TAHSİLAT)"},
        {"CashOut", "NAKİT ÇIKIŞI (ÖDEME)"},
        {"CashPaidIn", "BEDELLİ NAKİT GİRİŞİ"},
        {"CashPaidOut", "BEDELLİ NAKİT ÇIKIŞI"},
        {"ProductIn", "ALTIN GİRİŞİ (ALACAK)"},
        {"ProductOut", "ALTIN ÇIKIŞI (BORÇ)"},
        {"ProductPaidIn", "BEDELLİ ALTIN GİRİŞİ"},
        {"ProductPaidOut", "BEDELLİ ALTIN ÇIKIŞI"},
        {"ZiynetIn", "ZİYNET GİRİŞİ (ALACAK)"},
        {"ZiynetOut", "ZİYNET ÇIKIŞI (BORÇ)"},
        {"ZiynetPaidIn", "BEDELLİ ZİYNET GİRİŞİ"},
        {"ZiynetPaidOut", "BEDELLİ ZİYNET ÇIKIŞI"},
        {"ScrapIn", "HURDA GİRİŞİ (ALACAK)"},
        {"ScrapOut", "HURDA ÇIKIŞI (BORÇ)"},
        {"ScrapPaidIn", "BEDELLİ HURDA GİRİŞİ"},
        {"ScrapPaidOut", "BEDELLİ HURDA ÇIKIŞI"},
        {"VirmanPayable", "VİRMAN - BORÇ (Borcumu Aktar)"},
        {"VirmanReceivable", "VİRMAN - ALACAK (Alacağımı Aktar)"},
        {"ExchangePayable", "ÇEVİRİ - BORÇ (Benim Borcum)"},
        {"ExchangeReceivable", "ÇEVİRİ - ALACAK (Benim Alacağım)"},
    };
    const auto it = titles.find(mode);
    return it == titles.end() ? "İŞLEM" : it->second;
}

// With no decimals only up to nine digits pass. With two, "123", "123," and "123.45" pass, while
// ",5" and "1.234" do not. Empty text counts as acceptable in both patterns, which matters because
// QLineEdit sends returnPressed only while its validator accepts the text: without that, Enter in
// an empty field would do nothing. The validator belongs to the parent.
QValidator* amount_validator(int decimals, QObject* parent) {
    const QString pattern = decimals <= 0 ? QString(R"(^\d{0,9}$)")
                                          : QString(R"(^$|^\d{1,9}([.,]\d{0,%1})?$)").arg(decimals);
    return new QRegularExpressionValidator(QRegularExpression(pattern), parent);
}

// Accepts either decimal sign by turning commas into points, so "12,5" reads as 12.5. An empty
// field counts as 0.0 and not as unreadable; other text is left to float_text. Commas are not
// taken as thousands separators: "1,250" reads as 1.25.
std::optional<double> read_field_number(const QString& text) {
    const std::string t = text::replace_all(text.toStdString(), ",", ".");
    if (t.empty()) return 0.0;
    return number::float_text(t);
}

// The dialog lives on this function's stack, so its data is fetched before returning. No value
// means the window was closed without being accepted. It runs through app_prompter rather than by
// a direct exec call.
std::optional<Map> run_quick_transaction(const std::string& mode, const std::string& person_name,
                                         const QuickManagers& managers, const config::SafeLangDict& lang,
                                         QWidget* parent, const QuickServices& services) {
    ExcelStyleTransactionDialog dialog(mode, person_name, managers, lang, parent, services);
    if (app_prompter().run_dialog(dialog) != QDialog::Accepted) return std::nullopt;
    return dialog.get_data();
}

QString ExcelStyleTransactionDialog::qt(const std::string& key, const std::string& fallback) const {
    return QString::fromStdString(text_of(key, fallback));
}

// Null when no shell is found from main_app; the callers here test for that and go on without
// depots or accounts.
Shell* ExcelStyleTransactionDialog::shell() const { return shell_of(main_app); }

// The members are set before the body runs, because the title is made from mode and person_name
// and _init_ui chooses its widgets by mode. The parent doubles as main_app, the starting point for
// finding the shell. The tab order comes last, as it needs the finished fields.
ExcelStyleTransactionDialog::ExcelStyleTransactionDialog(std::string mode_arg, std::string person_arg,
                                                         QuickManagers managers_arg, config::SafeLangDict lang_arg,
                                                         QWidget* parent, QuickServices services_arg)
    : QDialog(parent),
      mode(std::move(mode_arg)),
      person_name(std::move(person_arg)),
      managers(managers_arg),
      lang(std::move(lang_arg)),
      main_app(parent),
      services(std::move(services_arg)) {
    // Dialogs opened over this one (the gold pieces) find the main window
    // and its settings through it.
    if (parent) setProperty("main_app", QVariant::fromValue<QObject*>(parent));
    setWindowTitle(QString::fromStdString(_get_title()));
    setMinimumWidth(750);
    _init_ui();
    _setup_tab_order();
}

std::string ExcelStyleTransactionDialog::_get_title() const { return person_name + " - " + mode_title(mode); }

// Builds the window from top to bottom: date and description, one of three layouts, then the
// buttons. Only after that does it connect the Enter key, since that step searches for the editors
// that exist by then and depends on which main button was made.
void ExcelStyleTransactionDialog::_init_ui() {
    auto* layout = new QVBoxLayout(this);

    auto* top = new QGroupBox(QString::fromStdString(person_name + " - " + text_of("transaction", "TRANSACTION")), this);
    top->setStyleSheet("QGroupBox { font-weight: bold; font-size: 14px; color: #555; }");
    auto* form = new QFormLayout(top);
    date_edit = new QDateEdit(QDate::currentDate(), top);
    date_edit->setCalendarPopup(true);
    date_edit->setDisplayFormat("dd.MM.yyyy");
    date_edit->setMinimumHeight(30);
    form->addRow(qt("date_upper", "DATE:"), date_edit);
    desc_edit = new QLineEdit(top);
    desc_edit->setPlaceholderText(qt("transaction_desc_ph", "Transaction description..."));
    desc_edit->setMinimumHeight(30);
    form->addRow(qt("desc_upper", "DESCRIPTION:"), desc_edit);
    layout->addWidget(top);

    // The words are tested in this order and whatever matches neither lands in the standard
    // layout, modes with unknown names included.
    if (mode_has(mode, "Exchange"))
        _init_exchange_ui(layout);
    else if (mode_has(mode, "Virman"))
        _init_virman_ui(layout);
    else
        _init_standard_ui(layout);

    // The two button conditions are exact opposites, so each mode gets either a save or a payment
    // button and never both. CashIn is no stock mode and gets Save; ProductPaidIn is a stock mode
    // with consideration and also gets Save; ProductIn is a stock mode without it and gets the
    // payment button.
    const bool consideration = mode_has(mode, "Paid");
    const bool stock_trade = is_stock_mode(mode);
    auto* buttons = new QHBoxLayout();
    if (consideration || !stock_trade) {
        const std::string label = consideration ? text_of("save_paid_debt", "SAVE (Paid/Debt Transaction)")
                                                : text_of("save_upper", "SAVE");
        btn_save = new QPushButton(QIcon::fromTheme("document-save"), QString::fromStdString(label + " (Ctrl+Enter)"),
                                   this);
        btn_save->setMinimumHeight(40);
        connect(btn_save, &QPushButton::clicked, this, [this] { accept_save(); });
        // Qt tells the Return key of the main block from the Enter key of the number pad, so each
        // needs its own shortcut.
        for (const char* keys : {"Ctrl+Return", "Ctrl+Enter"}) {
            auto* shortcut = new QShortcut(QKeySequence(keys), this);
            connect(shortcut, &QShortcut::activated, this, [this] { accept_save(); });
        }
        buttons->addWidget(btn_save);
    }
    if (stock_trade && !consideration) {
        btn_payment = new QPushButton(QIcon::fromTheme("emblem-money"),
                                      qt("make_payment_receive", "MAKE PAYMENT / RECEIVE"), this);
        btn_payment->setMinimumHeight(40);
        btn_payment->setStyleSheet("font-weight: bold; font-size: 13px;");
        connect(btn_payment, &QPushButton::clicked, this, [this] { accept_payment(); });
        buttons->addWidget(btn_payment);
    }
    if (!mode_has(mode, "Exchange") && !mode_has(mode, "Virman")) {
        btn_print_doc = new QPushButton(QIcon::fromTheme("document-print"),
                                        qt("print_invoice_receipt", "Print Invoice/Receipt (Ctrl+P)"), this);
        btn_print_doc->setMinimumHeight(40);
        connect(btn_print_doc, &QPushButton::clicked, this, [this] { _print_document(); });
        auto* shortcut = new QShortcut(QKeySequence("Ctrl+P"), this);
        connect(shortcut, &QShortcut::activated, this, [this] { _print_document(); });
        buttons->addWidget(btn_print_doc);
    }
    btn_cancel = new QPushButton(qt("cancel", "Cancel"), this);
    btn_cancel->setMinimumHeight(40);
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(btn_cancel);
    layout->addLayout(buttons);

    // The same button takes the default role and gives Enter its action below, so both ways of
    // confirming do the same thing.
    QPushButton* primary = btn_payment ? btn_payment.data() : btn_save.data();
    if (primary) {
        primary->setDefault(true);
        primary->setAutoDefault(true);
    }
    std::function<void()> submit = [this] { accept(); };
    if (btn_payment)
        submit = [this] { accept_payment(); };
    else if (btn_save)
        submit = [this] { accept_save(); };
    // findChildren also reaches the editors inside editable combo boxes and the date field. It is
    // a snapshot, so a line edit created after this loop is not connected to the submit action.
    for (QLineEdit* editor : findChildren<QLineEdit*>()) {
        connect(editor, &QLineEdit::returnPressed, this, submit);
        // The mark is read in keyPressEvent. A line edit passes Enter on to its parents after
        // sending returnPressed, and the dialog would answer by clicking its default button, which
        // would submit a second time.
        editor->setProperty(ENTER_WIRED, true);
        // A combo box or date field takes the focus for its own editor.
        if (QWidget* holder = editor->parentWidget();
            holder && (qobject_cast<QComboBox*>(holder) || qobject_cast<QAbstractSpinBox*>(holder)))
            holder->setProperty(ENTER_WIRED, true);
    }
    action_type = "save";
}

void ExcelStyleTransactionDialog::_setup_tab_order() {
    if (date_edit && desc_edit) setTabOrder(date_edit, desc_edit);
}

// Stops the second half of an Enter press that a marked field has already handled. In the amount
// field of CashIn, returnPressed has called accept_save before the key arrives here; passing it on
// would click the default Save button as well. With the focus elsewhere, or with a modifier held,
// QDialog treats the key as usual.
void ExcelStyleTransactionDialog::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        QWidget* focused = QApplication::focusWidget();
        if (focused && focused->property(ENTER_WIRED).toBool()) {
            event->accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

// Lets Tab leave the consideration table at its end. With three rows, Tab in row 2, column 1 moves
// the focus to the Add Row button, and returning true keeps the table from handling the key too.
// Every other cell and key goes on to the base class. The table exists only in some modes, hence
// the test for null first.
bool ExcelStyleTransactionDialog::eventFilter(QObject* source, QEvent* event) {
    if (exchange_table && source == exchange_table.data() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && exchange_table->rowCount() > 0 &&
            exchange_table->currentRow() == exchange_table->rowCount() - 1 && exchange_table->currentColumn() == 1 &&
            btn_add_bedel) {
            btn_add_bedel->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(source, event);
}

// Fills the details group for a cash or a stock mode and then adds the parts that depend on other
// words in the mode. Widgets a mode does not need are not created and their members stay unset: a
// cash mode has no depot, tax or stock controls, so code shared between modes has to test before
// using them.
void ExcelStyleTransactionDialog::_init_standard_ui(QVBoxLayout* layout) {
    auto* details = new QGroupBox(qt("transaction_details", "Transaction Details"), this);
    auto* grid = new QGridLayout(details);
    grid->setSpacing(12);
    // Puts each label in the upper grid row with its field right under it, so one column number
    // places the pair.
    const auto place = [&](int column, const QString& label, QWidget* field) {
        grid->addWidget(new QLabel(label, details), 0, column);
        grid->addWidget(field, 1, column);
    };
    const auto currency_list = [&] {
        auto* combo = new QComboBox(details);
        for (const std::string& code : config::SUPPORTED_CURRENCIES()) combo->addItem(QString::fromStdString(code));
        combo->setCurrentIndex(0);
        return combo;
    };
    if (is_cash_mode(mode)) {
        type_combo = new QComboBox(details);
        type_combo->addItems({qt("cash_upper", "CASH"), qt("card_upper", "CARD"), qt("transfer_eft", "TRANSFER/EFT")});
        source_combo = new QComboBox(details);
        source_combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        amount_edit = new QLineEdit(details);
        amount_edit->setValidator(amount_validator(2, amount_edit));
        currency_combo = currency_list();
        place(0, qt("transaction_type_colon", "Transaction Type:"), type_combo);
        place(1, qt("cash_bank_colon", "Cash / Bank:"), source_combo);
        place(2, qt("amount_colon", "Amount:"), amount_edit);
        place(3, qt("currency_colon", "Currency:"), currency_combo);
        _fill_accounts(source_combo, true, false);
        connect(type_combo, &QComboBox::currentIndexChanged, this, [this] { _on_transaction_type_changed(); });
        // The type entries were added before the signal was connected, so nothing has reacted to
        // the first of them yet. This call brings the account list in line with the type shown at
        // the start.
        _on_transaction_type_changed();
    } else if (is_stock_mode(mode)) {
        // Scrap is the starting value because a stock mode that names neither Product nor Ziynet
        // must contain Scrap.
        stock::ProductDefinitionManager* kind = managers.scrap;
        QString kind_label = "Hurda:";
        if (mode_has(mode, "Product")) {
            kind = managers.product;
            kind_label = "Ürün:";
        } else if (mode_has(mode, "Ziynet")) {
            kind = managers.ziynet;
            kind_label = "Ziynet:";
        }
        product_combo = new QComboBox(details);
        product_combo->setEditable(true);
        // Room for a product's full name.
        product_combo->setMinimumWidth(200);
        if (kind) {
            try {
                for (const std::string& name : kind->get_product_names())
                    product_combo->addItem(QString::fromStdString(name));
            } catch (const std::exception&) {
                // An unreadable list leaves the field to typed text.
            }
        }
        depot_combo = new QComboBox(details);
        depot_combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // Only the depots the signed-in user may use: a staff member never
        // sees another branch's depot to post into.
        if (Shell* s = shell())
            for (const std::string& name : s->_get_accessible_depots()) depot_combo->addItem(QString::fromStdString(name));
        quantity_edit = new QLineEdit(details);
        const bool pieces = mode_has(mode, "Product") || mode_has(mode, "Ziynet");
        // Product and Ziynet quantities are whole numbers; scrap takes up to three decimals, such
        // as 12,345.
        quantity_edit->setValidator(amount_validator(pieces ? 0 : 3, quantity_edit));
        price_edit = new QLineEdit(details);
        price_edit->setValidator(amount_validator(2, price_edit));
        currency_combo = currency_list();
        place(0, kind_label, product_combo);
        place(1, qt("depot_colon", "Depot:"), depot_combo);
        place(2, "Miktar:", quantity_edit);
        place(3, qt("unit_price_colon", "Unit Price:"), price_edit);
        place(4, qt("currency_short_colon", "Cur.:"), currency_combo);
        // The signals are connected after the product names have been loaded, so filling the combo
        // box does not set off the payment calculation. Quantity and product trigger it; the price
        // and currency fields are not connected to it here.
        if (mode_has(mode, "Paid")) {
            connect(quantity_edit, &QLineEdit::textChanged, this, [this] { _auto_populate_payment(); });
            connect(product_combo, &QComboBox::currentTextChanged, this, [this] { _auto_populate_payment(); });
        }
    }
    layout->addWidget(details);

    // This applies to cash and stock modes alike: CashPaidIn gets the table as well as
    // ProductPaidOut. It starts without rows, amount in column 0 and type in column 1, and the Tab
    // handling in eventFilter counts on column 1 being the last.
    if (mode_has(mode, "Paid")) {
        auto* group = new QGroupBox(
            qt("equivalent_payment_list", "Equivalent/Payment List (Optional - Trade/Payment)"), this);
        auto* box = new QVBoxLayout(group);
        exchange_table = new QTableWidget(0, 2, group);
        exchange_table->setHorizontalHeaderLabels(
            {qt("amount_col", "Amount"), qt("type_tl_usd_has", "Type (TRY, USD, Pure...)")});
        exchange_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        exchange_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
        box->addWidget(exchange_table);
        auto* row = new QHBoxLayout();
        btn_add_bedel = new QPushButton(qt("add_row", "Add Row"), group);
        btn_remove_bedel = new QPushButton(qt("delete_row", "Delete Row"), group);
        connect(btn_add_bedel, &QPushButton::clicked, this, [this] { _add_exchange_row(); });
        connect(btn_remove_bedel, &QPushButton::clicked, this, [this] { _remove_exchange_row(); });
        row->addWidget(btn_add_bedel);
        row->addWidget(btn_remove_bedel);
        row->addStretch();
        box->addLayout(row);
        // Without this the table's key presses would not pass through eventFilter, and Tab on the
        // last cell would not reach the Add Row button.
        exchange_table->installEventFilter(this);
        layout->addWidget(group);
    }

    if (!mode_has(mode, "Virman") && !mode_has(mode, "Cash")) {
        affect_real_checkbox = new QCheckBox(qt("affect_stock", "Affect Stock"), this);
        affect_real_checkbox->setChecked(true);
        affect_real_checkbox->setStyleSheet("color: green; font-weight: bold;");
        layout->addWidget(affect_real_checkbox);

        apply_taxes_checkbox = new QCheckBox(qt("calculate_tax", "Calculate Tax"), this);
        apply_taxes_checkbox->setChecked(false);
        selected_taxes = List{};
        tax_info_label = new QLabel(qt("selected_none", "Selected: None"), this);
        tax_info_label->setStyleSheet("color: #1976D2; font-style: italic;");
        select_tax_btn = new QPushButton(qt("select_tax", "Select Tax"), this);
        // The button starts disabled to match the unticked box, since toggled is sent only on a
        // change. From then on the first connection below keeps the two in step.
        select_tax_btn->setEnabled(false);
        connect(apply_taxes_checkbox, &QCheckBox::toggled, select_tax_btn, &QPushButton::setEnabled);
        connect(apply_taxes_checkbox, &QCheckBox::toggled, this, [this](bool on) { _toggle_tax_logic(on); });
        connect(select_tax_btn, &QPushButton::clicked, this, [this] { _on_select_tax_clicked(); });
        auto* row = new QHBoxLayout();
        row->addWidget(apply_taxes_checkbox);
        row->addWidget(tax_info_label);
        row->addWidget(select_tax_btn);
        row->addStretch();
        layout->addLayout(row);
    }
}

// Replaces the combo box's entries with the accounts of the kinds asked for, cash before card. The
// data of each account entry is a pair of kind and id, for example "cash" and the account's id, so
// a reader can tell which kind the id belongs to.
void ExcelStyleTransactionDialog::_fill_accounts(QComboBox* combo, bool include_cash, bool include_card) {
    if (!combo) return;
    combo->clear();
    // Only the accounts the signed-in user may use; without the window
    // around it the window knows of none.
    std::vector<db::Record> cash, card;
    if (Shell* s = shell()) {
        try {
            cash = s->host()._get_accessible_cash_accounts();
            card = s->host()._get_accessible_card_accounts();
        } catch (const std::exception&) {
            // Both lists are dropped when either read fails. If the cash accounts were read and
            // the card accounts then throw, no half list is shown.
            cash.clear();
            card.clear();
        }
    }
    if (include_cash)
        for (const db::Record& a : cash)
            combo->addItem(QString::fromStdString("Kasa: " + a.text("name")),
                           QStringList{"cash", QString::fromStdString(a.text("id"))});
    if (include_card)
        for (const db::Record& a : card)
            combo->addItem(QString::fromStdString("Banka/Kart: " + a.text("name")),
                           QStringList{"card", QString::fromStdString(a.text("id"))});
    // This notice has no data attached, unlike the account entries, so it can be told apart from
    // an account.
    if (combo->count() == 0) combo->addItem("Hesap bulunamadı");
}

// Chooses the accounts by words in the type text as displayed, which comes from the language
// table. "NAKİT" lists cash accounts, "TRANSFER/EFT" lists card accounts through "EFT", and a text
// with none of the words, such as the fallback "CASH", lists both kinds.
void ExcelStyleTransactionDialog::_on_transaction_type_changed() {
    if (!type_combo || !source_combo) return;
    const QString kind = type_combo->currentText().toUpper();
    if (kind.contains("NAK"))
        _fill_accounts(source_combo, true, false);
    else if (kind.contains("KART") || kind.contains("HAVALE") || kind.contains("EFT"))
        _fill_accounts(source_combo, false, true);
    else
        _fill_accounts(source_combo, true, true);
}

// Fills one list with currencies and then product names, grouped under header lines. The headers
// are ordinary entries without data and can be selected like the rest. A kind whose manager is
// null is left out together with its header.
void ExcelStyleTransactionDialog::_fill_all_types(QComboBox* combo) {
    if (!combo) return;
    combo->clear();
    combo->addItem("--- PARA BİRİMLERİ ---");
    for (const std::string& code : config::SUPPORTED_CURRENCIES()) combo->addItem(QString::fromStdString(code));
    const auto kind = [&](stock::ProductDefinitionManager* m, const char* header) {
        if (!m) return;
        combo->addItem(header);
        try {
            for (const std::string& name : m->get_product_names()) combo->addItem(QString::fromStdString(name));
        } catch (const std::exception&) {
            // A kind whose names do not read shows only its header.
        }
    };
    kind(managers.product, "--- ALTIN ÜRÜNLER ---");
    kind(managers.ziynet, "--- ZİYNETLER ---");
    kind(managers.scrap, "--- HURDALAR ---");
    // Entry 0 is the currency header, so the list starts on no actual type.
    combo->setCurrentIndex(0);
}

// Reads the main window's own check box at the moment of the call. The answer is true when there
// is no owner window, no shell or no such box, so a dialog opened by itself behaves as if the box
// were ticked.
bool ExcelStyleTransactionDialog::_get_main_affect_cash_value() const {
    QWidget* owner = main_app ? main_app : parentWidget();
    if (!owner) return true;
    QCheckBox* box = nullptr;
    if (Shell* s = shell_of(owner)) box = s->widget_as<QCheckBox>("affect_cash_checkbox");
    return box ? box->isChecked() : true;
}

}  // namespace varnek::ui::quick

// The Data Transfer sub-tab: the target profile and the kind of transfer,
// the data packages to carry, and an amount of money to move to an account
// of the target profile. The lists are filled, and the transfer is carried
// out, by the window; until it can, the lists stay empty and the start
// button says the transfer is not available.

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/config/constants.h"
#include "ui/settings/settings_page.h"
#include "ui/settings/settings_screen.h"

namespace varnek::ui {
namespace {

// Builds the widget tree for one settings sub-tab and leaves its input controls in the
// SettingsPage, where code outside the builder reaches them. Nothing is transferred here: the
// start button and the target profile selector call two hooks of the screen, execute_data_transfer
// and on_transfer_target_profile_changed. Both hooks are tested when the signal arrives, so they
// may be installed after the tab is built. They receive no arguments, so whoever implements them
// has to read the choices from the page.
QString q(const std::string& s) { return QString::fromStdString(s); }

// A frame holding its widgets in one row without margins.
QFrame* row_frame(QHBoxLayout*& row) {
    // The frame has no parent until the caller adds it to a layout. The row belongs to the frame,
    // so the caller fills it but must not delete it.
    auto* frame = new QFrame();
    row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    return frame;
}

}  // namespace

QWidget* SettingsScreen::create_data_transfer_tab() {
    SettingsPage& p = page();
    const config::SafeLangDict& lang = host_.shell.lang();
    auto text = [&](const char* key, const char* fallback) { return q(lang.text(key, fallback)); };
    // Gives bold rich text with a colon, so "Amount" becomes "<b>Amount:</b>"; translations should
    // therefore carry no colon of their own.
    auto label = [&](const char* key, const char* fallback) { return "<b>" + text(key, fallback) + ":</b>"; };

    auto* root = new QWidget(&p);
    auto* layout = new QVBoxLayout(root);
    layout->setSpacing(15);

    auto* target_group = new QGroupBox(text("step1_transfer", "Step 1: Select Target Profile and Action Type"));
    auto* target_form = new QFormLayout(target_group);
    p.transfer_target_profile_combo = new QComboBox();
    p.transfer_target_profile_combo->setEditable(false);
    target_form->addRow(label("target_profile", "Target Profile"), p.transfer_target_profile_combo);
    p.transfer_action_combo = new QComboBox();
    // The entries carry no data and their text changes with the language, so the position is what
    // tells them apart: 0 is copy, 1 is move. Keep this order.
    p.transfer_action_combo->addItem(text("copy_transfer", "Copy (Keep at source)"));
    p.transfer_action_combo->addItem(text("move_transfer", "Move (Delete from source)"));
    target_form->addRow(label("action_type", "Action Type"), p.transfer_action_combo);
    layout->addWidget(target_group);

    auto* packages_group = new QGroupBox(text("step2_transfer", "Step 2: Select Data Packages to Transfer"));
    auto* packages = new QVBoxLayout(packages_group);
    p.transfer_chk_customers = new QCheckBox(text("all_customer_defs", "All Customer Definitions"));
    packages->addWidget(p.transfer_chk_customers);

    QHBoxLayout* definitions_row = nullptr;
    QFrame* definitions = row_frame(definitions_row);
    definitions_row->addWidget(new QLabel(label("product_defs", "Product Definitions")));
    p.transfer_chk_def_product = new QCheckBox(text("gold", "Gold"));
    p.transfer_chk_def_scrap = new QCheckBox(text("scrap", "Scrap"));
    p.transfer_chk_def_ziynet = new QCheckBox(text("ziynet", "Ziynet"));
    // The three definition boxes start ticked, unlike the other package boxes, which start clear.
    for (QCheckBox* box : {p.transfer_chk_def_product.data(), p.transfer_chk_def_scrap.data(),
                           p.transfer_chk_def_ziynet.data()}) {
        box->setChecked(true);
        definitions_row->addWidget(box);
    }
    definitions_row->addStretch();
    packages->addWidget(definitions);

    QHBoxLayout* customer_row = nullptr;
    QFrame* customer = row_frame(customer_row);
    p.transfer_chk_single_customer = new QCheckBox(
        text("specific_customer_data", "All Data of a Specific Customer (including Current Account)"));
    p.transfer_customer_select_combo = new QComboBox();
    // The box also accepts typed text, so its current text need not match an entry of the list.
    p.transfer_customer_select_combo->setEditable(true);
    // Matches the unticked box beside it. The toggled signal comes only with a change, so the
    // starting state has to be set by hand; the same holds for the depot selector below.
    p.transfer_customer_select_combo->setEnabled(false);
    customer_row->addWidget(p.transfer_chk_single_customer);
    customer_row->addWidget(p.transfer_customer_select_combo, 1);
    packages->addWidget(customer);

    QHBoxLayout* stock_row = nullptr;
    QFrame* stock = row_frame(stock_row);
    p.transfer_chk_stock = new QCheckBox(text("transfer_depot_stocks", "Transfer Stocks in Depot"));
    p.transfer_stock_depot_combo = new QComboBox();
    p.transfer_stock_depot_combo->setEnabled(false);
    stock_row->addWidget(p.transfer_chk_stock);
    stock_row->addWidget(p.transfer_stock_depot_combo, 1);
    packages->addWidget(stock);

    p.transfer_chk_services = new QCheckBox(text("all_service_defs", "All Service Definitions and Job Records"));
    packages->addWidget(p.transfer_chk_services);
    layout->addWidget(packages_group);

    p.transfer_grp_finance = new QGroupBox(text("financial_transfer_between_profiles", "Financial Transfer Between Profiles"));
    // The literal is cut in two before "daki" because d and a are hex digits and would otherwise
    // be read as part of the escape \xB1.
    p.transfer_grp_finance->setToolTip(QString::fromUtf8(
        "Bu i\xC5\x9Flem, yukar\xC4\xB1" "daki veri paketlerinden ba\xC4\x9F\xC4\xB1ms\xC4\xB1z olarak sadece para "
        "transferi yapar."));
    auto* finance_form = new QFormLayout(p.transfer_grp_finance);
    p.transfer_finance_source_combo = new QComboBox();
    finance_form->addRow(label("from_source", "From Source"), p.transfer_finance_source_combo);
    auto* amount_row = new QHBoxLayout();
    p.transfer_finance_amount = new QLineEdit("0.00");
    QRegularExpressionValidator* validator = float_validator();
    // A line edit does not take ownership of its validator, so the parent is what makes the
    // validator go away with the field.
    validator->setParent(p.transfer_finance_amount);
    p.transfer_finance_amount->setValidator(validator);
    p.transfer_finance_currency = new QComboBox();
    for (const std::string& code : config::SUPPORTED_CURRENCIES()) p.transfer_finance_currency->addItem(q(code));
    amount_row->addWidget(p.transfer_finance_amount);
    amount_row->addWidget(p.transfer_finance_currency);
    finance_form->addRow(label("amount", "Amount"), amount_row);
    p.transfer_finance_target_combo = new QComboBox();
    finance_form->addRow(label("to_target", "To Target"), p.transfer_finance_target_combo);
    layout->addWidget(p.transfer_grp_finance);

    auto* start = new QPushButton(text("start_transfer", "Start Transfer"));
    start->setObjectName("primaryButton");
    start->setMinimumHeight(40);
    start->setIcon(icon("SP_DialogApplyButton"));
    layout->addWidget(start);
    layout->addStretch();

    // Unticking disables the selector but keeps its current entry, so a reader must look at the
    // check box first and not at the selector alone.
    QObject::connect(p.transfer_chk_single_customer, &QCheckBox::toggled, p.transfer_customer_select_combo,
                     &QWidget::setEnabled);
    QObject::connect(p.transfer_chk_stock, &QCheckBox::toggled, p.transfer_stock_depot_combo, &QWidget::setEnabled);
    // The button is the connection's context, so the handler goes with it. Without a hook the
    // click ends in the warning and the inputs stay as they were.
    QObject::connect(start, &QPushButton::clicked, start, [this] {
        if (!execute_data_transfer) {
            host_.shell.show_warning("Kullan\xC4\xB1lam\xC4\xB1yor",
                                     "Profiller aras\xC4\xB1 veri aktar\xC4\xB1m\xC4\xB1 bu s\xC3\xBCr\xC3\xBCmde hen\xC3\xBCz yok.");
            return;
        }
        guarded("Data transfer failed", execute_data_transfer);
    });
    // This signal also comes when code changes the list: the first entry added to an empty
    // selector moves the index from -1 to 0. The hook can thus run while the profiles are being
    // filled, without a choice by the user.
    QObject::connect(p.transfer_target_profile_combo, &QComboBox::currentIndexChanged, root, [this](int) {
        if (on_transfer_target_profile_changed)
            guarded("Transfer target change failed", on_transfer_target_profile_changed);
    });
    return root;
}

}  // namespace varnek::ui

// The window's twenty modes (titles, buttons, shortcuts, the widgets of
// each layout, the quantity's precision), the Enter key, the consideration
// table's Tab key and the list fillers of the standard layout.

#include <QApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QTest>
#include <QValidator>
#include <set>

#include "core/config/constants.h"
#include "quick_fixture.h"

namespace varnek::ui::quick::test {
namespace {

// Checks the frame of the quick transaction window mode by mode, then how its keys and lists
// behave. The kModes table gives the title and button set of each mode, and the first test derives
// the expected shortcuts from that set and the expected widgets from words in the mode's name.
// Later tests send key events to single fields, call the event filter directly or read the combo
// boxes after changing the host's language, user or depots. Such host changes come before the
// window is built, because its texts and lists are filled from them.
enum Buttons { S, SP, P, X };

struct ModeCase {
    const char* mode;
    const char* title;
    // The set decides three things in the test below: P has the payment button in place of save, X
    // has no print button, and SP differs from S by the longer save label.
    Buttons buttons;
};

// The titles are without the person's name, which the test puts in front.
const std::vector<ModeCase> kModes = {
    {"CashIn", "NAKİT GİRİŞİ (TAHSİLAT)", S},
    {"CashOut", "NAKİT ÇIKIŞI (ÖDEME)", S},
    {"CashPaidIn", "BEDELLİ NAKİT GİRİŞİ", SP},
    {"CashPaidOut", "BEDELLİ NAKİT ÇIKIŞI", SP},
    {"ProductIn", "ALTIN GİRİŞİ (ALACAK)", P},
    {"ProductOut", "ALTIN ÇIKIŞI (BORÇ)", P},
    {"ProductPaidIn", "BEDELLİ ALTIN GİRİŞİ", SP},
    {"ProductPaidOut", "BEDELLİ ALTIN ÇIKIŞI", SP},
    {"ZiynetIn", "ZİYNET GİRİŞİ (ALACAK)", P},
    {"ZiynetOut", "ZİYNET ÇIKIŞI (BORÇ)", P},
    {"ZiynetPaidIn", "BEDELLİ ZİYNET GİRİŞİ", SP},
    {"ZiynetPaidOut", "BEDELLİ ZİYNET ÇIKIŞI", SP},
    {"ScrapIn", "HURDA GİRİŞİ (ALACAK)", P},
    {"ScrapOut", "HURDA ÇIKIŞI (BORÇ)", P},
    {"ScrapPaidIn", "BEDELLİ HURDA GİRİŞİ", SP},
    {"ScrapPaidOut", "BEDELLİ HURDA ÇIKIŞI", SP},
    {"VirmanPayable", "VİRMAN - BORÇ (Borcumu Aktar)", X},
    {"VirmanReceivable", "VİRMAN - ALACAK (Alacağımı Aktar)", X},
    {"ExchangePayable", "ÇEVİRİ - BORÇ (Benim Borcum)", X},
    {"ExchangeReceivable", "ÇEVİRİ - ALACAK (Benim Alacağım)", X},
};

// Collects the keys of all shortcuts below the window, at any depth. A set is used because the
// order in which they were created does not matter.
std::set<std::string> shortcut_keys(QDialog& w) {
    std::set<std::string> out;
    for (QShortcut* s : w.findChildren<QShortcut*>()) out.insert(s->key().toString().toStdString());
    return out;
}

// The modes are told apart by words in their names. "Paid" finds the modes with a consideration
// table and does not match "Payable", so the exchange and transfer modes stay out.
bool has(const std::string& s, const char* word) { return s.find(word) != std::string::npos; }

using QuickFrame = QuickWindowTest;

// Builds one window per mode and checks both what is there and what is absent: a widget that a
// layout does not use has to be a null pointer, which is what the bool conversions test.
TEST_F(QuickFrame, EachModeHasItsTitleButtonsShortcutsAndWidgets) {
    for (const ModeCase& c : kModes) {
        SCOPED_TRACE(c.mode);
        const std::string mode = c.mode;
        auto w = window(mode);
        EXPECT_EQ(w->windowTitle().toStdString(), std::string("Ayşe Kaya - ") + c.title);
        EXPECT_EQ(w->minimumWidth(), 750);
        EXPECT_EQ(w->findChildren<QGroupBox*>().front()->title(), "Ayşe Kaya - TRANSACTION");
        EXPECT_EQ(w->action_type, "save");

        // Buttons, the default one and the shortcuts.
        EXPECT_EQ(bool(w->btn_save), c.buttons != P);
        EXPECT_EQ(bool(w->btn_payment), c.buttons == P);
        EXPECT_EQ(bool(w->btn_print_doc), c.buttons != X);
        ASSERT_TRUE(w->btn_cancel);
        EXPECT_EQ(w->btn_cancel->text(), "Cancel");
        // Cuts the save label down to one common form. "SAVE (Ctrl+Enter)" and the longer SP label
        // both end as "* (Ctrl+Enter)", while an S window wearing the SP label would keep the
        // words in brackets and fail.
        const QString main_text = c.buttons == P    ? w->btn_payment->text()
                                  : c.buttons == SP ? w->btn_save->text().replace("SAVE (Paid/Debt Transaction)", "*")
                                                    : w->btn_save->text().replace("SAVE", "*");
        EXPECT_EQ(main_text, c.buttons == P ? "MAKE PAYMENT / RECEIVE" : "* (Ctrl+Enter)");
        QPushButton* primary = c.buttons == P ? w->btn_payment.data() : w->btn_save.data();
        EXPECT_TRUE(primary->isDefault());
        std::set<std::string> keys;
        // Return and Enter are separate keys in Qt, the second being the one on the number pad, so
        // the save action needs both sequences. Payment windows have neither.
        if (c.buttons != P) keys = {"Ctrl+Return", "Ctrl+Enter"};
        if (c.buttons != X) keys.insert("Ctrl+P");
        EXPECT_EQ(shortcut_keys(*w), keys);

        // The middle layout builds only its own widgets.
        const bool cash = has(mode, "Cash"), stock = has(mode, "Product") || has(mode, "Ziynet") || has(mode, "Scrap");
        EXPECT_EQ(bool(w->type_combo), cash);
        EXPECT_EQ(bool(w->source_combo), cash);
        EXPECT_EQ(bool(w->product_combo), stock);
        EXPECT_EQ(bool(w->depot_combo), stock);
        EXPECT_EQ(bool(w->quantity_edit), stock);
        EXPECT_EQ(bool(w->price_edit), stock);
        EXPECT_EQ(bool(w->currency_combo), cash || stock);
        EXPECT_EQ(bool(w->amount_edit), cash || has(mode, "Virman"));
        EXPECT_EQ(bool(w->exchange_table), has(mode, "Paid"));
        EXPECT_EQ(bool(w->btn_add_bedel), has(mode, "Paid"));
        EXPECT_EQ(bool(w->affect_real_checkbox), stock);
        EXPECT_EQ(bool(w->apply_taxes_checkbox), stock);
        // The optional itself carries meaning: stock windows hold a list, empty at first, and the
        // others hold no value at all.
        EXPECT_EQ(w->selected_taxes.has_value(), stock);
        EXPECT_EQ(bool(w->ex_out_type), has(mode, "Exchange"));
        EXPECT_EQ(bool(w->ex_in_amount), has(mode, "Exchange"));
        EXPECT_EQ(bool(w->target_person_combo), has(mode, "Virman"));
        EXPECT_EQ(bool(w->source_asset_combo), has(mode, "Virman"));
        if (stock) {
            EXPECT_TRUE(w->affect_real_checkbox->isChecked());
            EXPECT_FALSE(w->apply_taxes_checkbox->isChecked());
            EXPECT_FALSE(w->select_tax_btn->isEnabled());
            EXPECT_EQ(w->tax_info_label->text(), "Selected: None");
            // Pieces are whole; scrap is weighed to three decimals.
            const bool pieces = !has(mode, "Scrap");
            // validate() takes its text by non-const reference, so the samples have to be
            // variables. For pieces "2,5" and "2,125" must not be Acceptable, for scrap they must
            // be, and four decimals are refused for both. An Intermediate result counts as
            // refused.
            QString two = "2,5", three = "2,125", four = "2,1255";
            int pos = 0;
            EXPECT_EQ(w->quantity_edit->validator()->validate(two, pos) == QValidator::Acceptable, !pieces);
            EXPECT_EQ(w->quantity_edit->validator()->validate(three, pos) == QValidator::Acceptable, !pieces);
            EXPECT_NE(w->quantity_edit->validator()->validate(four, pos), QValidator::Acceptable);
        }
    }
}

// An unknown mode is no error: the window falls back to a plain title and the save button, and it
// gets the checkbox for real stock but no product field.
TEST_F(QuickFrame, OutsideTheTwentyModesTheTitleIsGenericAndTheLayoutStandard) {
    auto w = window("Something");
    EXPECT_EQ(w->windowTitle(), "Ayşe Kaya - İŞLEM");
    EXPECT_TRUE(w->btn_save);
    EXPECT_FALSE(w->product_combo);
    EXPECT_TRUE(w->affect_real_checkbox);
}

TEST_F(QuickFrame, LanguageTableTextsReplaceTheDefaults) {
    // The table is replaced before the window is built. The key hint "(Ctrl+Enter)" is no part of
    // the translated text and is added to it.
    host->lang_ = config::SafeLangDict(Map{{"save_upper", "KAYDET"}, {"transaction", "İŞLEM"}, {"cancel", "İptal"}});
    auto w = window("CashIn");
    EXPECT_EQ(w->btn_save->text(), "KAYDET (Ctrl+Enter)");
    EXPECT_EQ(w->btn_cancel->text(), "İptal");
    EXPECT_EQ(w->findChildren<QGroupBox*>().front()->title(), "Ayşe Kaya - İŞLEM");
}

TEST_F(QuickFrame, EnterInAnyFieldOfTheWindowRunsTheSubmitAction) {
    // ProductIn submits with the payment button: the piece dialog opens.
    std::vector<std::string> asked;
    // Stands in for the piece dialog and notes each request. Returning no value means the dialog
    // was dismissed, so the window stays open and can be submitted again by the next key.
    payment::set_gold_entry_opener([&](const payment::GoldEntryRequest& r) -> std::optional<List> {
        asked.push_back(r.mode + " " + r.product_name + " " + std::to_string(r.quantity));
        return std::nullopt;
    });
    auto product = window("ProductIn");
    product->product_combo->setCurrentText("Bilezik 22");
    product->quantity_edit->setText("2");
    QTest::keyClick(product->quantity_edit, Qt::Key_Return);
    // The request carries the direction "In" and not the full mode name, and the quantity as a
    // whole number: a floating-point 2 would print as 2.000000.
    EXPECT_EQ(asked, std::vector<std::string>{"In Bilezik 22 2"});
    // Enter in the editable product combo and in the date field, which
    // hand the key to their own editors.
    QTest::keyClick(product->product_combo, Qt::Key_Return);
    EXPECT_EQ(asked.size(), 2u);
    QTest::keyClick(product->date_edit, Qt::Key_Return);
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_NE(product->result(), QDialog::Accepted);
    // Shown, the default button does not run it a second time.
    product->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(product.get()));
    product->quantity_edit->setFocus();
    QTest::keyClick(product->quantity_edit, Qt::Key_Return);
    EXPECT_EQ(asked.size(), 4u);

    // ScrapPaidOut submits with save; the exchange and transfer windows too.
    for (const char* mode : {"ScrapPaidOut", "VirmanReceivable", "ExchangePayable", "CashIn"}) {
        SCOPED_TRACE(mode);
        auto w = window(mode);
        // A stock window needs a product and a quantity before it accepts. The other three are
        // accepted with no amount typed.
        if (w->product_combo) {
            w->product_combo->setCurrentText("Hurda 22");
            w->quantity_edit->setText("2,5");
        }
        QTest::keyClick(w->desc_edit, Qt::Key_Return);
        EXPECT_EQ(w->result(), QDialog::Accepted);
        EXPECT_EQ(w->action_type, "save");
    }
}

TEST_F(QuickFrame, RowsAddedLaterAreNotWiredToEnter) {
    auto w = window("CashPaidIn");
    w->amount_edit->setText("100");
    w->_add_exchange_row();
    // Column 0 of a row is the amount field and column 1 the type. The Enter wiring covers the
    // fields present when the window was built, so this later one must not submit.
    QTest::keyClick(qobject_cast<QLineEdit*>(w->exchange_table->cellWidget(0, 0)), Qt::Key_Return);
    EXPECT_NE(w->result(), QDialog::Accepted);
}

// A true result from eventFilter means the key was consumed and the table does not see it. With
// two rows that may happen at cell 1,1 alone, and just for a forward Tab; the other cells and
// Backtab keep the table's own movement.
TEST_F(QuickFrame, TabOnTheLastTypeCellGoesToAddRow) {
    auto w = window("ZiynetPaidIn");
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    // An empty table handles Tab itself.
    w->exchange_table->setFocus();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    EXPECT_FALSE(w->eventFilter(w->exchange_table, &tab));
    w->_add_exchange_row();
    w->_add_exchange_row();
    struct Case {
        int row, column, key;
        bool consumed;
    };
    for (const Case& c : std::vector<Case>{{0, 1, Qt::Key_Tab, false},
                                           {1, 0, Qt::Key_Tab, false},
                                           {1, 1, Qt::Key_Backtab, false},
                                           {1, 1, Qt::Key_Tab, true}}) {
        w->exchange_table->setCurrentCell(c.row, c.column);
        QKeyEvent e(QEvent::KeyPress, c.key, c.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(w->eventFilter(w->exchange_table, &e), c.consumed) << c.row << "," << c.column;
    }
    // Focus can be observed only in an active window, which is why this one was shown first.
    EXPECT_EQ(QApplication::focusWidget(), w->btn_add_bedel.data());
}

TEST_F(QuickFrame, AccountListFollowsThePaymentTypeAndTheUsersScope) {
    auto w = window("CashOut");
    // "CASH" and "CARD" hold none of the test words: both kinds.
    EXPECT_EQ(items_of(w->source_combo), (std::vector<std::string>{"Kasa: Ana Kasa", "Banka/Kart: Ziraat POS"}));
    // Each entry carries its kind and its id as a two-part list, so the account can be found
    // without parsing the visible text.
    EXPECT_EQ(w->source_combo->currentData().toStringList(), (QStringList{"cash", QString::fromStdString(cash_id)}));
    w->type_combo->setCurrentIndex(2);  // TRANSFER/EFT
    EXPECT_EQ(items_of(w->source_combo), std::vector<std::string>{"Banka/Kart: Ziraat POS"});
    w->type_combo->setCurrentIndex(1);
    w->type_combo->setCurrentIndex(1);
    // Refilling replaces the old entries. The list went from two accounts to one and back to two;
    // appending would have left five.
    EXPECT_EQ(w->source_combo->count(), 2);

    // The Turkish texts pick one kind; a staff user sees only their accounts.
    host->lang_ = config::SafeLangDict(Map{{"cash_upper", "NAKİT"}, {"card_upper", "KART"}});
    // This user is allowed one card account and no cash account. With "NAKİT" selected the list is
    // therefore empty but for a placeholder, whose missing data keeps it from passing as an
    // account.
    host->user_ = Map{{"role", "staff"}, {"allowed_card_accounts", List{card_id}}};
    auto staff = window("CashIn");
    EXPECT_EQ(items_of(staff->source_combo), std::vector<std::string>{"Hesap bulunamadı"});
    EXPECT_FALSE(staff->source_combo->currentData().isValid());
    staff->type_combo->setCurrentIndex(1);
    EXPECT_EQ(items_of(staff->source_combo), std::vector<std::string>{"Banka/Kart: Ziraat POS"});
}

TEST_F(QuickFrame, StockListsAndTheTypeList) {
    auto w = window("ProductPaidOut");
    EXPECT_EQ(items_of(w->product_combo), (std::vector<std::string>{"Bilezik 22", "Künye 14"}));
    EXPECT_EQ(items_of(w->depot_combo), (std::vector<std::string>{"Merkez", "Vitrin"}));
    EXPECT_EQ(items_of(window("ZiynetIn")->product_combo), std::vector<std::string>{"Çeyrek"});
    // With no depots the stock layout leaves the list empty and adds no placeholder.
    host->depots.clear();
    EXPECT_EQ(window("ScrapIn")->depot_combo->count(), 0);

    QComboBox types;
    w->_fill_all_types(&types);
    // The currencies come from the configuration, so a newly supported code needs no change here.
    // The group headings are ordinary entries, and the first one is what a fresh list shows.
    std::vector<std::string> expected{"--- PARA BİRİMLERİ ---"};
    for (const std::string& code : config::SUPPORTED_CURRENCIES()) expected.push_back(code);
    for (const char* t : {"--- ALTIN ÜRÜNLER ---", "Bilezik 22", "Künye 14", "--- ZİYNETLER ---", "Çeyrek",
                          "--- HURDALAR ---", "Hurda 22"})
        expected.push_back(t);
    EXPECT_EQ(items_of(&types), expected);
    EXPECT_EQ(types.currentIndex(), 0);
}

TEST_F(QuickFrame, TheTaxButtonFollowsTheTaxBox) {
    auto w = window("ScrapIn");
    w->apply_taxes_checkbox->setChecked(true);
    EXPECT_TRUE(w->select_tax_btn->isEnabled());
    // The list is set by hand so that unticking the box has something to clear. Afterwards the
    // optional still holds a list, now an empty one.
    w->selected_taxes = List{Map{{"id", "t1"}, {"name", "KDV"}}};
    w->apply_taxes_checkbox->setChecked(false);
    EXPECT_FALSE(w->select_tax_btn->isEnabled());
    EXPECT_TRUE(w->selected_taxes->empty());
    EXPECT_EQ(w->tax_info_label->text(), "Seçili: Yok");
}

TEST_F(QuickFrame, TheMainCashSwitchIsReadFromTheHost) {
    auto w = window("CashIn");
    EXPECT_TRUE(w->_get_main_affect_cash_value());
    // The checkbox is added after the window was built, so the answer has to be looked up when
    // asked. Without such a box it is true.
    auto* box = host->add<QCheckBox>("affect_cash_checkbox");
    box->setChecked(false);
    EXPECT_FALSE(w->_get_main_affect_cash_value());
}

}  // namespace
}  // namespace varnek::ui::quick::test

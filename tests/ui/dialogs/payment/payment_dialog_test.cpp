// The payment dialog driven as a cashier would: construction and modes,
// money parts in several currencies, product trades with gold pieces, the
// table of parts, the remainder, credit and the Ok checks.

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>

#include "payment_fixture.h"
#include "ui/dialogs/payment/payment_dialog.h"

namespace varnek::ui::payment::test {
namespace {

// Drives PaymentDialog with the fixture's stock, product and currency managers and follows an
// entry from the input fields into payments, then into the paid and remaining amounts, and finally
// through accept and get_payment_breakdown. args supplies a full set of constructor arguments that
// a test may alter before make; add_money and add_product fill the fields and call
// _add_payment_part. Messages gather in prompter.shown and the gold entry is answered by a
// scripted opener, so no second window has to be operated. Both records keep growing during a
// test, which is why prompter.shown is cleared before many exact comparisons.
std::string str(const QString& s) { return s.toStdString(); }

class PaymentDialogTest : public PaymentDbTest {
protected:
    // The managers are passed as plain pointers into the fixture, so a dialog made from these
    // arguments must not outlive the test.
    PaymentDialogArgs args(double total = 1000, const std::string& currency = "TRY") {
        PaymentDialogArgs a;
        a.total_amount = total;
        a.display_currency = currency;
        a.person_name = "Ayşe Demir";
        // The account box lists cash accounts before card accounts, which fixes the indexes used
        // by add_money: 0 is Kasa, 1 is Dolar Kasa and 2 is the card account.
        a.cash_accounts = {cash_account("c1", "Kasa"), cash_account("c2", "Dolar Kasa")};
        a.card_accounts = {card_account("k1", "Banka")};
        a.depot_manager = &stock->depot_manager();
        a.product_manager = products.get();
        a.stock_manager = stock.get();
        // Here the parameter currency hides the fixture member of the same name, so this-> is
        // needed to reach the manager.
        a.currency_manager = this->currency.get();
        a.allowed_depots = std::vector<std::string>{"Merkez", "Vitrin"};
        a.parent = window.get();
        return a;
    }
    std::unique_ptr<PaymentDialog> make(PaymentDialogArgs a) { return std::make_unique<PaymentDialog>(std::move(a)); }

    // The currency is chosen before the amount is typed, because a change of currency replaces the
    // amount field with the proposed remainder; the other way round the typed amount would be
    // lost. An empty currency keeps the current choice.
    static void add_money(PaymentDialog& d, const std::string& amount, const std::string& currency = "",
                          int account = 0) {
        d.payment_mode_combo->setCurrentIndex(0);
        d.account_combo->setCurrentIndex(account);
        if (!currency.empty()) d.cash_currency_combo->setCurrentText(QString::fromStdString(currency));
        d.cash_amount_entry->setText(QString::fromStdString(amount));
        d._add_payment_part();
    }
    // The price has to be set after the product, since choosing a defined product writes that
    // product's own price into the field.
    static void add_product(PaymentDialog& d, const std::string& product, const std::string& qty,
                            const std::string& price, const std::string& depot = "Merkez") {
        d.payment_mode_combo->setCurrentIndex(1);
        d.product_combo->setCurrentText(QString::fromStdString(product));
        d.product_depot_combo->setCurrentText(QString::fromStdString(depot));
        d.product_qty_entry->setText(QString::fromStdString(qty));
        d.product_price_entry->setText(QString::fromStdString(price));
        d._add_payment_part();
    }
    static Map part(const PaymentDialog& d, std::size_t i) { return d.payments.at(i).as_map(); }
    // Returns the texts without their titles, so errors and warnings look alike here; a test that
    // needs the title reads prompter.shown itself.
    std::vector<std::string> warnings() const {
        std::vector<std::string> out;
        for (const auto& s : prompter.shown) out.push_back(s.text);
        return out;
    }
    // Scripted gold entry: answers with `pieces` records of 4.115 g, or
    // cancels; remembers what it was asked.
    void script_gold_entry(std::optional<int> pieces) {
        // The number of records is fixed by the script and ignores the requested quantity, which
        // lets a test answer with too few. The lambda holds this and reads no local by reference,
        // so it can be called after the function returns. A later script replaces it.
        set_gold_entry_opener([this, pieces](const GoldEntryRequest& r) -> std::optional<List> {
            // The request is stored before the cancel check, so a cancelled entry is counted too.
            gold_requests.push_back(r);
            if (!pieces) return std::nullopt;
            List records;
            for (int i = 0; i < *pieces; ++i)
                records.push_back(Value(Map{{"barcode", Value("B" + std::to_string(i))},
                                            {"gram", Value(4.115)},
                                            {"karat", Value("22")}}));
            return records;
        });
    }
    std::vector<GoldEntryRequest> gold_requests;
};

TEST_F(PaymentDialogTest, BuildsTheEntryRowsFromTheArguments) {
    auto d = make(args());
    EXPECT_EQ(d->payment_mode_combo->count(), 2);
    ASSERT_EQ(d->account_combo->count(), 3);
    EXPECT_EQ(str(d->account_combo->itemText(0)), "cash - Kasa");
    EXPECT_EQ(str(d->account_combo->itemText(2)), "card - Banka");
    // The item data holds the account type and id, the same two values that a money part later
    // carries as method_type and account_id.
    EXPECT_EQ(d->account_combo->itemData(2).toStringList(), (QStringList{"card", "k1"}));
    EXPECT_EQ(str(d->cash_currency_combo->currentText()), "TRY");
    EXPECT_EQ(d->product_depot_combo->count(), 2);
    EXPECT_EQ(str(d->product_depot_combo->currentText()), "Merkez");
    EXPECT_TRUE(d->product_price_entry->text().isEmpty());
    // The dialog is not shown in this test, so visibility is asked relative to the dialog; plain
    // isVisible would be false for both entry rows.
    EXPECT_FALSE(d->product_widget->isVisibleTo(d.get()));
    EXPECT_EQ(d->main_app, window.get());
    EXPECT_EQ(d->settings_manager, &window->managers.settings);
    EXPECT_EQ(d->payments_table->columnCount(), 5);
    EXPECT_EQ(str(d->payments_table->horizontalHeaderItem(3)->text()), "Amount (Value)");
    // The scheduled fill proposes the whole amount once the event loop runs.
    EXPECT_TRUE(d->cash_amount_entry->text().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(str(d->cash_amount_entry->text()), "1000.00");

    auto a = args(50, "JPY");
    a.allow_product_trade = false;
    a.allowed_depots.reset();
    a.cash_accounts.clear();
    a.card_accounts.clear();
    a.product_trade_direction = "  OUT ";
    auto bare = make(a);
    EXPECT_EQ(bare->payment_mode_combo->count(), 1);
    // JPY was given as the display currency, yet the currency box stands on TRY.
    EXPECT_EQ(str(bare->cash_currency_combo->currentText()), "TRY");
    EXPECT_EQ(bare->product_depot_combo->count(), 0);
    EXPECT_EQ(bare->account_combo->count(), 0);
    EXPECT_EQ(bare->product_trade_direction, "out");
    // Calls the handler directly with the product mode, which the box no longer offers. With
    // product trade off it must stay on the money row.
    bare->_on_mode_changed(1);
    EXPECT_FALSE(bare->product_widget->isVisibleTo(bare.get()));
    EXPECT_TRUE(bare->cash_widget->isVisibleTo(bare.get()));
    bare->cash_amount_entry->setText("10");
    bare->_add_payment_part();
    // The amount 10 is valid, so the missing account is the one thing left to refuse.
    EXPECT_EQ(warnings(), std::vector<std::string>{"Lütfen bir hesap seçin."});
    EXPECT_TRUE(bare->payments.empty());
}

TEST_F(PaymentDialogTest, MainWindowIsFoundThroughTheParent) {
    QWidget screen;  // a screen widget that names its main window
    // The property holds the window as a plain QObject pointer, so the dialog has to get from
    // there to the Shell it reports as main_app.
    screen.setProperty("main_app", QVariant::fromValue<QObject*>(window.get()));
    QWidget stray;
    // The four parents are the window itself, a widget naming it in a property, a widget that
    // knows nothing of it, and none. The last two must give null for main_app and for the settings
    // manager, without a failure while the dialog is built.
    const std::vector<std::pair<QWidget*, Shell*>> cases = {
        {window.get(), window.get()}, {&screen, window.get()}, {&stray, nullptr}, {nullptr, nullptr}};
    for (const auto& [parent, want] : cases) {
        auto a = args();
        a.parent = parent;
        auto d = make(a);
        EXPECT_EQ(d->main_app, want);
        EXPECT_EQ(d->settings_manager, want ? &window->managers.settings : nullptr);
    }
}

TEST_F(PaymentDialogTest, DirectionAndCreditOptionFollowTheArguments) {
    // The direction is trimmed and lower-cased and must then equal "out" as a whole word.
    // Everything else here, the empty text and "outgoing" included, falls back to "in".
    for (const auto& [given, want] : std::vector<std::pair<std::string, std::string>>{
             {"out", "out"}, {"OUT", "out"}, {" out ", "out"}, {"in", "in"}, {"", "in"}, {"outgoing", "in"}}) {
        auto a = args();
        a.product_trade_direction = given;
        EXPECT_EQ(make(a)->product_trade_direction, want) << given;
    }
    struct Case {
        std::string person;
        bool allow_credit, enabled, visible;
        std::string text;
    };
    // An empty name, blanks and "N/A" count as no person: the box stays in view but disabled, with
    // a hint as its text. With allow_credit off the box is both hidden and disabled, even for a
    // named person.
    const std::vector<Case> cases = {
        {"Ali", true, true, true, "Process remaining to 'Ali' as CREDIT"},
        {"N/A", true, false, true, "Please select a Customer/Person for credit."},
        {"", true, false, true, "Please select a Customer/Person for credit."},
        {"   ", true, false, true, "Please select a Customer/Person for credit."},
        {"Ali", false, false, false, "Process remaining to 'Ali' as CREDIT"},
    };
    for (const auto& c : cases) {
        auto a = args();
        a.person_name = c.person;
        a.allow_credit = c.allow_credit;
        auto d = make(a);
        EXPECT_EQ(d->credit_checkbox->isEnabled(), c.enabled) << c.person;
        EXPECT_EQ(d->credit_checkbox->isVisibleTo(d.get()), c.visible) << c.person;
        EXPECT_EQ(str(d->credit_checkbox->text()), c.text) << c.person;
    }
}

TEST_F(PaymentDialogTest, ValidatorAdmitsDigitsWithOneDecimalMark) {
    // The factory is given a number of decimals and no parent, so the caller must own the
    // validator; without the unique_ptr it would leak.
    std::unique_ptr<QRegularExpressionValidator> two(PaymentDialog::_create_float_validator(2));
    std::unique_ptr<QRegularExpressionValidator> none(PaymentDialog::_create_float_validator(0));
    // With two decimals allowed, one point or comma may follow at least one digit, and "12."
    // passes, as does an empty field. Signs, blanks, group separators, exponents and a third
    // decimal do not.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},     {"12", true},   {"12.", true},   {"12,5", true}, {"12.55", true}, {"12.555", false},
        {".5", false},  {"-3", false},  {"+3", false},   {"1 000", false}, {"1,000.5", false}, {"1e5", false}};
    for (const auto& [input, ok] : cases) {
        QString text = QString::fromStdString(input);
        int pos = 0;
        // Intermediate and Invalid are treated alike: a text either is Acceptable or fails.
        EXPECT_EQ(two->validate(text, pos) == QValidator::Acceptable, ok) << input;
    }
    QString digits = "123", decimal = "1.5";
    int pos = 0;
    EXPECT_EQ(none->validate(digits, pos), QValidator::Acceptable);
    EXPECT_NE(none->validate(decimal, pos), QValidator::Acceptable);
}

TEST_F(PaymentDialogTest, ConversionAndAppliedAmount) {
    auto d = make(args(1000, "TRY"));
    struct Conversion {
        Value amount;
        std::string from, to;
        double want;
    };
    // The two directions use different rates: 100 USD become 3450 TRY at 34.5, while 100 TRY
    // become 100 / 34.6 USD. Text holding a number is read as that number, and text that is no
    // number or a null value gives 0. A negative amount comes back as it went in.
    const std::vector<Conversion> conversions = {
        {Value(100.0), "USD", "TRY", 3450.0},
        {Value("100"), "USD", "", 3450.0},       // empty target: the display currency
        {Value(100.0), "TRY", "USD", 100 / 34.6},
        {Value(-5.0), "USD", "TRY", -5.0},       // not above 0: unchanged
        {Value(0.0), "USD", "TRY", 0.0},
        {Value(7.0), "USD", "USD", 7.0},
        {Value("abc"), "USD", "TRY", 0.0},
        {Value(), "USD", "TRY", 0.0},
        {Value(9.0), "XAU", "TRY", 9.0},         // no cached rate: rate 1
    };
    for (const auto& c : conversions)
        EXPECT_DOUBLE_EQ(d->_convert_between_currencies(c.amount, Value(c.from), Value(c.to)), c.want)
            << c.amount << " " << c.from << "->" << c.to;

    // The first key present decides, in the order amount_base, total_val, amount. An amount_base
    // of 0 or of empty text therefore gives 0 and does not fall through to the amount of 5;
    // falling through would count a part that pays nothing as paid.
    const std::vector<std::pair<Map, double>> parts = {
        {Map{{"amount_base", Value(0.0)}, {"total_val", Value(100.0)}}, 0.0},
        {Map{{"amount_base", Value("")}, {"amount", Value(5.0)}}, 0.0},
        {Map{{"total_val", Value("12.5")}, {"amount", Value(5.0)}}, 12.5},
        {Map{{"amount", Value(7.0)}}, 7.0},
        {Map{{"amount", Value("x")}}, 0.0},
        {Map{}, 0.0},
    };
    for (const auto& [p, want] : parts)
        EXPECT_DOUBLE_EQ(PaymentDialog::_get_payment_applied_amount(Value(p)), want) << Value(p);
}

TEST_F(PaymentDialogTest, MoneyPartsInSeveralCurrencies) {
    auto d = make(args(10000, "TRY"));
    add_money(*d, "100", "USD", 1);
    add_money(*d, "1,5", "TRY", 2);
    ASSERT_EQ(d->payments.size(), 2u);
    const Map usd = part(*d, 0);
    // keys() is compared with a vector, so the order of the keys is fixed as well as their names.
    EXPECT_EQ(usd.keys(), (std::vector<std::string>{"method_type", "account_id", "account_name", "amount",
                                                      "original_amount", "currency", "total_val", "amount_base",
                                                      "base_amount", "display_detail"}));
    EXPECT_EQ(usd.get("method_type"), Value("cash"));
    EXPECT_EQ(usd.get("account_id"), Value("c2"));
    EXPECT_EQ(usd.get("account_name"), Value("cash - Dolar Kasa"));
    EXPECT_DOUBLE_EQ(usd.get("amount").as_double(), 100.0);
    EXPECT_DOUBLE_EQ(usd.get("original_amount").as_double(), 100.0);
    EXPECT_DOUBLE_EQ(usd.get("total_val").as_double(), 100.0);
    EXPECT_EQ(usd.get("currency"), Value("USD"));
    EXPECT_DOUBLE_EQ(usd.get("amount_base").as_double(), 3450.0);
    // base_amount and amount_base are different values. amount_base is the part in the display
    // currency, 100 x 34.5 = 3450, while base_amount divides that by 37.2 and comes to about
    // 92.74.
    EXPECT_DOUBLE_EQ(usd.get("base_amount").as_double(), 100 * 34.5 / 37.2);
    EXPECT_EQ(usd.get("display_detail"), Value("-"));
    const Map card = part(*d, 1);
    EXPECT_EQ(card.get("method_type"), Value("card"));
    // The amount was typed as 1,5, so the comma has been read as the decimal mark.
    EXPECT_DOUBLE_EQ(card.get("amount_base").as_double(), 1.5);

    // The rest is proposed in the chosen currency; the typed amount is gone.
    const double rest = 10000 - 3451.5;
    d->cash_currency_combo->setCurrentText("USD");
    char want[32];
    // The remainder of 6548.50 TRY is proposed at the TRY to USD rate: 6548.5 / 34.6 gives 189.26.
    // Using 34.5, the rate for the other direction, would give 189.81.
    std::snprintf(want, sizeof want, "%.2f", rest / 34.6);
    EXPECT_EQ(str(d->cash_amount_entry->text()), want);
    EXPECT_EQ(str(d->remaining_amount_label->text()), "<b>" + currency->format_currency(Value(rest), "TRY") + "</b>");
    EXPECT_EQ(str(d->paid_amount_label->text()), "<b>" + currency->format_currency(Value(3451.5), "TRY") + "</b>");
}

TEST_F(PaymentDialogTest, MoneyPartsRefusedWithTheirMessages) {
    struct Case {
        std::string typed, title, message;
    };
    // The upper limit itself is still allowed: 1000000000.01 is refused here and 1000000000 is
    // accepted at the end of the test.
    const std::vector<Case> cases = {
        {"abc", "error", "Geçersiz sayı formatı."},
        {"0", "warning", "Tutar 0'dan büyük olmalıdır."},
        {"0,00", "warning", "Tutar 0'dan büyük olmalıdır."},
        {"1000000000.01", "warning", "Girilen tutar çok yüksek (1 Milyar+). Lütfen kontrol edin."},
    };
    for (const auto& c : cases) {
        auto d = make(args());
        prompter.shown.clear();
        // setText does not run the field's validator, so "abc" reaches _add_payment_part and its
        // own number check has to catch it.
        add_money(*d, c.typed);
        ASSERT_EQ(prompter.shown.size(), 1u) << c.typed;
        EXPECT_EQ(prompter.shown[0].title, c.title);
        EXPECT_EQ(prompter.shown[0].text, c.message);
        EXPECT_TRUE(d->payments.empty());
        // A refused amount stays in the field so that it can be corrected.
        EXPECT_EQ(str(d->cash_amount_entry->text()), c.typed);
    }
    auto d = make(args(2e9));
    prompter.shown.clear();
    // An empty amount is passed over without a message and without a part.
    add_money(*d, "");
    EXPECT_TRUE(prompter.shown.empty());
    add_money(*d, "1000000000");
    EXPECT_EQ(d->payments.size(), 1u);
}

TEST_F(PaymentDialogTest, ProductTradesAndGoldPieces) {
    add_definition("Bilezik 22", "22", 1500, 1800);
    add_depot("Merkez");
    auto d = make(args(10000));
    d->payment_mode_combo->setCurrentIndex(1);
    EXPECT_TRUE(d->product_widget->isVisibleTo(d.get()));
    EXPECT_FALSE(d->cash_widget->isVisibleTo(d.get()));
    // The list starts on its first entry; a price comes only with a change.
    EXPECT_EQ(str(d->product_combo->currentText()), "Bilezik 22");
    EXPECT_TRUE(d->product_price_entry->text().isEmpty());
    // The 99 is a marker: it must survive while the typed name matches no definition, and give way
    // to 1500.00 once the full name does.
    d->product_price_entry->setText("99");
    d->product_combo->setCurrentText("Bilezik 2");  // typing: no such definition
    EXPECT_EQ(str(d->product_price_entry->text()), "99");
    d->product_combo->setCurrentText("Bilezik 22");
    EXPECT_EQ(str(d->product_price_entry->text()), "1500.00");

    // A name that is no definition: no gold entry, no whole-number test.
    add_product(*d, "  Hurda  ", "1,5", "200");
    ASSERT_EQ(d->payments.size(), 1u);
    Map scrap = part(*d, 0);
    EXPECT_EQ(scrap.get("product_name"), Value("Hurda"));
    EXPECT_EQ(scrap.get("account_name"), Value("ürün: Hurda"));
    // The quantity 1,5 is read as 1.5, so the part is worth 1.5 x 200 = 300. Fractions are fine
    // here because the product is not a defined gold product.
    EXPECT_DOUBLE_EQ(scrap.get("amount_base").as_double(), 300.0);
    EXPECT_EQ(scrap.get("display_detail"), Value("Merkez (200.00)"));
    EXPECT_TRUE(scrap.get("gold_details").as_list().empty());
    EXPECT_EQ(scrap.get("stock_direction"), Value("in"));
    EXPECT_TRUE(gold_requests.empty());

    // A gold product: 3,000 pieces are 3, each described by the gold entry.
    script_gold_entry(3);
    add_product(*d, "Bilezik 22", "3,000", "1500");
    ASSERT_EQ(d->payments.size(), 2u);
    Map gold = part(*d, 1);
    EXPECT_EQ(gold.keys().size(), 15u);
    EXPECT_DOUBLE_EQ(gold.get("quantity").as_double(), 3.0);
    EXPECT_DOUBLE_EQ(gold.get("amount").as_double(), 3.0);
    EXPECT_DOUBLE_EQ(gold.get("total_val").as_double(), 4500.0);
    // For a product in TRY, base_amount equals the total of 4500; it is not divided by 37.2 as in
    // the money part of the test above.
    EXPECT_DOUBLE_EQ(gold.get("base_amount").as_double(), 4500.0);
    EXPECT_EQ(gold.get("currency"), Value("TRY"));
    // The weight is the sum over the scripted pieces, 3 x 4.115 = 12.345 g, and is appended to the
    // depot and the price.
    EXPECT_EQ(gold.get("display_detail"), Value("Merkez (1500.00) | 12.345 gr"));
    EXPECT_EQ(gold.get("gold_details").as_list().size(), 3u);
    ASSERT_EQ(gold_requests.size(), 1u);
    // The gold entry is asked with a capitalised mode, "In", while the part stores its
    // stock_direction as "in".
    EXPECT_EQ(gold_requests[0].mode, "In");
    EXPECT_EQ(gold_requests[0].quantity, 3);
    EXPECT_EQ(gold_requests[0].parent, d.get());
    EXPECT_TRUE(prompter.shown.empty());

    // Refusals, each leaving the parts as they were.
    struct Case {
        std::string product, qty, price;
        std::optional<int> pieces;
        std::string message;  // "" for a silent end
    };
    // A quantity of 2.001 is too far from 2 to pass as whole. Asking for 3 with 2 pieces described
    // is a mismatch, and a cancelled gold entry ends without a message. The piece counts beside
    // Hurda play no part, since that name has no definition.
    const std::vector<Case> cases = {
        {"Bilezik 22", "2.5", "10", 2, "Altın takasında adet tam sayı olmalıdır."},
        {"Bilezik 22", "2.001", "10", 2, "Altın takasında adet tam sayı olmalıdır."},
        {"Bilezik 22", "3", "10", 2, "Altın takas detayları eksik veya adet ile eşleşmiyor."},
        {"Bilezik 22", "3", "10", std::nullopt, ""},
        {"Hurda", "", "10", 0, "Lütfen tüm alanları doldurun."},
        {"Hurda", "0", "10", 0, "Miktar 0'dan büyük olmalıdır."},
        {"Hurda", "1", "-1", 0, "Fiyat negatif olamaz."},
        {"Hurda", "1..", "1", 0, "Geçersiz sayı formatı."},
    };
    for (const auto& c : cases) {
        script_gold_entry(c.pieces);
        prompter.shown.clear();
        add_product(*d, c.product, c.qty, c.price);
        // Two parts were added before the loop, so a count of 2 shows that the refused entry left
        // no part behind.
        EXPECT_EQ(d->payments.size(), 2u) << c.qty;
        EXPECT_EQ(prompter.shown.empty() ? "" : prompter.shown[0].text, c.message) << c.qty;
        EXPECT_EQ(str(d->product_qty_entry->text()), c.qty);
    }
    prompter.shown.clear();
    add_product(*d, "Hurda", "1", "0");  // price 0: accepted, adds nothing paid
    EXPECT_EQ(d->payments.size(), 3u);
    EXPECT_DOUBLE_EQ(PaymentDialog::_get_payment_applied_amount(d->payments[2]), 0.0);
}

TEST_F(PaymentDialogTest, OutgoingTradesNeedTheStockHeld) {
    add_definition("Bilezik 22", "22", 1500, 1800);
    add_depot("Merkez");
    add_depot("Vitrin");
    // Merkez holds 2.99995, just short of 3, and a trade of 3 must still go through there, so the
    // stock comparison allows a small tolerance. The 2.5 in Vitrin lies well outside it.
    add_stock("Merkez", "Hurda", 2.99995);
    add_stock("Vitrin", "Hurda", 2.5);
    add_stock("Merkez", "Bilezik 22", 1, "BZ-1", 4.1);
    auto a = args(100000);
    a.product_trade_direction = "out";
    auto d = make(a);
    // A missing or unknown depot has nothing available, though Hurda is in stock in two others.
    EXPECT_DOUBLE_EQ(d->_get_available_trade_qty("Hurda", ""), 0.0);
    EXPECT_DOUBLE_EQ(d->_get_available_trade_qty("Hurda", "Yok"), 0.0);

    add_product(*d, "Hurda", "3", "10", "Merkez");
    ASSERT_EQ(d->payments.size(), 1u) << ::testing::PrintToString(warnings());
    EXPECT_EQ(part(*d, 0).get("stock_direction"), Value("out"));
    add_product(*d, "Hurda", "3", "10", "Vitrin");
    EXPECT_EQ(warnings(), std::vector<std::string>{"Yetersiz stok. 'Vitrin' deposunda 2.500 adet var."});
    EXPECT_EQ(d->payments.size(), 1u);

    script_gold_entry(1);
    prompter.shown.clear();
    add_product(*d, "Bilezik 22", "2", "10", "Merkez");
    EXPECT_EQ(warnings(), std::vector<std::string>{"Yetersiz stok. 'Merkez' deposunda 1.000 adet var."});
    // The stock check comes before the gold entry, so nobody is asked to describe pieces that the
    // depot cannot give.
    EXPECT_TRUE(gold_requests.empty());
    add_product(*d, "Bilezik 22", "1", "10", "Merkez");
    ASSERT_EQ(gold_requests.size(), 1u);
    EXPECT_EQ(gold_requests[0].mode, "Out");
    EXPECT_EQ(d->payments.size(), 2u);
}

TEST_F(PaymentDialogTest, TableOfPartsAndRemoval) {
    auto d = make(args(10000, "TRY"));
    add_product(*d, "Hurda", "2", "100");
    add_money(*d, "1234.5", "USD");
    add_money(*d, "50", "TRY");
    ASSERT_EQ(d->payments_table->rowCount(), 3);
    // Looks the item up anew at every call, so it can still be used after a removal has changed
    // the rows.
    const auto text = [&](int r, int c) { return str(d->payments_table->item(r, c)->text()); };
    EXPECT_EQ(text(0, 0), "ürün: Hurda");
    EXPECT_EQ(text(0, 1), "Merkez (100.00)");
    // A product row shows its quantity with three decimals and ends in a blank, at the place where
    // a money row has its currency.
    EXPECT_EQ(text(0, 2), "2.000 ");
    EXPECT_EQ(text(0, 3), "200.00 TRY");
    EXPECT_EQ(text(1, 2), "1,234.50 USD");
    // 1234.5 x 34.5 = 42,590.25, far above the total of 10000. Adding a part does not test the
    // total; accept does that later.
    EXPECT_EQ(text(1, 3), "42,590.25 TRY");
    EXPECT_EQ(text(2, 1), "-");
    auto* remove = qobject_cast<QPushButton*>(d->payments_table->cellWidget(1, 4));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->objectName(), "dangerButton");

    // Indexes outside the list, above or below, must be ignored and not reach the vector.
    d->_remove_payment_part(5);
    d->_remove_payment_part(-1);
    EXPECT_EQ(d->payments.size(), 3u);
    // Removing the middle part moves the 50 TRY part up from row 2 to row 1. The next click
    // fetches its button from the table again, as the old pointer must not be used once its row is
    // gone.
    remove->click();
    ASSERT_EQ(d->payments.size(), 2u);
    EXPECT_EQ(text(0, 0), "ürün: Hurda");
    EXPECT_EQ(text(1, 2), "50.00 TRY");
    // The delete button of the new row 1 names the current row.
    qobject_cast<QPushButton*>(d->payments_table->cellWidget(1, 4))->click();
    EXPECT_EQ(d->payments.size(), 1u);
    // With the 200 TRY product part alone left, the proposal is 10000 - 200 = 9800.
    EXPECT_EQ(str(d->cash_amount_entry->text()), "9800.00");
}

TEST_F(PaymentDialogTest, TotalsRemainderAndBreakdownAtTheTolerances) {
    struct Case {
        double total;
        std::vector<double> paid;
        bool credit;
        std::string message;           // "" when Ok accepts
        std::optional<double> credit_part;
    };
    const std::string mismatch =
        "ödenen tutar toplamla eşleşmiyor. Lütfen 'Kalanı Veresiye Ekle' kutusunu işaretleyin veya ödemeyi "
        "tamamlayın.";
    // The sums may differ a little either way: 0.004 too much and 0.005 too little are accepted,
    // 0.02 is refused in both directions. With the box ticked, a remainder of 0.005 is booked as
    // credit while 0.0005 is dropped. Overpaying is refused with or without credit.
    const std::vector<Case> cases = {
        {1000, {1000.004}, false, "", std::nullopt},
        {1000, {1000.004}, true, "", std::nullopt},
        {1000, {999.995}, false, "", std::nullopt},
        {1000, {999.995}, true, "", 0.005},
        {1000, {999.9995}, true, "", std::nullopt},  // within the credit threshold
        {1000, {1000.02}, false, "payment_exceeds_total", std::nullopt},
        {1000, {1000.02}, true, "payment_exceeds_total", std::nullopt},
        {1000, {600}, false, mismatch, std::nullopt},
        {1000, {400, 200}, true, "", 400.0},
        {1000, {999.98}, false, mismatch, std::nullopt},
        {250, {}, true, "", 250.0},
        {0, {}, false, "", std::nullopt},
    };
    for (const auto& c : cases) {
        auto d = make(args(c.total));
        // The parts go straight into payments with just the keys needed here, since amounts such
        // as 999.9995 have more decimals than the entry field takes. accept therefore has to work
        // the sums out from the list.
        for (double p : c.paid) d->payments.push_back(Value(Map{{"method_type", Value("cash")}, {"amount_base", Value(p)}}));
        d->credit_checkbox->setChecked(c.credit);
        prompter.shown.clear();
        d->accept();
        const std::string label = std::to_string(c.total) + (c.credit ? " credit" : "") + " paid " +
                                  std::to_string(c.paid.empty() ? 0 : c.paid[0]);
        EXPECT_EQ(prompter.shown.empty() ? "" : prompter.shown[0].text, c.message) << label;
        EXPECT_EQ(d->result() == QDialog::Accepted, c.message.empty()) << label;
        const List result = d->get_payment_breakdown();
        // The breakdown returns the parts as they are and puts at most one credit entry after
        // them. It is read after refused attempts too, where no credit may appear.
        ASSERT_EQ(result.size(), c.paid.size() + (c.credit_part ? 1 : 0)) << label;
        if (c.credit_part) {
            const Map& credit = result.back().as_map();
            EXPECT_EQ(credit.keys(), (std::vector<std::string>{"method_type", "amount_base"}));
            EXPECT_EQ(credit.get("method_type"), Value("On Credit"));
            // 1000 - 999.995 is not exactly 0.005 in binary floating point, hence a comparison
            // within 1e-9.
            EXPECT_NEAR(credit.get("amount_base").as_double(), *c.credit_part, 1e-9) << label;
        }
    }
}

TEST_F(PaymentDialogTest, RemainingLabelAndProposalFollowTheCreditBox) {
    auto d = make(args(1000));
    add_money(*d, "1050");
    const auto remaining = [&] { return str(d->remaining_amount_label->text()); };
    EXPECT_EQ(remaining(), "<b>" + currency->format_currency(Value(-50.0), "TRY") + "</b>");
    // The label shows the overpayment as -50, whereas _calculate_remaining stops at 0, so no
    // negative amount can be proposed for entry.
    EXPECT_EQ(d->_calculate_remaining(), 0.0);
    EXPECT_TRUE(d->cash_amount_entry->text().isEmpty());  // nothing proposed when overpaid
    d->accept();
    // Rejected is also the result of a dialog that never finished, so the check means that accept
    // did not go through.
    EXPECT_EQ(d->result(), QDialog::Rejected);

    auto part_paid = make(args(1000));
    add_money(*part_paid, "600");
    EXPECT_EQ(str(part_paid->cash_amount_entry->text()), "400.00");
    // The field is emptied first, since the old 400.00 would otherwise hide whether ticking the
    // box writes a proposal.
    part_paid->cash_amount_entry->clear();
    part_paid->credit_checkbox->setChecked(true);
    // The ticked box takes the open 400 as credit, so both the label and _calculate_remaining go
    // to 0 although 600 was paid.
    EXPECT_EQ(str(part_paid->remaining_amount_label->text()), "<b>" + currency->format_currency(Value(0.0), "TRY") + "</b>");
    EXPECT_EQ(part_paid->_calculate_remaining(), 0.0);
    EXPECT_TRUE(part_paid->cash_amount_entry->text().isEmpty());  // ticking proposes nothing
}

TEST_F(PaymentDialogTest, EnterAddsThePartThenRunsTheOkChecks) {
    // The whole proposed remainder: Enter adds it and the dialog closes.
    auto d = make(args(1000));
    // open returns at once, unlike exec, so the test can go on typing. The events that follow run
    // the scheduled proposal of the amount.
    d->open();
    QCoreApplication::processEvents();
    ASSERT_EQ(str(d->cash_amount_entry->text()), "1000.00");
    press(d->cash_amount_entry, Qt::Key_Return);
    EXPECT_EQ(d->payments.size(), 1u);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(prompter.shown.empty());

    // A smaller amount: added, then the mismatch keeps the dialog open.
    auto partial = make(args(1000));
    partial->open();
    QCoreApplication::processEvents();
    partial->cash_amount_entry->setText("300");
    press(partial->cash_amount_entry, Qt::Key_Return);
    EXPECT_EQ(partial->payments.size(), 1u);
    ASSERT_EQ(prompter.shown.size(), 1u);
    // rfind with position 0 tests for a prefix, as the message goes on with advice after this
    // sentence.
    EXPECT_EQ(prompter.shown[0].text.rfind("ödenen tutar toplamla eşleşmiyor.", 0), 0u);
    EXPECT_TRUE(partial->isVisible());
    // The 300 stays in the list despite the refusal, and the rest, 1000 - 300 = 700, is proposed
    // next.
    EXPECT_EQ(str(partial->cash_amount_entry->text()), "700.00");

    // With the credit box ticked the rest goes on the person's account.
    partial->credit_checkbox->setChecked(true);
    partial->cash_amount_entry->setText("200");
    press(partial->cash_amount_entry, Qt::Key_Return);
    EXPECT_EQ(partial->result(), QDialog::Accepted);
    const List result = partial->get_payment_breakdown();
    // The parts of 300 and 200 are followed by the credit entry, which takes 1000 - 500 = 500.
    ASSERT_EQ(result.size(), 3u);
    EXPECT_DOUBLE_EQ(result[2].as_map().get("amount_base").as_double(), 500.0);
}

}  // namespace
}  // namespace varnek::ui::payment::test

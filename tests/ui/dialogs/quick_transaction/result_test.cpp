// The result map per mode group, the consideration items and their gold
// refusals, the acceptance checks with the gold pieces, and the first
// consideration row that follows the stock line.

#include <QDateEdit>

#include "ui/host/screen_host.h"

#include "quick_fixture.h"

namespace varnek::ui::quick::test {
namespace {

using QuickResult = QuickWindowTest;

// The whole map is compared, so a key added to or dropped from the CashIn result fails here. It
// also shows that a plain cash mode has no "exchange_items" key, unlike the consideration mode
// further down.
TEST_F(QuickResult, CashModesGiveTheirKeysWithTheChosenAccount) {
    auto w = window("CashIn");
    w->date_edit->setDate(QDate(2025, 3, 5));
    // The padding shows that the description is trimmed: "  Tahsilat  " comes back as "Tahsilat".
    w->desc_edit->setText("  Tahsilat  ");
    // The comma is the decimal sign here: "1250,5" comes back as the number 1250.5, not as text.
    w->amount_edit->setText("1250,5");
    w->currency_combo->setCurrentText("USD");
    const auto data = w->get_data();
    ASSERT_TRUE(data);
    const Map expected{{"date", "05.03.2025"},
                       {"description", "Tahsilat"},
                       {"mode", "CashIn"},
                       {"action_type", "save"},
                       {"debt_type", "CASH"},
                       {"account_data", List{"cash", cash_id}},
                       {"amount", 1250.5},
                       {"currency", "USD"},
                       {"affect_real", true},
                       {"affect_cash", true},
                       {"apply_taxes", false},
                       {"selected_taxes", List{}}};
    EXPECT_EQ(*data, expected);

    // No usable account: the result carries none; a consideration cash mode
    // carries its (empty) items.
    host->user_ = Map{{"role", "staff"}};
    // The role is changed before this window is built. The fixture's accounts are still in the
    // database, yet this user gets a null "account_data", and get_data still returns a map instead
    // of refusing.
    auto paid = window("CashPaidOut");
    paid->amount_edit->setText("10");
    const auto paid_data = paid->get_data();
    ASSERT_TRUE(paid_data);
    EXPECT_TRUE(paid_data->get("account_data").is_null());
    EXPECT_EQ(paid_data->get("exchange_items"), Value(List{}));
}

TEST_F(QuickResult, StockModesReadQuantityAndPriceTolerantly) {
    struct Case {
        const char* mode;
        const char* quantity;
        const char* price;
        double want_quantity, want_price;
        bool has_items;
    };
    // The empty price and the empty quantity give 0.0, and so does "1.500,00", which mixes a dot
    // with a comma. "2,5" and "4100,25" read as 2.5 and 4100.25. Of the three modes ZiynetPaidIn
    // alone takes a consideration, so it alone carries the items key.
    for (const Case& c : std::vector<Case>{{"ProductOut", "3", "", 3.0, 0.0, false},
                                           {"ScrapIn", "2,5", "1.500,00", 2.5, 0.0, false},
                                           {"ZiynetPaidIn", "", "4100,25", 0.0, 4100.25, true}}) {
        SCOPED_TRACE(c.mode);
        auto w = window(c.mode);
        // " Serbest " is none of the fixture's definitions, so the combo must take free text.
        // Unlike the description, the product comes back with its spaces.
        w->product_combo->setCurrentText(" Serbest ");
        w->quantity_edit->setText(c.quantity);
        w->price_edit->setText(c.price);
        w->affect_real_checkbox->setChecked(false);
        const auto data = w->get_data();
        ASSERT_TRUE(data);
        EXPECT_EQ(data->get("product"), Value(" Serbest "));
        // No depot is chosen in this test; "Merkez" is the first entry of the host's depot list,
        // on which a fresh window stands.
        EXPECT_EQ(data->get("depot"), Value("Merkez"));
        EXPECT_EQ(data->get("quantity"), Value(c.want_quantity));
        EXPECT_EQ(data->get("price"), Value(c.want_price));
        EXPECT_EQ(data->get("currency"), Value("TRY"));
        EXPECT_EQ(data->get("affect_real"), Value(false));
        EXPECT_FALSE(data->contains("affect_cash"));
        // The gold pieces are collected while accepting, and nothing is accepted here, so the key
        // is missing rather than empty.
        EXPECT_FALSE(data->contains("gold_details"));
        EXPECT_EQ(data->contains("exchange_items"), c.has_items);
    }
}

// Of the six rows two survive: 1000 TRY, and 2,5 Çeyrek with its type trimmed. An empty amount, a
// zero, a blank type and an unreadable amount each drop their row, and the order of the others is
// kept.
TEST_F(QuickResult, ConsiderationRowsThatDoNotCountAreLeftOut) {
    auto w = window("ScrapPaidIn");
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"1000", "TRY"}, {"", "USD"}, {"0", "EUR"}, {"5", " "}, {"2,5", "  Çeyrek "}, {"abc", "TRY"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        w->_add_exchange_row();
        fill_row(*w, static_cast<int>(i), rows[i].first, rows[i].second);
    }
    const auto items = w->get_exchange_items();
    ASSERT_TRUE(items);
    EXPECT_EQ(*items, (List{Map{{"amount", 1000.0}, {"type", "TRY"}}, Map{{"amount", 2.5}, {"type", "Çeyrek"}}}));
    // Rows that do not count are dropped without a warning, and the Ziynet kind "Çeyrek" asks for
    // no gram or karat the way a gold product does.
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(QuickResult, GoldConsiderationRowsNeedTheirGramAndKarat) {
    auto w = window("ProductPaidOut");
    w->_add_exchange_row();
    w->_add_exchange_row();
    w->_add_exchange_row();
    // The answers must be queued before the type is set, because choosing a gold type prompts at
    // once. Row 0 uses up this one pair, the TRY row asks nothing, and the last row finds no
    // answer.
    answer_gold("12,5", "22");
    fill_row(*w, 0, "1", "Bilezik 22");
    fill_row(*w, 1, "100", "TRY");
    // The prompt of row 3 is cancelled: the row keeps its gold type.
    fill_row(*w, 2, "2", "Künye 14");
    // Drops what the prompts above left behind, so the check below sees just what get_data shows.
    prompter.shown.clear();
    // One gold row without its details voids the whole result; it is not skipped like an empty
    // row. The message counts rows from 1, so table row 2 is named as the third.
    EXPECT_FALSE(w->get_data());
    EXPECT_EQ(shown_texts("warning"),
              std::vector<std::string>{"Eksik Bedel Detayı: 3. satırdaki altın bedeli için gram ve ayar bilgisi zorunludur."});

    // With the incomplete row gone the other two read normally. Gram and karat appear on the gold
    // item alone, the gram as the number 12.5 and the karat still as the text "22".
    w->_remove_exchange_row();
    const auto items = w->get_exchange_items();
    ASSERT_TRUE(items);
    EXPECT_EQ(*items, (List{Map{{"amount", 1.0}, {"type", "Bilezik 22"}, {"gram", 12.5}, {"karat", "22"}},
                            Map{{"amount", 100.0}, {"type", "TRY"}}}));
}

TEST_F(QuickResult, ExchangeAndTransferGiveTheirKeysAndRefuseGoldWithoutDetails) {
    auto w = window("ExchangePayable");
    w->ex_out_type->setCurrentText("USD");
    w->ex_out_amount->setText("100");
    // Queued just before the target type is set, since that choice prompts at once; the source
    // side is a currency and uses no answers.
    answer_gold("12,5", "22");
    w->ex_in_type->setCurrentText("Bilezik 22");
    w->ex_in_amount->setText("1");
    auto data = w->get_data();
    ASSERT_TRUE(data);
    // Checks chosen keys, not the whole map. The currency side still has its gram and karat keys,
    // as 0.0 and "", and an account that was not chosen is null. "affect_real" is false here
    // without the test touching it, while the cash mode above gives true.
    for (const auto& [key, value] : std::vector<std::pair<std::string, Value>>{{"out_type", "USD"},
                                                                               {"out_amount", 100.0},
                                                                               {"out_account", Value()},
                                                                               {"out_gram", 0.0},
                                                                               {"out_karat", ""},
                                                                               {"in_type", "Bilezik 22"},
                                                                               {"in_amount", 1.0},
                                                                               {"in_account", Value()},
                                                                               {"in_gram", 12.5},
                                                                               {"in_karat", "22"},
                                                                               {"affect_real", false}})
        EXPECT_EQ(data->get(key), value) << key;

    // A cancelled prompt puts the earlier gold type back without its
    // details. Both sides so: only the source is named.
    auto both = window("ExchangeReceivable");
    // One pair of answers is queued per side. "Bilezik 22" uses it, so the prompt for "Künye 14"
    // is cancelled and the combo returns to "Bilezik 22", now without gram and karat. That is how
    // a gold type without details is set up here.
    for (QComboBox* side : {both->ex_out_type.data(), both->ex_in_type.data()}) {
        answer_gold("5", "22");
        side->setCurrentText("Bilezik 22");
        side->setCurrentText("Künye 14");
        EXPECT_EQ(side->currentText(), "Bilezik 22");
    }
    prompter.shown.clear();
    EXPECT_FALSE(both->get_data());
    EXPECT_EQ(shown_texts("warning"),
              std::vector<std::string>{"Eksik Detay: Kaynak türü için gram ve ayar bilgisi zorunludur."});
    // A currency needs no details, so the source now passes and the same call goes on to refuse
    // the target.
    both->ex_out_type->setCurrentText("EUR");
    prompter.shown.clear();
    EXPECT_FALSE(both->get_data());
    EXPECT_EQ(shown_texts("warning"),
              std::vector<std::string>{"Eksik Detay: Hedef türü için gram ve ayar bilgisi zorunludur."});

    auto transfer = window("VirmanReceivable");
    // This name is not among the fixture's persons, so the combo takes free text, and the trailing
    // space is returned as typed.
    transfer->target_person_combo->setCurrentText("Yeni Kişi ");
    transfer->amount_edit->setText("2,5");
    // The same way to a gold type without details as in the exchange above: one answered prompt,
    // then one cancelled.
    answer_gold("5", "22");
    transfer->source_asset_combo->setCurrentText("Bilezik 22");
    transfer->source_asset_combo->setCurrentText("Künye 14");
    prompter.shown.clear();
    EXPECT_FALSE(transfer->get_data());
    EXPECT_EQ(shown_texts("warning"),
              std::vector<std::string>{"Eksik Detay: Virman türü için gram ve ayar bilgisi zorunludur."});
    // Moving to a currency lifts the refusal and also leaves source_gram at 0.0 and source_karat
    // empty.
    transfer->source_asset_combo->setCurrentText("GBP");
    data = transfer->get_data();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->get("target_person"), Value("Yeni Kişi "));
    EXPECT_EQ(data->get("source_asset"), Value("GBP"));
    EXPECT_EQ(data->get("asset_type"), Value("Mixed"));
    EXPECT_EQ(data->get("amount"), Value(2.5));
    EXPECT_EQ(data->get("source_gram"), Value(0.0));
    EXPECT_EQ(data->get("source_karat"), Value(""));
}

// The checks run in the order product, depot, quantity above zero, whole number, and stop at the
// first failure. The first case lacks all three fields but gets the product message alone.
TEST_F(QuickResult, StockChecksRefuseInOrderAndKeepTheWindowOpen) {
    struct Case {
        const char* mode;
        const char* product;
        const char* depot;
        const char* quantity;
        const char* message;  // none: accepted
    };
    // The quantity "2,5" is refused for Ziynet, which is counted in pieces, but accepted for
    // scrap.
    const std::vector<Case> cases = {
        {"ZiynetIn", "", "", "", "Lütfen ürün/ziynet/hurda seçiniz."},
        {"ZiynetIn", "Çeyrek", "", "2", "Lütfen depo seçiniz."},
        {"ZiynetIn", "Çeyrek", "Merkez", "", "Lütfen 0'dan büyük geçerli bir miktar giriniz."},
        {"ScrapIn", "Hurda 22", "Merkez", "0", "Lütfen 0'dan büyük geçerli bir miktar giriniz."},
        {"ZiynetOut", "Çeyrek", "Merkez", "2,5", "Altın/Ziynet işlemlerinde miktar tam sayı (adet) olmalıdır."},
        {"ScrapOut", "Hurda 22", "Merkez", "2,5", nullptr},
        {"ZiynetPaidOut", "Çeyrek", "Vitrin", "3", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.quantity);
        prompter.shown.clear();
        auto w = window(c.mode);
        w->product_combo->setCurrentText(c.product);
        // A fresh window already stands on a depot, so having none must be forced with index -1.
        if (std::string(c.depot).empty()) w->depot_combo->setCurrentIndex(-1);
        else w->depot_combo->setCurrentText(c.depot);
        w->quantity_edit->setText(c.quantity);
        w->accept_save();
        if (c.message) {
            EXPECT_EQ(shown_texts("warning"), std::vector<std::string>{std::string("Hata: ") + c.message});
            EXPECT_NE(w->result(), QDialog::Accepted);
        } else {
            EXPECT_TRUE(prompter.shown.empty());
            EXPECT_EQ(w->result(), QDialog::Accepted);
        }
    }
    auto scrap = window("ScrapOut");
    scrap->product_combo->setCurrentText("Hurda 22");
    scrap->quantity_edit->setText("2,5");
    // Called directly to see the form it hands on: for "2,5" it holds the quantity 2.5 and beside
    // it the integer 2.
    const auto form = scrap->_validate_stock_inputs();
    ASSERT_TRUE(form);
    EXPECT_EQ(*form, (Map{{"qty", 2.5}, {"qty_int", 2LL}, {"product_name", "Hurda 22"}, {"depot_name", "Merkez"}}));
    // A cash mode has no stock line to check, so the answer is an empty map, which means passed,
    // and not an empty optional, which means refused.
    EXPECT_EQ(window("CashIn")->_validate_stock_inputs(), Map{});
}

TEST_F(QuickResult, GoldProductsTakeTheirPiecesOnAccepting) {
    std::vector<payment::GoldEntryRequest> requests;
    std::optional<List> answer;
    // The opener is global and holds references to this test's locals, so it must not outlive them
    // in use; the fixture's TearDown resets it. An empty `answer` plays a cancelled piece dialog,
    // and assigning it later changes what the next call returns.
    payment::set_gold_entry_opener([&](const payment::GoldEntryRequest& r) {
        requests.push_back(r);
        return answer;
    });
    auto w = window("ProductPaidOut");
    w->product_combo->setCurrentText("Künye 14");
    w->quantity_edit->setText("3");
    // The first row took the product's name: its prompt is cancelled.
    w->accept_save();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].mode, "Out");
    EXPECT_EQ(requests[0].product_name, "Künye 14");
    EXPECT_EQ(requests[0].quantity, 3);
    EXPECT_EQ(requests[0].stock_manager, &host->managers.stock);
    EXPECT_EQ(requests[0].product_manager, &host->managers.products);
    // The piece dialog finds the window's settings through this one.
    EXPECT_EQ(requests[0].parent, w.get());
    EXPECT_EQ(ui::shell_of(requests[0].parent), static_cast<ui::Shell*>(host.get()));
    // A cancelled piece dialog stops the acceptance: the window is not accepted and no pieces are
    // stored.
    EXPECT_NE(w->result(), QDialog::Accepted);
    EXPECT_FALSE(w->gold_details);

    const List pieces{Map{{"barcode", "B1"}, {"gram", 5.0}, {"karat", "14"}},
                      Map{{"barcode", "B2"}, {"gram", 5.5}, {"karat", "14"}},
                      Map{{"barcode", "B3"}, {"gram", 6.0}, {"karat", "14"}}};
    answer = pieces;
    // The row that followed the product has a gold type but no gram and karat, which get_data
    // would refuse. Without rows the result can be read below.
    w->exchange_table->setRowCount(0);
    w->accept_payment();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(w->action_type, "payment");
    const auto data = w->get_data();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->get("gold_details"), Value(pieces));

    // "In" for a purchase; no piece dialog for Ziynet.
    auto in = window("ProductIn");
    in->product_combo->setCurrentText("Bilezik 22");
    in->quantity_edit->setText("1");
    in->accept_payment();
    EXPECT_EQ(requests.back().mode, "In");
    // The count is taken after the ProductIn request, so an unchanged count proves that the Ziynet
    // window did not call the opener.
    const std::size_t asked = requests.size();
    auto ziynet = window("ZiynetIn");
    ziynet->product_combo->setCurrentText("Çeyrek");
    ziynet->quantity_edit->setText("1");
    ziynet->accept_payment();
    EXPECT_EQ(requests.size(), asked);
    EXPECT_EQ(ziynet->action_type, "payment");
}

TEST_F(QuickResult, CashAcceptanceRefusesABraceDescriptionAndAnUnreadableAmount) {
    auto w = window("CashOut");
    w->amount_edit->setText("10");
    // The space before the brace matters: the description is refused although its first character
    // is not '{', so the check looks past leading spaces.
    w->desc_edit->setText(" {\"mode\": 1}");
    w->accept_save();
    EXPECT_EQ(shown_texts("warning"), std::vector<std::string>{"Uyarı: Açıklama '{' ile başlayamaz."});
    EXPECT_NE(w->result(), QDialog::Accepted);

    // A text set past the validator that does not read.
    w->desc_edit->clear();
    w->amount_edit->setText("1.234,5");
    prompter.shown.clear();
    w->accept_save();
    EXPECT_EQ(shown_texts("warning"), std::vector<std::string>{"Uyarı: Geçersiz tutar değeri: '1.234,5'."});
    EXPECT_NE(w->result(), QDialog::Accepted);
    // In a cash mode an unreadable amount also leaves get_data without a result, where the stock
    // modes turn an unreadable price into 0.0.
    EXPECT_FALSE(w->get_data());
    // The same window is used again: a refusal leaves it usable, and the corrected amount is
    // accepted.
    w->amount_edit->setText("1234,5");
    w->accept_save();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(w->get_data()->get("amount"), Value(1234.5));
}

// The row is never added by hand here: setting product and quantity creates it, and later
// quantities update it while it is the sole row.
TEST_F(QuickResult, TheFirstConsiderationRowFollowsTheStockLine) {
    auto w = window("ScrapPaidIn");
    w->product_combo->setCurrentText("Hurda 22");
    w->quantity_edit->setText("2,5");
    ASSERT_EQ(w->exchange_table->rowCount(), 1);
    // A scrap quantity is copied with three decimals, so "2,5" becomes "2,500"; the gold product
    // below gets the plain count "4".
    EXPECT_EQ(qobject_cast<QLineEdit*>(w->exchange_table->cellWidget(0, 0))->text(), "2,500");
    EXPECT_EQ(qobject_cast<QComboBox*>(w->exchange_table->cellWidget(0, 1))->currentText(), "Hurda 22");
    EXPECT_TRUE(prompter.shown.empty());
    // A quantity of 0 or an empty one leaves the row as it was.
    w->quantity_edit->setText("0");
    w->quantity_edit->clear();
    EXPECT_EQ(qobject_cast<QLineEdit*>(w->exchange_table->cellWidget(0, 0))->text(), "2,500");
    // With a second row the table is left alone.
    w->_add_exchange_row();
    w->quantity_edit->setText("7");
    EXPECT_EQ(qobject_cast<QLineEdit*>(w->exchange_table->cellWidget(0, 0))->text(), "2,500");

    // A gold product asks its details for row 1 at once.
    auto gold = window("ProductPaidIn");
    gold->product_combo->setCurrentText("Bilezik 22");
    // Queued before the quantity, because setting the quantity fills the row with the gold type
    // and prompts at once.
    answer_gold("30", "22");
    gold->quantity_edit->setText("4");
    ASSERT_EQ(gold->exchange_table->rowCount(), 1);
    EXPECT_EQ(qobject_cast<QLineEdit*>(gold->exchange_table->cellWidget(0, 0))->text(), "4");
    ASSERT_FALSE(prompter.shown.empty());
    // The karat prompt is the last one shown, so the gram is asked first, matching the order in
    // which answer_gold queues its texts.
    EXPECT_EQ(prompter.shown.back().text, "1. satır - 'Bilezik 22' için ayar girin:");
    const auto items = gold->get_exchange_items();
    ASSERT_TRUE(items);
    EXPECT_EQ(*items, (List{Map{{"amount", 4.0}, {"type", "Bilezik 22"}, {"gram", 30.0}, {"karat", "22"}}}));
}

}  // namespace
}  // namespace varnek::ui::quick::test

// The description of an account line: the bytes each posting family
// writes, the reading back, the mode families and the plain-text guard.

#include <gtest/gtest.h>

#include "core/json.h"
#include "modules/crm/ledger_description.h"

namespace varnek::crm::test {
namespace {

// The three members are written even when they are 0 or empty, so a piece without details still
// reaches the writer as a complete map.
Map piece(const std::string& barcode, double gram, const std::string& karat) {
    return Map{{"barcode", barcode}, {"gram", gram}, {"karat", karat}};
}

// The expected texts are compared byte for byte, so member order, spacing and number form are all
// part of the contract. A double keeps its fraction, as in 10.0, while the weight of a trade
// without pieces is the integer 0.
TEST(LedgerDescription, EachWriterFamilyWritesItsMembersInOrder) {
    struct Case {
        const char* name;
        std::string written;
        std::string expected;
    };
    // No pieces are given, yet main_total_gram, main_karats and barcodes are still written, as 0
    // and two empty lists.
    StockTradeLine scrap;
    scrap.mode = "ScrapPaidOut";
    scrap.product = "Hurda";
    scrap.quantity = 10;
    scrap.depot = "Merkez";
    scrap.exchange_items = {Map{{"amount", 25000.0}, {"type", "TRY"}}};

    StockTradeLine pieces;
    pieces.mode = "ProductPaidIn";
    pieces.product = "22";
    pieces.quantity = 3;
    pieces.depot = "Vitrin Şişli";
    pieces.note = "Ayşe'den";
    // The weights add up to 5.25 + 4.75 + 3 + 0 = 13. The karats are written once each and sorted,
    // but not trimmed, so " 22 " and "22" remain two entries. The fourth piece has no karat and
    // adds none, yet its barcode is listed.
    pieces.gold_details = {piece("B-1", 5.25, "22"), piece("B-2", 4.75, " 22 "), piece("B-3", 3, "14"),
                           piece("B-4", 0, "")};
    // This later value is the one that gets written: the text starts with "4.000" and main_qty is
    // 4.0.
    pieces.quantity = 4;

    // A pay-now line takes just the barcodes from its pieces; weight and karat do not appear in
    // the result. The sale flag selects "(Satış)" in the text, and without it the line reads
    // "(Alış)".
    PayNowLine sale;
    sale.mode = "ProductOut";
    sale.product = "Bilezik";
    sale.quantity = 2;
    sale.depot = "Merkez";
    sale.is_sale = true;
    sale.gold_details = {piece("B-7", 4, "22"), piece("B-8", 4, "22")};

    // A null depot is written as null rather than left out. The tax snapshot is the opposite: its
    // member exists only when one is set, as the sale above shows.
    PayNowLine taxed;
    taxed.mode = "ScrapIn";
    taxed.product = "Hurda";
    taxed.quantity = 12.5;
    taxed.depot = Value();
    taxed.tax_snapshot = Map{{"version", 2}, {"grand_total", 1180.0}};

    // One call produces both ends of the transfer. The two texts differ in main_desc and direction
    // alone; source_person and target_person stay the same on both, so either line names the whole
    // transfer.
    const TransferLines gold = transfer_descriptions("VirmanPayable", "Ali Veli", "Ayşe Kaya", "Bilezik", 2, 10,
                                                     "22", true);
    const std::vector<Case> cases = {
        {"stock trade without pieces", stock_trade_description(scrap),
         R"({"main_desc": "10.000 Hurda", "exchange_items": [{"amount": 25000.0, "type": "TRY"}], "mode": )"
         R"("ScrapPaidOut", "main_product": "Hurda", "main_qty": 10.0, "main_depot": "Merkez", )"
         R"("main_total_gram": 0, "main_karats": [], "barcodes": []})"},
        {"stock trade with pieces", stock_trade_description(pieces),
         R"({"main_desc": "4.000 22 Ayar (13.000 gr) - Ayşe'den", "exchange_items": [], "mode": "ProductPaidIn", )"
         R"("main_product": "22", "main_qty": 4.0, "main_depot": "Vitrin Şişli", "main_total_gram": 13.0, )"
         R"("main_karats": [" 22 ", "14", "22"], "barcodes": ["B-1", "B-2", "B-3", "B-4"]})"},
        {"pay-now sale", pay_now_description(sale),
         R"({"main_desc": "2.0 Bilezik (Satış) - Peşin", "mode": "ProductOut", "main_product": "Bilezik", )"
         R"("main_qty": 2.0, "main_depot": "Merkez", "barcodes": ["B-7", "B-8"]})"},
        {"pay-now purchase with taxes", pay_now_description(taxed),
         R"({"main_desc": "12.5 Hurda (Alış) - Peşin", "mode": "ScrapIn", "main_product": "Hurda", )"
         R"("main_qty": 12.5, "main_depot": null, "barcodes": [], "tax_snapshot": {"version": 2, )"
         R"("grand_total": 1180.0}})"},
        {"gold transfer, sender", gold.source,
         R"({"main_desc": "VİRMAN ÇIKIŞ -> Ayşe Kaya", "mode": "VirmanPayable", "asset_type": "Bilezik", )"
         R"("amount": 2.0, "gram": 10.0, "karat": "22", "direction": "outgoing_virman", "source_person": )"
         R"("Ali Veli", "target_person": "Ayşe Kaya"})"},
        {"gold transfer, receiver", gold.target,
         R"({"main_desc": "VİRMAN GİRİŞ <- Ali Veli", "mode": "VirmanPayable", "asset_type": "Bilezik", )"
         R"("amount": 2.0, "gram": 10.0, "karat": "22", "direction": "incoming_virman", "source_person": )"
         R"("Ali Veli", "target_person": "Ayşe Kaya"})"},
        {"exchange", exchange_description("ExchangePayable", "Dolar borcu TL'ye", {"USD", 100, 0, ""},
                                          {"TRY", 3500, 0, ""}),
         R"({"main_desc": "Dolar borcu TL'ye", "exchange_items": [{"type": "USD", "amount": 100.0, "account": )"
         R"(null, "side": "source"}, {"type": "TRY", "amount": 3500.0, "account": null, "side": "dest"}], )"
         R"("mode": "ExchangePayable"})"},
        {"exchange into gold", exchange_description("ExchangeReceivable", "", {"TRY", 0, 0, ""},
                                                    {"Bilezik", 1, 5, "22"}),
         R"({"main_desc": "", "exchange_items": [{"type": "TRY", "amount": 0.0, "account": null, "side": )"
         R"("source"}, {"type": "Bilezik", "amount": 1.0, "account": null, "side": "dest", "gram": 5.0, )"
         R"("karat": "22"}], "mode": "ExchangeReceivable"})"},
    };
    // Besides the exact bytes, each text has to be accepted by the reader, which keeps the writers
    // and read_description in step.
    for (const Case& c : cases) {
        EXPECT_EQ(c.written, c.expected) << c.name;
        EXPECT_TRUE(read_description(c.written).has_value()) << c.name;
    }
}

// A transfer is written as JSON only with the gold flag, a weight and a karat together. Each case
// lacks at least one of them: the Çeyrek row has 10 grams and 22 karat, but its flag is false, so
// both ends get the plain text.
TEST(LedgerDescription, TransfersOfMoneyOrOfGoldWithoutDetailsArePlainText) {
    struct Case {
        const char* asset;
        double gram;
        const char* karat;
        bool gold;
    };
    for (const Case& c : {Case{"USD", 0, "", false}, Case{"Bilezik", 0, "22", true}, Case{"Bilezik", 10, "", true},
                          Case{"Çeyrek", 10, "22", false}}) {
        const TransferLines lines =
            transfer_descriptions("VirmanReceivable", "Ali", "Veli", c.asset, 5, c.gram, c.karat, c.gold);
        EXPECT_EQ(lines.source, "VİRMAN ÇIKIŞ -> Veli") << c.asset;
        EXPECT_EQ(lines.target, "VİRMAN GİRİŞ <- Ali") << c.asset;
    }
    // A gold side with a weight but no purity carries neither.
    EXPECT_EQ(exchange_description("ExchangePayable", "", {"Bilezik", 1, 5, ""}, {"TRY", 1, 0, ""}),
              R"({"main_desc": "", "exchange_items": [{"type": "Bilezik", "amount": 1.0, "account": null, "side": )"
              R"("source"}, {"type": "TRY", "amount": 1.0, "account": null, "side": "dest"}], "mode": )"
              R"("ExchangePayable"})");
}

// Reading allows blanks and line breaks before the brace, but the rest must be one complete
// object: text in front of it, a broken body or words after the closing brace make the whole
// description plain text.
TEST(LedgerDescription, ReadingTellsJsonFromPlainText) {
    EXPECT_EQ(read_description("  \n{\"mode\": \"CashIn\"}")->get("mode"), Value("CashIn"));
    for (const Value& plain : {Value(), Value(""), Value("Nakit tahsilat"), Value("x{\"mode\": \"CashIn\"}"),
                               Value("{bozuk"), Value("{\"mode\": 1} fazla")})
        EXPECT_FALSE(read_description(plain).has_value()) << plain.to_text();
    // This check looks no further than the first character that is not blank, so " {" passes
    // although read_description could not parse it.
    EXPECT_TRUE(is_json_description(" {"));
    EXPECT_FALSE(is_json_description("a {"));
}

// The guard hands back a message when the text must be refused and no value when it may be stored.
// Leading blanks do not hide a brace, a brace later in the text is harmless, and an empty
// description is allowed.
TEST(LedgerDescription, ATypedPlainDescriptionMayNotReadAsJson) {
    EXPECT_EQ(plain_description_refusal("  {\"mode\": \"ProductIn\"}"), std::string("Açıklama '{' ile başlayamaz."));
    EXPECT_FALSE(plain_description_refusal("Ödeme {fiş 12}").has_value());
    EXPECT_FALSE(plain_description_refusal("").has_value());
}

// The order of the tests matters because the names overlap. "ProductPaidOut" also ends in "Out",
// so the consideration test must come before the outgoing one, and "ZiynetScrap" names two kinds,
// of which Ziynet wins. "Product" is the fallback kind: cash modes and the empty mode get it too,
// so callers need is_stock_mode to know whether goods are involved.
TEST(LedgerDescription, ModeFamiliesAreTestedInTheFixedOrder) {
    struct Case {
        const char* mode;
        ModeAction action;
        const char* kind;
        bool stock;
        bool consideration;
    };
    const Case cases[] = {
        {"ProductPaidOut", ModeAction::ConsiderationExit, "Product", true, true},
        {"ZiynetPaidIn", ModeAction::ConsiderationEntry, "Ziynet", true, true},
        {"ScrapOut", ModeAction::Outgoing, "Scrap", true, false},
        {"Ziynet Sale (POS)", ModeAction::Outgoing, "Ziynet", true, false},
        {"CashPaidIn", ModeAction::ConsiderationEntry, "Product", false, true},
        {"ProductIn", ModeAction::Incoming, "Product", true, false},
        {"Scrap Purchase (POS)", ModeAction::Incoming, "Scrap", true, false},
        {"ZiynetScrap", ModeAction::None, "Ziynet", true, false},
        {"", ModeAction::None, "Product", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mode_action(c.mode), c.action) << c.mode;
        EXPECT_EQ(stock_kind_of_mode(c.mode), c.kind) << c.mode;
        EXPECT_EQ(is_stock_mode(c.mode), c.stock) << c.mode;
        EXPECT_EQ(is_consideration_mode(c.mode), c.consideration) << c.mode;
    }
    EXPECT_TRUE(is_cash_mode("CashPaidOut"));
    // The bare word is not enough; a cash mode needs a direction or a similar ending after it.
    EXPECT_FALSE(is_cash_mode("Cash"));
    EXPECT_TRUE(is_transfer_mode("VirmanReceivable"));
    EXPECT_TRUE(is_exchange_mode("ExchangePayable"));
    EXPECT_TRUE(is_counter_sale_mode("Product Sale (POS)"));
}

// The suffix "Ayar" is added when a Product mode has a name made of digits. Outer blanks are
// trimmed, so "  22 " becomes "22 Ayar", and an inner blank does not stop the match. A decimal
// mark does, so "22,5" stays as it is, and so does a bare number in a Ziynet mode.
TEST(LedgerDescription, ProductLabelMarksABareKaratOfGoldProducts) {
    struct Case {
        Value product;
        const char* mode;
        const char* label;
    };
    const Case cases[] = {
        {"22", "ProductIn", "22 Ayar"},  {"  22 ", "ProductIn", "22 Ayar"}, {"22", "ZiynetIn", "22"},
        {"22,5", "ProductIn", "22,5"},   {"22.5", "ProductIn", "22.5"},     {"2 2", "ProductOut", "2 2 Ayar"},
        {"Bilezik", "ProductIn", "Bilezik"}, {Value(), "ProductIn", ""},    {"", "ProductIn", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(main_product_label(c.product, c.mode), c.label) << c.product.to_text();
}

// When a text has both marks, the last one is the decimal mark and the other is dropped:
// "1.234,56" gives 1234.56 and " 1,234.5 " gives 1234.5. A lone comma counts as decimal. The
// second argument is returned for unreadable text and for null.
TEST(LedgerDescription, TolerantNumbersAndTexts) {
    EXPECT_EQ(safe_to_float(Value("1.234,56")), 1234.56);
    EXPECT_EQ(safe_to_float(Value(" 1,234.5 ")), 1234.5);
    EXPECT_EQ(safe_to_float(Value("2,5")), 2.5);
    EXPECT_EQ(safe_to_float(Value("abc"), -1.0), -1.0);
    EXPECT_EQ(safe_to_float(Value(), 7.0), 7.0);
    EXPECT_EQ(safe_to_float(Value(true)), 1.0);
    // A numeric 0 becomes an empty text, while real text keeps its outer blanks, so a caller that
    // needs it trimmed has to do that itself.
    EXPECT_EQ(normalize_text(Value(0)), "");
    EXPECT_EQ(normalize_text(Value(" a ")), " a ");
}

}  // namespace
}  // namespace varnek::crm::test

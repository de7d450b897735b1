// The field tables of the 21 record types, in declaration order.

#include "core/db/records.h"

#include "core/config/constants.h"

namespace varnek::db::records {
namespace {

using K = FieldKind;
using D = DefaultKind;

// The null here is just a filler: make throws for a missing required field before any default is
// asked for.
FieldSpec required(const char* name, K kind = K::Text) { return {name, kind, D::Required, Value()}; }
// The common base of the text, real, flag and optional_text helpers, which differ in kind and
// default value.
FieldSpec fixed(const char* name, Value v, K kind) { return {name, kind, D::Fixed, std::move(v)}; }
FieldSpec text(const char* name, const char* v = "") { return fixed(name, v, K::Text); }
// The default is a floating 0.0, so an amount left out still reads as a number.
FieldSpec real(const char* name) { return fixed(name, 0.0, K::Real); }
FieldSpec flag(const char* name, bool v) { return fixed(name, v, K::Boolean); }
// Defaults to null where text() defaults to "", so code testing for a missing value must know
// which helper declared the field.
FieldSpec optional_text(const char* name) { return fixed(name, Value(), K::OptionalText); }
// Stores the rule, not a value; the value is worked out each time a record is made.
FieldSpec computed(const char* name, D rule, K kind = K::Text) { return {name, kind, rule, Value()}; }
FieldSpec id() { return computed("id", D::NewId); }
FieldSpec created() { return computed("created_at", D::IsoNow); }
FieldSpec updated() { return computed("updated_at", D::IsoNow); }
// Stays "" unless the creator passes profile_id; making a record does not look up the open
// profile.
FieldSpec profile() { return text("profile_id"); }

// The object is never deleted, so a record's type pointer holds even while static objects are
// destroyed at exit. RecordType cannot be copied, hence the reference.
const RecordType& make_type(const char* name, std::vector<FieldSpec> fields) {
    // Record types live for the whole process; records point at them.
    return *new RecordType(name, std::move(fields));
}

// Card and cash accounts share this table and differ in the default of "type", which a creator can
// still override.
std::vector<FieldSpec> account_fields(const char* type) {
    return {required("name"), text("type", type), id(), created(), updated(), profile()};
}

}  // namespace

// The function-local static is built on the first call, once even if threads race, and later calls
// return the same object. Record equality depends on this, as it compares type pointers. The same
// pattern serves each type below.
const RecordType& Category() {
    static const RecordType& t = make_type("Category", {required("name"), profile(), id()});
    return t;
}

// The product name is enough to make one; prices, weight and fee start at 0.0 and the three
// currencies at "TRY". The category text and category_id are separate fields: leaving both out
// gives "Altin" and null.
const RecordType& ProductDefinition() {
    static const RecordType& t = make_type(
        "ProductDefinition",
        {required("product_name"), text("category", "Altin"), text("barcode"), text("karat_purity"),
         real("workmanship_fee"), text("workmanship_currency", "TRY"), real("default_purchase_price"),
         real("default_sale_price"), text("purchase_currency", "TRY"), text("sale_currency", "TRY"),
         flag("is_active", true), real("default_weight_gr"), text("stock_type", "Product"), id(), created(),
         updated(), profile(), optional_text("category_id")});
    return t;
}

// The rate has no default, so a zero rate must be stated as 0 and cannot arise from forgetting it.
const RecordType& TaxDefinition() {
    static const RecordType& t = make_type(
        "TaxDefinition", {required("name"), required("rate", K::Real), required("type"), optional_text("country"),
                          flag("active", true), id(), created(), updated(), profile()});
    return t;
}

// Holds no list of taxes itself; TaxProfileItem carries the tax_profile_id and tax_id pair.
const RecordType& TaxProfile() {
    static const RecordType& t =
        make_type("TaxProfile", {required("name"), text("description"), id(), created(), updated(), profile()});
    return t;
}

// Items made without a priority all get 0, so they tie when ordered by it.
const RecordType& TaxProfileItem() {
    static const RecordType& t = make_type(
        "TaxProfileItem", {required("tax_profile_id"), required("tax_id"), fixed("priority", 0, K::Integer),
                           flag("enabled_by_default", true), id(), created(), updated(), profile()});
    return t;
}

// The three totals are stored as given: make does not check that a subtotal of 100 and tax of 20
// come with a grand total of 120. There is no updated_at field.
const RecordType& TaxApplication() {
    static const RecordType& t = make_type(
        "TaxApplication",
        {required("source_table"), required("source_id"), required("subtotal", K::Real),
         required("tax_total", K::Real), required("grand_total", K::Real), required("currency"),
         computed("snapshot_json", D::EmptyMap, K::Map), id(), created(), profile()});
    return t;
}

// The timestamps use a space between date and time where the other types' ISO form has "T". A
// space sorts before "T", so comparing the two forms as text gives a wrong order within the same
// day.
const RecordType& Person() {
    static const RecordType& t = make_type(
        "Person", {required("full_name"), text("phone_number"), text("address"), text("notes"), id(), profile(),
                   computed("created_at", D::SecondsNow), computed("updated_at", D::SecondsNow)});
    return t;
}

// The quantity must be given, while the weight in quantity_gr falls back to 0.0. The depot is held
// by name, not by id.
const RecordType& StockItem() {
    static const RecordType& t = make_type(
        "StockItem", {required("item_type"), required("quantity", K::Real), required("depot_name"),
                      text("stock_type", "Product"), real("purchase_price_base"), text("unique_barcode"),
                      real("quantity_gr"), id(), created(), updated(), profile()});
    return t;
}

// All eight fields up to the description are required, so a movement without a description has to
// pass "" explicitly. There is no updated_at field.
const RecordType& StockMovement() {
    static const RecordType& t = make_type(
        "StockMovement",
        {required("date"), required("item_type"), required("product_name"), required("operation_type"),
         required("quantity", K::Real), required("source"), required("destination"), required("description"),
         text("user", "Admin"), id(), created(), profile()});
    return t;
}

// The fields about selling have defaults, so a record can be made at purchase with is_sold false
// and a sell_price of 0.0, then completed later with set. Each record gets a movements list of its
// own.
const RecordType& BarcodeHistory() {
    static const RecordType& t = make_type(
        "BarcodeHistory",
        {required("barcode"), required("product_type"), required("gram", K::Real), required("karat"),
         text("buy_date"), text("buy_from"), real("buy_price"), text("buy_method"), flag("is_sold", false),
         text("sell_date"), text("sell_to"), real("sell_price"), text("sell_method"),
         computed("movements", D::EmptyList, K::List), id(), created(), updated(), profile()});
    return t;
}

// No conversion happens here: the creator supplies both the original and the base amount. A
// missing person or related id reads as null, a missing account_id as "".
const RecordType& FinancialTransaction() {
    static const RecordType& t = make_type(
        "FinancialTransaction",
        {required("transaction_date"), required("transaction_type"), required("original_amount", K::Real),
         required("currency"), required("base_amount", K::Real), text("description"),
         optional_text("person_full_name"), optional_text("related_id"), text("account_id"), id(), created(),
         updated(), profile()});
    return t;
}

// Money and product quantities both default to 0.0, so the creator fills in those that apply to
// the debt. The status text and is_paid are independent fields; setting one leaves the other as it
// was, and a caller closing a debt must set both.
const RecordType& DebtRecord() {
    static const RecordType& t = make_type(
        "DebtRecord",
        {required("record_type"), required("person_full_name"), required("transaction_date"),
         required("debt_type"), real("original_amount"), text("currency", config::BASE_CURRENCY),
         real("total_amount_base"), optional_text("product_type"), real("product_quantity"), text("description"),
         text("status", "Active"), real("paid_amount_base"), real("paid_quantity"), id(),
         optional_text("due_date"), flag("is_paid", false), optional_text("payment_date"), created(), updated(),
         profile(), text("person_id")});
    return t;
}

// The fee may be left out and then is 0.0 in the configured base currency. An unset delivery_date
// is "", not null.
const RecordType& RepairRecord() {
    static const RecordType& t = make_type(
        "RepairRecord",
        {required("customer_full_name"), required("product_description"), required("complaint_request"),
         required("receipt_date"), real("estimated_fee"), text("fee_currency", config::BASE_CURRENCY),
         text("status", "Received"), text("delivery_date"), text("notes"), id(), created(), updated(), profile(),
         text("person_id")});
    return t;
}

// Leaving products_sold out throws, but an empty list passes, because make tests presence and not
// content.
const RecordType& Sale() {
    static const RecordType& t = make_type(
        "Sale", {required("sale_date"), required("customer_full_name"), required("products_sold", K::List),
                 required("total_amount", K::Real), required("currency"), required("payment_method"), id(),
                 created(), updated(), profile(), text("person_id")});
    return t;
}

// Although its fields match CashAccount's, this is a distinct type, so a card record never equals
// a cash record.
const RecordType& CardAccount() {
    static const RecordType& t = make_type("CardAccount", account_fields("card"));
    return t;
}

const RecordType& CashAccount() {
    static const RecordType& t = make_type("CashAccount", account_fields("cash"));
    return t;
}

const RecordType& Depot() {
    static const RecordType& t = make_type("Depot", {required("name"), id(), created(), updated(), profile()});
    return t;
}

// Starts as "Pending". The amount stands in its own currency only, with no base amount beside it.
const RecordType& ScheduledTransaction() {
    static const RecordType& t = make_type(
        "ScheduledTransaction",
        {required("due_date"), required("transaction_type"), required("amount", K::Real), required("currency"),
         required("description"), required("target"), optional_text("person_full_name"),
         text("status", "Pending"), id(), created(), updated(), profile()});
    return t;
}

// Debt and credit are two separate amounts, both 0.0 unless given, so an event need name just the
// side it changes. There is no updated_at field.
const RecordType& CustomerHistoryEvent() {
    static const RecordType& t = make_type(
        "CustomerHistoryEvent",
        {required("person_full_name"), required("event_date"), required("event_type"), required("description"),
         real("debt_original"), real("credit_original"), optional_text("currency"), optional_text("related_id"),
         real("transaction_amount"), id(), created(), profile(), text("person_id")});
    return t;
}

// The stages are copied into each definition as a new list, so one service's stages can be edited
// without touching another's. No timestamps are kept.
const RecordType& ServiceDefinition() {
    static const RecordType& t = make_type(
        "ServiceDefinition", {required("name"), computed("custom_columns", D::EmptyList, K::List),
                              computed("stages", D::StageList, K::List), id(), profile()});
    return t;
}

// The status must be given and is not checked against the stages of the service definition.
// start_date defaults to today as day-first text, a form parse_date_value can read back.
const RecordType& ServiceJob() {
    static const RecordType& t = make_type(
        "ServiceJob", {required("service_def_id"), required("customer_name"), required("description"),
                       required("status"), required("fee", K::Real), required("currency"),
                       computed("dynamic_data", D::EmptyMap, K::Map), computed("start_date", D::Today),
                       text("delivery_date"), id(), profile()});
    return t;
}

// The first call builds whichever types are not built yet. The list is kept by hand, so a new type
// must be added here as well, at its place in the declaration order.
const std::vector<const RecordType*>& all() {
    static const std::vector<const RecordType*> types{
        &Category(),      &ProductDefinition(),    &TaxDefinition(),        &TaxProfile(),
        &TaxProfileItem(), &TaxApplication(),      &Person(),               &StockItem(),
        &StockMovement(), &BarcodeHistory(),       &FinancialTransaction(), &DebtRecord(),
        &RepairRecord(),  &Sale(),                 &CardAccount(),          &CashAccount(),
        &Depot(),         &ScheduledTransaction(), &CustomerHistoryEvent(), &ServiceDefinition(),
        &ServiceJob()};
    return types;
}

}  // namespace varnek::db::records

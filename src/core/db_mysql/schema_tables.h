#pragma once
// The table definitions of the schema, as data. Each table keeps its
// column and key lines as the server must receive them; the CREATE
// statement around them (and the extra lookup indexes below) is added by
// create_table_statement, so every table ends the same way.

#include <string>
#include <string_view>
#include <vector>

namespace varnek::db {

struct TableDefinition {
    std::string_view name;
    // Column and key lines, comma separated, without the enclosing
    // parentheses.
    std::string_view body;
};

// A secondary index that the later readers of a growing table rely on
// (reads by profile, kind, barcode, person, account or date). Declared in
// the CREATE statement of a new table and added to older databases by the
// migrations.
struct LookupIndex {
    std::string_view table;
    std::string_view name;
    std::string_view columns;  // e.g. "profile_id, barcode"
};

// The 33 tables in creation order: every table a foreign key names comes
// before the table that names it.
const std::vector<TableDefinition>& schema_tables();

// The lookup indexes, in the order the migrations add them.
const std::vector<LookupIndex>& lookup_indexes();

// "CREATE TABLE IF NOT EXISTS <name> (...) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;"
std::string create_table_statement(const TableDefinition& table);

// The definitions by area; schema_tables() puts them in creation order.
namespace tables {
// Profiles, settings, users, audit, synchronisation, agenda.
extern const TableDefinition profiles, app_settings, users, user_permissions, user_access_scopes,
    audit_logs, local_sync_queue, deleted_profiles, sync_state, sync_profile_state, conflict_logs,
    agenda_notes;
// Stock and money.
extern const TableDefinition depots, categories, product_definitions, stock_items, barcode_history,
    stock_movements, financial_accounts, financial_transactions, scheduled_transactions;
// Customers, sales, documents, taxes, services and repairs.
extern const TableDefinition document_counters, persons, sales, taxes, tax_profiles,
    tax_profile_items, tax_applications, debt_records, customer_history_events, repair_records,
    service_definitions, service_jobs;
}  // namespace tables

}  // namespace varnek::db

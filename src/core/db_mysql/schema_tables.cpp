#include "core/db_mysql/schema_tables.h"

namespace varnek::db {

const std::vector<TableDefinition>& schema_tables() {
    using namespace tables;
    static const std::vector<TableDefinition> all{
        profiles,          app_settings,           document_counters,       users,
        user_permissions,  user_access_scopes,     depots,                  categories,
        persons,           product_definitions,    stock_items,             barcode_history,
        stock_movements,   financial_accounts,     financial_transactions,  sales,
        taxes,             tax_profiles,           tax_profile_items,       tax_applications,
        debt_records,      customer_history_events, repair_records,         scheduled_transactions,
        service_definitions, audit_logs,           service_jobs,            local_sync_queue,
        deleted_profiles,  sync_state,             sync_profile_state,      conflict_logs,
        agenda_notes,
    };
    return all;
}

const std::vector<LookupIndex>& lookup_indexes() {
    static const std::vector<LookupIndex> all{
        // Pages and look-ups of one stock kind, barcode look-ups and the
        // barcode-prefix search of a kind.
        {"stock_items", "idx_stock_profile_type_barcode", "profile_id, stock_type, unique_barcode"},
        // A kind's page and its exact total: the profile's live rows of
        // that kind, in key order (the primary key ends every entry).
        {"stock_items", "idx_stock_page", "profile_id, stock_type, is_deleted"},
        // The stock report of one depot, and a kind's page and exact total
        // narrowed to one depot, read on the index alone.
        {"stock_items", "idx_stock_depot_page", "profile_id, stock_type, depot_id, is_deleted"},
        // The stock page's list: a kind's live rows in item, depot and
        // creation order. No column a sale or purchase changes is in it, so
        // their row locks stay where they were.
        {"stock_items", "idx_stock_list", "profile_id, stock_type, is_deleted, item_type_name, depot_id, created_at, id"},
        // A kind's movement log, newest first, one day of it by range.
        {"stock_movements", "idx_moves_profile_type_date", "profile_id, item_type, date"},
        // The life history of one barcoded piece.
        {"barcode_history", "idx_barcode_history_profile_barcode", "profile_id, barcode"},
        // The pieces written to since a day: the candidates of that day's
        // sold list.
        {"barcode_history", "idx_barcode_history_profile_updated", "profile_id, updated_at"},
        // An account's transactions, balances and date ranges.
        {"financial_transactions", "idx_trans_account_profile_date", "account_id, profile_id, transaction_date"},
        // An account's newest transactions (the dashboard).
        {"financial_transactions", "idx_trans_account_profile_created", "account_id, profile_id, created_at"},
        // A person's account lines, whole or by date range.
        {"customer_history_events", "idx_hist_profile_person_date", "profile_id, person_full_name, event_date"},
        // The pages and totals of the profile's live rows.
        {"financial_transactions", "idx_trans_page", "profile_id, is_deleted"},
        {"sales", "idx_sales_page", "profile_id, is_deleted"},
        // The sales of a date range (the profit report).
        {"sales", "idx_sales_profile_date", "profile_id, sale_date"},
        {"debt_records", "idx_debt_page", "profile_id, is_deleted"},
        // A person's open debts.
        {"debt_records", "idx_debt_profile_person", "profile_id, person_full_name"},
        // The name list, the search and the look-up of a person by name.
        {"persons", "idx_persons_profile_name", "profile_id, full_name"},
        // The job list of one service type (and its foreign key).
        {"service_jobs", "idx_servjob_def_profile", "service_def_id, profile_id"},
        // The tax ledger: a profile's newest applications.
        {"tax_applications", "idx_tax_app_profile_created", "profile_id, created_at"},
        // The pending plans read at every opening of a profile.
        {"scheduled_transactions", "idx_st_profile_status", "profile_id, status, is_deleted"},
        // The unpaid debts falling due in a window of days.
        {"debt_records", "idx_debt_profile_unpaid_due", "profile_id, is_paid, is_deleted, due_date"},
    };
    return all;
}

std::string create_table_statement(const TableDefinition& table) {
    std::string sql = "CREATE TABLE IF NOT EXISTS ";
    sql += table.name;
    sql += " (";
    sql += table.body;
    for (const auto& index : lookup_indexes()) {
        if (index.table != table.name) continue;
        sql += ",\n    INDEX ";
        sql += index.name;
        sql += " (";
        sql += index.columns;
        sql += ")";
    }
    sql += "\n) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;";
    return sql;
}

}  // namespace varnek::db

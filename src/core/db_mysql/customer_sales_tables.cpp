// Customers and suppliers with their debts and account lines, counter
// sales and document numbers, taxes, service types and jobs, repairs.

#include "core/db_mysql/schema_tables.h"

namespace varnek::db::tables {

// The unique key gives each profile one counter per document type, so two profiles can both stand
// at last_no 7 for the same type. A new row starts at 0.
constexpr TableDefinition document_counters{"document_counters", R"(
    id CHAR(36) PRIMARY KEY,
    profile_id CHAR(36) NOT NULL,
    doc_type VARCHAR(20) NOT NULL,
    last_no INT NOT NULL DEFAULT 0,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    updated_at DATETIME DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,
    UNIQUE KEY uniq_doc_counter (profile_id, doc_type),
    CONSTRAINT fk_doc_counter_profiles FOREIGN KEY (profile_id) REFERENCES profiles(id) ON DELETE CASCADE)"};

// Rows flagged is_deleted still reference their profile, so RESTRICT blocks deleting the profile
// until they are physically removed.
constexpr TableDefinition persons{"persons", R"(
    id CHAR(36) PRIMARY KEY,
    profile_id CHAR(36),
    full_name VARCHAR(150),
    phone_number VARCHAR(50),
    address TEXT,
    notes TEXT,
    is_deleted TINYINT(1) DEFAULT 0,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    updated_at DATETIME DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,
    CONSTRAINT fk_persons_profiles FOREIGN KEY (profile_id) REFERENCES profiles(id) ON DELETE RESTRICT)"};

// The customer is stored as a name, with no link to persons, so renaming a person leaves past
// sales unchanged. DECIMAL(19, 4) keeps 15 digits before the point and 4 after it: an exact
// 12.34567 is stored as 12.3457.
constexpr TableDefinition sales{"sales", R"(
    id CHAR(36) PRIMARY KEY,
    profile_id CHAR(36),
    sale_date DATE,
    customer_full_name VARCHAR(150),
    total_amount DECIMAL(19, 4) DEFAULT 0,
    currency VARCHAR(10),
    payment_method_summary TEXT,
    products_json LONGTEXT,
    is_deleted TINYINT(1) DEFAULT 0,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    updated_at DATETIME DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,
    CONSTRAINT fk_sales_profiles FOREIGN KEY (profile_id) REFERENCES profiles(id) ON DELETE RESTRICT)"};

// The note after the type column is part of the SQL text, not a C++ comment. It ends at the line
// break, so joining these lines into one would comment out the rest of the statement. The server
// does not enforce the two values named there; code that writes a type must keep to them.
constexpr TableDefinition taxes{"taxes", R"(
    id CHAR(36) PRIMARY KEY,
    profile_id CHAR(36) NOT NULL,
    name VARCHAR(120) NOT NULL,
    rate DECIMAL(19, 4) NOT NULL DEFAULT 0,
    type VARCHAR(10) NOT NULL, -- 'percent' | 'fixed'
    country VARCHAR(2) DEFAULT NULL,
    active TINYINT(1) DEFAULT 1,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    updated_at DATETIME DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,
    INDEX idx_taxes_profile (profile_id),
    CONSTRAINT fk_taxes_profiles FOREIGN KEY (profile_id) REFERENCES profiles(id) ON DELETE CASCADE)"};

// Deleting one of these rows also deletes its lines in tax_profile_items, but leaves the taxes
// those lines point to.
constexpr TableDefinition tax_profiles{"tax_profiles", R"(
    id CHAR(36) PRIMARY KEY,
    profile_id CHAR(36) NOT NULL,
    name VARCHAR(120) NOT NULL,
    description TEXT,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    updated_at DATETIME DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,
    INDEX idx_tax_profiles_profile (profile_id),
    CONSTRAINT fk_tax_profiles_profiles FOREIGN KEY (profile_id) REFERENCES profiles(id) ON DELETE CASCADE)"};

// Links taxes to tax profiles, each tax at most once per tax profile. The two links act
// differently on deletion: removing the tax profile removes its lines, while removing a tax is
// refused as long as a line uses it. profile_id is stored here as well, so lines can be found by
// profile without a join.
constexpr TableDefinition tax_profile_items{"tax_profile_items", R"(
    id CHAR(36) PRIMARY KEY,
    profile_id CHAR(36) NOT NULL,
    tax_profile_id CHAR(36) NOT NULL,
    tax_id CHAR(36) NOT NULL,
    priority INT NOT NULL DEFAULT 0,
    enabled_by_default TINYINT(1) DEFAULT 1,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    updated_at DATETIME DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,
    UNIQUE KEY uniq_profile_tax (tax_profile_id, tax_id),
    INDEX idx_tax_profile_items_profile (profile_id),
    CONSTRAINT fk_tax_profile_items_profiles FOREIGN KEY (profile_id) REFERENCES profiles(id) ON DELETE CASCADE,
    CONSTRAINT fk_tax_profile_items_profile FOREIGN KEY (tax_profile_id) REFERENCES tax_profiles(id) ON DELETE CASCADE,
    CONSTRAINT fk_tax_profile_items_tax FOREIGN KEY (tax_id) REFERENCES taxes(id) ON DELETE RESTRICT)"};

// source_table and source_id together name the taxed row. As the table varies from row to row, no
// foreign key can guard the pair, and deleting the source leaves this row behind. The index on the
// pair serves the look-up from a source row, but it is not unique, so one source may have several
// rows.
constexpr TableDefinition tax_applications{"tax_applications", R"(
    id CHAR(36) PRIMARY KEY,
    source_table VARCHAR(60) NOT NULL,
    source_id CHAR(36) NOT NULL,
    profile_id CHAR(36) NOT NULL,
    subtotal DECIMAL(19, 4) NOT NULL DEFAULT 0,
    tax_total DECIMAL(19, 4) NOT NULL DEFAULT 0,
    grand_total DECIMAL(19, 4) NOT NULL DEFAULT 0,
    currency VARCHAR(10) NOT NULL,
    snapshot_json LONGTEXT,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    INDEX idx_tax_app_source (source_table, source_id),
    INDEX idx_tax_app_profile (profile_id),
    CONSTRAINT fk_tax_app_profiles FOREIGN KEY (profile_id) REFERENCES profiles(id) ON DELETE CASCADE)"};

// person_id has no foreign key, so the server accepts an id without a matching person, and the
// copied name stays readable if the person's row goes. Amounts and quantities have separate paid
// columns, both starting at 0. The server does not tie is_paid, status and the paid columns
// together, so code that changes one must keep the others in step.
constexpr TableDefinition debt_records{"debt_records", R"(
    id CHAR(36) PRIMARY KEY,
    profile_id CHAR(36),
    person_id CHAR(36),
    person_full_name VARCHAR(150),
    record_type VARCHAR(20),
    transaction_date DATE,
    debt_category VARCHAR(20),
    original_amount DECIMAL(19, 4) DEFAULT 0,
    currency VARCHAR(10),
    total_amount_base DECIMAL(19, 4) DEFAULT 0,
    product_name VARCHAR(150),
    product_quantity DECIMAL(19, 4) DEFAULT 0,
    description TEXT,
    status VARCHAR(20) DEFAULT 'Active',
    due_date DATE,
    is_paid TINYINT(1) DEFAULT 0,
    paid_amount_base DECIMAL(19, 4) DEFAULT 0,
    paid_quantity DECIMAL(19, 4) DEFAULT 0,
    payment_date DATE,
    is_deleted TINYINT(1) DEFAULT 0,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    updated_at DATETIME DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,
    CONSTRAINT fk_debt_profiles FOREIGN KEY (profile_id) REFERENCES profiles(id) ON DELETE RESTRICT)"};

// Debt and credit sit in separate columns that default to 0, so a line that gives just one of them
// leaves the other at zero rather than null. related_id has no foreign key and no column naming
// its table; the server checks nothing about it.
constexpr TableDefinition customer_history_events{"customer_history_events", R"(
    id CHAR(36) PRIMARY KEY,
    profile_id CHAR(36),
    person_id CHAR(36),
    person_full_name VARCHAR(150),
    event_date DATETIME,
    event_type VARCHAR(100),
    description TEXT,
    debt_original DECIMAL(19, 4) DEFAULT 0,
    credit_original DECIMAL(19, 4) DEFAULT 0,
    currency VARCHAR(20),
    transaction_amount DECIMAL(19, 4) DEFAULT 0,
    related_id CHAR(36),
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    CONSTRAINT fk_hist_profiles FOREIGN KEY (profile_id) REFERENCES profiles(id) ON DELETE RESTRICT)"};

// The customer is held by name alone, so a repair needs no row in persons. status has no default:
// an insert that omits it stores null.
constexpr TableDefinition repair_records{"repair_records", R"(
    id CHAR(36) PRIMARY KEY,
    profile_id CHAR(36),
    customer_full_name VARCHAR(150),
    product_description TEXT,
    complaint_request TEXT,
    receipt_date DATE,
    estimated_fee DECIMAL(19, 4) DEFAULT 0,
    fee_currency VARCHAR(10),
    status VARCHAR(50),
    delivery_date DATE,
    notes TEXT,
    is_deleted TINYINT(1) DEFAULT 0,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    updated_at DATETIME DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,
    CONSTRAINT fk_repair_profiles FOREIGN KEY (profile_id) REFERENCES profiles(id) ON DELETE RESTRICT)"};

// The services component adds stages_json itself when it is missing.
constexpr TableDefinition service_definitions{"service_definitions", R"(
    id CHAR(36) PRIMARY KEY,
    profile_id CHAR(36),
    name VARCHAR(100),
    custom_columns_json LONGTEXT,
    CONSTRAINT fk_servdef_profiles FOREIGN KEY (profile_id) REFERENCES profiles(id) ON DELETE RESTRICT)"};

// Deleting a service definition deletes its jobs too, whatever their status. Deleting the profile
// is refused while jobs or definitions still reference it. There is no is_deleted flag here, so a
// removed job is really gone.
constexpr TableDefinition service_jobs{"service_jobs", R"(
    id CHAR(36) PRIMARY KEY,
    profile_id CHAR(36),
    service_def_id CHAR(36),
    customer_name VARCHAR(150),
    description TEXT,
    status VARCHAR(50),
    fee DECIMAL(19, 4) DEFAULT 0,
    currency VARCHAR(10),
    start_date DATE,
    delivery_date DATE,
    dynamic_data_json LONGTEXT,
    CONSTRAINT fk_servjob_profiles FOREIGN KEY (profile_id) REFERENCES profiles(id) ON DELETE RESTRICT,
    CONSTRAINT fk_servjob_def FOREIGN KEY (service_def_id) REFERENCES service_definitions(id) ON DELETE CASCADE)"};

}  // namespace varnek::db::tables

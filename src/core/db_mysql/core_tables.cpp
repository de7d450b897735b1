// Profiles, settings, users and their rights, the audit log, the agenda
// notes and the synchronisation bookkeeping.

#include "core/db_mysql/schema_tables.h"

namespace varnek::db::tables {

// The unique name also counts rows flagged is_deleted, so a soft-deleted profile keeps its name
// taken until the row itself goes.
constexpr TableDefinition profiles{"profiles", R"(
    id CHAR(36) PRIMARY KEY,
    name VARCHAR(100) NOT NULL UNIQUE,
    is_active TINYINT(1) DEFAULT 1,
    is_deleted TINYINT(1) DEFAULT 0,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    updated_at DATETIME DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP)"};

// The pair key allows one value per setting and profile, so writing a setting again has to update
// or replace the row.
constexpr TableDefinition app_settings{"app_settings", R"(
    profile_id CHAR(36),
    setting_key VARCHAR(100),
    setting_value LONGTEXT,
    setting_type VARCHAR(20),
    PRIMARY KEY (profile_id, setting_key),
    CONSTRAINT fk_settings_profiles FOREIGN KEY (profile_id) REFERENCES profiles(id) ON DELETE CASCADE)"};

// RESTRICT makes the server refuse to delete a profile while a user row points to it, even one
// flagged is_deleted.
constexpr TableDefinition users{"users", R"(
    id CHAR(36) PRIMARY KEY,
    profile_id CHAR(36),
    username VARCHAR(50) NOT NULL,
    full_name VARCHAR(100),
    password_hash VARCHAR(255),
    role VARCHAR(20) DEFAULT 'employee',
    is_active TINYINT(1) DEFAULT 1,
    is_deleted TINYINT(1) DEFAULT 0,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    CONSTRAINT fk_users_profiles FOREIGN KEY (profile_id) REFERENCES profiles(id) ON DELETE RESTRICT)"};

// The pair key refuses a second grant of the same code to one user, and the grants vanish with the
// user row.
constexpr TableDefinition user_permissions{"user_permissions", R"(
    user_id CHAR(36),
    permission_code VARCHAR(50),
    PRIMARY KEY (user_id, permission_code),
    CONSTRAINT fk_perm_users FOREIGN KEY (user_id) REFERENCES users(id) ON DELETE CASCADE)"};

constexpr TableDefinition user_access_scopes{"user_access_scopes", R"(
    user_id CHAR(36),
    scope_type VARCHAR(50),
    target_id VARCHAR(100),
    CONSTRAINT fk_scope_users FOREIGN KEY (user_id) REFERENCES users(id) ON DELETE CASCADE)"};

// The user is kept as plain text without a foreign key, so an entry outlives the user's row. It
// does not outlive the profile, whose deletion cascades here.
constexpr TableDefinition audit_logs{"audit_logs", R"(
    id CHAR(36) PRIMARY KEY,
    profile_id CHAR(36),
    user_name VARCHAR(100),
    action VARCHAR(50),
    target_table VARCHAR(50),
    target_id VARCHAR(100),
    details TEXT,
    ip_address VARCHAR(50),
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    CONSTRAINT fk_audit_profiles FOREIGN KEY (profile_id) REFERENCES profiles(id) ON DELETE CASCADE)"};

// No foreign key ties an entry to its record, so the entry for a deleted record can stay queued.
constexpr TableDefinition local_sync_queue{"local_sync_queue", R"(
    id BIGINT AUTO_INCREMENT PRIMARY KEY,
    transaction_uuid CHAR(36),
    table_name VARCHAR(50),
    action_type VARCHAR(20),
    record_id CHAR(36),
    payload_json JSON,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    KEY idx_local_sync_queue_tx_uuid (transaction_uuid),
    KEY idx_local_sync_queue_created_at (created_at))"};

// There is deliberately no reference to profiles here: with one, a row could not remain after its
// profile is gone.
constexpr TableDefinition deleted_profiles{"deleted_profiles", R"(
    profile_id CHAR(36) PRIMARY KEY,
    profile_name VARCHAR(100) NULL,
    transaction_uuid CHAR(36) NULL,
    device_id VARCHAR(50) NULL,
    deleted_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    KEY idx_deleted_profiles_deleted_at (deleted_at))"};

// No key limits this table to one row. SchemaManager inserts a row with position 0 and a new
// device id only when its look-up finds none.
constexpr TableDefinition sync_state{"sync_state", R"(
    last_pulled_event_id BIGINT DEFAULT 0,
    device_id VARCHAR(50))"};

// Holds one pull position per profile, starting at 0, and loses it when the profile is deleted.
constexpr TableDefinition sync_profile_state{"sync_profile_state", R"(
    profile_id CHAR(36) PRIMARY KEY,
    last_pulled_event_id BIGINT NOT NULL DEFAULT 0,
    updated_at DATETIME DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,
    CONSTRAINT fk_sync_profile_state_profiles FOREIGN KEY (profile_id) REFERENCES profiles(id) ON DELETE CASCADE)"};

constexpr TableDefinition conflict_logs{"conflict_logs", R"(
    id INT AUTO_INCREMENT PRIMARY KEY,
    message TEXT,
    is_read TINYINT(1) DEFAULT 0,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP)"};

// Unlike app_settings, this table has no foreign key, so deleting a profile row does not remove
// its notes by itself.
constexpr TableDefinition agenda_notes{"agenda_notes", R"(
    profile_id CHAR(36),
    note_key VARCHAR(100),
    note_value LONGTEXT,
    PRIMARY KEY (profile_id, note_key),
    INDEX idx_profile (profile_id))"};

}  // namespace varnek::db::tables

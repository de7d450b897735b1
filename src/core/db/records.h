#pragma once
// The 21 record types of the data layer, one per kind of business row, in
// their declaration order. Each is built once from its field table.
//
//   Record p = records::Person().make({{"full_name", "Ayşe"}});

#include <vector>

#include "core/db/record.h"

namespace varnek::db::records {

const RecordType& Category();
const RecordType& ProductDefinition();
const RecordType& TaxDefinition();
const RecordType& TaxProfile();
const RecordType& TaxProfileItem();
const RecordType& TaxApplication();
const RecordType& Person();
const RecordType& StockItem();
const RecordType& StockMovement();
const RecordType& BarcodeHistory();
const RecordType& FinancialTransaction();
const RecordType& DebtRecord();
const RecordType& RepairRecord();
const RecordType& Sale();
const RecordType& CardAccount();
const RecordType& CashAccount();
const RecordType& Depot();
const RecordType& ScheduledTransaction();
const RecordType& CustomerHistoryEvent();
const RecordType& ServiceDefinition();
const RecordType& ServiceJob();

// All 21 in declaration order.
const std::vector<const RecordType*>& all();

}  // namespace varnek::db::records

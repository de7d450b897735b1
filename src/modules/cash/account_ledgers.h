#pragma once
// Account id → that account's ledger (its money transaction manager): the
// one map type of the cash and the card accounts' ledgers that every
// booking, settlement and money screen reads. The money screens add and
// remove entries as accounts come and go; holders that must see those
// changes keep the map through a shared pointer or a reference.

#include <map>
#include <memory>
#include <string>

namespace varnek::cash {

class FinancialTransactionManager;

using AccountLedgers = std::map<std::string, std::shared_ptr<FinancialTransactionManager>>;

}  // namespace varnek::cash

#pragma once
// The refusals of the stock ledger that callers may want to tell apart:
// a removal asking for more than the depot holds, or for barcodes that are
// not all there.

#include "core/errors.h"

namespace varnek::stock {

class InsufficientStockError : public InvalidValueError {
public:
    using InvalidValueError::InvalidValueError;
};

}  // namespace varnek::stock

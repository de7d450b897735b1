#pragma once
// Small text helpers of the customer screens.

#include <QString>
#include <string>

namespace varnek::crm {

// Unicode white space removed at both ends.
inline std::string trimmed(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }
// The length in characters (code points), not bytes.
inline qsizetype char_count(const std::string& s) { return QString::fromStdString(s).toUcs4().size(); }

}  // namespace varnek::crm

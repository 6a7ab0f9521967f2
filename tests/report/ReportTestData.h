#pragma once
// Rows shaped like the queries the printing forms bind, and template helpers.
#include "platform/report/RowSource.h"

#include <QString>
#include <memory>

namespace reporttest {

// The columns of the receipt query (house note and area, contract dates, every
// bill column, the two period texts, operator and print time), one paid bill.
std::shared_ptr<tv::report::TableRowSource> receiptRow();

// A plain list: fw_code, lxr, ysje for `n` houses (ysje = 100 * row number).
std::shared_ptr<tv::report::TableRowSource> houseList(int n);

// The shipped template folder.
QString templatePath(const QString& name);

// Text of a PDF through pdftotext (-layout off), empty when it cannot run.
QString pdfText(const QString& pdf);

} // namespace reporttest

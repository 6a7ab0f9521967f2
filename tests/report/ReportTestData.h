#pragma once
// Rows shaped like the queries the printing forms bind, and template helpers.
#include "platform/report/RowSource.h"

#include <QString>
#include <memory>

namespace reporttest {

// The columns of the receipt query (house note and area, contract dates, every
// bill column, the two period texts, operator and print time), one paid bill.
std::shared_ptr<tv::report::TableRowSource> receiptRow();

// A payment notice row: every bill column, then myrq and cbrq.
std::shared_ptr<tv::report::TableRowSource> noticeRow();

// A check-out row: every column of tf.
std::shared_ptr<tv::report::TableRowSource> checkoutRow();

// The deposit-note query (withAmount = false) or the check-in receipt query
// (withAmount = true: dxze1 first): tenancy, client and house columns.
std::shared_ptr<tv::report::TableRowSource> tenancyRow(bool withAmount);
inline std::shared_ptr<tv::report::TableRowSource> depositNoteRow() { return tenancyRow(false); }
inline std::shared_ptr<tv::report::TableRowSource> checkinReceiptRow() { return tenancyRow(true); }

// A mid-term fee slip (bfy) and an owner-house expense slip (bfy_yz).
std::shared_ptr<tv::report::TableRowSource> feeSlipRow();
std::shared_ptr<tv::report::TableRowSource> ownerSlipRow();

// The contract query: tenancy, client, house, building.
std::shared_ptr<tv::report::TableRowSource> contractRow();

// An income (kind "srlx") or expense (kind "zclx") record of baseinfo with its type name.
std::shared_ptr<tv::report::TableRowSource> otherRecordRow(const QString& kindColumn);
inline std::shared_ptr<tv::report::TableRowSource> incomeRow() { return otherRecordRow(QStringLiteral("srlx")); }
inline std::shared_ptr<tv::report::TableRowSource> expenseRow() { return otherRecordRow(QStringLiteral("zclx")); }

// A plain list: fw_code, lxr, ysje for `n` houses (ysje = 100 * row number).
std::shared_ptr<tv::report::TableRowSource> houseList(int n);

// The captions an office configured, as the templates show them ([FeeName0]...):
// one with a "[" and some of nine characters or more.
struct Captions {
    QStringList fees;       // FeeName0, FeeName01, FeeName1..FeeName6
    QStringList deposits;   // DepositName1, DepositName2
    QString water, power;
};
const Captions& configuredCaptions();
// Makes them the report values (done for every test of this program; a test
// that replaces the values puts these back with it).
void registerConfiguredCaptions();

// The shipped template folder.
QString templatePath(const QString& name);

// Where to keep rendered pages for a look by eye (the build folder's tests/).
QString outputDir();

// Text of a PDF through pdftotext (-layout off), empty when it cannot run.
QString pdfText(const QString& pdf);

} // namespace reporttest

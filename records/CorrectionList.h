#pragma once
// What the correction lists of a period share (银行资金互转, the owner and
// fixed-expense payment corrections, 业主房源费用支出): the query dates, the
// checks before a row is corrected or deleted, dropping a correction, and
// which side of the window is open while one is typed.
#include <QDate>
#include <functional>
#include <initializer_list>

class QDateEdit;
class QWidget;
namespace tv::data {
class ClientDataSet;
}

namespace tv::records {

// A query date under its designer name: "yyyy-MM-dd" with a calendar.
QDateEdit* PeriodDateEdit(QWidget* parent, const char* name, const QDate& date);
// A start after the end is named to the operator: false.
bool PeriodInOrder(const QDate& start, const QDate& end);
// Runs step; what it throws is shown to the operator. false when it threw.
bool ShowingFailure(const std::function<void()>& step);
// 编辑: a row to correct, and one not audited yet.
bool RowToCorrect(tv::data::ClientDataSet* list);
// 删除: a row, not audited, and the operator's yes.
bool RowToDelete(tv::data::ClientDataSet* list);
// 取消: the typing goes, and so does a change a refused save left posted.
void DropCorrection(tv::data::ClientDataSet* list);
// While a row is typed the list side is closed and the input side open.
void SwitchSides(bool editing, std::initializer_list<QWidget*> listSide, std::initializer_list<QWidget*> inputSide);

} // namespace tv::records

#pragma once
// What the operator reads when the server refuses or fails a call. Below the
// data module and the unit of work, which both report through it.
#include <QString>
#include <vector>

namespace tv::data {
class ClientDataSet;
}

namespace tv::core {

// The refusal of an update whose row no longer holds what the operator saw.
QString StaleDataRefusal();   // "数据已被其他操作员修改，请刷新后再试！"
// The refusal of an update or delete whose row another desk deleted meanwhile.
QString DeletedDataRefusal();   // "数据已被其他操作员删除，请刷新后再试！"

// What the operator reads for a text the server gave: the server's protocol
// reasons (a row changed or gone, a value it cannot convert or store) in
// Chinese, saying which value is wrong as it was typed, any other server text
// as a Chinese sentence; the server's words follow on a line of their own, for
// the log. A text already the operator's (a unit's own refusal, a text mapped
// before, the connection's own messages) comes back unchanged, so a text is
// mapped once however many layers pass it on.
// Every unit, every dataset's ApplyUpdates and the direct calls on the data
// server (ExecSql, OpenSql, GetMaxId) report through it.
QString RefusalText(const QString& serverReason);
// The same, naming a column of the given datasets (those the refused call
// wrote) by the caption the operator sees it under: a grid column over the
// dataset, or the label of a control bound to it. A column no grid or
// label shows is not named by its internal name.
QString RefusalText(const QString& serverReason, const std::vector<const tv::data::ClientDataSet*>& dataSets);

// The caption a column of the dataset is shown under on screen, "" when no
// grid column or labelled control shows it.
QString ColumnCaption(const tv::data::ClientDataSet& dataSet, const QString& column);

} // namespace tv::core

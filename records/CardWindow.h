#pragma once
// Pieces the two ID-card windows share: the note, the labelled card fields,
// the photo area and closing the reader's port.
#include <QString>

class QGridLayout;
class QLabel;
class QWidget;
namespace tv::idcard {
class CardReader;
}

namespace tv::records {

// "说明：此功能需要购买、配置身份证读卡器硬件设备。"
QLabel* CardNote(QWidget* parent);
// A caption and its value label (objectName = name) in the next row of grid.
QLabel* CardField(QWidget* parent, QGridLayout* grid, int row, const char* caption, const char* name);
// The 102 x 126 photo area, filled with the background.
QLabel* CardPhotoArea(QWidget* parent);
void ClearPhoto(QLabel* photo);
// Shows the photo the library left; an unreadable file leaves the area empty.
void ShowCardPhoto(QLabel* photo);
// Removes the photo of an earlier card, so it cannot pass for this one.
void RemoveOldCardPhoto();
// CloseComm; "关闭端口失败！" when an open port did not close.
void CloseCardPort(tv::idcard::CardReader& reader);

} // namespace tv::records

#pragma once
// Pieces the two ID-card windows share: the note, the labelled card fields,
// the photo area and closing the reader's port, and TCardWindow, the window
// both are.
#include "platform/idcard/IdCard.h"

#include <QDialog>
#include <QString>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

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

// A window that reads resident ID cards: the reader opens when it shows, its
// port closes once when it goes, whichever way, and each read clears all of
// the card before.
class TCardWindow : public QDialog {
    Q_OBJECT
public:
    QLabel* lab_esName = nullptr;
    QLabel* lab_esSex = nullptr;
    QLabel* lab_esFolk = nullptr;
    QLabel* lab_esID = nullptr;
    QLabel* Image1 = nullptr;         // the card photo, 102 x 126
    QPushButton* RzBitBtn5 = nullptr; // 读身份证

    // The result of the last reader call.
    int ReaderStatus() const { return reader_.status(); }

    virtual void FormShow();
    virtual void RzBitBtn5Click() = 0;
    void done(int r) override;

protected:
    TCardWindow(QWidget* parent, const char* name, const char* caption);
    ~TCardWindow() override;
    void showEvent(QShowEvent* e) override;
    // The note and the card's row; the window puts its fields into the grid.
    QGridLayout* addCardRow(QVBoxLayout* top);
    // 读身份证, right-aligned; the window may add buttons after it.
    QHBoxLayout* addButtonRow(QVBoxLayout* top);
    // Empties what the window shows of a card.
    virtual void clearCard();
    // Clears the card before and its photo file, then reads; on success the
    // name, sex, nation, number and photo are shown.
    bool readCard(tv::idcard::CardMessage& card);

    tv::idcard::CardReader reader_;

private:
    bool closed_ = false;
};

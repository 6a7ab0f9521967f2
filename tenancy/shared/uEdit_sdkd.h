#pragma once
// 修改水电刻度: corrects the water and electricity readings and usages of the
// bill current in cdsCb (TfrmEdit_sdkd; the bill is priced again, see
// ReadingCorrection.h) or of the check-out current in cdsTf (TfrmEdit_sdkd1;
// its amounts stay). Only 确定 saves; closed by the window box, the edit is
// cancelled (asking first when something was typed). The openers' buttons
// call CanCorrectBillReadings / CanCorrectCheckOutReadings first.
#include "core/EditCycle.h"

#include <QHash>
#include <functional>

#include "platform/widgets/DataControls.h"

class QLabel;
class QPushButton;

namespace tv::data {
class ClientDataSet;
}

// The dialog both forms share: room, contact, the note, six edits and 确定.
class TfrmEdit_sdkdBase : public EditCycleForm {
    Q_OBJECT
public:
    TfrmEdit_sdkdBase(tv::data::ClientDataSet* cds, const QString& caption, const char* current, const char* usage,
                      const char* powerCurrent, const char* powerUsage, QWidget* parent);

    tv::widgets::DataSource* dsData = nullptr;
    tv::widgets::DBText* lblFwCode = nullptr;   // fw_code
    tv::widgets::DBText* lblLxr = nullptr;      // lxr
    QLabel* lblLs = nullptr;                    // WaterItemName + "现刻度："
    QLabel* lblLsyl = nullptr;                  // WaterItemName + "用量："
    QLabel* lblDf = nullptr;
    QLabel* lblYdl = nullptr;
    tv::widgets::DBEdit* edtLs = nullptr;       // current water reading
    tv::widgets::DBEdit* edtUpls = nullptr;     // 前刻度
    tv::widgets::DBEdit* edtLsyl = nullptr;     // water usage
    tv::widgets::DBEdit* edtDf = nullptr;
    tv::widgets::DBEdit* edtUpydl = nullptr;
    tv::widgets::DBEdit* edtYdl = nullptr;
    QPushButton* btnOk = nullptr;               // 确定

    void FormShow() override;
    void btnOkClick();

protected:
    // An edit was left with a number in it (already checked).
    virtual bool edited(tv::widgets::DBEdit* edit) = 0;
    // Before 确定 posts: false keeps the dialog open.
    virtual bool beforeSave() { return true; }
    tv::data::ClientDataSet* cds_;
    QHash<QWidget*, QString> shownValues_; // the edits' texts when shown

private:
    bool leave(tv::widgets::DBEdit* edit);
};

class TfrmEdit_sdkd : public TfrmEdit_sdkdBase {
    Q_OBJECT
public:
    explicit TfrmEdit_sdkd(QWidget* parent = nullptr);

protected:
    bool edited(tv::widgets::DBEdit* edit) override;
    bool beforeSave() override;

private:
    // The way each utility was last corrected (by the readings or a usage typed).
    bool waterUsageTyped_ = false;
    bool powerUsageTyped_ = false;
    bool waterTouched_ = false;
    bool powerTouched_ = false;
    QHash<QWidget*, QString> pricedValues_; // the edits' texts when last priced
};

class TfrmEdit_sdkd1 : public TfrmEdit_sdkdBase {
    Q_OBJECT
public:
    explicit TfrmEdit_sdkd1(QWidget* parent = nullptr);

protected:
    bool edited(tv::widgets::DBEdit*) override { return true; }
};

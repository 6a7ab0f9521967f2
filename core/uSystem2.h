#pragma once
// The basic settings "基本设置" (function 5): five numbers of the account's cs
// row, the workstation's fee and deposit names, SMS account and meter port
// (fields.ini) and the no-utility-charging option (login.ini w_sd). Saving
// ends the client; the values take effect at the next start. A save that
// fails leaves everything as typed; closing without 确定 leaves the shared cs
// row as the server has it.
#include "core/EditCycle.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
namespace tv::widgets {
class DataSource;
class DBEdit;
class DBSpinEdit;
}

namespace tv::core {

// fields.ini section Ffield keys the dialog edits, in the order they are written.
const QStringList& BasicSettingsFieldKeys();

// The workstation part of the settings, as the INI files hold it.
struct WorkstationSettings {
    QStringList fields; // values of BasicSettingsFieldKeys(), same order
    bool noUtilityCharging = false;
};

WorkstationSettings ReadWorkstationSettings(const QString& programDir);
// Writes every key (each failure is shown by the class library and the rest
// still go out); false when any write failed. fields.ini is then made
// readable by its owner only: it holds the SMS gateway password.
bool WriteWorkstationSettings(const QString& programDir, const WorkstationSettings& s);

} // namespace tv::core

class TfrmSystem2 : public EditCycleForm {
    Q_OBJECT
public:
    explicit TfrmSystem2(QWidget* parent = nullptr); // FormCreate
    ~TfrmSystem2() override;                         // FormDestroy

    tv::widgets::DataSource* dsCs = nullptr;
    QTabWidget* PageControl1 = nullptr;
    // 基础信息
    tv::widgets::DBSpinEdit* RzSpinEdit3 = nullptr; // mrjz
    tv::widgets::DBEdit* RzDBEdit7 = nullptr;       // rs
    tv::widgets::DBEdit* RzDBEdit8 = nullptr;       // mq
    tv::widgets::DBEdit* edt_yxz = nullptr;         // ls3
    tv::widgets::DBEdit* edt_nxz = nullptr;         // ls
    QCheckBox* CheckBox1 = nullptr;                 // 不收水电费
    // 费用参数
    QLineEdit* edt_yj1 = nullptr;
    QLineEdit* edt_yj2 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QLineEdit* Edit7 = nullptr;
    QLineEdit* Edit8 = nullptr;
    QLineEdit* Edit14 = nullptr;
    QLineEdit* Edit13 = nullptr;
    QLineEdit* Edit11 = nullptr;
    QLineEdit* Edit12 = nullptr;
    // 短信设置
    QLineEdit* edtdx_bm = nullptr;
    QLineEdit* edtdx_zh = nullptr;
    QLineEdit* edtdx_mm = nullptr;
    // 未开门设置
    tv::widgets::DBEdit* RzDBEdit3 = nullptr; // rs3
    // 智能电表
    QComboBox* cmb_dk = nullptr;
    tv::widgets::DBEdit* edtClientFlag = nullptr; // hidden
    QPushButton* btnOk = nullptr;

    // The dialog edits the cs row from its showing until 确定 saves it.
    void FormShow() override;
    // Leaving a number: an empty one becomes 0; false (after telling the
    // operator) when it is no number.
    bool edtlsExit(tv::widgets::DBEdit* edit);
    void btnOkClick();
    // The cs numbers, and the workstation's names, port and option as well.
    bool SomethingTyped() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override; // FormKeyDown
    void setEditing(bool on) override;

private:
    QList<tv::widgets::DBEdit*> numberEdits() const;
    QList<QLineEdit*> fieldEdits() const; // in the order of BasicSettingsFieldKeys()
    tv::core::WorkstationSettings typedSettings() const;

    // Another desk saved the cs row since it was read: the row is read again
    // and what was typed here is put on it, so that 确定 can save.
    void rereadKeepingTyped();

    tv::core::WorkstationSettings shownSettings_; // as read when the dialog was made
    QStringList shownRow_;                        // the cs row as read, field by field
};

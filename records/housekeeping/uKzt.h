#pragma once
// 控制台 (function 109, the 基础设置 tool button): the account's maintenance
// functions. Its buttons run main-window functions or open forms by class
// name (a form not in this build says so), and 数据整理 tidies the account's
// links phase by phase (DataTidy.h), each phase shown and confirmed first;
// closing the window during it ends it after the phase in hand.
#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;

class TfrmKzt : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKzt(QWidget* parent = nullptr);

    QPushButton* btn_hx = nullptr;       // 房屋类型
    QPushButton* btn_whtype = nullptr;   // 支出类型
    QPushButton* btn_qtsr = nullptr;     // 收入类型
    QPushButton* btn_system = nullptr;   // 基本设置
    QPushButton* btn_sflx = nullptr;     // 银行设置
    QPushButton* btn_yskbg = nullptr;    // 强行变更
    QPushButton* btn_fwsx = nullptr;     // 房屋顺序调整
    QPushButton* btn_hmd = nullptr;      // 黑名单管理
    QPushButton* btn_mz = nullptr;       // 免租设置
    QPushButton* btn_sjzl = nullptr;     // 数据整理
    QProgressBar* ProgressBar1 = nullptr; // phases
    QProgressBar* ProgressBar2 = nullptr; // rows of the phase

    void btn_sjzlClick();
    bool Running() const { return running_; }

protected:
    // The window box, Esc and the program's end request come here.
    void reject() override;

private:
    bool running_ = false;
    bool closeAsked_ = false;
};


void RegisterControlPanelForms();   // 109 控制台, 111 错误纠正, 系统错误智能识别 (TfrmCwfx) by name

#pragma once
// 错误纠正 (function 111): the correction forms in one place.
#include <QDialog>

class QPushButton;

class TfrmCwjz : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCwjz(QWidget* parent = nullptr);

    QPushButton* btn_client_into = nullptr;   // 客户入住纠正
    QPushButton* btn_sftf = nullptr;          // 退房信息纠正
    QPushButton* btn_sf1 = nullptr;           // 收费数据纠正
    QPushButton* btn_bfy = nullptr;           // 中途补交费用
};

#pragma once
// ukzt2 — 业主模块管理: the launch panel of the owner houses (the main
// window's button 业主模块).
#include <QDialog>

class QPushButton;

class Tfrmkzt2 : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmkzt2(QWidget* parent = nullptr);
    QPushButton* BitBtn1 = nullptr;   // 业主房源管理
    QPushButton* BitBtn2 = nullptr;   // 付款业主纠正
    QPushButton* BitBtn3 = nullptr;   // 房源支出纠正
};

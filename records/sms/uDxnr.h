#pragma once
// uDxnr — 短信内容: the text of a greeting or reminder batch, typed once for
// every receiver of the batch.
#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

// The text typed for an SMS batch; empty when the operator left with 退出.
extern QString SmsText;

class TfrmDxnr : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDxnr(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* BitBtn1 = nullptr;   // 确定
    QPushButton* BitBtn2 = nullptr;   // 退出

    void BitBtn1Click();
    void BitBtn2Click();
};

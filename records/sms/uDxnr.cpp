/*
 * Holds the global SmsText and the dialog that fills it. 确定 copies the memo into SmsText and
 * accepts, while 退出 clears it and rejects, so callers read SmsText once the dialog has closed.
 */
#include "records/sms/uDxnr.h"

#include "core/CoreUi.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

// Shared by every form that asks for text. A value stays until the next clear or 确定.
QString SmsText;

TfrmDxnr::TfrmDxnr(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDxnr"));
    setWindowTitle(QStringLiteral("短信内容"));
    auto* column = new QVBoxLayout(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    column->addWidget(Memo1, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("退出"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    row->addWidget(BitBtn1);
    row->addWidget(BitBtn2);
    column->addLayout(row);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmDxnr::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmDxnr::BitBtn2Click);
    resize(420, 260);
}

void TfrmDxnr::BitBtn1Click()
{
    // Only a fully empty memo is refused, so text of blanks alone passes.
    if (Memo1->toPlainText().isEmpty()) {
        tv::core::Info(QStringLiteral("请输入短信内容！"));
        return;
    }
    // Each line of the memo followed by a line break.
    QString text;
    // Each block gets a CRLF, so lines "a" and "b" give "a\r\nb\r\n" and the text always ends with
    // a line break.
    for (QTextBlock b = Memo1->document()->begin(); b.isValid(); b = b.next())
        text += b.text() + QStringLiteral("\r\n");
    SmsText = text;
    accept();
}

void TfrmDxnr::BitBtn2Click()
{
    // Cleared so the caller sees an empty text and takes no batch.
    SmsText.clear();
    reject();
}

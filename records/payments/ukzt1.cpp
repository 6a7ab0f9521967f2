/*
 * Launch panel with two buttons. The first triggers a main-window action by name, and the second
 * opens a registered form by class name as a modal form.
 */
#include "records/payments/ukzt1.h"

#include "classlib/csAllClass.h"
#include "classlib/csFormBase.h"
#include "core/CoreUi.h"
#include "core/FormRegistry.h"
#include "core/uMain.h"

#include <QAction>
#include <QPushButton>
#include <QVBoxLayout>

void tv::records::RunMainAction(const char* actionName)
{
    // Without a main window, or when no action has that name, nothing happens.
    if (!frmMain)
        return;
    if (QAction* a = frmMain->ActionByName(QString::fromLatin1(actionName)))
        a->trigger();
}

void tv::records::OpenRegisteredForm(const char* className)
{
    const tv::core::FormFactory factory = tv::core::NamedForm(QString::fromLatin1(className));
    // An unregistered class name only shows a message.
    if (!factory) {
        tv::core::Info(QStringLiteral("没有该功能，请于供应商联系！"));
        return;
    }
    // The factory is captured by reference, so it is called from inside ShowFormModal.
    GetAllClass()->FormBasePart->ShowFormModal([&] { return factory(); }, QString());
}

namespace {
QPushButton* panelButton(QDialog* d, QVBoxLayout* l, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), d);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumHeight(40);
    l->addWidget(b);
    return b;
}
} // namespace

Tfrmkzt1::Tfrmkzt1(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmkzt1"));
    setWindowTitle(QStringLiteral("固定支出管理"));
    auto* l = new QVBoxLayout(this);
    BitBtn1 = panelButton(this, l, "BitBtn1", "固定支出管理");
    BitBtn2 = panelButton(this, l, "BitBtn2", "固定支出纠正");
    connect(BitBtn1, &QPushButton::clicked, this, [] { tv::records::RunMainAction("act_gdzc"); });
    connect(BitBtn2, &QPushButton::clicked, this, [] { tv::records::OpenRegisteredForm("TfrmGdzc_fk1"); });
}

// Every form the client registers opens, on a 1366×768 screen, at a size that
// gives its controls what their layout needs and shows every column of its
// lists with a few rows.
#include "records/ProgramForms.h"

#include "core/FormRegistry.h"
#include "core/U_Preview.h"
#include "platform/ui/FormRunner.h"
#include "tests/support/ConnectedClient.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QTableView>

namespace {

class FormSizes : public ConnectedClient {
protected:
    void SetUp() override
    {
        ConnectedClient::SetUp();
        if (HasFatalFailure())
            return;
        ProgramDir = prog.path();
        tv::core::ClearFormRegistry();
        RegisterProgramForms();
        preview = new TFrmPreView(nullptr);
    }
    void TearDown() override
    {
        delete preview;
        tv::core::ClearFormRegistry();
        ConnectedClient::TearDown();
    }
    TFrmPreView* preview = nullptr;
};

int columnsWidth(const QTableView* t)
{
    const QHeaderView* h = t->horizontalHeader();
    int w = 0;
    for (int c = 0; c < h->count(); ++c)
        if (!h->isSectionHidden(c))
            w += h->sectionSize(c);
    return w;
}

TEST_F(FormSizes, EveryRegisteredFormOpensShowingItsControlsAndAllItsColumns)
{
    const QSize screen(1366, 768 - 40);   // less a task bar
    QList<std::pair<QString, tv::core::FormFactory>> all;
    for (int code : tv::core::RegisteredFunctionCodes())
        all.append({QStringLiteral("function %1").arg(code), tv::core::FunctionForm(code)});
    for (const QString& name : tv::core::RegisteredFormNames())
        all.append({name, tv::core::NamedForm(name)});
    ASSERT_GT(all.size(), 30);
    int checked = 0;
    for (const auto& [what, make] : all) {
        SCOPED_TRACE(what.toStdString());
        QWidget* w = make ? make() : nullptr;
        auto* form = qobject_cast<QDialog*>(w);
        if (!form) {   // a window that shows itself (the home page's MDI children)
            delete w;
            continue;
        }
        const QSize size = tv::ui::FormRunner::openingSize(form, screen);
        SCOPED_TRACE(QStringLiteral("%1×%2").arg(size.width()).arg(size.height()).toStdString());
        EXPECT_LE(size.width(), screen.width());
        EXPECT_LE(size.height(), screen.height());
        form->resize(size);
        form->show();
        QApplication::processEvents();
        // What its layout needs, also after its first showing set its captions.
        const QSize needs = form->minimumSizeHint().boundedTo(screen);
        EXPECT_GE(form->width(), needs.width());
        EXPECT_GE(form->height(), needs.height());
        for (QTableView* t : form->findChildren<QTableView*>()) {
            if (!t->isVisible() || t->window() != form || t->horizontalHeader()->count() == 0)
                continue;
            SCOPED_TRACE(t->objectName().toStdString());
            // Every column in view, unless the columns alone are wider than the screen.
            if (columnsWidth(t) < screen.width() - 60)
                EXPECT_GE(t->viewport()->width(), columnsWidth(t));
            else
                EXPECT_EQ(size.width(), screen.width());
            const int row = t->verticalHeader()->defaultSectionSize();
            EXPECT_GE(t->viewport()->height(), 3 * row);
        }
        ++checked;
        form->hide();
        delete form;
        dialogs.clear();
    }
    EXPECT_GT(checked, 20);
}

} // namespace

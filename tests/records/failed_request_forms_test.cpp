// A failure anywhere in a save, then a second try, over every registered form
// that saves: the form is filled as the operator fills it, and its 保存 meets
// a failure at its Nth request to the server (a server error, and a dropped
// connection followed by the program's reconnect); 保存 again stores exactly
// what a twin run saved at the first try. Every table of the account is
// compared, so a row written before the failure and written again, or a
// value stepped twice, shows whichever table it lands in.
#include "tests/records/EditCycleTable.h"
#include "tests/support/FailingRequests.h"
#include "tests/support/RowDifference.h"

#include "core/Reconnect.h"

#include <QScopeGuard>
#include <algorithm>
#include <map>

namespace {

using namespace edit_cycle;

class FailedRequestForms : public EditCycleForms {
protected:
    // Every table of the account's store, but the copies made here.
    QStringList tables()
    {
        QStringList out;
        const auto rows = server.rows(
            QStringLiteral("select name from fw_data_xzl_my.sqlite_master where type='table' order by name"), true);
        for (const QStringList& r : rows)
            if (!r.isEmpty() && !r.first().startsWith(QLatin1String("kept_"))
                && !r.first().startsWith(QLatin1String("sqlite_")))
                out << r.first();
        return out;
    }

    static QStringList Stored(const QStringList& tables)
    {
        QStringList out;
        for (const QString& t : tables)
            out += TableRows(t);
        return out;
    }

    // The requests tried: all of a short save; of a long one the first, the
    // last and an even spread between.
    static std::vector<int> Tried(int requests)
    {
        constexpr int kMost = 12;
        std::vector<int> out;
        if (requests <= kMost) {
            for (int n = 1; n <= requests; ++n)
                out.push_back(n);
            return out;
        }
        for (int k = 0; k < kMost; ++k)
            out.push_back(1 + (requests - 1) * k / (kMost - 1));
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }
};

TEST_F(FailedRequestForms, AFailureAtAnyRequestOfASaveThenASecondTry)
{
    const QStringList all = tables();
    ASSERT_FALSE(all.isEmpty());
    // The rows as the fixture left them, put back before each run (the
    // tables a run changed, and the id sequences).
    QStringList kept = all;
    kept << QStringLiteral("sqlite_sequence");
    for (const QString& t : kept)
        server.sql(QStringLiteral("create table fw_data_xzl_my.kept_%1 as select * from fw_data_xzl_my.%1").arg(t), true);
    auto drop = qScopeGuard([&] {
        for (const QString& t : kept)
            server.sql(QStringLiteral("drop table fw_data_xzl_my.kept_%1").arg(t), true);
    });
    std::map<QString, QStringList> fixture;
    for (const QString& t : all)
        fixture[t] = TableRows(t);
    const auto putBack = [&] {
        for (const QString& t : kept) {
            if (fixture.count(t) && TableRows(t) == fixture[t])
                continue;
            server.sql(QStringLiteral("delete from fw_data_xzl_my.%1").arg(t), true);
            server.sql(QStringLiteral("insert into fw_data_xzl_my.%1 select * from fw_data_xzl_my.kept_%1").arg(t), true);
        }
    };

    tvtest::FailingRequests fail;
    int forms = 0;
    for (const SavingForm& s : SavingForms()) {
        const Entry* e = s.entry;
        const QString& cls = s.cls;
        const int code = s.code;
        const char* start = s.start;
        SCOPED_TRACE(s.name());
        // 保存 clicked with the mouse: what a handler lets through is caught
        // where the program dispatches the click, as for the operator.
        const auto save = [&](EditCycleForm* f) {
            auto* b = child<QPushButton>(f, QString::fromLatin1(e->save));
            ASSERT_TRUE(b && b->isEnabled());
            QTest::mouseClick(b, Qt::LeftButton);
            QApplication::processEvents();
        };
        // The form as the operator leaves it just before 保存.
        const auto prepare = [&]() -> std::unique_ptr<EditCycleForm> {
            putBack();
            if (e->before)
                e->before();
            auto f = open(cls, code);
            click(f.get(), start);
            if (!f->Editing())
                return nullptr;
            if (e->fill)
                e->fill(f.get());
            typeInto(f.get(), e->field, QString::fromLatin1(e->accepted));
            return f;
        };

        // The twin: saved at the first try, counting the save's requests.
        auto f = prepare();
        ASSERT_TRUE(f);
        fail.reset();
        save(f.get());
        const int requests = fail.count();
        ASSERT_FALSE(f->Editing()) << dialogs.last().text.toStdString();
        f.reset();
        const QStringList first = Stored(all);
        ASSERT_GT(requests, 0);
        ++forms;

        QStringList failedAt;
        for (const auto fault : {tv::remote::RequestFault::ServerError, tv::remote::RequestFault::Dropped}) {
            const bool dropped = fault == tv::remote::RequestFault::Dropped;
            for (const int n : Tried(requests)) {
                f = prepare();
                ASSERT_TRUE(f);
                fail.failAt(n, fault);
                QString escaped;
                try {
                    save(f.get());
                } catch (const std::exception& x) {
                    escaped = QString::fromUtf8(x.what());
                }
                const QString request = fail.failedRequest();
                fail.reset();
                const std::string at = (dropped ? "dropped at request " : "server error at request ")
                    + std::to_string(n) + " (" + request.toStdString() + ")";
                SCOPED_TRACE(at);
                EXPECT_TRUE(escaped.isEmpty()) << "the failure left 保存's handler: " << escaped.toStdString();
                if (dropped && !DM->socket_data->Connected()) {
                    ReconnectDataServer();
                    ASSERT_TRUE(DM->socket_data->Connected());
                }
                // The failure was told and the form is still in its edit: 保存 again.
                if (f->Editing()) {
                    save(f.get());
                    EXPECT_FALSE(f->Editing()) << dialogs.last().text.toStdString();
                }
                f.reset();
                const QStringList again = Stored(all);
                if (again != first) {
                    failedAt << QString::fromStdString(at);
                    ADD_FAILURE() << tvtest::RowDifference(again, first).toStdString();
                }
            }
        }
        EXPECT_TRUE(failedAt.isEmpty()) << failedAt.join(QStringLiteral(", ")).toStdString();
    }
    EXPECT_GE(forms, 10);
    putBack();
}

} // namespace

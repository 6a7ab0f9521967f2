// Every registered form at office scale: on the generated accounts of 1,000
// and 10,000 houses (two years of bills), each form the registry knows (by
// function code and by class name; a form cannot leave itself out) is opened
// the way the operator opens it and its main action is run once (开始分析,
// 开始全面扫描, 查询, 统计, 扫描, ...; a list form without one shows its first
// page on opening), then every other action it shows that reads the whole
// account (查询统计 of the rent and profit statistics, 数据整理 of 控制台, ...).
// Questions are answered yes, other boxes with their default, forms opened
// from it are closed at once. 开始分析 starts from paid bills whose late days
// were never computed, as in an office that never ran it (the generator
// stores them in advance).
//
// Per form and size: open_ms, action_ms and the total as the benchmark's time.
// At the end a table: form, actions, time at 1,000 and at 10,000 houses, the
// growth ratio (10,000 ÷ 1,000) and the slowest single step (opening or one
// action) at 10,000 houses. A ratio above 15 (quadratic growth shows about
// 100) or a step over 2 s at 10,000 houses is listed as a fault. A form that
// asks for a month is asked for the last month with payments.
//
//   build/bench/bench_form_sweep                          both sizes
//   build/bench/bench_form_sweep --benchmark_filter=TfrmCxzs
#include "bench/support/BenchSupport.h"
#include "bench/support/Generator.h"
#include "core/FormRegistry.h"
#include "core/DataModule.h"
#include "core/Session.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormRunner.h"
#include "records/ProgramForms.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPointer>
#include <QSpinBox>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

using tvbench::msSince;

namespace {

// The two account sizes (one small one for the test command's run).
std::vector<int> sizes()
{
    if (tvbench::smallRun())
        return {tvbench::housesFor(1000)};
    return {1000, 10000};
}
constexpr double kRatioFault = 15;
constexpr double kSlowFaultMs = 2000;

// The program folder's own files (INI files, data, layout file, reports), not the programs.
void copyProgramFolder(const QString& from, const QString& to)
{
    const QDir src(from);
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        if (fi.isExecutable() || fi.fileName() == QLatin1String("cmake_install.cmake"))
            continue;
        const QString dst = to + QLatin1Char('/') + src.relativeFilePath(fi.absoluteFilePath());
        QDir().mkpath(QFileInfo(dst).absolutePath());
        QFile::copy(fi.absoluteFilePath(), dst);
        QFile(dst).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    for (const char* sub : {"report", "image", "image_dj"})
        QDir(to).mkpath(QString::fromLatin1(sub));
}

struct World {
    int houses = 0;
    QTemporaryDir dir, prog;
    std::unique_ptr<tvbench::ServedAccount> account;

    explicit World(int n) : houses(n)
    {
        tvbench::AccountShape shape;
        shape.houses = n;
        const auto counts = tvbench::generateAccount(dir.path().toStdString(), shape);
        std::fprintf(stderr, "generated: %d houses, %d tenancies, %d bills\n", counts.houses, counts.tenancies,
                     counts.bills);
        account = std::make_unique<tvbench::ServedAccount>(dir.path(), QDateTime(QDate(2016, 3, 20), QTime(9, 0)));
        copyProgramFolder(QStringLiteral(TVBENCH_APP_DIR), prog.path());
        ProgramDir = prog.path() + QLatin1Char('/');
    }
};

// One world at a time: the data module is the process's.
World& world(int houses)
{
    static std::unique_ptr<World> current;
    static bool registered = false;
    if (!registered) {
        registered = true;
        tvbench::atTeardown([] { current.reset(); });
    }
    if (!current || current->houses != houses) {
        current.reset();
        current = std::make_unique<World>(houses);
    }
    return *current;
}

// Answers every box: a question yes (the operator wants the action run), the
// rest with their default; a text asked for is cancelled.
class Answers : public tv::ui::DialogHandler {
public:
    tv::ui::Button show(const tv::ui::Message& m) override
    {
        ++boxes;
        if (first.isEmpty())
            first = m.text.left(40).replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (m.buttons.testFlag(tv::ui::Button::Yes))
            return tv::ui::Button::Yes;
        if (m.defaultButton != tv::ui::Button::None)
            return m.defaultButton;
        return m.buttons.testFlag(tv::ui::Button::Ok) ? tv::ui::Button::Ok : tv::ui::Button::Cancel;
    }
    bool input(const QString&, const QString&, QString&) override { return false; }
    int boxes = 0;
    QString first;
};

QString captionOf(const QAbstractButton* b) { return b->text().remove(QLatin1Char('&')).trimmed(); }

// The form's actions to press: its main action (the first of these captions it
// shows, enabled), then every other action it shows that reads the whole
// account.
QList<QAbstractButton*> actionsOf(QWidget* form)
{
    static const char* const kMain[] = {"开始分析", "开始全面扫描", "查询结算数据", "查询显示", "查询", "统计",
                                        "开始统计", "扫描", "显示", "刷新"};
    static const char* const kWholeAccount[] = {"开始分析", "开始全面扫描", "查询统计", "统计", "开始统计", "扫描",
                                                "数据整理"};
    QList<QAbstractButton*> found;
    const auto buttons = form->findChildren<QAbstractButton*>();
    const auto press = [&](const char* caption) {
        for (QAbstractButton* b : buttons)
            if (b->window() == form && b->isVisible() && b->isEnabled() && !found.contains(b)
                && captionOf(b) == QString::fromUtf8(caption))
                return found << b, true;
        return false;
    };
    for (const char* caption : kMain)
        if (press(caption))
            break;
    for (const char* caption : kWholeAccount)
        press(caption);
    return found;
}

// A form that asks for a month (a year box and a month box) is asked for the
// last month the generated account took payments in (February 2016): the
// clock's month has none yet, and a statistic of it would time no work.
void askForAPaidMonth(QWidget* form)
{
    QSpinBox* year = nullptr;
    QSpinBox* month = nullptr;
    for (QSpinBox* b : form->findChildren<QSpinBox*>()) {
        if (b->window() != form || !b->isEnabled())
            continue;
        if (b->minimum() >= 1990 && b->maximum() <= 2100 && b->minimum() <= 2016 && b->maximum() >= 2016)
            year = year ? year : b;
        else if (b->minimum() == 1 && b->maximum() == 12)
            month = month ? month : b;
    }
    if (year && month) {
        year->setValue(2016);
        month->setValue(2);
    }
}

// Late days as an office has them before its first 开始分析: never computed.
void forgetLateDays()
{
    ExecSql(QStringLiteral("update fw_data_xzl_my..cb set qfday1=null where isover=1") + ZtAndClause);
}

struct Figure {
    QString action;
    double openMs = 0, actionMs = 0;
    double slowestMs = 0; // the slowest step: the opening or one action
    int boxes = 0, nested = 0;
    QString firstBox;
    double total() const { return openMs + actionMs; }
};

struct FormEntry {
    QString name;
    int functionCode = 0; // 0: a named form
    QString className;    // of the form the factory made
    std::map<int, Figure> bySize;
};

std::vector<FormEntry>& entries()
{
    static std::vector<FormEntry> list;
    return list;
}

// Opens the form as the dispatcher or the main window's button does, runs its
// main action once it is on screen, and closes it.
Figure runForm(FormEntry& e)
{
    Figure f;
    const tv::core::FormFactory factory = e.functionCode ? tv::core::FunctionForm(e.functionCode)
                                                         : tv::core::NamedForm(e.name);
    if (!factory)
        return f;
    Answers answers;
    tv::ui::DialogHandler* savedHandler = tv::ui::Dialogs::handler();
    tv::ui::Dialogs::setHandler(&answers);
    const tv::ui::FormRunner::Hook savedHook = tv::ui::FormRunner::hook();
    if (e.functionCode)
        FunctionCode = e.functionCode;

    QWidget* top = nullptr;
    auto t = std::chrono::steady_clock::now();
    const auto act = [&](QWidget* form) {
        QApplication::processEvents();
        f.openMs = msSince(t);
        f.slowestMs = f.openMs;
        QStringList pressed;
        askForAPaidMonth(form);
        QList<QPointer<QAbstractButton>> todo; // an action may close the form or rebuild its buttons
        for (QAbstractButton* b : actionsOf(form))
            todo << b;
        for (const QPointer<QAbstractButton>& b : todo) {
            if (!b || !b->isVisible() || !b->isEnabled())
                continue;
            const QString caption = captionOf(b);
            if (caption == QLatin1String("开始分析"))
                forgetLateDays();
            const auto a = std::chrono::steady_clock::now();
            b->click();
            QApplication::processEvents();
            const double ms = msSince(a);
            f.actionMs += ms;
            f.slowestMs = std::max(f.slowestMs, ms);
            pressed << QStringLiteral("%1 %2").arg(caption).arg(ms, 0, 'f', 0);
        }
        f.action = pressed.join(QStringLiteral(", "));
    };
    tv::ui::FormRunner::setHook([&](QDialog* d) {
        if (top) { // opened from the form: closed at once
            ++f.nested;
            d->done(QDialog::Rejected);
            return;
        }
        top = d;
        act(d);
        d->done(QDialog::Rejected);
    });
    QPointer<QWidget> w = factory();
    if (w)
        e.className = QString::fromLatin1(w->metaObject()->className());
    if (auto* d = qobject_cast<QDialog*>(w.data())) {
        tv::ui::FormRunner::exec(d);
    } else if (w) { // a window that shows itself (the home page's children)
        top = w;
        w->show();
        act(w);
    }
    delete w.data();
    QApplication::processEvents();
    tv::ui::FormRunner::setHook(savedHook);
    tv::ui::Dialogs::setHandler(savedHandler);
    f.boxes = answers.boxes;
    f.firstBox = answers.first;
    return f;
}

void BM_Form(benchmark::State& state, size_t index, int houses)
{
    world(houses);
    FormEntry& e = entries()[index];
    Figure f;
    for (auto _ : state) {
        f = runForm(e);
        state.SetIterationTime(f.total() / 1000.0);
    }
    e.bySize[houses] = f;
    state.counters["open_ms"] = f.openMs;
    state.counters["action_ms"] = f.actionMs;
    state.counters["boxes"] = f.boxes;
    state.counters["step_ms"] = f.slowestMs;
    state.SetLabel((f.action.isEmpty() ? QStringLiteral("(opening)") : f.action).toStdString());
}

void printTable()
{
    std::printf("\n%-28s %10s %10s %7s %10s  %-8s %s\n", "form", "1k ms", "10k ms", "ratio", "step ms", "fault",
                "actions (ms each at the larger size)");
    int faults = 0;
    for (const FormEntry& e : entries()) {
        const auto small = e.bySize.find(sizes().front());
        const auto large = e.bySize.find(sizes().back());
        if (small == e.bySize.end() && large == e.bySize.end())
            continue;
        const double a = small != e.bySize.end() ? small->second.total() : -1;
        const double b = large != e.bySize.end() ? large->second.total() : -1;
        // Below a few milliseconds the ratio measures noise, not growth.
        const double ratio = a > 0 && b >= 0 ? b / std::max(a, 5.0) : 0;
        QString fault;
        if (ratio > kRatioFault)
            fault = QStringLiteral("grows ×%1").arg(ratio, 0, 'f', 0);
        const double step = large != e.bySize.end() ? large->second.slowestMs : -1;
        if (step > kSlowFaultMs)
            fault += (fault.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("over 2 s");
        faults += fault.isEmpty() ? 0 : 1;
        const Figure& any = large != e.bySize.end() ? large->second : small->second;
        const QString name = e.functionCode ? QStringLiteral("%1 (%2)").arg(e.className).arg(e.functionCode) : e.name;
        std::printf("%-28s %10.1f %10.1f %7.1f %10.1f  %-8s %s\n", name.toUtf8().constData(), a, b, ratio, step,
                    fault.toUtf8().constData(),
                    (any.action.isEmpty() ? QStringLiteral("(opening)") : any.action).toUtf8().constData());
    }
    std::printf("faults: %d\n", faults);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    RegisterProgramForms();
    for (int code : tv::core::RegisteredFunctionCodes())
        entries().push_back({QStringLiteral("function %1").arg(code), code, {}});
    for (const QString& name : tv::core::RegisteredFormNames())
        entries().push_back({name, 0, {}});
    for (int houses : sizes())
        for (size_t i = 0; i < entries().size(); ++i)
            benchmark::RegisterBenchmark(
                QStringLiteral("BM_Form/%1/%2").arg(entries()[i].name).arg(houses).toUtf8().constData(),
                [i, houses](benchmark::State& s) { BM_Form(s, i, houses); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    tvbench::atTeardown(printTable);
    return tvbench::runWidgetBenchmarks(argc, argv);
}

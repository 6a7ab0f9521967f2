// Every registered form at office scale: on the generated accounts of 1,000
// and 10,000 houses (two years of bills), each form the registry knows (by
// function code and by class name; a form cannot leave itself out) is opened
// the way the operator opens it and its main action is run once (开始分析,
// 开始全面扫描, 查询, 统计, 扫描, ...; a list form without one shows its first
// page on opening). Questions are answered yes, other boxes with their default,
// forms opened from it are closed at once.
//
// Per form and size: open_ms, action_ms and the total as the benchmark's time.
// At the end a table: form, action, time at 1,000 and at 10,000 houses, and the
// growth ratio (10,000 ÷ 1,000). A ratio above 15 (quadratic growth shows
// about 100) or more than 3 s at 10,000 houses is listed as a fault.
//
//   build/bench/bench_form_sweep                          both sizes
//   build/bench/bench_form_sweep --benchmark_filter=TfrmCxzs
#include "bench/support/BenchSupport.h"
#include "bench/support/Generator.h"
#include "core/FormRegistry.h"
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
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

using tvbench::msSince;

namespace {

const int kSizes[] = {1000, 10000};
constexpr double kRatioFault = 15;
constexpr double kSlowFaultMs = 3000;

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

// The form's main action: the first of these captions it shows, enabled.
QAbstractButton* mainAction(QWidget* form)
{
    static const char* const kCaptions[] = {"开始分析", "开始全面扫描", "查询结算数据", "查询显示", "查询", "统计",
                                            "开始统计", "扫描", "显示", "刷新"};
    const auto buttons = form->findChildren<QAbstractButton*>();
    for (const char* caption : kCaptions)
        for (QAbstractButton* b : buttons)
            if (b->window() == form && b->isVisible() && b->isEnabled()
                && b->text().remove(QLatin1Char('&')).trimmed() == QString::fromUtf8(caption))
                return b;
    return nullptr;
}

struct Figure {
    QString action;
    double openMs = 0, actionMs = 0;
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
        if (QAbstractButton* b = mainAction(form)) {
            f.action = b->text();
            const auto a = std::chrono::steady_clock::now();
            b->click();
            QApplication::processEvents();
            f.actionMs = msSince(a);
        }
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
    state.SetLabel((f.action.isEmpty() ? QStringLiteral("(opening)") : f.action).toStdString());
}

void printTable()
{
    std::printf("\n%-28s %-14s %10s %10s %7s  %s\n", "form", "action", "1k ms", "10k ms", "ratio", "fault");
    int faults = 0;
    for (const FormEntry& e : entries()) {
        const auto small = e.bySize.find(kSizes[0]);
        const auto large = e.bySize.find(kSizes[1]);
        if (small == e.bySize.end() && large == e.bySize.end())
            continue;
        const double a = small != e.bySize.end() ? small->second.total() : -1;
        const double b = large != e.bySize.end() ? large->second.total() : -1;
        // Below a few milliseconds the ratio measures noise, not growth.
        const double ratio = a > 0 && b >= 0 ? b / std::max(a, 5.0) : 0;
        QString fault;
        if (ratio > kRatioFault)
            fault = QStringLiteral("grows ×%1").arg(ratio, 0, 'f', 0);
        if (b > kSlowFaultMs)
            fault += (fault.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("over 3 s");
        faults += fault.isEmpty() ? 0 : 1;
        const Figure& any = large != e.bySize.end() ? large->second : small->second;
        const QString name = e.functionCode ? QStringLiteral("%1 (%2)").arg(e.className).arg(e.functionCode) : e.name;
        std::printf("%-28s %-14s %10.1f %10.1f %7.1f  %s\n", name.toUtf8().constData(),
                    (any.action.isEmpty() ? QStringLiteral("(opening)") : any.action).toUtf8().constData(), a, b, ratio,
                    fault.toUtf8().constData());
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
    for (int houses : kSizes)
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

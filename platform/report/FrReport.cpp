/*
 * Loads a report template, keeps the texts a program sets on its named memos, binds the master
 * band's rows, and turns them into prepared pages. Each load drops the template, memo texts,
 * object views and pages, so memos must be set after loading. A failure in preparing goes through
 * fail, which keeps the message, drops earlier pages and shows it; prepared pages are shared with
 * a preview, printed or written to PDF.
 */
#include "platform/report/FrReport.h"

#include "platform/report/DataSetRows.h"
#include "platform/report/Engine.h"
#include "platform/report/FrPreview.h"
#include "platform/report/Output.h"
#include "platform/ui/FormRunner.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVBoxLayout>

using namespace tv::report;

namespace {

// Program paths are written the Windows way ("report\bill3.frf"), and the
// shipped file names keep their case ("Check-out.frf"): find the file anyway.
QString locate(const QString& fileName)
{
    // "report\bill3.frf" becomes "report/bill3.frf"; when that is missing, the folder is searched
    // ignoring case, so "check-out.frf" finds "Check-out.frf". Only the file name is matched this
    // way, not the folders.
    QString path = fileName;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo::exists(path))
        return path;
    const QFileInfo fi(path);
    const QDir dir = fi.absoluteDir();
    if (dir.exists()) {
        const QStringList names = dir.entryList(QDir::Files);
        for (const QString& n : names)
            if (n.compare(fi.fileName(), Qt::CaseInsensitive) == 0)
                return dir.filePath(n);
    }
    return path;
}

} // namespace

void TfrDBDataSet::setDataSet(const tv::data::ClientDataSet* ds)
{
    if (ds)
        setDataSet(std::make_shared<const DataSetRows>(ds));
    else
        setDataSet(static_cast<const RowSource*>(nullptr));
}

bool TfrView::exists() const
{
    return owner_->tmpl_ && owner_->tmpl_->object(name_);
}

QString TfrView::text() const
{
    if (!exists())
        return {};
    // A text set by the program wins over the template's own; set texts are keyed by lower-case
    // name, so "Memo_F1" and "memo_f1" are one memo.
    const auto it = owner_->texts_.find(name_.toLower());
    if (it != owner_->texts_.end())
        return *it;
    const ObjectDef* o = owner_->tmpl_ ? owner_->tmpl_->object(name_) : nullptr;
    return o ? o->text : QString();
}

void TfrView::setText(const QString& text)
{
    if (exists())
        owner_->texts_.insert(name_.toLower(), text);
}

bool TfrView::isMemo() const
{
    const ObjectDef* o = owner_->tmpl_ ? owner_->tmpl_->object(name_) : nullptr;
    return o && o->kind == ObjectDef::Kind::Memo;
}

TfrReport::TfrReport(QObject* parent) : QObject(parent) {}

TfrReport::~TfrReport() = default;

bool TfrReport::LoadFromFile(const QString& fileName)
{
    const QString path = locate(fileName);
    fileName_ = path;
    tmpl_.reset();
    views_.clear();
    texts_.clear();
    pages_.reset();
    loadError_.clear();
    QFile f(path);
    // State is cleared before any check, so a failed load leaves no template and PrepareReport
    // shows loadError_.
    if (!f.exists()) {
        loadError_ = QStringLiteral("报表模板文件不存在：%1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        loadError_ = QStringLiteral("报表模板文件无法读取：%1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    const QByteArray bytes = f.readAll();
    // A file holding a zero byte is refused as a non-text template before any parsing.
    if (bytes.contains('\0')) {
        loadError_ = QStringLiteral("报表模板格式错误（%1）：不是文本格式的报表模板").arg(QFileInfo(path).fileName());
        return false;
    }
    return LoadFromText(QString::fromUtf8(bytes), path);
}

bool TfrReport::LoadFromText(const QString& text, const QString& name)
{
    if (!name.isEmpty())
        fileName_ = name;
    tmpl_.reset();
    views_.clear();
    texts_.clear();
    pages_.reset();
    loadError_.clear();
    QString err;
    auto t = parseTemplate(text, &err);
    if (!t) {
        loadError_ = QStringLiteral("报表模板格式错误（%1）：%2").arg(QFileInfo(fileName_).fileName(), err);
        return false;
    }
    tmpl_ = std::make_unique<ReportTemplate>(std::move(*t));
    return true;
}

TfrView* TfrReport::FindObject(const QString& name)
{
    const ObjectDef* o = tmpl_ ? tmpl_->object(name) : nullptr;
    // One view per lower-case name, so lookups in any case give the same object until the next
    // load clears views_; a found object keeps the template's spelling of its name.
    auto& v = views_[name.toLower()];
    if (!v)
        v.reset(new TfrView(this, o ? o->name : name));
    return v.get();
}

bool TfrReport::SetMemoText(const QString& name, const QString& text)
{
    TfrView* v = FindObject(name);
    if (!v->isMemo())
        return false;
    v->setText(text);
    return true;
}

void TfrReport::setDataSet(TfrDBDataSet* ds)
{
    // Links are held by QPointer, so one deleted before preparing becomes null and is skipped.
    dataSets_.clear();
    if (ds)
        dataSets_.emplace_back(ds);
}

void TfrReport::addDataSet(TfrDBDataSet* ds)
{
    if (ds)
        dataSets_.emplace_back(ds);
}

void TfrReport::setPreview(TfrPreview* preview)
{
    preview_ = preview;
}

bool TfrReport::fail(const QString& message)
{
    error_ = message;
    // Dropping the pages keeps an earlier report from being shown or exported after a failed
    // prepare.
    pages_.reset();
    showMessage(message);
    return false;
}

const RowSource* TfrReport::masterRows(QString* error) const
{
    // Needs a loaded template. With no MasterData band there are no rows and no error, and the
    // report is laid out without data.
    const BandDef* master = tmpl_->band(BandKind::MasterData);
    if (!master)
        return nullptr;
    const TfrDBDataSet* chosen = nullptr;
    // A link whose object name equals the band's DataSet ignoring case is chosen; the loop does
    // not stop, so of several such links the last wins. Otherwise the first live link is used.
    for (const auto& ds : dataSets_)
        if (ds && !master->dataSet.isEmpty() && ds->objectName().compare(master->dataSet, Qt::CaseInsensitive) == 0)
            chosen = ds;
    if (!chosen)
        for (const auto& ds : dataSets_)
            if (ds) {
                chosen = ds;
                break;
            }
    if (!chosen || !chosen->dataSet()) {
        *error = QStringLiteral("报表（%1）没有绑定数据").arg(QFileInfo(fileName_).fileName());
        return nullptr;
    }
    return chosen->dataSet();
}

bool TfrReport::PrepareReport()
{
    error_.clear();
    if (!tmpl_)
        return fail(loadError_.isEmpty() ? QStringLiteral("没有载入报表模板") : loadError_);
    QString err;
    const RowSource* rows = masterRows(&err);
    // The error text, not the null result, marks a failure, since null rows are the normal answer
    // for a template without a data band.
    if (!err.isEmpty())
        return fail(err);
    if (rows && rows->rowCount() == 0)
        return fail(tmpl_->noDataText.isEmpty() ? QStringLiteral("没有需要打印的数据！") : tmpl_->noDataText);
    auto pages = preparePages(*tmpl_, texts_, rows, &err);
    if (!pages)
        return fail(QStringLiteral("报表模板（%1）有误：%2").arg(QFileInfo(fileName_).fileName(), err));
    pages_ = std::make_shared<const PreparedPages>(std::move(*pages));
    return true;
}

void TfrReport::ShowPreparedReport()
{
    if (!pages_)
        return;
    // With a preview set the pages are only loaded into it; showing its window is left to the
    // caller.
    if (preview_) {
        preview_->loadPages(pages_);
        return;
    }
    // Otherwise a modal dialog with its own preview is built on the stack; both are destroyed on
    // close, while the pages stay in pages_.
    QDialog dlg(QApplication::activeWindow());
    dlg.setWindowTitle(pages_->title.isEmpty() ? QStringLiteral("预览") : pages_->title);
    auto* layout = new QVBoxLayout(&dlg);
    auto* preview = new TfrPreview(&dlg);
    layout->addWidget(preview);
    preview->loadPages(pages_);
    dlg.resize(900, 700);
    tv::ui::FormRunner::exec(&dlg);
}

void TfrReport::ShowReport()
{
    if (PrepareReport())
        ShowPreparedReport();
}

bool TfrReport::PrintPreparedReport(QWidget* parent)
{
    if (!pages_)
        return false;
    return printWithDialog(*pages_, 1, parent);
}

bool TfrReport::ExportToPdf(const QString& fileName)
{
    if (!pages_)
        return fail(QStringLiteral("报表还没有准备好，不能导出"));
    QString err;
    if (!exportPdf(*pages_, fileName, &err))
        return fail(err);
    return true;
}

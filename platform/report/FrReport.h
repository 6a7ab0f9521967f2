#pragma once
// The report component the printing forms use: load a template, set its named
// memos, bind a dataset, prepare, and show the pages in the shared preview.
//
//   TfrReport frReport1;  TfrDBDataSet frDBDataSet1;
//   frDBDataSet1.setDataSet(cdsTzd);          // a ClientDataSet, or any tv::report::RowSource
//   frReport1.setDataSet(&frDBDataSet1);
//   frReport1.LoadFromFile(ProgramDir + "report\\bill3.frf");
//   frReport1.SetMemoText("Memo_f1", FeeName0 + "：");   // no-op when the template has no such memo
//   frReport1.setPreview(FrmPreView->frPreview1);
//   if (frReport1.PrepareReport()) {          // false: the message has been shown
//       frReport1.ShowPreparedReport();
//       FrmPreView->ShowModal();
//   }
//
// Objects found by FindObject stay valid until the next load. The dataset is
// read in place by PrepareReport, so it must live until then.
//
// The configured fee, deposit, water and power names reach every template by
// themselves ([FeeName0] ... in the template, see FORMAT.md), so a form need
// not set caption memos for them; setting them as above shows the same.

#include "platform/report/FrPreview.h"
#include "platform/report/Pages.h"
#include "platform/report/RowSource.h"
#include "platform/report/Template.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <map>
#include <memory>

class QWidget;

namespace tv::data {
class ClientDataSet;
}

class TfrReport;

// A named object of the loaded template. Text set here is shown as it is.
// FindObject never gives null: a name the template lacks (or a report with no
// template) gives a view that exists() says is missing, whose text is empty and
// which ignores setText, so a form that sets a memo a template left out goes on.
class TfrView {
public:
    QString name() const { return name_; }
    QString text() const;
    void setText(const QString& text);
    bool isMemo() const;
    bool exists() const;

private:
    friend class TfrReport;
    TfrView(TfrReport* owner, QString name) : owner_(owner), name_(std::move(name)) {}
    TfrReport* owner_;
    QString name_;
};
using TfrMemoView = TfrView;

// The link between a report band and a dataset. It reads the rows when the
// report is prepared, so the dataset may change until then.
class TfrDBDataSet : public QObject {
    Q_OBJECT
public:
    explicit TfrDBDataSet(QObject* parent = nullptr) : QObject(parent) {}
    // The rows are not owned and must outlive the report's preparing.
    void setDataSet(const tv::report::RowSource* rows) { rows_ = rows; owned_.reset(); }
    void setDataSet(std::shared_ptr<const tv::report::RowSource> rows) { owned_ = std::move(rows); rows_ = owned_.get(); }
    // A client dataset, read in place when the report is prepared.
    void setDataSet(const tv::data::ClientDataSet* ds);
    const tv::report::RowSource* dataSet() const { return rows_; }

private:
    const tv::report::RowSource* rows_ = nullptr;
    std::shared_ptr<const tv::report::RowSource> owned_;
};

class TfrReport : public QObject {
    Q_OBJECT
public:
    explicit TfrReport(QObject* parent = nullptr);
    ~TfrReport() override;

    // Loads a template; a Windows-style path ("report\bill3.frf") is accepted.
    // A missing or broken file leaves the report empty and returns false; the
    // message is shown when the report is prepared.
    bool LoadFromFile(const QString& fileName);
    bool LoadFromText(const QString& text, const QString& name = QString());
    QString FileName() const { return fileName_; }
    bool IsLoaded() const { return tmpl_ != nullptr; }

    // The named object; never null (see TfrView::exists). Names ignore case.
    TfrView* FindObject(const QString& name);
    // Sets a memo's text; does nothing when the template has no such memo
    // (templates choose which memos they carry). Returns whether it was there.
    bool SetMemoText(const QString& name, const QString& text);

    // The dataset of the MasterData band. More than one may be added; a band
    // naming one (DataSet=) gets that, otherwise the first.
    void setDataSet(TfrDBDataSet* ds);
    void addDataSet(TfrDBDataSet* ds);

    void setPreview(TfrPreview* preview);
    TfrPreview* Preview() const { return preview_; }

    // Lays the pages out. On a missing or broken template, one naming fields
    // the data lacks, or no rows for its data band, shows the message (for no
    // rows the template's NoDataText, else "没有需要打印的数据！") and returns false.
    bool PrepareReport();
    // Hands the prepared pages to the preview (replacing what it showed); with
    // no preview set, shows them in a preview window of their own, modally.
    void ShowPreparedReport();
    // PrepareReport, then ShowPreparedReport when it succeeded.
    void ShowReport();
    // Print dialog, then printing of the prepared pages.
    bool PrintPreparedReport(QWidget* parent = nullptr);
    // Writes the prepared pages to a PDF file; a message on failure.
    bool ExportToPdf(const QString& fileName);

    std::shared_ptr<const tv::report::PreparedPages> preparedPages() const { return pages_; }
    const tv::report::ReportTemplate* reportTemplate() const { return tmpl_.get(); }
    // The last failure: of preparing, else of loading.
    QString lastError() const { return error_.isEmpty() ? loadError_ : error_; }

private:
    friend class TfrView;
    bool fail(const QString& message);
    const tv::report::RowSource* masterRows(QString* error) const;

    std::unique_ptr<tv::report::ReportTemplate> tmpl_;
    QString fileName_;
    QString loadError_;
    QString error_;
    QHash<QString, QString> texts_;              // set by the program, by lower-case name
    std::map<QString, std::unique_ptr<TfrView>> views_;
    std::vector<QPointer<TfrDBDataSet>> dataSets_;
    QPointer<TfrPreview> preview_;
    std::shared_ptr<const tv::report::PreparedPages> pages_;
};

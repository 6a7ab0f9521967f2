#pragma once
// Form-base part: modal forms, building trees, amounts in capitals.
//
//  ShowFormModal<TfrmX>(caption)  creates the form without owner; a dialog gets the caption
//      (when not empty), is centred, shown modally through tv::ui::FormRunner and deleted
//      when it closes (also when showing it raised). A form that is not a plain dialog
//      (an MDI child, a stay-on-top window) is only created. The factory overload takes
//      any callable returning a new QWidget*.
//  FillTreeByCodeLength(tree, dataset, levelField, captionField, topLength)
//      one node per row; level by the length of the level field's text against the
//      previous row's. Works with any dataset offering First/Eof/Next and
//      FieldByName(name) with AsString() (pointer or reference), or with a TreeRowSource;
//      an overload takes (tree, dataset, topLength, captionField, levelField).
//  MoneyToChinese("1234.5")  "壹仟贰佰叁拾肆元伍角"; raises EConvertError on a character
//      that is not a digit.
#include "classlib/ClassLibError.h"
#include "classlib/csFormBase_DatetimeDiff.h"

#include <QString>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <memory>
#include <type_traits>

// Rows as FillTreeByCodeLength reads them. FieldText raises for an unknown field.
class TreeRowSource {
public:
    virtual ~TreeRowSource() = default;
    virtual void First() = 0;
    virtual bool Eof() const = 0;
    virtual void Next() = 0;
    virtual QString FieldText(const QString& field) const = 0;
};

class TclassFormBase {
public:
    TclassFormBase();

    // Image index given to every node (the tree's data role below holds it).
    static constexpr int TreeImageIndexRole = Qt::UserRole + 101;
    static constexpr int TreeSelectedImageIndexRole = Qt::UserRole + 102;

    void FillTreeByCodeLength(QTreeWidget* tree, TreeRowSource& rows, const QString& levelField,
                              const QString& captionField, int topLength);

    template <class DataSet>
        requires(!std::is_base_of_v<TreeRowSource, DataSet>)
    void FillTreeByCodeLength(QTreeWidget* tree, DataSet& ds, const QString& levelField, const QString& captionField,
                              int topLength)
    {
        struct Adapter : TreeRowSource {
            DataSet& d;
            explicit Adapter(DataSet& x) : d(x) {}
            void First() override { d.First(); }
            bool Eof() const override { return d.Eof(); }
            void Next() override { d.Next(); }
            QString FieldText(const QString& f) const override
            {
                auto&& field = d.FieldByName(f);
                if constexpr (std::is_pointer_v<std::remove_cvref_t<decltype(field)>>)
                    return field->AsString();
                else
                    return field.AsString();
            }
        } a(ds);
        FillTreeByCodeLength(tree, a, levelField, captionField, topLength);
    }

    // The same with the arguments in the order (top length, caption field, level field).
    template <class DataSet>
    void FillTreeByCodeLength(QTreeWidget* tree, DataSet& ds, int topLength, const QString& captionField,
                              const QString& levelField)
    {
        FillTreeByCodeLength(tree, ds, levelField, captionField, topLength);
    }

    void ShowFormModal(const std::function<QWidget*()>& create, const QString& caption = QString());
    template <class TForm>
    void ShowFormModal(const QString& caption = QString())
    {
        ShowFormModal([] { return static_cast<QWidget*>(new TForm(nullptr)); }, caption);
    }

    QString MoneyToChinese(const QString& amount) const;

    std::unique_ptr<TclassFormBase_DatetimeDiff> DatetimeDiffPart;
};

#include "records/StatisticsForms.h"

#include "core/FormRegistry.h"
#include "records/uCxzs.h"

namespace tv::records {

namespace {
// Opened outside the dispatcher: each window releases itself when closed.
template <class Form>
QWidget* owned()
{
    auto* f = new Form;
    f->setAttribute(Qt::WA_DeleteOnClose);
    return f;
}
} // namespace

void RegisterStatisticsForms()
{
    tv::core::RegisterNamedForm(QStringLiteral("TfrmCxzs"), &owned<TfrmCxzs>);
}

} // namespace tv::records

/*
 * Registers six forms with the core dispatcher. The client editor (function 13) and the
 * comprehensive query (function 1) are built fresh by plain lambdas. The other four are registered
 * by class name through owned(), which also marks each new form to delete itself when closed.
 */
#include "records/clients/ClientForms.h"

#include "core/FormRegistry.h"
#include "records/clients/uClient.h"
#include "records/clients/uClient1.h"
#include "records/clients/uClient_hmd.h"
#include "records/clients/uGa.h"
#include "records/clients/u_sfz.h"
#include "records/clients/u_sfz_sb.h"

namespace tv::records {

namespace {
// Forms opened outside the dispatcher release themselves when closed.
template <class Form>
QWidget* owned()
{
    auto* f = new Form;
    f->setAttribute(Qt::WA_DeleteOnClose);
    return f;
}
} // namespace

void RegisterClientForms()
{
    // The two function forms are created without the delete-on-close flag that owned() sets on the
    // named ones.
    tv::core::RegisterFunctionForm(13, [] { return new TfrmClient; });
    tv::core::RegisterFunctionForm(1, [] { return new TfrmClient1; });
    tv::core::RegisterNamedForm(QStringLiteral("TfrmGa"), &owned<TfrmGa>);
    tv::core::RegisterNamedForm(QStringLiteral("Tfrm_sfz"), &owned<Tfrm_sfz>);
    tv::core::RegisterNamedForm(QStringLiteral("Tfrm_sfz_sb"), &owned<Tfrm_sfz_sb>);
    tv::core::RegisterNamedForm(QStringLiteral("TfrmClient_hmd"), &owned<TfrmClient_hmd>);
}

} // namespace tv::records

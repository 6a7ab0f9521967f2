#pragma once
// The windows of payments out, registered by class name.

namespace tv::records {
// Registers the forms of payments out under their class names, as the
// base-data editor, the main window and the launch panels open them: the
// payments, their correction lists, the launch panels 固定支出管理 and
// 业主模块管理, the owner-house expense slips and the bank transfers.
void RegisterPaymentOutForms();
}

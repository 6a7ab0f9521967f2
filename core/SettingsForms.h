#pragma once
// Registers the basic settings (function 5) and the password change (function
// 40) with the dispatcher. The program's entry calls it with the other
// registrations, before the main window opens.
namespace tv::core {
void RegisterSettingsForms();
}

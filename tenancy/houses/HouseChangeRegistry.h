#pragma once
// Registers by class name the forms that change house and tenant data by hand
// (increase steps, rent-free months, forced change, special mark, display
// order, tenant correction) and the document-photo forms.
void RegisterHouseChangeForms();

#pragma once
// Text scrambling of the system-base part (no operations used by this system).
class TclassSystemBase_EncryptOrDecrypt {
public:
    TclassSystemBase_EncryptOrDecrypt() = default;
};

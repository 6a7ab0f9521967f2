#pragma once
// System-base part: the computer's name. The updater (relayup) adds its process
// and folder routines to this part: they are declared here and defined in
// updater/, so only programs that link the updater's library may call them.
#include "classlib/csSystemBase_EncryptOrDecrypt.h"
#include "classlib/csSystemBase_GB_Big.h"
#include "classlib/csSystemBase_String.h"
#include "classlib/csSystemBase_YanLToYinL.h"

#include <QString>
#include <memory>

class TclassSystemBase {
public:
    TclassSystemBase();

    // The computer's name (host name); empty when it cannot be found.
    QString GetLocalComputerName() const;

    // --- updater only (defined in updater/) ---
    // Ends every process whose program file name (or full path) equals fileName, ignoring case.
    bool TerminateProcessByName(const QString& fileName);
    // The folder standing for the Windows folder, without a trailing separator.
    void GetWindowsDir(QString& out);
    // Ends the first process whose program file name equals fileName, ignoring case.
    void KillProcessByName(const QString& fileName);

    std::unique_ptr<TclassSystemBase_EncryptOrDecrypt> EncryptOrDecryptPart;
    std::unique_ptr<TclassSystemBase_GB_Big> GB_BigPart;
    std::unique_ptr<TclassSystemBase_YdateChangeYdate> YdateChangeYdatePart;
    std::unique_ptr<TclassSystemBase_String> StringPart;
};

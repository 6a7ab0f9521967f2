#pragma once
// Rebuilding a data-server connection lost after the login. The main window's
// timer calls ReconnectDataServer when the data module's data-server
// connection reports that it is not connected.

// Builds a fresh connection from the connection settings and, once it is
// connected, makes it the data module's data-server connection, tells the
// operator and checks the account's database again. A failed attempt shows
// nothing and leaves the previous connection, disconnected, for the next tick.
// A call made while a rebuild runs (a tick during its message box), or while
// any other message box is open, does nothing.
void ReconnectDataServer();

// True while a rebuild runs.
bool ReconnectRunning();

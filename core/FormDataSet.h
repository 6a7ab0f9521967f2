#pragma once
// A dataset a form owns (deleted with it), reading and applying through the
// data module's data-server connection (the one made anew after a lost
// connection as well).
#include "platform/data/ClientDataSet.h"

class QObject;

tv::data::ClientDataSet* FormDataSet(QObject* owner, const char* name, const char* provider);

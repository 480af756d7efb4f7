#include "CDispatchScope.h"

#include "CBaseObject.h"

#include <vector>

namespace VSTGUI {
namespace {

// Views live on the thread that dispatches their events, so each thread
// keeps its own count and its own list.
thread_local int depth = 0;
thread_local std::vector<CBaseObject*> held;

} // namespace

CDispatchScope::CDispatchScope() { ++depth; }

CDispatchScope::~CDispatchScope()
{
    if (--depth > 0)
        return;
    // Released outside any dispatch, so what a release lets go of in turn
    // (a container's children) goes at once. Taken out of the list first: a
    // destructor that dispatches anew releases its own at its own end.
    while (!held.empty()) {
        std::vector<CBaseObject*> due;
        due.swap(held);
        for (CBaseObject* object : due)
            object->forget();
    }
}

bool CDispatchScope::active() { return depth > 0; }

void CDispatchScope::release(CBaseObject* object)
{
    if (!object)
        return;
    if (depth > 0)
        held.push_back(object);
    else
        object->forget();
}

} // namespace VSTGUI

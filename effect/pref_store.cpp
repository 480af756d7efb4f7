#include "pref_store.h"

float getPrefValue(const char*, float fallback)
{
    return fallback;
}

void setPrefValue(const char*, float) {}

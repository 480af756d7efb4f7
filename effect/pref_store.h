// The effect's preference store. It keeps nothing: every read answers the
// fallback it is given and every write is dropped, so the meter set-up always
// starts from its defaults.
#pragma once

float getPrefValue(const char* key, float fallback);
void setPrefValue(const char* key, float value);
